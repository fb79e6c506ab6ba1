// Scheduled host scripts: choosing the next due item, starting it through the
// call record's script call-back, retrying refused starts, and the runner's
// current item when its item leaves the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "hostdata/FMPScripts.h"
#include "sdk/FMXData.h"
#include "sdk/FMXText.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/ShowUniString.h"

namespace {

// Records one call of the script call-back: the file, the script, the parameter as text, and
// whether a parameter was passed at all.
struct stcStart {
  std::string file, script, parameter;
  bool hasParameter;
};
// Kept global because the call-back is a plain function pointer with no context. The fixture
// clears it before each test.
std::vector<stcStart> g_starts;
// The error code each start returns: 0 accepts the start, and the tests use 3 as a refusal.
fmx::errcode g_answer = 0;

// The uint8 argument is ignored. A null parameter is recorded as "" with hasParameter false, so an
// absent parameter can be told from an empty one.
fmx::errcode StartScript(const fmx::Text* file, const fmx::Text* script, fmx::uint8, const fmx::Data* parameter) {
  g_starts.push_back({file->GetUTF8(), script->GetUTF8(), parameter ? parameter->GetAsText().GetUTF8() : "",
                      parameter != nullptr});
  return g_answer;
}

// Current time in seconds, used to set due times relative to the moment a test runs.
unsigned long Now() {
  clsDateTime now;
  now.SetToNow();
  return now.GetAsSeconds();
}

// Installs the call record with StartScript into gFMX_ExternCallPtr, which is where the runner
// finds its call-back. The destructor empties the global queue and removes the pointer, so no item
// carries over into the next test.
class FMPScriptsTest : public ::testing::Test {
 protected:
  FMPScriptsTest() {
    record.startScript = StartScript;
    gFMX_ExternCallPtr = &record;
    g_starts.clear();
    g_answer = 0;
    InitDebug();
    // InitDebug writes header lines into the capture, so they are cleared here; tests can then
    // count only their own lines.
    capture.Clear();  // the log's own header lines
  }
  ~FMPScriptsTest() override {
    g_udtFMPScripts.RemAllEvents();
    gFMX_ExternCallPtr = nullptr;
  }

  // Items are allocated here and handed to the global queue; the test never deletes them. The
  // immediate flag chooses between the immediate list and the timed list that the tests inspect.
  // The file is always "Sales".
  clsFMPScriptItem* Add(std::uint32_t kind, const char* script, bool immediate, bool repeat = false) {
    auto* item = new clsFMPScriptItem();
    item->m_ulngKind = kind;
    item->m_ustrFileName = UniString("Sales");
    item->m_ustrScriptName = UniString(script);
    item->m_bolRepeat = repeat;
    g_udtFMPScripts.AppendEvent(item, immediate);
    return item;
  }

  // Script names in the order the call-back received them.
  std::vector<std::string> Started() const {
    std::vector<std::string> out;
    for (const stcStart& s : g_starts) out.push_back(s.script);
    return out;
  }

  // Counts the captured lines that contain the text anywhere.
  long LogCount(const std::string& text) const {
    long n = 0;
    for (const UniString& line : capture.Lines())
      if (zqvtest::Utf8(line).find(text) != std::string::npos) ++n;
    return n;
  }

  fmx::ExternCallRecord record{};
  XDebugCaptureSink capture;
  zqvtest::ScopedDebugLevel level{dlFull};
};

// Even at dlFull, an empty queue writes no log line.
TEST_F(FMPScriptsTest, AnEmptyQueueDoesNothing) {
  ProcessFMPScripts(true, spNormal, 0);
  EXPECT_TRUE(g_starts.empty());
  EXPECT_TRUE(capture.Lines().empty());
}

// Every Minute became due 120 s ago and Every Hour 7200 s ago. The immediate item runs first.
// Every Minute then runs before Every Hour, although Every Hour is further overdue, so timed items
// are taken in queue order. Each call starts at most one item.
TEST_F(FMPScriptsTest, ItemsAreStartedOnePerCallWithTheirParameter) {
  clsFMPScriptItem* first = Add(kScriptInterval, "Every Minute", false, true);
  clsFMPScriptItem* second = Add(kScriptInterval, "Every Hour", false, true);
  first->m_udtDateTime.SetAsSeconds(Now() - 120);
  second->m_udtDateTime.SetAsSeconds(Now() - 7200);
  first->m_ulngInterval = 60;
  second->m_ulngInterval = 3600;
  clsFMPScriptItem* once = Add(kScriptImmediate, "Once", true);
  once->m_ustrParameter = UniString("a parameter");

  ProcessFMPScripts(true, spNormal, 0);
  ProcessFMPScripts(true, spNormal, 0);
  // The 5-second slack allows for time passing during the test; Every Hour has not run yet, so its
  // time is unchanged.
  EXPECT_GE(first->m_udtDateTime.GetAsSeconds(), Now() - 5);  // its interval restarts
  EXPECT_LE(second->m_udtDateTime.GetAsSeconds(), Now() - 7200);
  ProcessFMPScripts(true, spNormal, 0);
  ProcessFMPScripts(true, spNormal, 0);  // nothing is due any more
  EXPECT_EQ(Started(), (std::vector<std::string>{"Once", "Every Minute", "Every Hour"}));
  EXPECT_EQ(g_starts[0].parameter, "a parameter");
  // Every Minute was given no parameter, and the call-back received a null pointer, not an empty
  // text.
  EXPECT_FALSE(g_starts[1].hasParameter);
  // The immediate item went; the repeating ones stay.
  EXPECT_EQ(g_udtFMPScripts.m_udtImmediateHead, nullptr);
  EXPECT_EQ(g_udtFMPScripts.m_udtTimedHead, first);
  EXPECT_EQ(g_udtFMPScripts.m_udtTimedTail, second);
  EXPECT_EQ(LogCount("ProcessFMPScripts: Called script \"Once\" in db \"Sales\"."), 1);

  // An item of a lower priority than asked for is never chosen.
  Add(kScriptImmediate, "Low", true);
  EXPECT_EQ(g_udtFMPScripts.GetNextEvent(static_cast<enumScriptPriority>(1), 0), nullptr);
}

// Each call while refused makes one attempt: one first try plus twenty retries. After the 21st
// refusal the item is dropped and the runner's current item is cleared.
TEST_F(FMPScriptsTest, ARefusedStartIsTriedTwentyOneTimes) {
  g_answer = 3;
  clsFMPScriptItem* item = Add(kScriptImmediate, "Refused", true);
  for (int call = 0; call < 20; ++call) ProcessFMPScripts(true, spNormal, 0);
  EXPECT_EQ(g_udtCurrFMPScriptItem, item);
  EXPECT_EQ(LogCount("failure: giving up"), 0);
  ProcessFMPScripts(true, spNormal, 0);
  EXPECT_EQ(g_starts.size(), 21u);
  // Each refusal is logged twice, once by DoFMPScript with the host's code and once by
  // ProcessFMPScripts.
  EXPECT_EQ(LogCount("ProcessFMPScripts: failed to call script"), 21);
  EXPECT_EQ(LogCount("ProcessFMPScripts: failure: giving up"), 1);
  EXPECT_EQ(LogCount("DoFMPScript: FMX_StartScript returned an error: 3"), 21);
  EXPECT_EQ(g_udtFMPScripts.m_udtImmediateHead, nullptr);
  EXPECT_EQ(g_udtCurrFMPScriptItem, nullptr);

  // A repeating item stays, and starts counting anew when chosen again.
  clsFMPScriptItem* repeating = Add(kScriptInterval, "Repeating", false, true);
  // The item became due 100 s ago with a 10 s interval, so it is due on every call below.
  repeating->m_udtDateTime.SetAsSeconds(Now() - 100);
  repeating->m_ulngInterval = 10;
  for (int call = 0; call < 21; ++call) ProcessFMPScripts(true, spNormal, 0);
  EXPECT_EQ(g_udtFMPScripts.m_udtTimedHead, repeating);
  // The due time is set back again so that the item is surely due on the next call, which then
  // counts as the first failure of a new run, not the 22nd.
  repeating->m_udtDateTime.SetAsSeconds(Now() - 100);
  ProcessFMPScripts(true, spNormal, 0);
  EXPECT_EQ(repeating->m_intFailures, 1);
}

// The third argument is when the user went idle, and 0 means not idle. The item has a 60 s
// interval. longIdle means idle for 120 s, so the item is due; shortIdle means idle for only 5 s,
// which is read as a new idle period.
TEST_F(FMPScriptsTest, AnIdleItemRunsOncePerIdlePeriod) {
  clsFMPScriptItem* item = Add(kScriptAfterIdle, "When Idle", false, true);
  item->m_ulngInterval = 60;
  const unsigned long longIdle = Now() - 120;
  const unsigned long shortIdle = Now() - 5;
  ProcessFMPScripts(true, spNormal, 0);  // not idle: never due
  ProcessFMPScripts(true, spNormal, longIdle);
  ProcessFMPScripts(true, spNormal, longIdle);  // the same idle period
  EXPECT_EQ(Started(), std::vector<std::string>{"When Idle"});
  ProcessFMPScripts(true, spNormal, shortIdle);  // the user came back
  EXPECT_EQ(LogCount("Reset an Idle Event."), 1);
  ProcessFMPScripts(true, spNormal, longIdle);
  EXPECT_EQ(Started(), (std::vector<std::string>{"When Idle", "When Idle"}));
}

TEST_F(FMPScriptsTest, TheCurrentItemGoesWithItsItem) {
  g_answer = 3;
  clsFMPScriptItem* item = Add(kScriptImmediate, "Refused", true);
  ProcessFMPScripts(true, spNormal, 0);
  // A refused immediate item stays queued and becomes the runner's current item.
  ASSERT_EQ(g_udtCurrFMPScriptItem, item);
  g_udtFMPScripts.RemEvent(item);
  // Removing the item also clears the current-item pointer, so the runner is never left pointing
  // at an item that has gone.
  EXPECT_EQ(g_udtCurrFMPScriptItem, nullptr);

  Add(kScriptImmediate, "Refused Again", true);
  ProcessFMPScripts(true, spNormal, 0);
  ASSERT_NE(g_udtCurrFMPScriptItem, nullptr);
  g_udtFMPScripts.RemAllEvents();
  EXPECT_EQ(g_udtCurrFMPScriptItem, nullptr);
  g_answer = 0;
  ProcessFMPScripts(true, spNormal, 0);  // finds nothing, touches nothing freed
  // One start each for the two refused items, and none from the final call.
  EXPECT_EQ(g_starts.size(), 2u);

  // Without a script call-back nothing starts.
  gFMX_ExternCallPtr = nullptr;
  EXPECT_FALSE(DoFMPScript(UniString("Sales"), UniString("Nightly"), UniString(), 0));
  // An empty file name is refused the same way when there is no call-back.
  EXPECT_FALSE(DoFMPScript(UniString(""), UniString("Nightly"), UniString(), 0));
}

}  // namespace
