// What the dialog tests share: a stub host that answers the privilege set
// and the calculations the dialogs verify, a call record whose call-back
// attaches an environment, and an environment that gives every test its own
// preferences folders and a captured debug log; with the headless back end
// and its scripted user, the fixture of the headless tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXHostBridge.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/ShowUniString.h"

namespace dialogstest {

using zqvtest::Utf8;

// The host: installs itself as the bridge and its call record as the call in
// progress for its lifetime.
class XStubHost : public fmx::HostBridge {
 public:
  XStubHost();
  ~XStubHost() override;
  XStubHost(const XStubHost&) = delete;
  XStubHost& operator=(const XStubHost&) = delete;

  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result) override;

  // The privilege set the host reports.
  std::string privilegeSet = "[Full Access]";
  // Any other calculation: answers the host's code and fills the answer (the
  // default answers 0 and "1"); with an error code, an empty answer leaves
  // the result without text.
  std::function<fmx::errcode(const std::string& calculation, std::string* answer)> evaluate;
  // Every calculation asked for, in order.
  std::vector<std::string> evaluated;
  // What the call record's environment call-back answers.
  fmx::errcode attachAnswer = 0;
  int attaches = 0;

  fmx::ExternCallRecord record{};

 private:
  fmx::ExternCallRecord* m_pPreviousRecord;
};

// What every dialog test needs besides a back end: the stub host, its own
// preferences folders, a captured debug log at level Full, a desktop host.
class XDialogsEnvironment {
 public:
  XDialogsEnvironment();
  ~XDialogsEnvironment();
  XDialogsEnvironment(const XDialogsEnvironment&) = delete;
  XDialogsEnvironment& operator=(const XDialogsEnvironment&) = delete;

  // Every captured log line (without time stamps), joined by LF.
  std::string Log() const;
  // The user's preferences file as it stands ("" when there is none).
  std::string PrefsFile() const;
  // Writes the user's preferences file (lines of the value syntax) and loads
  // it (which sets the debug level from it).
  void WritePrefs(const std::vector<std::string>& lines);

  XStubHost host;
  zqvtest::ScopedDebugLevel level{dlFull};
  std::unique_ptr<XDebugCaptureSink> capture;

 private:
  std::string m_root;
  std::uint8_t m_product;
  UniString m_logName;
};

// The dialogs on the headless back end, each window played by a script.
class DialogsTest : public DWDialogTest, public XDialogsEnvironment {};

}  // namespace dialogstest
