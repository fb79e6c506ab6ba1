// The web view of the Win32 back end: what it shows first and how links go,
// through a stand-in for the browser; and the system's own browser object in a
// window that lives its whole life without a fault or a report.
#include "tests/dynwin_win/WinTestUtil.h"

#include <memory>
#include <string>
#include <vector>

#include "dynwin/win/DWWinGuard.h"
#include "dynwin/win/DWWinWebView.h"

namespace {

constexpr long kWebRoot = 100;
constexpr long kWebBox = 101;
constexpr long kWebView = 102;

// What the stand-ins of one test saw, in order: "navigate URL", "load SOURCE",
// "visible 0|1", each with " (loading)" when the window's loading flag was set;
// and what the navigation rule said to the navigations made during the load.
struct BrowserLog {
  std::vector<std::string> calls;
  XDWWinBrowserEvents* events = nullptr;
  HWND host = nullptr;
  int width = -1;
  int height = -1;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Stands in for the WebBrowser control: records what the window asks of it
// and, like the control, announces each navigation to the window before it
// starts; a cancelled one does not happen.
class StandInBrowser : public XDWWinBrowser {
 public:
  StandInBrowser(HWND host, XDWWinBrowserEvents& events, BrowserLog& log) : m_hwndHost(host), m_udtLog(log) {
    log.events = &events;
    log.host = host;
  }
  bool Navigate(const std::wstring& url) override {
    if (m_udtLog.events->OnBeforeNavigate(url)) {
      Record("cancelled " + Narrow(url));
      return false;
    }
    Record("navigate " + Narrow(url));
    return true;
  }
  bool LoadDocument(const std::string& html) override {
    Record("load " + html);
    return true;
  }
  void SetVisible(bool visible) override { Record(visible ? "visible 1" : "visible 0"); }
  void Resize(int width, int height) override {
    m_udtLog.width = width;
    m_udtLog.height = height;
  }

 private:
  void Record(const std::string& call) {
    XDWWinWindow* window = DWWinBackEnd().WindowOf(m_hwndHost);
    m_udtLog.calls.push_back(call + (window && window->WebViewLoading() ? " (loading)" : ""));
  }
  HWND m_hwndHost;
  BrowserLog& m_udtLog;
};

// A window with one web view inside a plain box, and a button.
clsDWLayout WebViewLayout(const UniString& caption, const std::vector<UniString>& items, bool visible = true) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(kWebRoot, UniString());
  clsDWLayoutObject* box = layout.udtRoot.AddVBox(kWebBox, UniString());
  // No dialog makes a web view: it is a list box's place, retyped.
  clsDWLayoutObject* web = box->AddListBox(kWebView, 240, 120);
  web->udtType = DWLO_WebView;
  web->ustrCaption = caption;
  for (const UniString& item : items) web->AddItem(item);
  web->bolVisible = visible;
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Web View"));
  return layout;
}

class DWWinWebViewTest : public WinWindowTest {
 protected:
  void SetUp() override {
    WinWindowTest::SetUp();
    m_fnFactory = DWWinSetBrowserFactory([this](HWND host, XDWWinBrowserEvents& events) {
      return std::unique_ptr<XDWWinBrowser>(new StandInBrowser(host, events, m_udtLog));
    });
    m_fnOpener = DWWinSetURLOpener([this](const std::string& url) { m_vecOpened.push_back(url); });
  }
  void TearDown() override {
    WinWindowTest::TearDown();
    DWWinSetBrowserFactory(m_fnFactory);
    DWWinSetURLOpener(m_fnOpener);
  }

  BrowserLog m_udtLog;
  std::vector<std::string> m_vecOpened;

 private:
  DWWinBrowserFactory m_fnFactory;
  DWWinURLOpener m_fnOpener;
};

TEST_F(DWWinWebViewTest, TheCaptionIsAURLElseTheItemsAreOneHTMLPageElseABlankPageAllWhileLoadingInsideItsFrame) {
  struct Case {
    const char* caption;
    std::vector<const char*> items;
    std::vector<std::string> calls;  // after "visible 1"
  };
  const std::vector<Case> cases = {
      // A URL, even one to be opened outside once the view is shown, loads
      // inside: its navigation is the window's own.
      {"HTTP://example.com/start", {"<p>ignored</p>"}, {"navigate HTTP://example.com/start (loading)"}},
      {"about:blank", {}, {"navigate about:blank (loading)"}},
      {"", {}, {"navigate about:blank (loading)"}},
      {"", {""}, {"navigate about:blank (loading)"}},
      {"", {"<b>one</b>"}, {"navigate about:blank (loading)", "load <b>one</b>\r\n (loading)"}},
      {"",
       {"<html>", "", "<a href=\"http://example.com/\">out</a></html>"},
       {"navigate about:blank (loading)",
        "load <html>\r\n\r\n<a href=\"http://example.com/\">out</a></html>\r\n (loading)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("caption \"") + c.caption + "\", " + std::to_string(c.items.size()) + " items");
    m_udtLog = BrowserLog();
    std::vector<UniString> items;
    for (const char* item : c.items) items.push_back(UniString(item));
    clsDynamicWindow window;
    XDWWinWindow* native = ShowModeless(window, WebViewLayout(UniString(c.caption), items));
    ASSERT_NE(native, nullptr);
    std::vector<std::string> expected = {"visible 1"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(m_udtLog.calls, expected);
    EXPECT_FALSE(native->WebViewLoading());
    EXPECT_TRUE(m_vecOpened.empty());
    window.DestroyWindow();
  }

  // The browser fills its frame, and is shown and hidden with it: hidden from
  // the start, and with the plain box around it collapsing and expanding.
  m_udtLog = BrowserLog();
  clsDynamicWindow window;
  XDWWinWindow* native = ShowModeless(window, WebViewLayout(UniString(), {}, false));
  ASSERT_NE(native, nullptr);
  ASSERT_FALSE(m_udtLog.calls.empty());
  EXPECT_EQ(m_udtLog.calls.front(), "visible 0");
  RECT client;
  GetClientRect(native->Control(kWebView)->hwnd, &client);
  EXPECT_GT(client.right, 0);
  EXPECT_EQ(m_udtLog.width, client.right);
  EXPECT_EQ(m_udtLog.height, client.bottom);
  window.DestroyWindow();
  native = ShowModeless(window, WebViewLayout(UniString(), {}));
  ASSERT_NE(native, nullptr);
  m_udtLog.calls.clear();
  window.CollapseBox(kWebBox);
  window.ExpandBox(kWebBox);
  EXPECT_EQ(m_udtLog.calls, (std::vector<std::string>{"visible 0", "visible 1"}));
  window.DestroyWindow();
}

TEST_F(DWWinWebViewTest, ALinkToHttpInAnyCaseOpensTheDefaultBrowserAndAnyOtherLoadsInTheView) {
  clsDynamicWindow window;
  ASSERT_NE(ShowModeless(window, WebViewLayout(UniString(), {UniString("<a href=\"x\">x</a>")})), nullptr);
  ASSERT_NE(m_udtLog.events, nullptr);
  struct Case {
    std::wstring url;
    bool opensOutside;
  };
  const std::vector<Case> cases = {
      {L"http://example.com/", true},
      {L"HTTP://EXAMPLE.COM/A?b=1", true},
      {L"hTtP://example.com/#top", true},
      {L"https://example.com/", false},
      {L"HTTPS://example.com/", false},
      {L"about:blank", false},
      {L"file:///C:/notes.html", false},
      {L"http:/example.com", false},
      {L" http://example.com/", false},
      {L"http:", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.url));
    m_vecOpened.clear();
    EXPECT_EQ(m_udtLog.events->OnBeforeNavigate(c.url), c.opensOutside);
    // Opened as it was written, not in its upper-case form.
    EXPECT_EQ(m_vecOpened, c.opensOutside ? std::vector<std::string>{Narrow(c.url)} : std::vector<std::string>{});
  }
  // While the first content loads nothing is opened outside.
  m_vecOpened.clear();
  EXPECT_FALSE(DWWinWebViewNavigation(true, L"http://example.com/", DWWinOpenURL));
  EXPECT_TRUE(m_vecOpened.empty());
  window.DestroyWindow();
}

// The system's browser object: where it loads no document (wine's as the
// tests run it, its HTML engine off) or cannot be made, the frame stays blank
// and nothing is reported. Wine's object announces its navigations: a caption
// with the scheme that opens outside still loads in the view (a reserved name
// that leads nowhere, should an HTML engine be there).
TEST_F(WinWindowTest, AWebViewOnTheSystemsBrowserBuildsShowsClosesAndIsDestroyedWithoutAReport) {
  std::vector<std::string> opened;
  const DWWinURLOpener before = DWWinSetURLOpener([&](const std::string& url) { opened.push_back(url); });
  const int catches = DWWinGuardCatches();
  const auto shownTopLevel = [] {
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM found) -> BOOL {
          if (IsWindowVisible(hwnd) && !GetParent(hwnd)) ++*reinterpret_cast<int*>(found);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
  };
  for (const char* caption : {"", "about:blank", "http://example.invalid/"}) {
    SCOPED_TRACE(caption);
    const int shownBefore = shownTopLevel();
    RecordingWindow window;
    XDWWinWindow* native = ShowModeless(window, WebViewLayout(UniString(caption), {UniString("<p>Hello</p>")}));
    ASSERT_NE(native, nullptr);
    const stcDWWinControl* web = native->Control(kWebView);
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(IsWindowVisible(web->hwnd));
    Pump(50);
    EXPECT_EQ(shownTopLevel(), shownBefore + 1);  // the window alone: no message box
    EXPECT_FALSE(native->WebViewLoading());
    window.MyClose();
    Pump(20);
    EXPECT_FALSE(window.IsShown());
    window.DestroyWindow();
    Pump(20);
    EXPECT_FALSE(window.IsBuilt());
    EXPECT_EQ(shownTopLevel(), shownBefore);
    EXPECT_TRUE(window.facts.empty());
  }
  EXPECT_EQ(DWWinGuardCatches(), catches);
  EXPECT_TRUE(opened.empty());
  DWWinSetURLOpener(before);
}

}  // namespace
