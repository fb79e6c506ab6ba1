// The windows of the Win32 back end: styles, limits, places, the drag setting,
// the modal loop and shutdown.
#include "tests/dynwin_win/WinTestUtil.h"

#include <thread>

#include "core/win/ThisModule.h"
#include "files/OSServices.h"

namespace {

clsDWLayout SmallLayout(bool resizableH, bool resizableV, bool live = false) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddEdit(101, UniString("text"), 200);
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Small"));
  layout.SetResizable(resizableH, resizableV);
  layout.SetLiveResize(live);
  return layout;
}

class DWWinWindowTest : public WinWindowTest {};

// The procedure of a window class registered under the module that holds the
// back end's code; null when none is.
WNDPROC ProcedureOfClass(const wchar_t* name) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  return GetClassInfoExW(WinThisModule(), name, &windowClass) ? windowClass.lpfnWndProc : nullptr;
}

TEST_F(DWWinWindowTest, ADialogHasExactlyCaptionAndSizingBorderAndOthersADialogFrame) {
  struct Case {
    int type;
    DWORD style;  // without visibility and the like
  } const cases[] = {
      // A modal dialog has no close box (no system menu) unless it asks for one.
      {kDWModalWindow, WS_POPUP | WS_CAPTION | WS_THICKFRAME},
      // A modeless window has its close box; not resizable, no sizing border.
      {kDWModelessWindow, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME},
      {kDWFloatingWindow, WS_POPUP | WS_CAPTION | DS_MODALFRAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    clsDynamicWindow window;
    window.SetWindowType(c.type);
    ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
    HWND hwnd = XDWWinWindow::Of(window)->Handle();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD relevant = WS_POPUP | WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                           WS_MAXIMIZEBOX | DS_MODALFRAME;
    EXPECT_EQ(style & relevant, c.style);
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    EXPECT_EQ(exStyle & 0x101u, 0x101u);
    EXPECT_TRUE(exStyle & WS_EX_CONTROLPARENT);
  }
}

TEST_F(DWWinWindowTest, TheUserResizesOnlyWithinTheLimitsPlusTheFrame) {
  struct Case {
    bool h, v;
  } const cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v));
    clsDynamicWindow window;
    window.SetWindowType(kDWModalWindow);
    ASSERT_TRUE(window.BuildWindow(SmallLayout(c.h, c.v), 0, 0, 0, 0));
    XDWWinWindow* native = XDWWinWindow::Of(window);
    stcDWWindowGeometry geometry;
    ASSERT_EQ(native->GetGeometry(geometry), kDWDone);
    MINMAXINFO info;
    ZeroMemory(&info, sizeof(info));
    SendMessageW(native->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const int frameW = geometry.udtFrame.intWidth - geometry.udtContent.intWidth;
    const int frameH = geometry.udtFrame.intHeight - geometry.udtContent.intHeight;
    // Never below the laid-out size; 3000 at most where resizable, else fixed.
    EXPECT_EQ(info.ptMinTrackSize.x, geometry.udtFrame.intWidth);
    EXPECT_EQ(info.ptMinTrackSize.y, geometry.udtFrame.intHeight);
    EXPECT_EQ(info.ptMaxTrackSize.x, c.h ? 3000 + frameW : geometry.udtFrame.intWidth);
    EXPECT_EQ(info.ptMaxTrackSize.y, c.v ? 3000 + frameH : geometry.udtFrame.intHeight);
    // The grip in the bottom right corner resizes a resizable window.
    RECT client;
    GetClientRect(native->Handle(), &client);
    POINT corner = {client.right - 2, client.bottom - 2};
    ClientToScreen(native->Handle(), &corner);
    const LRESULT hit = SendMessageW(native->Handle(), WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y));
    EXPECT_EQ(hit, (c.h || c.v) ? HTBOTTOMRIGHT : HTCLIENT);
  }
}

// Collapsing a box hides its controls and shrinks the client area by the room
// the box took, for a fixed and a resizable window; expanding gives both back.
TEST_F(DWWinWindowTest, ACollapsedBoxHidesItsControlsAndTheClientAreaShrinks) {
  for (bool resizable : {false, true}) {
    SCOPED_TRACE(resizable ? "resizable" : "fixed");
    clsDWLayout layout = SmallLayout(resizable, resizable);
    clsDWLayoutObject* box = layout.udtRoot.AddVBox(200, UniString());
    box->AddCheckBox(201, UniString("Audit every field"));
    box->AddEdit(202, UniString("more"), 120);
    clsDynamicWindow window;
    XDWWinWindow* native = ShowModeless(window, layout);
    ASSERT_NE(native, nullptr);
    RECT before;
    GetClientRect(native->Handle(), &before);
    const int laidOut = window.GetLayout().intWindowHeight;
    window.CollapseBox(200);
    Pump(20);
    const int shrunk = laidOut - window.GetLayout().intWindowHeight;
    ASSERT_GT(shrunk, 0);
    RECT after;
    GetClientRect(native->Handle(), &after);
    EXPECT_EQ(after.bottom, before.bottom - shrunk);
    EXPECT_EQ(after.right, before.right);
    EXPECT_FALSE(IsWindowVisible(native->Control(201)->hwnd));
    EXPECT_FALSE(IsWindowVisible(native->Control(202)->hwnd));
    window.ExpandBox(200);
    Pump(20);
    GetClientRect(native->Handle(), &after);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(IsWindowVisible(native->Control(201)->hwnd));
    window.DestroyWindow();
  }
}

TEST_F(DWWinWindowTest, DialogsAreCentredAndKeptOnTheScreen) {
  clsDynamicWindow window;
  window.SetWindowType(kDWModalWindow);
  ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  XDWWinWindow* native = XDWWinWindow::Of(window);
  stcDWWindowGeometry g;
  ASSERT_EQ(native->GetGeometry(g), kDWDone);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_NEAR(g.udtFrame.intLeft + g.udtFrame.intWidth / 2, screenW / 2, 1);
  EXPECT_NEAR(g.udtFrame.intTop + g.udtFrame.intHeight / 2, screenH / 2, 1);

  window.PositionWindow(10, 20);
  ASSERT_EQ(native->GetGeometry(g), kDWDone);
  EXPECT_EQ(g.udtFrame.intLeft, 10);
  EXPECT_EQ(g.udtFrame.intTop, 20);
  window.PositionWindow(-1, -1);
  ASSERT_EQ(native->GetGeometry(g), kDWDone);
  EXPECT_NEAR(g.udtFrame.intLeft + g.udtFrame.intWidth / 2, screenW / 2, 1);
  // Past the right and bottom edges: pulled back to them.
  window.PositionWindow(screenW - 10, screenH - 10);
  ASSERT_EQ(native->GetGeometry(g), kDWDone);
  EXPECT_EQ(g.udtFrame.Right(), screenW);
  EXPECT_EQ(g.udtFrame.Bottom(), screenH);
}

TEST_F(DWWinWindowTest, AFrameMovedOffEveryScreenComesBackInsideTheVirtualScreen) {
  // A position saved on a display that is gone, on every side.
  clsDynamicWindow window;
  window.SetWindowType(kDWFloatingWindow);
  ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  XDWWinWindow* native = XDWWinWindow::Of(window);
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  for (POINT p : {POINT{-5000, -5000}, POINT{50000, 40}, POINT{40, 50000}, POINT{50000, 50000}, POINT{-5000, 300}}) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    ASSERT_EQ(native->MoveFrame(p.x, p.y), kDWDone);
    stcDWWindowGeometry g;
    ASSERT_EQ(native->GetGeometry(g), kDWDone);
    EXPECT_GE(g.udtFrame.intLeft, left);
    EXPECT_GE(g.udtFrame.intTop, top);
    EXPECT_LE(g.udtFrame.Right(), right);
    EXPECT_LE(g.udtFrame.Bottom(), bottom);
  }
}

TEST_F(DWWinWindowTest, TheDragSettingIsPutBackWhenTheLastResizableWindowGoes) {
  BOOL before = TRUE;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &before, 0));
  const bool live = before == FALSE;  // the other way
  {
    clsDynamicWindow first;
    first.SetWindowType(kDWModalWindow);
    ASSERT_TRUE(first.BuildWindow(SmallLayout(true, true, live), 0, 0, 0, 0));
    BOOL now = !before;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &now, 0);
    EXPECT_EQ(now != FALSE, live);
    // A second resizable window, gone first, does not put the setting back early.
    {
      clsDynamicWindow second;
      second.SetWindowType(kDWModalWindow);
      ASSERT_TRUE(second.BuildWindow(SmallLayout(true, false, !live), 0, 0, 0, 0));
    }
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &now, 0);
    EXPECT_NE(now != FALSE, before != FALSE);
  }
  BOOL after = !before;
  SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &after, 0);
  EXPECT_EQ(after != FALSE, before != FALSE);
}

// The real modal loop: a close the dialog refuses keeps it running; the owner
// takes no input meanwhile.
TEST_F(DWWinWindowTest, ARefusedCloseKeepsTheModalLoopAndTheOwnerIsDisabledMeanwhile) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  SetActiveWindow(owner);
  struct Events : clsDWEvents {
    clsDynamicWindow* window = nullptr;
    HWND owner = nullptr;
    int asked = 0;
    bool ownerEnabled = true;
    void WindowShow() override {
      // What the user will do: the close box twice. A dialog without a close
      // box takes the request as a press of its cancel button.
      HWND hwnd = XDWWinWindow::Of(*window)->Handle();
      PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void ButtonClick(long id, bool* close) override {
      if (id != 2) return;
      ownerEnabled = IsWindowEnabled(owner) != FALSE;
      *close = ++asked >= 2;  // the first one refused
    }
  } events;
  clsDWLayout layout = SmallLayout(false, false);
  layout.udtRoot.AddButton(2, UniString("Cancel"), 0, 0, false, true, true);
  clsDynamicWindow window;
  events.window = &window;
  events.owner = owner;
  window.SetWindowType(kDWModalWindow);
  window.SetEventsObject(&events);
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  EXPECT_EQ(XDWWinWindow::Of(window)->Owner(), owner);
  window.MyShow();  // returns once the second request has closed it
  EXPECT_EQ(events.asked, 2);
  EXPECT_FALSE(events.ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(window.IsShown());
  DestroyWindow(owner);
}

TEST_F(DWWinWindowTest, EveryTypeOfWindowAnnouncesItsShow) {
  struct Events : clsDWEvents {
    clsDynamicWindow* window = nullptr;
    int shows = 0;
    void WindowShow() override {
      ++shows;
      if (window->GetWindowType() == kDWModalWindow) window->MyClose();
    }
  };
  for (int type : {kDWModelessWindow, kDWModalWindow, kDWFloatingWindow}) {
    SCOPED_TRACE(type);
    clsDynamicWindow window;
    Events events;
    events.window = &window;
    window.SetWindowType(type);
    window.SetEventsObject(&events);
    ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
    window.MyShow();
    window.MyShow();  // a shown window is not shown twice; the modal one closed itself and shows again
    EXPECT_EQ(events.shows, type == kDWModalWindow ? 2 : 1);
    window.MyClose();
  }
}

TEST_F(DWWinWindowTest, CtrlWClosesOnlyAModalWindowWithACloseBox) {
  struct Events : XDWNativeEvents {
    int closeRequests = 0;
    void OnCloseRequested() override { ++closeRequests; }
  };
  const WPARAM w = static_cast<WPARAM>(static_cast<unsigned short>(VkKeyScanA('w')));
  struct Case {
    int type;
    bool closeBox;
    bool control;
    WPARAM key;
    int closes;
  } cases[] = {
      {1, true, true, w, 1},     {1, true, false, w, 0}, {1, false, true, w, 0},
      {0, true, true, w, 0},     {2, true, true, w, 0},  {1, true, true, 'Q', 0},
  };
  BYTE keys[256] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.closeBox ? " close box" : "")
                                    << (c.control ? " Ctrl+" : " ") << static_cast<char>(c.key & 0xFF));
    Events events;
    std::unique_ptr<XDWNativeWindow> native = BackEnd().NewWindow(events);
    stcDWWindowSpec spec;
    spec.intType = c.type;
    spec.bolCloseBox = c.closeBox;
    spec.intContentWidth = 200;
    spec.intContentHeight = 100;
    ASSERT_EQ(native->CreateWindow(spec), kDWDone);
    GetKeyboardState(keys);
    keys[VK_CONTROL] = c.control ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message = {};
    message.hwnd = static_cast<XDWWinWindow*>(native.get())->Handle();
    message.message = WM_KEYDOWN;
    message.wParam = c.key;
    DWWinDispatch(message);
    EXPECT_EQ(events.closeRequests, c.closes);
    native->DestroyWindow();
  }
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

// Whether the screen shows `colour` on the left edge of a box of the layout,
// halfway down (the outline's pen is 2 pixels wide).
bool LeftEdgeShows(HWND window, int left, int top, int height, COLORREF colour) {
  POINT origin = {left, top + height / 2};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  bool shown = false;
  for (int x = origin.x - 2; x <= origin.x + 2 && !shown; ++x) shown = GetPixel(screen, x, origin.y) == colour;
  ReleaseDC(nullptr, screen);
  return shown;
}

TEST_F(DWWinWindowTest, ALayoutThatAsksForOutlinesGetsItsBoxesOutlinedOnceTheWindowIsQuiet) {
  for (bool outlines : {true, false}) {
    SCOPED_TRACE(outlines ? "outlined" : "plain");
    clsDWLayout layout = KindsDialog();
    layout.bolOutlineBoxes = outlines;
    clsDynamicWindow window;
    ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
    window.MyShow();
    Pump(900);
    HWND hwnd = XDWWinWindow::Of(window)->Handle();
    bool found = false;
    clsDWLayout& laidOut = window.GetLayout();
    const clsDWLayoutObject* group = laidOut.FindControlWithID(kKindsGroup, found);
    const clsDWLayoutObject* row = laidOut.FindControlWithID(1101, found);
    const clsDWLayoutObject* tabs = laidOut.FindControlWithID(kKindsTabs, found);
    const clsDWLayoutObject* page = laidOut.FindControlWithID(kKindsPage1, found);
    ASSERT_TRUE(group && row && tabs && page);
    const clsDWLayoutObject& root = laidOut.udtRoot;
    EXPECT_EQ(LeftEdgeShows(hwnd, root.intLeft, root.intTop, root.intHeight, RGB(255, 0, 255)), outlines);
    EXPECT_EQ(LeftEdgeShows(hwnd, tabs->intLeft, tabs->intTop, tabs->intHeight, RGB(128, 128, 0)), outlines);
    // Inside a group box and a tab control, places are relative to them.
    EXPECT_EQ(LeftEdgeShows(hwnd, group->intLeft + row->intLeft, group->intTop + row->intTop, row->intHeight,
                            RGB(0, 128, 0)),
              outlines);
    EXPECT_EQ(LeftEdgeShows(hwnd, tabs->intLeft + page->intLeft, tabs->intTop + page->intTop, page->intHeight,
                            RGB(255, 0, 255)),
              outlines);
    window.MyClose();
    window.DestroyWindow();
    Pump(50);
  }
}

TEST_F(DWWinWindowTest, ShutdownDisposesOfTheWindowsLeftAndEndsAModalLoop) {
  struct Events : clsDWEvents {
    void WindowShow() override { DWWinShutdown(); }
  } events;
  DWSelectBackEnd(&DWWinBackEnd());
  clsDynamicWindow window;
  window.SetWindowType(kDWModalWindow);
  window.SetEventsObject(&events);
  ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  clsDynamicWindow other;
  ASSERT_TRUE(other.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  window.MyShow();  // the shutdown inside ends the loop
  EXPECT_EQ(DWCurrentBackEnd(), nullptr);
  EXPECT_GE(BackEnd().Windows().size(), 2u);
  for (XDWWinWindow* native : BackEnd().Windows()) EXPECT_FALSE(native->IsCreated());
  // What the dialogs still do with their windows finds no control and does no harm.
  other.UpdateEditText(101, UniString("later"));
  EXPECT_EQ(other.GetControlValue(101), -1);  // an edit answers its stored value
  other.MyClose();
  // The window classes went with the windows: a module loaded later at the
  // same address registers its own. A later start registers them again.
  EXPECT_EQ(ProcedureOfClass(kDWWinWindowClass), nullptr);
  EXPECT_EQ(ProcedureOfClass(kDWWinContainerClass), nullptr);
  DWSelectBackEnd(&DWWinBackEnd());
  clsDynamicWindow later;
  ASSERT_TRUE(later.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  EXPECT_EQ(ProcedureOfClass(kDWWinWindowClass), &XDWWinWindow::WindowProc);
  EXPECT_EQ(ProcedureOfClass(kDWWinContainerClass), &XDWWinWindow::ContainerProc);
}

// A class of ours left registered under the module by an earlier copy loaded
// at the same address points into code that is gone: the first window made
// replaces it. A window that outlives the shutdown (on another thread) keeps
// its class until it goes; the module's detach then unregisters it.
TEST_F(DWWinWindowTest, AClassLeftByAnEarlierCopyIsReplacedAndOneAWindowHeldGoesWithTheWindow) {
  ASSERT_TRUE(DWWinReleaseClasses());
  WNDCLASSEXW stale{};
  stale.cbSize = sizeof stale;
  stale.lpfnWndProc = DefWindowProcW;  // stands for a procedure of the copy that is gone
  stale.hInstance = WinThisModule();
  stale.lpszClassName = kDWWinWindowClass;
  ASSERT_NE(RegisterClassExW(&stale), 0);
  {
    RecordingWindow window;
    window.SetWindowType(kDWModelessWindow);
    ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
    EXPECT_EQ(ProcedureOfClass(kDWWinWindowClass), &XDWWinWindow::WindowProc);
    // Our procedure runs: the user's close reaches the dialog.
    PostMessageW(XDWWinWindow::Of(window)->Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_NE(std::find(window.facts.begin(), window.facts.end(), "close requested"), window.facts.end());
    window.MyClose();
  }

  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread other([made, end] {
    HWND left = CreateWindowExW(0, kDWWinWindowClass, L"left", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                WinThisModule(), nullptr);
    SetEvent(made);
    if (left) WaitForSingleObject(end, 10000);
  });  // the thread's windows go when it ends
  WaitForSingleObject(made, 10000);
  DWWinShutdown();
  EXPECT_NE(ProcedureOfClass(kDWWinWindowClass), nullptr);
  EXPECT_EQ(ProcedureOfClass(kDWWinContainerClass), nullptr);
  EXPECT_FALSE(DWWinReleaseClasses());
  SetEvent(end);
  other.join();
  CloseHandle(made);
  CloseHandle(end);
  EXPECT_TRUE(DWWinReleaseClasses());
  EXPECT_EQ(ProcedureOfClass(kDWWinWindowClass), nullptr);
}

TEST_F(DWWinWindowTest, ThePumpHandlesWhatWaitsAndTheKeyboardReaderSeesShiftAndControl) {
  RecordingWindow window;
  window.SetWindowType(kDWModelessWindow);
  ASSERT_TRUE(window.BuildWindow(SmallLayout(false, false), 0, 0, 0, 0));
  window.MyShow();
  Pump();
  window.facts.clear();
  PostMessageW(XDWWinWindow::Of(window)->Handle(), WM_CLOSE, 0, 0);
  OSX_ProcessMessages(nullptr, 0.0);
  ASSERT_FALSE(window.facts.empty());
  EXPECT_EQ(window.facts.front(), "close requested");

  KeyMap keys;
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_KEYBOARD;
  press[0].ki.wVk = VK_SHIFT;
  press[1].ki.wVk = VK_CONTROL;
  SendInput(2, press, sizeof(INPUT));
  Pump();
  GetKeys(keys);
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeControl));
  press[0].ki.dwFlags = press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, press, sizeof(INPUT));
  Pump();
  GetKeys(keys);
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeControl));
}

}  // namespace
