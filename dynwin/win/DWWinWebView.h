// The web view of the Win32 back end: the system's WebBrowser control hosted
// through COM inside the web view's frame, behind a small interface so that the
// rest of the window does not depend on COM and tests can put a stand-in in its
// place.
//
// What a web view shows first: a caption is a URL to go to; without one, its
// items are one HTML page (each item a line of the source), loaded into a blank
// document; with neither (no items, or one empty item) a blank page. While this
// first content loads the window's loading flag is set, so that its own
// navigation is not taken for a user's click.
//
// What a click on a link does afterwards: a URL whose scheme is "http:" (in any
// case) opens in the user's default browser and the view keeps its page; any
// other URL (the secure scheme, files, the blank page) loads inside the view.
//
// Where the control cannot be made, or makes no document (the HTML engine
// missing), the frame stays blank and nothing is reported.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UniString.h"

// What the browser tells its window.
class XDWWinBrowserEvents {
 public:
  // Before every navigation of the view, to url: answers true to cancel it.
  virtual bool OnBeforeNavigate(const std::wstring& url) = 0;

 protected:
  ~XDWWinBrowserEvents() = default;
};

// One browser object placed in a host window, filling its client area.
class XDWWinBrowser {
 public:
  virtual ~XDWWinBrowser() = default;
  // Starts a navigation; false when the browser refused it.
  virtual bool Navigate(const std::wstring& url) = 0;
  // Loads an HTML source into the document the view shows; false when it has
  // no document, or one that does not load streams.
  virtual bool LoadDocument(const std::string& html) = 0;
  // Shows or hides the browser itself.
  virtual void SetVisible(bool visible) = 0;
  // The host window got a new client size.
  virtual void Resize(int width, int height) = 0;
};

// Makes the browser of a web view inside host; null when none can be made.
// events outlives the browser.
using DWWinBrowserFactory =
    std::function<std::unique_ptr<XDWWinBrowser>(HWND host, XDWWinBrowserEvents& events)>;
// Opens a URL (in the ANSI code page) in the user's default browser.
using DWWinURLOpener = std::function<void(const std::string& url)>;

// The factory and the opener web views use from now on (tests put stand-ins
// in place); an empty one restores the system's. Each answers the one before.
DWWinBrowserFactory DWWinSetBrowserFactory(DWWinBrowserFactory factory);
DWWinURLOpener DWWinSetURLOpener(DWWinURLOpener opener);

// The system's: the WebBrowser control in place inside host, and ShellExecuteA.
std::unique_ptr<XDWWinBrowser> DWWinNewWebBrowser(HWND host, XDWWinBrowserEvents& events);
void DWWinOpenInDefaultBrowser(const std::string& url);

// Opens a URL with the current opener.
void DWWinOpenURL(const std::string& url);
// Makes a web view's browser with the current factory (null when none).
std::unique_ptr<XDWWinBrowser> DWWinMakeBrowser(HWND host, XDWWinBrowserEvents& events);

// What a web view shows first.
enum enumDWWinWebContent { DWWEB_URL, DWWEB_Blank, DWWEB_HTML };
enumDWWinWebContent DWWinWebContentOf(const UniString& caption, const std::vector<UniString>& items);

// The HTML source of a web view's items: each in the ANSI code page, followed
// by CR LF.
std::string DWWinWebViewHTML(const std::vector<UniString>& items);

// Loads the first content into browser with loading set meanwhile.
void DWWinLoadWebView(XDWWinBrowser& browser, const UniString& caption, const std::vector<UniString>& items,
                      bool& loading);

// The rule before a navigation: nothing while loading; a URL beginning with
// "http://" in any case goes to opener and the navigation is cancelled (answers
// true); anything else goes on in the view.
bool DWWinWebViewNavigation(bool loading, const std::wstring& url, const DWWinURLOpener& opener);
