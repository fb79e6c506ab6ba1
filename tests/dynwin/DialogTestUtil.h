// Helpers of the dialog tests: an events object that records what a window raises
// and can answer the in-out arguments, and a capture of debug-log lines.
#pragma once

#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/UniString.h"
#include "dynwin/DWEvents.h"
#include "tests/support/DWDialogDriver.h"
#include "tests/support/ShowUniString.h"

namespace dialogtest {

using zqvtest::Utf8;

// Records every operation raised, one line each.
class Recorder : public clsDWEvents {
 public:
  std::vector<std::string> log;
  // Answers of the in-out arguments.
  bool keepOpenOnCloseBox = false;
  int buttonClose = -1;  // -1 leaves the flag, 0 clears it, 1 sets it
  bool replaceURL = false;
  UniString url;
  unsigned short refusedKey = 0;

  void WindowShow() override { log.push_back("WindowShow"); }
  void WindowCloseBoxClick(bool* close) override {
    log.push_back("CloseBox");
    if (keepOpenOnCloseBox) *close = false;
  }
  void ContextualMenuClick(long id, const UniString& text, const UniString& value) override {
    log.push_back("Menu " + std::to_string(id) + " " + Utf8(text) + " " + Utf8(value));
  }
  void RadioControllerChange(long id) override { log.push_back("RadioController " + std::to_string(id)); }
  void ButtonClick(long id, bool* close) override {
    log.push_back("Button " + std::to_string(id) + (*close ? " closes" : ""));
    if (buttonClose >= 0) *close = buttonClose == 1;
  }
  void HyperlinkClick(long id, UniString* address) override {
    log.push_back("Link " + std::to_string(id) + " " + Utf8(*address));
    if (replaceURL) *address = url;
  }
  void EditChange(long id) override { log.push_back("EditChange " + std::to_string(id)); }
  void EditKeyPress(long id, unsigned short character, int modifiers, bool* accept) override {
    log.push_back("Key " + std::to_string(id) + " " + std::to_string(character) + " " + std::to_string(modifiers));
    if (character == refusedKey) *accept = false;
  }
  void CheckBoxChange(long id) override { log.push_back("CheckBox " + std::to_string(id)); }
  void RadioGroupChange(long id) override { log.push_back("RadioGroup " + std::to_string(id)); }
  void ComboBoxChange(long id) override { log.push_back("Combo " + std::to_string(id)); }
};

// Collects the debug log's lines (without their time stamps) at every level.
class LogCapture : public XDebugLogSink {
 public:
  LogCapture() : m_intLevel(g_intDebugLevel) {
    InitDebug();
    g_intDebugLevel = dlFull;
    m_pPrevious = SetDebugLogSink(this);
  }
  ~LogCapture() override {
    SetDebugLogSink(m_pPrevious);
    g_intDebugLevel = m_intLevel;
  }
  void WriteDebugLine(const UniString& line) override { lines.push_back(Utf8(line)); }
  // Whether a line ends with the text.
  bool Has(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  int m_intLevel;
  XDebugLogSink* m_pPrevious = nullptr;
};

}  // namespace dialogtest
