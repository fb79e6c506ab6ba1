// What the shell's unit tests share: a host bridge that records what the
// plug-in asks of the host, a call record with recording call-backs, and a
// fixture that gives every test its own preferences folders, crash-log
// folder, headless dialog back end and captured debug log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "dialogs/NewCfgDlg.h"
#include "dynwin/DWBackEnd.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"
#include "tests/support/HostValues.h"
#include "tests/support/RecordingBridge.h"
#include "tests/support/ShowUniString.h"

namespace shelltest {

using zqvtest::NumberValue;
using zqvtest::TextValue;
using zqvtest::Utf8;

using zqvtest::stcRegistration;

// Records the plug-in's requests in order ("register 5", "unregister 5",
// "evaluate <text>", "sql <text>", "file sql <text>") and answers them.
class RecordingBridge : public zqvtest::XRecordingBridge {
 public:
  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result) override;
  fmx::errcode ExecuteSQL(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result,
                          fmx::uint16 columnSeparator, fmx::uint16 rowSeparator) override;
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv& environment, const fmx::Text& expression,
                              const fmx::Text& fileName, const fmx::DataVect& parameters,
                              fmx::RowVect& result) override;
  fmx::errcode RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                        const fmx::Text& functionName, const fmx::Text& functionPrototype,
                                        fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                        fmx::ExtPluginType callback) override;
  fmx::errcode UnRegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId) override;

  // Calls a registered function as the host would; the answer's text.
  std::string Call(fmx::int16 id, const std::vector<fmx::Data>& arguments, fmx::Data* result = nullptr);
  std::string Call(fmx::int16 id, const std::vector<std::string>& arguments, fmx::Data* result = nullptr);

  std::vector<std::string> events;
  // The privilege set the host reports.
  std::string privilegeSet = "[Full Access]";
  // These requests throw, as a failing host might.
  bool throwOnUnregister = false;
};

// A call record whose call-backs answer as the test says and log into the
// bridge's events ("attach", "script <file>/<name>").
class RecordingRecord {
 public:
  explicit RecordingRecord(RecordingBridge& bridge);
  ~RecordingRecord();
  fmx::ExternCallRecord record{};
  fmx::errcode attachAnswer = 0;
  bool attachThrows = false;
  fmx::errcode scriptAnswer = 0;

  static RecordingRecord* s_current;
  RecordingBridge& bridge;
};

// A configuration dialog whose Show runs the test's action.
class FakeConfigDialog : public clsNewCfgDlg {
 public:
  explicit FakeConfigDialog(std::function<void(const UniString& tab)> action) : m_action(std::move(action)) {}
  UniString Show(UniString initialTab) override;
  static int s_shows;
  static std::vector<std::string> s_tabs;

 private:
  std::function<void(const UniString&)> m_action;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest();
  ~ShellTest() override;

  // The preferences folders: the plug-in's own and the user's.
  std::string LocalFolder() const { return m_local; }
  std::string SystemPrefsFile() const { return m_config + "/ZQV/ZQV Audit/1.0/ZQV Audit Prefs"; }
  // Writes the user's preferences file (lines of the value syntax).
  void WritePrefs(const std::vector<std::string>& lines);
  // Every captured log line joined by LF.
  std::string Log() const;
  // The content of the crash log written last (empty when none was).
  std::string CrashLog() const;
  // Replaces the configuration dialog by a fake running `action`.
  void FakeDialog(std::function<void(const UniString& tab)> action);

  RecordingBridge bridge;
  RecordingRecord host{bridge};
  XDWMemBackEnd backEnd;
  XDWScopedBackEnd scopedBackEnd{backEnd};
  std::unique_ptr<XDebugCaptureSink> capture;

 private:
  std::string m_root, m_local, m_config, m_logs;
  int m_level;
  bool m_msecs;
  std::uint8_t m_product;
};

}  // namespace shelltest
