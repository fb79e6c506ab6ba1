// The entry point on Windows: a fault that is no C++ exception (a null write)
// while a message of the host is served is recorded in the crash log under
// the message's name, and the plug-in serves the next messages.
#include <gtest/gtest.h>

#include <string>

#include "files/LogFiles.h"
#include "shell/Configure.h"
#include "shell/Lifecycle.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using namespace shelltest;

volatile int* volatile g_pNowhere = nullptr;

class PluginEntryFaultTest : public ShellTest {
 protected:
  void Send(fmx::uint8 message, fmx::uint8 parm1 = 0) {
    host.record.whichCall = message;
    host.record.parm1 = parm1;
    PluginEntry(&host.record);
  }
};

TEST_F(PluginEntryFaultTest, AFaultInAMessageIsRecordedUnderItsName) {
  host.record.parm2 = reinterpret_cast<std::uintptr_t>(u"ZQVHost Pro 11.0v1");
  Send(fmx::kFMXT_Init, 1);
  ASSERT_EQ(host.record.result, 52);

  FakeDialog([](const UniString&) { *g_pNowhere = 1; });
  Send(fmx::kFMXT_DoAppPreferences);
  ASSERT_NE(g_ustrCrashLogFileName.Length(), 0);
  const std::string log = CrashLog();
  const size_t record = log.rfind("CrashingFunction: kFMXT_DoAppPreferences");
  ASSERT_NE(record, std::string::npos) << log;
  EXPECT_NE(log.find("Exception Name: EXCEPTION_ACCESS_VIOLATION", record), std::string::npos) << log;
  FakeDialog(nullptr);
  // The fault skipped the destructors on its way out, the holder of the open
  // dialog's object among them: the dialog counts as open until it is let go.
  ASSERT_NE(g_udtNewCfgDlg, nullptr);
  delete g_udtNewCfgDlg;
  g_udtNewCfgDlg = nullptr;

  // The plug-in goes on: idle time and the shutdown are served.
  Send(fmx::kFMXT_Idle, 1);
  Send(fmx::kFMXT_Shutdown);
  EXPECT_EQ(CrashLog().rfind("CrashingFunction: "), record);
}

}  // namespace
