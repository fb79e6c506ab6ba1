// The scripted user of the test build's windows.
//
// When the test build is loaded with the environment variable ZQV_TEST_USER
// naming a file, it chooses the headless dialog back end before the shell's
// start-up would choose its own, and plays the file's scripts on the modal
// windows the plug-in shows, in order, one script a line:
//
//   modal: STEP; STEP; ...
//   modal "Window Title": STEP; ...        (the window must bear that title)
//   pump N: STEP; ...                      (on the newest shown modeless window
//   pump N "Window Title": STEP; ...        at the N-th turn of the event pump)
//
// Steps (ids are layout ids; texts in double quotes with \" \\ \r \n \t):
//   click ID                  a button, check box or radio button
//   choose ID INDEX           an item of a pop-up, by its position
//   choose ID "ITEM"          an item of a pop-up, by its text
//   type ID "TEXT"            keys typed into an edit
//   select-text ID START END  the selection of an edit (UTF-16 units)
//   select ID ROW...          the selected rows of a list box
//   double-click ID ROW       a row of a list box
//   tab ID PAGE               a page of a tab control (0-based)
//   hold KEY...               the keys held from then on: shift, control
//   close-box                 the window system asks the window to close
//   drag-to X Y               the window's frame dragged to (X, Y)
//   expect-enabled ID         the control must be enabled (else a failure)
//   expect-disabled ID        the control must be disabled
//   expect-text ID "TEXT"     the control must show that text
// Blank lines and lines beginning "#" are skipped.
//
// What went wrong (a line that cannot be read, a step that cannot be played,
// a window without its script) is kept; ZQVTest_UserReport answers it.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "files/OSServices.h"
#include "tests/e2e/testmodule/TestUser.h"
#include "tests/support/DWMemDriver.h"

namespace {

struct stcTestUser {
  XDWMemBackEnd backEnd;
  std::unique_ptr<XDWMemDriver> driver;
  std::vector<std::string> failures;
};

stcTestUser* m_pTestUser = nullptr;

// Splits a line into words and quoted texts; ":" and ";" are words of their own.
bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::vector<bool>& quoted) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ':' || c == ';') {
      tokens.emplace_back(1, c);
      quoted.push_back(false);
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          d = line[i++];
          d = d == 'r' ? '\r' : d == 'n' ? '\n' : d == 't' ? '\t' : d;
        }
        text += d;
      }
      if (!closed) return false;
      tokens.push_back(text);
      quoted.push_back(true);
    } else {
      std::string word;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ':' && line[i] != ';' &&
             line[i] != '"')
        word += line[i++];
      tokens.push_back(word);
      quoted.push_back(false);
    }
  }
  return true;
}

bool Number(const std::string& word, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(word.c_str(), &end, 10);
  return *end == 0;
}

UniString Text(const std::string& utf8) { return UniString(utf8.c_str()); }

// A step that checks one control of the window the script plays on.
void AddCheck(XDWScript& script, long id, const std::string& what,
              std::function<bool(const stcDWMemControl&)> holds) {
  script.Do(
      [id, what, holds](XDWScriptContext& context) {
        const XDWMemWindow* window = context.Window() ? XDWMemWindow::Of(*context.Window()) : nullptr;
        const stcDWMemControl* control = window ? window->Control(id) : nullptr;
        if (!control) {
          context.Fail(what + ": no control " + std::to_string(id));
        } else if (!holds(*control)) {
          context.Fail(what + " does not hold");
        }
      },
      what);
}

// Adds one step (its words) to the script; false when the words make none.
bool AddStep(XDWScript& script, const std::vector<std::string>& words, const std::vector<bool>& quoted) {
  if (words.empty()) return false;
  const std::string& verb = words[0];
  long id = 0;
  long a = 0;
  long b = 0;
  const std::size_t n = words.size();
  if (verb == "close-box" && n == 1) {
    script.CloseBox();
    return true;
  }
  if (verb == "hold") {
    std::vector<short> keys;
    for (std::size_t i = 1; i < n; ++i) {
      if (words[i] == "shift")
        keys.push_back(kKeyCodeShift);
      else if (words[i] == "control")
        keys.push_back(kKeyCodeControl);
      else
        return false;
    }
    script.HoldKeys(keys);
    return true;
  }
  if (n < 2 || quoted[1] || !Number(words[1], &id)) return false;
  if (verb == "drag-to" && n == 3 && Number(words[2], &a)) {
    script.DragTo(static_cast<int>(id), static_cast<int>(a));
  } else if ((verb == "expect-enabled" || verb == "expect-disabled") && n == 2) {
    const bool enabled = verb == "expect-enabled";
    AddCheck(script, id, verb + " " + words[1],
             [enabled](const stcDWMemControl& control) { return control.bolEnabled == enabled; });
  } else if (verb == "expect-text" && n == 3 && quoted[2]) {
    const UniString text = Text(words[2]);
    AddCheck(script, id, verb + " " + words[1] + " \"" + words[2] + "\"",
             [text](const stcDWMemControl& control) { return control.ustrText == text; });
  } else if (verb == "click" && n == 2) {
    script.Click(id);
  } else if (verb == "choose" && n == 3 && quoted[2]) {
    script.ChooseCombo(id, Text(words[2]));
  } else if (verb == "choose" && n == 3 && Number(words[2], &a)) {
    script.ChooseCombo(id, static_cast<int>(a));
  } else if (verb == "type" && n == 3 && quoted[2]) {
    script.Type(id, Text(words[2]));
  } else if (verb == "select-text" && n == 4 && Number(words[2], &a) && Number(words[3], &b)) {
    script.SelectText(id, static_cast<int>(a), static_cast<int>(b));
  } else if (verb == "select") {
    std::vector<int> rows;
    for (std::size_t i = 2; i < n; ++i) {
      if (!Number(words[i], &a)) return false;
      rows.push_back(static_cast<int>(a));
    }
    script.SelectRows(id, rows);
  } else if (verb == "double-click" && n == 3 && Number(words[2], &a)) {
    script.DoubleClickRow(id, static_cast<int>(a));
  } else if (verb == "tab" && n == 3 && Number(words[2], &a)) {
    script.SwitchTab(id, static_cast<int>(a));
  } else {
    return false;
  }
  return true;
}

// One line: a script, or why it is none. pump: the turn of the event pump
// it waits for; 0 for a modal window's script.
bool ReadScript(const std::string& line, int number, XDWScript& script, long* pump) {
  std::vector<std::string> tokens;
  std::vector<bool> quoted;
  if (!Tokenize(line, tokens, quoted) || tokens.size() < 2) return false;
  std::size_t i = 1;
  *pump = 0;
  if (tokens[0] == "pump") {
    if (quoted[1] || !Number(tokens[1], pump) || *pump < 1) return false;
    i = 2;
  } else if (tokens[0] != "modal") {
    return false;
  }
  if (i >= tokens.size()) return false;
  script = XDWScript("line " + std::to_string(number));
  if (quoted[i]) script.ExpectTitle(Text(tokens[i++]));
  if (i >= tokens.size() || tokens[i] != ":") return false;
  ++i;
  std::vector<std::string> words;
  std::vector<bool> wordsQuoted;
  for (; i <= tokens.size(); ++i) {
    if (i == tokens.size() || (tokens[i] == ";" && !quoted[i])) {
      if (!words.empty() && !AddStep(script, words, wordsQuoted)) return false;
      words.clear();
      wordsQuoted.clear();
    } else {
      words.push_back(tokens[i]);
      wordsQuoted.push_back(quoted[i]);
    }
  }
  return true;
}

// Chooses the headless back end and queues the file's scripts when the
// variable names a file; at load, before the shell starts.
struct XStartTestUser {
  XStartTestUser() {
    const char* path = std::getenv("ZQV_TEST_USER");
    if (!path || !*path) return;
    m_pTestUser = new stcTestUser();
    DWSelectBackEnd(&m_pTestUser->backEnd);
    m_pTestUser->driver = std::make_unique<XDWMemDriver>(m_pTestUser->backEnd);
    std::ifstream in(path);
    if (!in) {
      m_pTestUser->failures.push_back(std::string("cannot read ") + path);
      return;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
      XDWScript script;
      long pump = 0;
      if (ReadScript(line, number, script, &pump)) {
        if (pump > 0)
          m_pTestUser->driver->AfterPumps(static_cast<int>(pump), std::move(script));
        else
          m_pTestUser->driver->Expect(std::move(script));
      } else {
        m_pTestUser->failures.push_back("line " + std::to_string(number) + " cannot be read: " + line);
      }
    }
  }
  ~XStartTestUser() {
    if (!m_pTestUser) return;
    if (DWCurrentBackEnd() == &m_pTestUser->backEnd) DWSelectBackEnd(nullptr);
    delete m_pTestUser;
    m_pTestUser = nullptr;
  }
} g_udtStartTestUser;

}  // namespace

UniString TestUserReport() {
  if (!m_pTestUser) return UniString("no test user");
  std::string report;
  for (const std::string& failure : m_pTestUser->failures) report += failure + "\r";
  for (const std::string& failure : m_pTestUser->driver->Failures()) report += failure + "\r";
  if (m_pTestUser->driver->ScriptsWaiting() > 0)
    report += std::to_string(m_pTestUser->driver->ScriptsWaiting()) + " scripts waiting\r";
  if (m_pTestUser->driver->PumpScriptsWaiting() > 0)
    report += std::to_string(m_pTestUser->driver->PumpScriptsWaiting()) + " pump scripts waiting\r";
  return UniString(report.c_str());
}
