// The plug-in's life through its entry point: identification strings into a
// buffer of the host's size, the order of the idle work, shutdown, and the
// crash guard of every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audit/structure/PluginVars.h"
#include "filefuncs/FileFuncModule.h"
#include "hostdata/FMPScripts.h"
#include "hostdata/HostSQL.h"
#include "shell/Lifecycle.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using namespace shelltest;

class LifecycleTest : public ShellTest {
 protected:
  void TearDown() override {
    g_udtFMPScripts.RemAllEvents();
    CleanUpSQLQueue();
  }

  // Sends a message through the entry point.
  void Send(fmx::uint8 message, fmx::uint8 parm1 = 0) {
    host.record.whichCall = message;
    host.record.parm1 = parm1;
    PluginEntry(&host.record);
  }

  int Init() {
    host.record.parm2 = reinterpret_cast<std::uintptr_t>(u"ZQVHost Pro 11.0v1");
    host.record.result = 0;
    Send(fmx::kFMXT_Init, 1);
    return static_cast<int>(host.record.result);
  }

  // The events of the scripts, the environment and SQL, in their order.
  std::vector<std::string> IdleEvents() const {
    std::vector<std::string> out;
    for (const std::string& e : bridge.events)
      if (e.rfind("script", 0) == 0 || e == "attach" || e.find("sql") != std::string::npos) out.push_back(e);
    return out;
  }
};

TEST_F(LifecycleTest, IdentificationStringsFitTheHostsBuffer) {
  struct Case {
    fmx::uint8 id;
    std::uintptr_t capacity;
    std::u16string text;  // what the buffer holds afterwards
  } cases[] = {
      {128, 256, u"ZQV Audit"},
      {129, 256, u"ZQV Audit 1.0.3 - An Audit Trail Plug-in for FileMaker Pro."},
      {129, 60, u"ZQV Audit 1.0.3 - An Audit Trail Plug-in for FileMaker Pro."},
      {129, 59, u"ZQV Audit 1.0.3 - An Audit Trail Plug-in for FileMaker Pro"},
      {129, 10, u"ZQV Audit"},
      {131, 256, u"ZQVa1YnYYnn"},
      {131, 1, u""},
      {130, 256, u"untouched"},
      {132, 256, u"untouched"},
      {128, 0, u"untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " in " + std::to_string(c.capacity));
    std::vector<char16_t> buffer(300, u'#');
    const std::u16string before = u"untouched";
    std::copy(before.begin(), before.end() + 1, buffer.begin());
    host.record.parm2 = c.capacity;
    host.record.result = reinterpret_cast<std::intptr_t>(buffer.data());
    host.record.extnVersion = 53;
    Send(fmx::kFMXT_GetString, c.id);
    EXPECT_EQ(std::u16string(buffer.data()), c.text);
    // Nothing beyond the capacity is written.
    const std::size_t written = std::max<std::size_t>(c.capacity, before.size() + 1);
    EXPECT_TRUE(std::all_of(buffer.begin() + written, buffer.end(), [](char16_t u) { return u == u'#'; }));
    EXPECT_EQ(g_fshtFMAPIVersion, 53);
  }
  // The longest text has 59 units.
  EXPECT_EQ(std::u16string(u"ZQV Audit 1.0.3 - An Audit Trail Plug-in for FileMaker Pro.").size(), 59u);
  EXPECT_NE(Log().find("Unknown ID: 130"), std::string::npos);

  // A null buffer is left alone.
  host.record.parm2 = 256;
  host.record.result = 0;
  Send(fmx::kFMXT_GetString, 128);
}

TEST_F(LifecycleTest, IdleRunsTheScriptsThenAttachesThenOneQueuedStatement) {
  ASSERT_EQ(Init(), 52);
  fmx::ExprEnv environment;
  UniString answer;
  ASSERT_EQ(DoSQL(environment, UniString("CREATE TABLE \"Log\" (\"A\" VARCHAR)"), &answer, 44, 13, false, true),
            UniString());
  ASSERT_EQ(DoSQL(environment, UniString("CREATE TABLE \"Other\" (\"B\" VARCHAR)"), &answer, 44, 13, false, true),
            UniString());
  auto* item = new clsFMPScriptItem();
  item->m_ustrFileName = UniString("Sales");
  item->m_ustrScriptName = UniString("Nightly");
  g_udtFMPScripts.AppendEvent(item, true);

  bridge.events.clear();
  Send(fmx::kFMXT_Idle, 3);
  EXPECT_EQ(IdleEvents(), (std::vector<std::string>{"script Sales/Nightly", "attach",
                                                    "file sql CREATE TABLE \"Log\" (\"A\" VARCHAR)"}));
  // A level above 3 does nothing.
  bridge.events.clear();
  Send(fmx::kFMXT_Idle, 4);
  EXPECT_TRUE(bridge.events.empty());
  // Without an environment nothing queued runs.
  host.attachAnswer = 100;
  Send(fmx::kFMXT_Idle, 0);
  EXPECT_EQ(IdleEvents(), std::vector<std::string>{"attach"});
  EXPECT_EQ(SQLQueueCount(), 1u);
  host.attachAnswer = 0;
  bridge.events.clear();
  Send(fmx::kFMXT_Idle, 1);
  EXPECT_EQ(IdleEvents(), (std::vector<std::string>{"attach", "file sql CREATE TABLE \"Other\" (\"B\" VARCHAR)"}));
  EXPECT_EQ(SQLQueueCount(), 0u);
}

// The table preferences are saved only while a file awaits that; a list
// holding nothing or a single empty name awaits nothing.
TEST_F(LifecycleTest, IdleSavesTablePrefsOnlyWhileAFileAwaitsIt) {
  ASSERT_EQ(Init(), 52);
  ASSERT_NE(m_udtPluginVars, nullptr);
  const struct {
    std::vector<const char*> files;
    long saves;  // the save asks the host for the front file's name first
  } cases[] = {{{}, 0}, {{""}, 0}, {{"Other"}, 1}, {{"", "Other"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.size());
    delete m_udtPluginVars->m_ulstDirtyPrefsFiles;
    m_udtPluginVars->m_ulstDirtyPrefsFiles = new UniStringList();
    for (const char* file : c.files) m_udtPluginVars->m_ulstDirtyPrefsFiles->Add(UniString(file));
    bridge.events.clear();
    Send(fmx::kFMXT_Idle, 0);
    EXPECT_EQ(std::count(bridge.events.begin(), bridge.events.end(), "evaluate Get(FileName)"), c.saves);
  }
  Send(fmx::kFMXT_Shutdown);
}

TEST_F(LifecycleTest, ShutdownUnregistersAndDropsTheQueueAndMayRunTwice) {
  ASSERT_EQ(Init(), 52);
  EXPECT_EQ(bridge.registered.size(), 13u);
  // Start-up made the one state object; shutdown deletes it.
  EXPECT_NE(m_udtPluginVars, nullptr);
  fmx::ExprEnv environment;
  UniString answer;
  DoSQL(environment, UniString("DROP TABLE \"Log\""), &answer, 44, 13, false, true);
  ASSERT_EQ(SQLQueueCount(), 1u);
  Send(fmx::kFMXT_Shutdown);
  EXPECT_TRUE(bridge.registered.empty());
  EXPECT_EQ(SQLQueueCount(), 0u);
  EXPECT_EQ(m_udtPluginVars, nullptr);
  bridge.events.clear();
  Send(fmx::kFMXT_Shutdown);
  EXPECT_EQ(std::count_if(bridge.events.begin(), bridge.events.end(),
                          [](const std::string& e) { return e.rfind("unregister", 0) == 0; }),
            17 + 13);
  // Messages that are not the plug-in's are ignored.
  bridge.events.clear();
  for (fmx::uint8 message : {2, 3, 6, 8, 200}) Send(message);
  EXPECT_TRUE(bridge.events.empty());
}

// The product chooses no file function; a build that chose its own before
// start-up (the test build) keeps its choice, and they come first.
TEST_F(LifecycleTest, AFileFunctionMaskChosenBeforeStartUpIsKept) {
  ChooseFileFuncs(kAllFileFuncs);
  ASSERT_EQ(Init(), 52);
  EXPECT_EQ(bridge.registered.size(), 17u + 13u);
  EXPECT_EQ(bridge.registered.front().name, "ZQVAudit_File_Copy");
  EXPECT_EQ(bridge.registered.back().name, "ZQVAudit_Configure");
  Send(fmx::kFMXT_Shutdown);
  EXPECT_TRUE(bridge.registered.empty());
  ChooseFileFuncs(0);
}

TEST_F(LifecycleTest, AnExceptionInAMessageIsLoggedUnderTheMessage) {
  // Refused at its first registration, start-up runs the shutdown, which throws.
  bridge.refuseID = 5;
  bridge.throwOnUnregister = true;
  EXPECT_EQ(Init(), -2);
  EXPECT_NE(CrashLog().find("kFMXT_Init"), std::string::npos);

  bridge.refuseID = -1;
  bridge.throwOnUnregister = false;
  ASSERT_EQ(Init(), 52);
  host.attachThrows = true;
  Send(fmx::kFMXT_Idle, 1);
  EXPECT_NE(CrashLog().find("kFMXT_Idle"), std::string::npos);

  bridge.throwOnUnregister = true;
  Send(fmx::kFMXT_Shutdown);
  EXPECT_NE(CrashLog().find("kFMXT_Shutdown"), std::string::npos);
}

}  // namespace
