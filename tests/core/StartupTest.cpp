#include "core/Startup.h"

#include <gtest/gtest.h>

#include "core/DebugLog.h"
#include "core/ParameterExtractor.h"
#include "core/UniConverter.h"
#include "tests/support/ScopedDebugLevel.h"

namespace {

// What the file layer's step sees when it runs: the steps before it are done,
// those after it are not.
struct stcSeen {
  int calls = 0;
  bool extractorGone = false;
  bool tablesLoaded = false;
  bool logInitialised = false;
} m_udtSeen;

void FileLayerStep() {
  ++m_udtSeen.calls;
  m_udtSeen.extractorGone = g_udtPE == nullptr;
  m_udtSeen.tablesLoaded = g_udtTopUniConverter != nullptr;
  m_udtSeen.logInitialised = g_bolDebugInitialized && g_udtDebugLock != nullptr;
}

}  // namespace

TEST(CommonShutdown, FreesInOrderAndEverythingStartsAgain) {
  XDebugCaptureSink sink;
  zqvtest::ScopedDebugLevel debugLevel(dlError);
  StartupCommon();
  InitDebug();
  ASSERT_TRUE(CreateParameterExtractor());
  ASSERT_NE(GetUniConverter(3), nullptr);
  SetFileLayerShutdownStep(&FileLayerStep);

  ShutdownCommon();
  EXPECT_EQ(m_udtSeen.calls, 1);
  EXPECT_TRUE(m_udtSeen.extractorGone);
  EXPECT_TRUE(m_udtSeen.tablesLoaded);
  EXPECT_TRUE(m_udtSeen.logInitialised);
  EXPECT_EQ(g_udtPE, nullptr);
  EXPECT_EQ(g_udtTopUniConverter, nullptr);
  EXPECT_FALSE(g_bolDebugInitialized);
  EXPECT_EQ(g_udtDebugLock, nullptr);

  sink.Clear();
  DebugOutput(dlError, UniString("after shutdown"));
  EXPECT_TRUE(sink.Lines().empty());

  // A second start-up after the shutdown.
  StartupCommon();
  InitDebug();
  EXPECT_TRUE(g_bolDebugInitialized);
  sink.Clear();
  DebugOutput(dlError, UniString("started again"));
  EXPECT_EQ(sink.Lines().size(), 1u);
  EXPECT_TRUE(CreateParameterExtractor());
  EXPECT_EQ(UniString("\x8E", 3, 1), UniString("\xC3\xA9"));  // a table loads again
  EXPECT_NE(g_udtTopUniConverter, nullptr);

  // Without a file layer step, and twice in a row, shutdown still runs.
  SetFileLayerShutdownStep(nullptr);
  ShutdownCommon();
  ShutdownCommon();
  EXPECT_EQ(m_udtSeen.calls, 1);
  EXPECT_EQ(g_udtPE, nullptr);
  EXPECT_FALSE(g_bolDebugInitialized);
}
