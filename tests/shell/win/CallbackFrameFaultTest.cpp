// The callback frame on Windows: a fault that is no C++ exception (a null
// write, an integer division by zero) inside a callback's work is caught by
// the frame's guard, recorded in the crash log under the label the work had
// set, and answered as any crash is; the next call runs as usual.
#include <gtest/gtest.h>

#include <string>

#include "files/LogFiles.h"
#include "callframe/CallbackFrame.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using namespace shelltest;

const stcCallbackStyle kRecordStyle = {"RecordFunctionCallback", "RecordFunctionCallback", atErrorsAtError, false};
const stcCallbackStyle kDeleteStyle = {"RecordDeleteCallback", "RecordDeleteCallback", atErrorsAtError, true};

volatile int* volatile g_pNowhere = nullptr;
volatile int g_intZero = 0;

class CallbackFrameFaultTest : public ShellTest {
 protected:
  fmx::Data Run(const stcCallbackStyle& style, const CallbackDispatch& dispatch) {
    fmx::DataVect none;
    fmx::Data result = TextValue("before");
    EXPECT_EQ(RunCallbackFrame(style, none, result, dispatch), 0);
    return result;
  }
};

TEST_F(CallbackFrameFaultTest, AFaultBecomesACrashRecordAndTheCrashAnswer) {
  const struct {
    const char* label;
    void (*fault)();
    const char* exception;
  } cases[] = {
      {"Record", [] { *g_pNowhere = 1; }, "EXCEPTION_ACCESS_VIOLATION"},
      {"AccessLog", [] { g_intZero = 10 / g_intZero; }, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fmx::Data crashed = Run(kRecordStyle, [&c](clsCallbackFrame& frame) {
      frame.SetCrashLabel(c.label);
      c.fault();
    });
    ASSERT_NE(g_ustrCrashLogFileName.Length(), 0);
    EXPECT_EQ(crashed.GetAsText().GetUTF8(),
              "ERROR: RecordFunctionCallback: Crash Log Generated: " + Utf8(g_ustrCrashLogFileName));
    const std::string log = CrashLog();
    const size_t record = log.rfind(std::string("CrashingFunction: ") + c.label);
    ASSERT_NE(record, std::string::npos) << log;
    EXPECT_NE(log.find(std::string("Exception Name: ") + c.exception, record), std::string::npos) << log;
    EXPECT_NE(log.find("Stack Dump:", record), std::string::npos) << log;
  }

  // A callback that answers numbers answers 0; the record names the callback
  // when the work named nothing.
  const fmx::Data zero = Run(kDeleteStyle, [](clsCallbackFrame&) { *g_pNowhere = 2; });
  EXPECT_EQ(zero.GetAsText().GetUTF8(), "0");
  EXPECT_NE(CrashLog().rfind("CrashingFunction: RecordDeleteCallback main try/catch"), std::string::npos);

  // The frame and the debug log go on working.
  const fmx::Data fine = Run(kRecordStyle, [](clsCallbackFrame& frame) { frame.Answer().SetStringValue(UniString("ok")); });
  EXPECT_EQ(fine.GetAsText().GetUTF8(), "ok");
  EXPECT_NE(Log().find("ok"), std::string::npos);
}

}  // namespace
