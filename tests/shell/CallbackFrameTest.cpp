// The callback frame: how answers of each kind reach the host's result slot,
// how they are traced, the argument rules of PluginFunctionCallback, and the
// crash guard.
#include <gtest/gtest.h>

#include <stdexcept>

#include "audit/structure/PluginVars.h"
#include "files/LogFiles.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXDateTime.h"
#include "shell/Callbacks.h"
#include "callframe/CallbackFrame.h"
#include "callframe/FunctionResult.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using namespace shelltest;

// Builds a container value holding one FILE stream of three bytes, for cases that need an argument
// that is not text.
fmx::Data Container() {
  fmx::BinaryData binary;
  binary.Add(fmx::QuadChar('F', 'I', 'L', 'E'), 3, "abc");
  fmx::Data data;
  data.SetBinaryData(binary, true);
  return data;
}

// kNumberStyle differs from kPluginStyle only in its last flag, and the crash test shows that such
// a style answers the number 0.
const stcCallbackStyle kPluginStyle = {"PluginFunctionCallback", "PluginFunctionCallback", atErrorsAtError, false};
const stcCallbackStyle kConfigureStyle = {"ConfigureCallback", "ConfigureCallback", atEveryAnswerAtResult, false};
const stcCallbackStyle kNumberStyle = {"RecordDeleteCallback", "RecordDeleteCallback", atErrorsAtError, true};

class CallbackFrameTest : public ShellTest {
 protected:
  // Runs the frame with a dispatch; the result slot starts as "before".
  fmx::Data Run(const stcCallbackStyle& style, const CallbackDispatch& dispatch,
                std::vector<fmx::Data> arguments = {}) {
    fmx::DataVect vect;
    for (const fmx::Data& a : arguments) vect.PushBack(a);
    // The slot starts as "before" so a case can tell whether an answer replaced it; the frame's
    // own return is expected to be 0 every time.
    fmx::Data result = TextValue("before");
    EXPECT_EQ(RunCallbackFrame(style, vect, result, dispatch), 0);
    return result;
  }

  // The captured line that holds `text`, or "".
  std::string LineWith(const std::string& text) const {
    // Scans the captured log lines in order and returns the first one containing text, so a
    // missing trace compares equal to "".
    for (const UniString& line : capture->Lines())
      if (Utf8(line).find(text) != std::string::npos) return Utf8(line);
    return std::string();
  }
};

TEST_F(CallbackFrameTest, EachKindOfAnswerReachesTheHostAsItsHostType) {
  clsDateTime moment;
  moment.EncodeDateTime(2011, 3, 9, 14, 5, 59);
  UniStringList lines;
  lines.Add(UniString("a"));
  lines.Add(UniString("b"));
  // Each case fills a clsSingleVar one way and states the host type and text Function_SetResult
  // must leave. Integers and floats become numbers, a list joins its items with a carriage return,
  // an empty string leaves "before" in place, and a cleared value becomes an error text that is
  // also logged.
  struct Case {
    const char* what;
    std::function<void(clsSingleVar&)> set;
    fmx::Data::DataType type;
    std::string text;
  } cases[] = {
      {"integer", [](clsSingleVar& v) { v.SetIntegerValue(42); }, fmx::Data::kDTNumber, "42"},
      {"float", [](clsSingleVar& v) { v.SetFloatValue(2.5); }, fmx::Data::kDTNumber, "2.5"},
      {"list", [&](clsSingleVar& v) { v.SetListValue(&lines, false); }, fmx::Data::kDTText, "a\rb"},
      {"text", [](clsSingleVar& v) { v.SetStringValue(UniString("hello")); }, fmx::Data::kDTText, "hello"},
      {"empty text leaves the slot", [](clsSingleVar& v) { v.SetStringValue(UniString()); }, fmx::Data::kDTText,
       "before"},
      {"nothing", [](clsSingleVar& v) { v.Clear(true); }, fmx::Data::kDTText,
       "ERROR: PluginFuncCallback: Function did not return a valid result."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clsSingleVar value;
    c.set(value);
    fmx::Data result = TextValue("before");
    Function_SetResult(&value, result, fmx::Locale());
    EXPECT_EQ(result.GetNativeType(), c.type);
    EXPECT_EQ(result.GetAsText().GetUTF8(), c.text);
  }
  // Checks the log line left by the "nothing" case above.
  EXPECT_NE(LineWith("Function did not return a valid result."), "");

  // A date-time answer becomes a host timestamp whose fields match those encoded, with 0
  // microseconds.
  clsSingleVar stamp;
  stamp.SetDateTimeValue(moment);
  fmx::Data result;
  Function_SetResult(&stamp, result, fmx::Locale());
  ASSERT_EQ(result.GetNativeType(), fmx::Data::kDTTimeStamp);
  const fmx::DateTime& host = result.GetAsTimeStamp();
  EXPECT_EQ(host.GetYear(), 2011);
  EXPECT_EQ(host.GetMonth(), 3);
  EXPECT_EQ(host.GetDay(), 9);
  EXPECT_EQ(host.GetHour(), 14);
  EXPECT_EQ(host.GetMinute(), 5);
  EXPECT_EQ(host.GetSec(), 59);
  EXPECT_EQ(host.GetUSec(), 0);
}

TEST_F(CallbackFrameTest, AnswersAreTracedByTheCallbacksRules) {
  // A success at level Result; a list not at all.
  Run(kPluginStyle, [](clsCallbackFrame& f) { f.Answer().SetStringValue(UniString("all well")); });
  // The success line must carry the Result level tag; the list answer that follows must leave no
  // log line with its item.
  EXPECT_NE(LineWith("PluginFunctionCallback: all well").find(Utf8(DebugLevelTag(dlResult))), std::string::npos);
  UniStringList list;
  list.Add(UniString("listed item"));
  Run(kPluginStyle, [&](clsCallbackFrame& f) { f.Answer().SetListValue(&list, false); });
  EXPECT_EQ(LineWith("listed item"), "");

  // An error at level Error, or at level Result for Configure and Version.
  const fmx::Data failed =
      Run(kPluginStyle, [](clsCallbackFrame& f) { f.SetError(UniString("ERROR: RollBack: no such ID")); });
  // The text given to SetError becomes the host's answer unchanged.
  EXPECT_EQ(failed.GetAsText().GetUTF8(), "ERROR: RollBack: no such ID");
  EXPECT_NE(LineWith("no such ID").find(Utf8(DebugLevelTag(dlError))), std::string::npos);
  // The Configure style traces its error at Result level rather than Error.
  Run(kConfigureStyle, [](clsCallbackFrame& f) { f.SetError(UniString("ERROR: Configure: bad option")); });
  EXPECT_NE(LineWith("bad option").find(Utf8(DebugLevelTag(dlResult))), std::string::npos);

  // A secret answer reaches the host but not the log.
  const fmx::Data secret = Run(kConfigureStyle, [](clsCallbackFrame& f) {
    f.Answer().SetStringValue(UniString("hunter2"));
    f.HideAnswerInTrace();
  });
  EXPECT_EQ(secret.GetAsText().GetUTF8(), "hunter2");
  EXPECT_EQ(Log().find("hunter2"), std::string::npos);
  // The trace still records that Configure answered, with <hidden> in place of the value.
  EXPECT_NE(LineWith("ConfigureCallback: <hidden>"), "");
}

TEST_F(CallbackFrameTest, PluginFunctionCallbackChecksArgumentsBeforeTheWorker) {
  // The workers answer that there is no state object (whatever state object
  // another test of this program left is out of the way meanwhile): the
  // answer shows the worker was reached.
  struct XNoStateObject {
    // Holds the program's state object aside and puts it back when the case loop is done, so later
    // tests see it again.
    clsPluginVars* saved = m_udtPluginVars;
    XNoStateObject() { m_udtPluginVars = nullptr; }
    ~XNoStateObject() { m_udtPluginVars = saved; }
  } noStateObject;
  // Each case gives a function ID, its arguments and the expected answer. The worker's "Variables
  // Class is NULL" reply shows the checks passed, while a parameter error shows they stopped
  // first. ShutdownFile accepts no argument, "" or "no" but refuses "maybe". SuspendFile needs a
  // first argument that is true or false (the number 0 passes), and any second argument must be
  // text. An unknown ID gets the dispatcher's own error.
  struct Case {
    fmx::int16 id;
    std::vector<fmx::Data> arguments;
    std::string answer;
  } cases[] = {
      {7, {}, "ERROR: Init: Plug-in Variables Class is NULL."},
      {25, {}, "ERROR: ListSiblingIDs: Incorrect number of parameters."},
      {25, {Container()}, "ERROR: ListSiblingIDs: The 'TableNameOrID' parameter must be text."},
      {25, {TextValue("Invoices")}, "ERROR: ListSiblingIDs: Plug-in Variables Class is NULL."},
      {46, {}, "ERROR: RollBack: Incorrect number of parameters."},
      {46, {NumberValue(17)}, "ERROR: RollBack: Plug-in Variables Class is NULL."},
      {50, {}, "ERROR: SetupFile: Plug-in Variables Class is NULL."},
      {42, {}, "ERROR: ShutdownFile: Plug-in Variables Class is NULL."},
      {42, {TextValue("")}, "ERROR: ShutdownFile: Plug-in Variables Class is NULL."},
      {42, {TextValue("maybe")}, "ERROR: ShutdownFile: The 'AllowCancel' parameter must be true or false."},
      {42, {TextValue("no")}, "ERROR: ShutdownFile: Plug-in Variables Class is NULL."},
      {43, {}, "ERROR: StartupFile: Plug-in Variables Class is NULL."},
      {45, {}, "ERROR: SuspendFile: Incorrect number of parameters."},
      {45, {TextValue("perhaps")}, "ERROR: SuspendFile: The 'TrueOrFalse' parameter must be true or false."},
      {45, {TextValue("true"), Container()}, "ERROR: SuspendFile: The 'Function' parameter must be text."},
      {45, {TextValue("true"), TextValue("")}, "ERROR: SuspendFile: Plug-in Variables Class is NULL."},
      {45, {NumberValue(0), TextValue("Both")}, "ERROR: SuspendFile: Plug-in Variables Class is NULL."},
      {99, {}, "ERROR: PluginFunctionCallback: Unknown Plug-in Function."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fmx::DataVect arguments;
    for (const fmx::Data& a : c.arguments) arguments.PushBack(a);
    fmx::ExprEnv environment;
    fmx::Data result;
    // PluginFunctionCallback returns 0 whatever happens; every error travels in the result text.
    EXPECT_EQ(PluginFunctionCallback(c.id, environment, arguments, result), 0);
    EXPECT_EQ(result.GetAsText().GetUTF8(), c.answer);
  }
}

TEST_F(CallbackFrameTest, AnExceptionBecomesACrashLogRecordAndTheCrashAnswer) {
  const fmx::Data crashed = Run(kPluginStyle, [](clsCallbackFrame& f) {
    // Naming the function before the throw puts RollBack into the crash log record.
    f.SetCrashLabel("RollBack");
    throw std::runtime_error("worker failed");
  });
  // The crash answer includes the crash log file's name, so that name must be set by then.
  ASSERT_NE(g_ustrCrashLogFileName.Length(), 0);
  EXPECT_EQ(crashed.GetAsText().GetUTF8(),
            "ERROR: PluginFunctionCallback: Crash Log Generated: " + Utf8(g_ustrCrashLogFileName));
  EXPECT_NE(CrashLog().find("RollBack"), std::string::npos);

  // Before a function is named, the record names the callback.
  Run(kConfigureStyle, [](clsCallbackFrame&) { throw 7; });
  EXPECT_NE(CrashLog().find("ConfigureCallback main try/catch"), std::string::npos);

  // A callback that answers numbers answers 0.
  const fmx::Data number = Run(kNumberStyle, [](clsCallbackFrame&) { throw std::bad_alloc(); });
  EXPECT_EQ(number.GetNativeType(), fmx::Data::kDTNumber);
  EXPECT_EQ(number.GetAsText().GetUTF8(), "0");
}

}  // namespace
