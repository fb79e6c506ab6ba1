// The scripted dialog driver.
#include "tests/support/DWDialogDriver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dynwin/DWMenu.h"
#include "dynwin/DynamicWindow.h"
#include "tests/support/ShowUniString.h"

namespace {

// The driver whose seams are installed; the newest one wins.
XDWDialogDriver* g_pActiveDriver = nullptr;

// Failure reports quote texts through this: the UTF-8 form of the text between double quotes.
std::string Quoted(const UniString& text) { return "\"" + zqvtest::Utf8(text) + "\""; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Number(long value) { return std::to_string(value); }

// Joins a menu path for reports, e.g. {"Format", "Bold"} gives "Format > Bold"; an empty path
// gives an empty string.
std::string PathText(const std::vector<UniString>& path) {
  std::string text;
  for (const UniString& part : path) {
    if (!text.empty()) text += " > ";
    text += zqvtest::Utf8(part);
  }
  return text;
}

}  // namespace

// --- Context -------------------------------------------------------------------------------

void XDWScriptContext::Fail(const std::string& message) {
  // Only the first failure of a step is kept, so the report names the first cause and later calls
  // change nothing.
  if (m_bolFailed) return;
  m_bolFailed = true;
  m_strMessage = message;
}

// --- Scripts -------------------------------------------------------------------------------

XDWScript::XDWScript(std::string name) : m_strName(std::move(name)) {}

// Turns the title check of Fits on; a second call replaces the expected title.
XDWScript& XDWScript::ExpectTitle(const UniString& title) {
  m_bolTitle = true;
  m_ustrTitle = title;
  return *this;
}

// Each listed control must exist on the window; a duplicate ID only repeats the check.
XDWScript& XDWScript::ExpectControl(long id) {
  m_vecControls.push_back(id);
  return *this;
}

// Every step builder ends here: steps play in the order they were added, and `what` with the
// step's 1-based number names it in failure reports.
XDWScript& XDWScript::Add(std::string what, Step play) {
  m_vecSteps.push_back({std::move(what), std::move(play)});
  return *this;
}

XDWScript& XDWScript::Click(long id) {
  return Add("click " + Number(id), [id](XDWScriptContext& c) { return c.Side().Click(id); });
}

XDWScript& XDWScript::ChooseRadio(long id, int index) {
  return Add("choose item " + Number(index) + " of radio group " + Number(id),
             [id, index](XDWScriptContext& c) { return c.Side().ChooseRadio(id, index); });
}

XDWScript& XDWScript::ChooseCombo(long id, int index) {
  return Add("choose item " + Number(index) + " of combo box " + Number(id),
             [id, index](XDWScriptContext& c) { return c.Side().ChooseComboItem(id, index); });
}

// The index is looked up when the step plays, not when it is queued, from the window's layout. The
// step answers false when the side knows no window, no control has that ID, the control has no
// item list, or the text is not in it.
XDWScript& XDWScript::ChooseCombo(long id, const UniString& item) {
  return Add("choose " + Quoted(item) + " in combo box " + Number(id), [id, item](XDWScriptContext& c) {
    clsDynamicWindow* window = c.Window();
    if (!window) return false;
    bool found = false;
    const clsDWLayoutObject* combo = window->GetLayout().FindControlWithID(id, found);
    if (!found || !combo->pItems) return false;
    const int index = combo->pItems->IndexOf(item, true);
    return index >= 0 && c.Side().ChooseComboItem(id, index);
  });
}

XDWScript& XDWScript::Focus(long id) {
  return Add("focus " + Number(id), [id](XDWScriptContext& c) { return c.Side().Focus(id); });
}

XDWScript& XDWScript::Type(long id, const UniString& text, int modifiers) {
  return Add("type " + Quoted(text) + " into " + Number(id),
             [id, text, modifiers](XDWScriptContext& c) { return c.Side().Type(id, text, modifiers); });
}

// A single key is played as typing one UTF-16 unit, so Return, Tab, Escape and Backspace act as
// Type documents.
XDWScript& XDWScript::Key(long id, unsigned short key, int modifiers) {
  return Add("key " + Number(key) + " (modifiers " + Number(modifiers) + ") in " + Number(id),
             [id, key, modifiers](XDWScriptContext& c) { return c.Side().Type(id, UniString(key), modifiers); });
}

XDWScript& XDWScript::Paste(long id, const UniString& text) {
  return Add("paste " + Quoted(text) + " into " + Number(id),
             [id, text](XDWScriptContext& c) { return c.Side().Paste(id, text); });
}

XDWScript& XDWScript::SelectText(long id, int start, int end) {
  return Add("select " + Number(start) + ".." + Number(end) + " in " + Number(id),
             [id, start, end](XDWScriptContext& c) { return c.Side().SelectText(id, start, end); });
}

// The rows are copied into the step; the report lists each, e.g. rows {2, 5} of list 7 read
// "select rows 2 5 of list 7".
XDWScript& XDWScript::SelectRows(long id, std::vector<int> rows) {
  std::string what = "select rows";
  for (int row : rows) what += " " + Number(row);
  return Add(what + " of list " + Number(id),
             [id, rows](XDWScriptContext& c) { return c.Side().SelectRows(id, rows); });
}

XDWScript& XDWScript::DoubleClickRow(long id, int row) {
  return Add("double-click row " + Number(row) + " of list " + Number(id),
             [id, row](XDWScriptContext& c) { return c.Side().DoubleClickRow(id, row); });
}

XDWScript& XDWScript::SwitchTab(long id, int page) {
  return Add("show page " + Number(page) + " of tab control " + Number(id),
             [id, page](XDWScriptContext& c) { return c.Side().SwitchTab(id, page); });
}

XDWScript& XDWScript::MoveSlider(long id, int value) {
  return Add("move slider " + Number(id) + " to " + Number(value),
             [id, value](XDWScriptContext& c) { return c.Side().MoveSlider(id, value); });
}

XDWScript& XDWScript::ContextMenu(long id, int x, int y, std::vector<UniString> path) {
  const std::string what = "contextual menu of " + Number(id) + ": " + (path.empty() ? "dismiss" : PathText(path));
  // The inner action captures the context by reference; it is only called inside PlayMenu, while
  // this step runs.
  return Add(what, [id, x, y, path](XDWScriptContext& c) {
    return c.Driver().PlayMenu(
        c, [&c, id, x, y] { return c.Side().ContextClick(id, x, y); }, path);
  });
}

// Same as ContextMenu, but a plain click opens the menu; an empty path dismisses it.
XDWScript& XDWScript::ClickMenu(long id, std::vector<UniString> path) {
  const std::string what = "click " + Number(id) + " and pick " + (path.empty() ? "nothing" : PathText(path));
  return Add(what, [id, path](XDWScriptContext& c) {
    return c.Driver().PlayMenu(
        c, [&c, id] { return c.Side().Click(id); }, path);
  });
}

XDWScript& XDWScript::CloseBox() {
  return Add("close box", [](XDWScriptContext& c) { return c.Side().RequestClose(); });
}

XDWScript& XDWScript::Resize(int width, int height) {
  return Add("resize to " + Number(width) + " x " + Number(height),
             [width, height](XDWScriptContext& c) { return c.Side().ResizeContent(width, height); });
}

XDWScript& XDWScript::DragTo(int x, int y) {
  return Add("drag to " + Number(x) + ", " + Number(y), [x, y](XDWScriptContext& c) { return c.Side().DragTo(x, y); });
}

// Sets the driver's held keys when the step plays, so they stay held after the script ends until
// another HoldKeys changes them; the step always plays.
XDWScript& XDWScript::HoldKeys(std::vector<short> keyCodes) {
  return Add("hold keys", [keyCodes](XDWScriptContext& c) {
    c.Driver().HoldKeys(keyCodes);
    return true;
  });
}

// A custom step always counts as played; it can still fail the script by calling Fail on the
// context.
XDWScript& XDWScript::Do(std::function<void(XDWScriptContext&)> step, std::string what) {
  return Add(std::move(what), [step](XDWScriptContext& c) {
    step(c);
    return true;
  });
}

// The title is checked before the controls, and controls in the order they were added; `why` gets
// only the first mismatch.
bool XDWScript::Fits(const XDWUserSide& side, std::string* why) const {
  if (m_bolTitle && side.Title() != m_ustrTitle) {
    if (why) *why = "it expects the title " + Quoted(m_ustrTitle);
    return false;
  }
  for (long id : m_vecControls) {
    if (!side.HasControl(id)) {
      if (why) *why = "it expects a control " + Number(id);
      return false;
    }
  }
  return true;
}

// --- The driver ----------------------------------------------------------------------------

XDWDialogDriver::XDWDialogDriver() {
  // The constructor chains to the driver and seams it found, and the destructor puts back exactly
  // those, so drivers' lifetimes must nest; the newest driver serves both seams.
  m_pPreviousDriver = g_pActiveDriver;
  g_pActiveDriver = this;
  m_fnPreviousPump = SetOSEventPump(&XDWDialogDriver::PumpSeam);
  m_fnPreviousKeyboard = SetOSKeyboardReader(&XDWDialogDriver::KeyboardSeam);
}

// Restores the seams in reverse order of installation, then the previous driver.
XDWDialogDriver::~XDWDialogDriver() {
  SetOSKeyboardReader(m_fnPreviousKeyboard);
  SetOSEventPump(m_fnPreviousPump);
  g_pActiveDriver = m_pPreviousDriver;
}

void XDWDialogDriver::Expect(XDWScript script) { m_deqModal.push_back(std::move(script)); }

// The due pump is absolute: with 3 pumps run, AfterPumps(2, s) is due at pump 5, and AfterPumps(0,
// s) or a negative count at pump 4.
void XDWDialogDriver::AfterPumps(int pumps, XDWScript script) {
  m_vecPump.push_back({m_intPumps + std::max(pumps, 1), std::move(script)});
}

void XDWDialogDriver::HoldKeys(std::vector<short> keyCodes) { m_vecKeys = std::move(keyCodes); }

// Every failure is kept, then forwarded to the handler if one is set.
void XDWDialogDriver::Fail(const std::string& message) {
  m_vecFailures.push_back(message);
  if (m_fnFailure) m_fnFailure(message);
}

// Modal scripts are reported one by one in queue order, then the pump scripts, and both queues are
// emptied; the answer is false if any failure was recorded at any time, not only here.
bool XDWDialogDriver::Finish() {
  while (!m_deqModal.empty()) {
    Fail("The script " + Quoted(m_deqModal.front().Name()) + " was never played: no modal window was shown for it");
    m_deqModal.pop_front();
  }
  for (const stcPumpScript& pending : m_vecPump)
    Fail("The script " + Quoted(pending.udtScript.Name()) + " of pump " + Number(pending.intAt) +
         " was never played: the event pump ran " + Number(m_intPumps) + " times");
  m_vecPump.clear();
  return m_vecFailures.empty();
}

// A window counts as closing when the side knows none, it is hidden, or its modal loop has
// finished.
bool XDWDialogDriver::IsClosing(const XDWUserSide& side) {
  const clsDynamicWindow* window = side.Window();
  return !window || !window->IsShown() || window->IsModalLoopDone();
}

void XDWDialogDriver::Close(XDWUserSide& side) {
  if (clsDynamicWindow* window = side.Window()) window->MyClose();
}

// Each step gets a fresh context, so one step's Fail never marks the next. A message given to Fail
// takes the place of "could not be played". Play stops at the first failed step.
bool XDWDialogDriver::PlaySteps(const XDWScript& script, XDWUserSide& side, const std::string& where) {
  int number = 0;
  for (const XDWScript::stcStep& step : script.m_vecSteps) {
    ++number;
    XDWScriptContext context(*this, side);
    const bool played = step.fnPlay(context);
    if (context.Failed() || !played) {
      std::string message = where + ", step " + Number(number) + " (" + step.strWhat + ")";
      message += context.Failed() ? ": " + context.m_strMessage : ": could not be played";
      Fail(message);
      return false;
    }
  }
  return true;
}

void XDWDialogDriver::PlayModal(XDWUserSide& side) {
  const std::string title = Quoted(side.Title());
  if (m_deqModal.empty()) {
    Fail("No script for the modal window " + title + "; the driver closed it");
    Close(side);
    return;
  }
  std::string why;
  if (!m_deqModal.front().Fits(side, &why)) {
    Fail("The modal window " + title + " does not fit the next script " + Quoted(m_deqModal.front().Name()) + ": " +
         why + "; the driver closed it");
    Close(side);
    return;
  }
  // The script is moved out and popped before it plays: a step may show a nested modal window,
  // whose PlayModal takes the next script from the same queue.
  const XDWScript script = std::move(m_deqModal.front());
  m_deqModal.pop_front();
  // A script counts as played even when one of its steps fails.
  ++m_intPlayed;
  const std::string where = "Script " + Quoted(script.Name()) + " on the modal window " + title;
  PlaySteps(script, side, where);
  // The driver closes a window the script left open, so that the modal loop ends and the test goes
  // on.
  if (!IsClosing(side)) {
    Fail(where + ": the window is still open after the script; the driver closed it");
    Close(side);
  }
}

void XDWDialogDriver::Pump() {
  // The count is raised first, so a script due at pump n plays on the n-th call.
  ++m_intPumps;
  // Take the due scripts out first: a script may queue more.
  std::vector<XDWScript> due;
  for (auto it = m_vecPump.begin(); it != m_vecPump.end();) {
    if (it->intAt <= m_intPumps) {
      due.push_back(std::move(it->udtScript));
      it = m_vecPump.erase(it);
    } else {
      ++it;
    }
  }
  // Each due script is played on the newest shown window that fits it; when none fits, the failure
  // is recorded and the script is dropped.
  for (const XDWScript& script : due) {
    std::unique_ptr<XDWUserSide> side = FindShownWindow(script);
    if (!side) {
      Fail("No shown window for the script " + Quoted(script.Name()) + " at pump " + Number(m_intPumps));
      continue;
    }
    ++m_intPlayed;
    PlaySteps(script, *side,
              "Script " + Quoted(script.Name()) + " on the window " + Quoted(side->Title()) + " at pump " +
                  Number(m_intPumps));
  }
}

// The request of a running context-menu step, answered by ChooseFromMenu.
struct XDWDialogDriver::stcMenuRequest {
  std::vector<UniString> vecPath;
  bool bolShown = false;
  bool bolResolved = false;
};

bool XDWDialogDriver::PlayMenu(XDWScriptContext& context, const std::function<bool()>& action,
                               const std::vector<UniString>& path) {
  // The request lives on this stack frame while the action runs; the outer request is saved and
  // put back, so an enclosing menu step's request is not lost.
  stcMenuRequest request;
  request.vecPath = path;
  stcMenuRequest* outer = m_pMenuRequest;
  m_pMenuRequest = &request;
  const bool clicked = action();
  m_pMenuRequest = outer;
  // False only when the action itself could not be played; menu problems are reported through the
  // context and answer true, so PlaySteps shows their message.
  if (!clicked) return false;
  if (!request.bolShown) {
    context.Fail("no menu popped up");
    return true;
  }
  if (!path.empty() && !request.bolResolved) context.Fail("the menu has no entry " + Quoted(PathText(path)));
  return true;
}

bool XDWDialogDriver::ChooseFromMenu(const XDWNativeMenu& menu, int& chosenMenuID, unsigned int& chosenPosition) {
  stcMenuRequest* request = m_pMenuRequest;
  // Answered once: a menu shown by what the choice sets off is not this step's.
  m_pMenuRequest = nullptr;
  if (!request || request->bolShown) {
    Fail("A menu popped up that no step asked for; it was dismissed");
    return false;
  }
  request->bolShown = true;
  const XDWNativeMenu* current = &menu;
  // The path is walked level by level: at each level the first entry that is no separator and has
  // that text is taken (positions are 1-based), and the walk goes on into its submenu. For
  // {"Format", "Bold"}, with "Format" at 2 and "Bold" at 4 of its submenu, the answer is the
  // submenu's ID and 4. A text not found, or a missing submenu, answers false and leaves the
  // request unresolved.
  for (std::size_t level = 0; level < request->vecPath.size(); ++level) {
    unsigned int position = 0;
    for (unsigned int p = 1; p <= current->Count(); ++p) {
      const stcDWNativeMenuEntry& entry = current->Entry(p);
      if (!entry.bolSeparator && entry.ustrText == request->vecPath[level]) {
        position = p;
        break;
      }
    }
    if (position == 0) return false;
    if (level + 1 == request->vecPath.size()) {
      request->bolResolved = true;
      chosenMenuID = current->GetID();
      chosenPosition = position;
      return true;
    }
    current = current->Entry(position).pSubMenu;
    if (!current) return false;
  }
  return false;  // an empty path dismisses the menu
}

void XDWDialogDriver::PumpSeam(EventTypeSpec const* filter, double seconds) {
  // The seam is a static function, so it acts on the newest driver.
  XDWDialogDriver* driver = g_pActiveDriver;
  if (!driver) return;
  driver->Pump();
  // A back end's own pump still runs, so that a real window system gets its turn.
  if (driver->m_fnPreviousPump && driver->m_fnPreviousPump != &XDWDialogDriver::PumpSeam)
    driver->m_fnPreviousPump(filter, seconds);
}

void XDWDialogDriver::KeyboardSeam(KeyMap keys) {
  // The map is cleared first, so no keys are reported while no driver is active.
  std::memset(keys, 0, sizeof(KeyMap));
  XDWDialogDriver* driver = g_pActiveDriver;
  if (!driver) return;
  // Codes 0 to 127 set bit code % 8 of byte code / 8, e.g. code 55 sets bit 7 of byte 6; other
  // codes are ignored.
  for (short code : driver->m_vecKeys) {
    if (code >= 0 && code < 128) keys[code / 8] = static_cast<unsigned char>(keys[code / 8] | (1u << (code % 8)));
  }
}
