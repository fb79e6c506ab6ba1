// The scripted dialog driver: plays the user of dialogs in tests.
//
// A test queues one script for every modal window it expects, in the order the
// windows will be shown. Showing a modal window plays the next script on it: the
// script's steps click, type, choose, select, press keys, use the close box,
// switch tabs, resize and pick from contextual menus, and one of them is expected
// to close the window. A script that does not close its window, a modal window for
// which no script is queued or whose script expects another window, a step that
// cannot be played and a script never played are failures of the test; the
// window is then closed by the driver, so that a test never hangs. Nested flows
// (a dialog whose button shows a "Save Changes?" message box) simply take the next
// script from the queue while the outer script is still running.
//
// Modeless windows (the progress window) are served through the event pump: a
// script given to AfterPumps is played on the newest shown window it fits when the
// code under test has let the window system process events that many times. The
// driver also holds the keyboard's state (the keys GetKeys reports).
//
// The driver is neutral: it speaks to a window only through XDWUserSide, the
// user's actions expressed with the facts of DWNativeWindow.h. A back end's binding
// (DWMemDriver.h for the headless one) makes a user side for each window and calls
// PlayModal from its modal loop and ChooseFromMenu from its pop-up menus.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UniString.h"
#include "dynwin/DWNativeWindow.h"
#include "files/OSServices.h"

class clsDynamicWindow;
class XDWNativeMenu;
class XDWDialogDriver;

// Keys of Type and Key: one UTF-16 unit each.
constexpr unsigned short kDWKeyBackspace = 8;
constexpr unsigned short kDWKeyTab = 9;
constexpr unsigned short kDWKeyReturn = 13;
constexpr unsigned short kDWKeyEscape = 27;

// Modifier bits of typed keys.
constexpr int kDWModShift = 1;
constexpr int kDWModOption = 2;
constexpr int kDWModControl = 4;
constexpr int kDWModCommand = 8;

// The user's side of one shown window. Each action answers false, doing nothing,
// when it cannot be played (the control is missing, disabled, hidden or on a page
// not shown, or of a kind the action does not fit).
class XDWUserSide {
 public:
  virtual ~XDWUserSide() = default;

  virtual UniString Title() const = 0;
  virtual bool HasControl(long id) const = 0;
  // The dynamic window the native window belongs to; null when unknown.
  virtual clsDynamicWindow* Window() const = 0;

  // A click on a button, small button, hyperlink label, check box or radio button.
  virtual bool Click(long id) = 0;
  virtual bool ChooseRadio(long id, int index) = 0;
  // Chooses an item of a combo box's list.
  virtual bool ChooseComboItem(long id, int index) = 0;
  virtual bool Focus(long id) = 0;
  // Types text into an edit or editable combo box, one UTF-16 unit a key, with
  // the modifiers held; Tab, Return, Escape and Backspace act as on a keyboard.
  virtual bool Type(long id, const UniString& text, int modifiers) = 0;
  // Replaces the selection with text, as a paste does (no keys are offered).
  virtual bool Paste(long id, const UniString& text) = 0;
  virtual bool SelectText(long id, int start, int end) = 0;
  virtual bool SelectRows(long id, const std::vector<int>& rows) = 0;
  virtual bool DoubleClickRow(long id, int row) = 0;
  virtual bool SwitchTab(long id, int page) = 0;
  virtual bool MoveSlider(long id, int value) = 0;
  // Asks for the control's contextual menu at (x, y) in content coordinates; the
  // menu that pops up is answered through XDWDialogDriver::ChooseFromMenu.
  virtual bool ContextClick(long id, int x, int y) = 0;
  // The close box, or the window system asking the window to close.
  virtual bool RequestClose() = 0;
  virtual bool ResizeContent(int width, int height) = 0;
  virtual bool DragTo(int x, int y) = 0;
};

// What a step of a script can reach while it runs.
class XDWScriptContext {
 public:
  XDWScriptContext(XDWDialogDriver& driver, XDWUserSide& side) : m_udtDriver(driver), m_udtSide(side) {}
  XDWUserSide& Side() const { return m_udtSide; }
  // The dynamic window; null when the side does not know it.
  clsDynamicWindow* Window() const { return m_udtSide.Window(); }
  XDWDialogDriver& Driver() const { return m_udtDriver; }
  // Marks the step failed: the failure is reported and the rest of the script is
  // skipped.
  void Fail(const std::string& message);
  bool Failed() const { return m_bolFailed; }

 private:
  XDWDialogDriver& m_udtDriver;
  XDWUserSide& m_udtSide;
  bool m_bolFailed = false;
  std::string m_strMessage;
  friend class XDWDialogDriver;
};

// One script: what window it expects and the steps that play the user on it.
class XDWScript {
 public:
  using Step = std::function<bool(XDWScriptContext&)>;

  // The name appears in failure reports.
  explicit XDWScript(std::string name = std::string());

  // --- Which window the script is for ----------------------------------------------
  XDWScript& ExpectTitle(const UniString& title);
  XDWScript& ExpectControl(long id);

  // --- Steps, played in order ---------------------------------------------------------
  XDWScript& Click(long id);
  XDWScript& ChooseRadio(long id, int index);
  XDWScript& ChooseCombo(long id, int index);
  // The item of that text in the combo box's item list.
  XDWScript& ChooseCombo(long id, const UniString& item);
  XDWScript& Focus(long id);
  XDWScript& Type(long id, const UniString& text, int modifiers = 0);
  XDWScript& Key(long id, unsigned short key, int modifiers = 0);
  XDWScript& Paste(long id, const UniString& text);
  XDWScript& SelectText(long id, int start, int end);
  XDWScript& SelectRows(long id, std::vector<int> rows);
  XDWScript& DoubleClickRow(long id, int row);
  XDWScript& SwitchTab(long id, int page);
  XDWScript& MoveSlider(long id, int value);
  // Opens the control's contextual menu and picks the entry named by path (the
  // texts of the submenus, then of the item); an empty path dismisses the menu.
  // The step fails when no menu pops up or the path names no entry.
  XDWScript& ContextMenu(long id, int x, int y, std::vector<UniString> path);
  // Clicks the control (a button with a contextual menu) and picks from the menu
  // that pops up, as ContextMenu does.
  XDWScript& ClickMenu(long id, std::vector<UniString> path);
  XDWScript& CloseBox();
  XDWScript& Resize(int width, int height);
  XDWScript& DragTo(int x, int y);
  // The keys held from this step on (key codes of OSServices.h; empty: none).
  XDWScript& HoldKeys(std::vector<short> keyCodes);
  // Any other step: test code with the window at hand. `what` names it in reports.
  XDWScript& Do(std::function<void(XDWScriptContext&)> step, std::string what = "custom step");

  const std::string& Name() const { return m_strName; }
  // Whether the window fits the script's expectations; when not, why.
  bool Fits(const XDWUserSide& side, std::string* why) const;

 private:
  friend class XDWDialogDriver;
  struct stcStep {
    std::string strWhat;
    Step fnPlay;
  };
  XDWScript& Add(std::string what, Step play);

  std::string m_strName;
  bool m_bolTitle = false;
  UniString m_ustrTitle;
  std::vector<long> m_vecControls;
  std::vector<stcStep> m_vecSteps;
};

// The driver: the queue of modal scripts, the scripts of the event pump and the
// keyboard's state. While it lives it fills the event-pump and keyboard seams of
// OSServices.h (one driver at a time; the seams it replaced come back when it
// goes).
class XDWDialogDriver {
 public:
  using FailureHandler = std::function<void(const std::string& message)>;

  XDWDialogDriver();
  virtual ~XDWDialogDriver();
  XDWDialogDriver(const XDWDialogDriver&) = delete;
  XDWDialogDriver& operator=(const XDWDialogDriver&) = delete;

  // Queues the script for the next modal window not yet served.
  void Expect(XDWScript script);
  // Plays the script on a modeless window at the n-th pump from now (n >= 1).
  void AfterPumps(int pumps, XDWScript script);
  // The keys GetKeys reports (key codes of OSServices.h).
  void HoldKeys(std::vector<short> keyCodes);

  // Every failure is kept (Failures) and handed to the handler, when one is set.
  void SetFailureHandler(FailureHandler handler) { m_fnFailure = std::move(handler); }
  const std::vector<std::string>& Failures() const { return m_vecFailures; }
  void Fail(const std::string& message);
  // Reports every script not played yet and drops them. Answers whether the
  // driver saw no failure at all.
  bool Finish();

  int PumpCount() const { return m_intPumps; }
  int ScriptsPlayed() const { return m_intPlayed; }
  std::size_t ScriptsWaiting() const { return m_deqModal.size(); }
  std::size_t PumpScriptsWaiting() const { return m_vecPump.size(); }

  // --- For the bindings of back ends -----------------------------------------------
  // A modal window was shown and its loop runs: plays the next script. When this
  // answers, the window is closing (by the script or, after a failure, by the
  // driver).
  void PlayModal(XDWUserSide& side);
  // A menu popped up: answers whether the step that opened it picked an entry, and
  // which (the native ID of the menu that holds it and its 1-based position).
  bool ChooseFromMenu(const XDWNativeMenu& menu, int& chosenMenuID, unsigned int& chosenPosition);
  // One turn of the event pump.
  void Pump();

 protected:
  // The newest shown window that fits the script; null when none does.
  virtual std::unique_ptr<XDWUserSide> FindShownWindow(const XDWScript& script) = 0;

 private:
  friend class XDWScript;
  struct stcPumpScript {
    int intAt;
    XDWScript udtScript;
  };
  // Plays the steps; false after a failed step.
  bool PlaySteps(const XDWScript& script, XDWUserSide& side, const std::string& where);
  // Plays the action that pops up a menu, and answers the menu with path.
  bool PlayMenu(XDWScriptContext& context, const std::function<bool()>& action, const std::vector<UniString>& path);
  static bool IsClosing(const XDWUserSide& side);
  static void Close(XDWUserSide& side);

  static void PumpSeam(EventTypeSpec const* filter, double seconds);
  static void KeyboardSeam(KeyMap keys);

  std::deque<XDWScript> m_deqModal;
  std::vector<stcPumpScript> m_vecPump;
  std::vector<short> m_vecKeys;
  std::vector<std::string> m_vecFailures;
  FailureHandler m_fnFailure;
  int m_intPumps = 0;
  int m_intPlayed = 0;
  // The menu choice the running context-menu step waits to make; null: none.
  struct stcMenuRequest;
  stcMenuRequest* m_pMenuRequest = nullptr;

  XDWDialogDriver* m_pPreviousDriver = nullptr;
  OSEventPump m_fnPreviousPump = nullptr;
  OSKeyboardReader m_fnPreviousKeyboard = nullptr;
};
