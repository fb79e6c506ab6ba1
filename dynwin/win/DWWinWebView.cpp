// The web view's rules and the WebBrowser control hosted through COM: a site
// object of ours (client site, in-place site and frame, and the sink of the
// control's events) activates the control in place inside the web view's frame.
#include "dynwin/win/DWWinWebView.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <oleidl.h>
#include <shellapi.h>

#include <utility>

#include "dynwin/win/DWWinGuard.h"

namespace {

// One factory shared by every web view, empty on first use; while it is empty DWWinMakeBrowser
// makes the COM browser.
DWWinBrowserFactory& Factory() {
  static DWWinBrowserFactory factory;
  return factory;
}

// Likewise one opener; while it is empty DWWinOpenURL uses DWWinOpenInDefaultBrowser.
DWWinURLOpener& Opener() {
  static DWWinURLOpener opener;
  return opener;
}

std::wstring WideOf(const UniString& text) {
  // This lets the UniString's UTF-16 units be taken as wchar_t directly, with no conversion.
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 units");
  if (text.IsEmpty()) return std::wstring();
  return std::wstring(reinterpret_cast<const wchar_t*>(text.GetBytes()), static_cast<std::size_t>(text.Length()));
}

// A text in the ANSI code page (a unit it lacks becomes the code page's
// stand-in character).
std::string AnsiOf(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // The first call, with no buffer, asks for the byte count; the second fills exactly that many,
  // and any other count gives an empty string rather than a partial one.
  const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(count), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text.data(), length, &bytes[0], count, nullptr, nullptr) != count)
    return std::string();
  return bytes;
}

// A COM reference released when it goes.
template <class Interface>
class XComRef {
 public:
  XComRef() = default;
  ~XComRef() { Reset(); }
  XComRef(const XComRef&) = delete;
  XComRef& operator=(const XComRef&) = delete;
  // The reference held before is released before the slot is handed out, so one XComRef can take
  // the result of a second query without leaking the first.
  Interface** Out() {
    Reset();
    return &m_p;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  Interface* operator->() const { return m_p; }
  Interface* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }

 private:
  Interface* m_p = nullptr;
};

// The site of one WebBrowser control: where it is placed (the host window) and
// who hears its events. Reference-counted as COM wants; the browser object that
// made it detaches it before letting it go.
class XDWWinBrowserSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  // The reference count starts at 1, the reference of the browser object that makes the site; that
  // object drops it in its destructor.
  XDWWinBrowserSite(HWND host, XDWWinBrowserEvents& events) : m_hwndHost(host), m_pEvents(&events) {}
  virtual ~XDWWinBrowserSite() = default;

  // Once detached, Invoke ignores every event, so the control can still call the site while it
  // closes without reaching an events object that may be gone.
  void Detach() { m_pEvents = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each interface is handed out through the base that implements it, so the pointer matches the
    // asked IID; IOleWindow and IOleInPlaceUIWindow come from the bases derived from them, and
    // DWebBrowserEvents2 is served by the IDispatch base, which is how the event sink is found.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // Each successful query adds a reference, which the caller releases.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_lngRefs)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&m_lngRefs);
    // The last release deletes the site.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of the in-place site and of the frame)
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = m_hwndHost;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // The site itself is the frame, with a reference added for the caller; there is no separate
  // document window, the host's whole client area is both position and clip, the frame window is
  // the host's root window and no accelerators are offered.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(m_hwndHost, position);
    GetClientRect(m_hwndHost, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(m_hwndHost, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: the control gets no room for
  // tools and no menus.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return OLE_E_INVALIDRECT; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the control's events; only the one before a navigation matters.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    // Only BeforeNavigate2 is acted on; any other event, and any event after Detach, is answered
    // S_OK and left alone.
    if (member != DISPID_BEFORENAVIGATE2 || !params || !m_pEvents) return S_OK;
    // Both lambdas answer 0 and Invoke answers S_OK either way, so the control never sees an error
    // from the handler.
    DWWinGuardedCall(
        "web view navigation", static_cast<UINT>(member),
        [&]() -> LRESULT {
          BeforeNavigate(*params);
          return 0;
        },
        []() -> LRESULT { return 0; });
    return S_OK;
  }

 private:
  // BeforeNavigate2 (browser, URL, flags, target frame, post data, headers,
  // cancel): the arguments arrive last first.
  void BeforeNavigate(const DISPPARAMS& params) {
    // DISPPARAMS lists arguments in reverse order, so with 7 arguments index 0 is cancel and index
    // 5 the URL; any other count is left alone.
    if (params.cArgs != 7 || !params.rgvarg) return;
    const VARIANT& url = params.rgvarg[5];
    const VARIANT& cancel = params.rgvarg[0];
    // cancel must be a reference to a VARIANT_BOOL, since writing through it is how the navigation
    // is stopped.
    if (cancel.vt != (VT_BYREF | VT_BOOL) || !cancel.pboolVal) return;
    const VARIANT* text = &url;
    // One level of reference to a VARIANT is followed, then a BSTR by value or by reference is
    // read with its full length; any other type leaves target empty, and the empty URL is still
    // passed to OnBeforeNavigate.
    if (text->vt == (VT_BYREF | VT_VARIANT)) text = text->pvarVal;
    std::wstring target;
    if (text && text->vt == VT_BSTR && text->bstrVal) target.assign(text->bstrVal, SysStringLen(text->bstrVal));
    if (text && text->vt == (VT_BYREF | VT_BSTR) && text->pbstrVal && *text->pbstrVal)
      target.assign(*text->pbstrVal, SysStringLen(*text->pbstrVal));
    if (m_pEvents && m_pEvents->OnBeforeNavigate(target)) *cancel.pboolVal = VARIANT_TRUE;
  }

  // The creator's reference.
  LONG m_lngRefs = 1;
  HWND m_hwndHost;
  XDWWinBrowserEvents* m_pEvents;
};

// OLE for as long as a browser lives, on a thread that can have it.
class XOleScope {
 public:
  XOleScope() {
    const HRESULT result = OleInitialize(nullptr);
    // S_FALSE means OLE was already initialised on this thread; it still has to be balanced by
    // OleUninitialize. Any other result leaves nothing to undo.
    m_bolStarted = result == S_OK || result == S_FALSE;
  }
  ~XOleScope() {
    if (m_bolStarted) OleUninitialize();
  }
  XOleScope(const XOleScope&) = delete;
  XOleScope& operator=(const XOleScope&) = delete;
  bool Started() const { return m_bolStarted; }

 private:
  bool m_bolStarted = false;
};

class XDWWinComBrowser : public XDWWinBrowser {
 public:
  // Each step returns early on failure, leaving m_pBrowser empty so that Usable answers false; the
  // destructor undoes only the steps that were done. The client site is set before in-place
  // activation, which asks the site for its window context.
  XDWWinComBrowser(HWND host, XDWWinBrowserEvents& events) : m_hwndHost(host) {
    if (!m_udtOle.Started()) return;
    m_pSite = new XDWWinBrowserSite(host, events);
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                m_pObject.OutVoid())) ||
        !m_pObject)
      return;
    if (FAILED(m_pObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite)))) return;
    RECT area;
    GetClientRect(host, &area);
    if (FAILED(m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite), 0, host,
                                 &area)))
      return;
    // Set only after DoVerb succeeded, so that only an activated control is deactivated in the
    // destructor.
    m_bolActive = true;
    if (FAILED(m_pObject->QueryInterface(IID_IWebBrowser2, m_pBrowser.OutVoid()))) return;
    XComRef<IConnectionPointContainer> points;
    // Advise hooks the site's IDispatch up to DWebBrowserEvents2; when Advise fails the connection
    // point is dropped, so the destructor does not Unadvise a cookie it never got.
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IConnectionPointContainer, points.OutVoid())) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, m_pEventPoint.Out())) &&
        FAILED(m_pEventPoint->Advise(static_cast<IDispatch*>(m_pSite), &m_dwCookie))) {
      m_pEventPoint.Reset();
    }
  }

  // Tear-down in reverse: the site is detached first so that no event reaches the window while the
  // control closes, then the sink is unhooked, the control deactivated, closed and its client site
  // cleared, and the site's own reference dropped last; m_udtOle goes after every COM member.
  ~XDWWinComBrowser() override {
    if (m_pSite) m_pSite->Detach();
    if (m_pEventPoint) m_pEventPoint->Unadvise(m_dwCookie);
    m_pEventPoint.Reset();
    m_pBrowser.Reset();
    if (m_pObject) {
      if (m_bolActive) {
        XComRef<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(m_pObject->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()))) inPlace->InPlaceDeactivate();
      }
      m_pObject->Close(OLECLOSE_NOSAVE);
      m_pObject->SetClientSite(nullptr);
    }
    m_pObject.Reset();
    if (m_pSite) m_pSite->Release();
    m_pSite = nullptr;
  }

  XDWWinComBrowser(const XDWWinComBrowser&) = delete;
  XDWWinComBrowser& operator=(const XDWWinComBrowser&) = delete;

  bool Usable() const { return static_cast<bool>(m_pBrowser); }

  bool Navigate(const std::wstring& url) override {
    if (!m_pBrowser) return false;
    // The URL goes as a BSTR of its exact length, freed by VariantClear; the four empty VARIANTs
    // stand for the flags, target frame, post data and headers.
    BSTR text = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (!text) return false;
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_BSTR;
    target.bstrVal = text;
    VARIANT none;
    VariantInit(&none);
    const HRESULT result = m_pBrowser->Navigate2(&target, &none, &none, &none, &none);
    VariantClear(&target);
    return SUCCEEDED(result);
  }

  bool LoadDocument(const std::string& html) override {
    if (!m_pBrowser) return false;
    XComRef<IDispatch> document;
    // Without a document (none made yet, or no HTML engine) nothing loads.
    if (FAILED(m_pBrowser->get_Document(document.Out())) || !document) return false;
    XComRef<IPersistStreamInit> persist;
    if (FAILED(document->QueryInterface(IID_IPersistStreamInit, persist.OutVoid())) || !persist) return false;
    // At least one byte, so an empty page does not ask for a zero-size block; SetSize below sets
    // the stream back to the true length, 0 for an empty page.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, html.size() ? html.size() : 1);
    if (!memory) return false;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
      GlobalFree(memory);
      return false;
    }
    if (!html.empty()) CopyMemory(bytes, html.data(), html.size());
    GlobalUnlock(memory);
    XComRef<IStream> stream;
    // With TRUE the stream owns the memory from here on, so it is freed by hand only when the
    // stream could not be made.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.Out())) || !stream) {
      GlobalFree(memory);
      return false;
    }
    ULARGE_INTEGER size;
    size.QuadPart = html.size();
    stream->SetSize(size);
    // InitNew clears the document before Load reads the whole stream as its new source.
    if (FAILED(persist->InitNew())) return false;
    return SUCCEEDED(persist->Load(stream.Get()));
  }

  void SetVisible(bool visible) override {
    if (m_pBrowser) m_pBrowser->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE);
  }

  void Resize(int width, int height) override {
    if (!m_pObject || !m_bolActive) return;
    XComRef<IOleInPlaceObject> inPlace;
    if (FAILED(m_pObject->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()))) return;
    // Negative sizes become 0; position and clip are the same rectangle from the host's origin.
    RECT area = {0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    inPlace->SetObjectRects(&area, &area);
  }

 private:
  XOleScope m_udtOle;  // first made, last gone
  HWND m_hwndHost;
  XDWWinBrowserSite* m_pSite = nullptr;
  XComRef<IOleObject> m_pObject;
  XComRef<IWebBrowser2> m_pBrowser;
  XComRef<IConnectionPoint> m_pEventPoint;
  DWORD m_dwCookie = 0;
  bool m_bolActive = false;
};

}  // namespace

DWWinBrowserFactory DWWinSetBrowserFactory(DWWinBrowserFactory factory) {
  // std::exchange stores the new factory and answers the old one, so a caller can put it back
  // afterwards.
  return std::exchange(Factory(), std::move(factory));
}

DWWinURLOpener DWWinSetURLOpener(DWWinURLOpener opener) { return std::exchange(Opener(), std::move(opener)); }

std::unique_ptr<XDWWinBrowser> DWWinNewWebBrowser(HWND host, XDWWinBrowserEvents& events) {
  auto browser = std::make_unique<XDWWinComBrowser>(host, events);
  // A browser that did not get as far as IWebBrowser2 is destroyed here, undoing the steps it did
  // take, and the caller gets null.
  if (!browser->Usable()) return nullptr;
  return browser;
}

void DWWinOpenInDefaultBrowser(const std::string& url) {
  // A failure is not noticed: the view keeps its page either way.
  ShellExecuteA(GetDesktopWindow(), "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::unique_ptr<XDWWinBrowser> DWWinMakeBrowser(HWND host, XDWWinBrowserEvents& events) {
  if (Factory()) return Factory()(host, events);
  return DWWinNewWebBrowser(host, events);
}

enumDWWinWebContent DWWinWebContentOf(const UniString& caption, const std::vector<UniString>& items) {
  // A caption wins over any items; one empty item counts as no items, so items {""} give a blank
  // page and {"", ""} an HTML page.
  if (!caption.IsEmpty()) return DWWEB_URL;
  if (items.empty() || (items.size() == 1 && items.front().IsEmpty())) return DWWEB_Blank;
  return DWWEB_HTML;
}

std::string DWWinWebViewHTML(const std::vector<UniString>& items) {
  std::string html;
  for (const UniString& item : items) {
    html += AnsiOf(WideOf(item));
    html += "\r\n";
  }
  return html;
}

void DWWinLoadWebView(XDWWinBrowser& browser, const UniString& caption, const std::vector<UniString>& items,
                      bool& loading) {
  // loading is set on entry and cleared on every way out, exceptions included, so the navigations
  // started here are not taken for clicks.
  struct Flag {
    bool& set;
    explicit Flag(bool& flag) : set(flag) { set = true; }
    ~Flag() { set = false; }
  } flag(loading);
  switch (DWWinWebContentOf(caption, items)) {
    case DWWEB_URL:
      browser.Navigate(WideOf(caption));
      break;
    case DWWEB_Blank:
      browser.Navigate(L"about:blank");
      break;
    case DWWEB_HTML:
      // Into the blank document, when the browser made one.
      browser.Navigate(L"about:blank");
      // Without a document at this point LoadDocument answers false and the view keeps the blank
      // page.
      browser.LoadDocument(DWWinWebViewHTML(items));
      break;
  }
}

bool DWWinWebViewNavigation(bool loading, const std::wstring& url, const DWWinURLOpener& opener) {
  // During the first load every navigation goes on in the view.
  if (loading) return false;
  const std::string target = AnsiOf(url);
  static const char kScheme[] = "HTTP://";
  const std::size_t length = sizeof(kScheme) - 1;
  if (target.size() < length) return false;
  // The scheme's letters are ASCII: no other byte's upper case is one of them.
  for (std::size_t i = 0; i < length; ++i) {
    const char c = target[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != kScheme[i]) return false;
  }
  // With no opener the navigation is still cancelled, and nothing opens.
  if (opener) opener(target);
  return true;
}

void DWWinOpenURL(const std::string& url) {
  if (Opener()) {
    Opener()(url);
  } else {
    DWWinOpenInDefaultBrowser(url);
  }
}
