// The debug log's core half and function tracing, observed through a
// capturing sink.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/OSVersion.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/ShowUniString.h"

namespace {

using zqvtest::Utf8;

// The text of a captured line after its time stamp and blank.
std::string Body(const UniString& line) {
  const std::string all = Utf8(line);
  const auto blank = all.find(' ');
  return blank == std::string::npos ? all : all.substr(blank + 1);
}

std::vector<std::string> Bodies(const XDebugCaptureSink& sink) {
  std::vector<std::string> out;
  for (const UniString& line : sink.Lines()) out.push_back(Body(line));
  return out;
}

// Every test starts with a fresh, initialised log; the log's settings that a
// test changes are put back afterwards.
class DebugLog : public ::testing::Test {
 protected:
  // Shutting down first drops any log a previous test left. With milliseconds off the stamp is
  // hh:mm:ss, eight characters, which the line-format test relies on.
  void SetUp() override {
    ShutdownDebug();
    g_bolDebugIncludeMSecs = false;
    g_intDebugIndent = 0;
    InitDebug();
  }
  void TearDown() override {
    ShutdownDebug();
    g_intDebugIndent = m_intIndent;
    g_bolDebugIncludeMSecs = m_bolMSecs;
  }
  zqvtest::ScopedDebugLevel m_udtLevel{dlNone};
  // Members are initialised before SetUp runs, so these hold the settings from before the test for
  // TearDown to put back.
  const bool m_bolMSecs = g_bolDebugIncludeMSecs;
  const int m_intIndent = g_intDebugIndent;
  // m_sink receives the log's lines although no test here installs it.
  XDebugCaptureSink m_sink;
};

TEST_F(DebugLog, LevelFilterPassesLevelsUpToTheDebugLevel) {
  struct Case {
    int debugLevel;
    const char* passed;  // one digit per line level that reaches the sink
  };
  const Case cases[] = {
      {dlNone, "0"}, {dlError, "01"}, {dlWarning, "012"}, {dlResult, "0123"},
      {dlInfo, "01234"}, {dlFull, "012345"},
      // Out of range: Full lines need the level Full itself.
      {9, "01234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debugLevel);
    // Each line's text is its own level number, so the last character of each body names a level
    // that got through. At level 9, levels 0 to 4 still pass but Full does not.
    g_intDebugLevel = c.debugLevel;
    m_sink.Clear();
    for (int level = dlNone; level <= dlFull; ++level)
      DebugOutput(static_cast<enumDebugLevel>(level), UniString(static_cast<long>(level)));
    std::string passed;
    for (const std::string& body : Bodies(m_sink)) passed += body.substr(body.size() - 1);
    EXPECT_EQ(c.passed, passed);
  }
}

TEST_F(DebugLog, LineIsTimeBlankTagAndText) {
  g_intDebugLevel = dlFull;
  const char* const tags[] = {"None: ", "Err : ", "Warn: ", "Res : ", "Info: ", "Full: "};
  for (int level = dlNone; level <= dlFull; ++level)
    DebugOutput(static_cast<enumDebugLevel>(level), UniString("text \xC3\xA9"));
  ASSERT_EQ(6u, m_sink.Lines().size());
  for (int level = dlNone; level <= dlFull; ++level) {
    const std::string line = Utf8(m_sink.Lines()[level]);
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] .*"))) << line;
    // Offset 9 skips "hh:mm:ss" and its blank; each tag is four characters, padded with a blank
    // where needed, then ": ".
    EXPECT_EQ(std::string(tags[level]) + "text \xC3\xA9", line.substr(9));
  }
  // Levels outside 0..5 have no tag.
  EXPECT_TRUE(DebugLevelTag(6).IsEmpty());
  EXPECT_TRUE(DebugLevelTag(-1).IsEmpty());

  m_sink.Clear();
  g_bolDebugIncludeMSecs = true;
  DebugOutput(dlInfo, UniString("x"));
  ASSERT_EQ(1u, m_sink.Lines().size());
  EXPECT_TRUE(std::regex_match(Utf8(m_sink.Lines()[0]),
                               std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{6} Info: x")))
      << Utf8(m_sink.Lines()[0]);
}

// A sink that logs from inside its own writing, as the file operations do.
class XReentrantSink : public XDebugLogSink {
 public:
  void WriteDebugLine(const UniString& line) override {
    m_vecLines.push_back(line);
    // The output is still busy with the outer line here, so this nested line and the nested trace
    // must be dropped; otherwise they would land in m_vecLines through this same method.
    DebugOutput(dlError, UniString("nested"));
    clsFuncDebug trace(UniString("Nested"), dlError);
  }
  std::vector<UniString> m_vecLines;
};

TEST_F(DebugLog, LineRequestedWhileBusyIsDropped) {
  g_intDebugLevel = dlFull;
  XReentrantSink sink;
  XDebugLogSink* previous = SetDebugLogSink(&sink);
  DebugOutput(dlError, UniString("outer"));
  DebugOutput(dlError, UniString("second"));
  SetDebugLogSink(previous);
  // Only outer and second arrive: the nested calls were dropped, and the busy flag was freed
  // between the two lines.
  ASSERT_EQ(2u, sink.m_vecLines.size());
  EXPECT_EQ("Err : outer", Body(sink.m_vecLines[0]));
  EXPECT_EQ("Err : second", Body(sink.m_vecLines[1]));
  EXPECT_FALSE(g_bolDebugOutputBusy);

  // The crash log's view of the flag: busy while a line is being written.
  XDebugBusyGuard outer;
  ASSERT_TRUE(outer.Acquired());
  XDebugBusyGuard inner;
  EXPECT_FALSE(inner.Acquired());
  // While outer holds the flag, a line goes nowhere, not even to m_sink.
  DebugOutput(dlError, UniString("while busy"));
  EXPECT_TRUE(m_sink.Lines().empty());
}

class XThrowingSink : public XDebugLogSink {
 public:
  void WriteDebugLine(const UniString&) override { throw std::runtime_error("disk gone"); }
};

TEST_F(DebugLog, FailingSinkReleasesTheFlagAndTheLock) {
  g_intDebugLevel = dlError;
  {
    XThrowingSink failing;
    XDebugLogSink* previous = SetDebugLogSink(&failing);
    // The exception does not leave DebugOutput, since the test goes on, and both the flag and the
    // lock must be free again afterwards.
    DebugOutput(dlError, UniString("lost"));
    SetDebugLogSink(previous);
  }
  EXPECT_FALSE(g_bolDebugOutputBusy);
  ASSERT_TRUE(g_udtDebugLock);
  EXPECT_TRUE(g_udtDebugLock->TryEnter());
  g_udtDebugLock->Leave();
  DebugOutput(dlError, UniString("after"));
  EXPECT_EQ(std::vector<std::string>{"Err : after"}, Bodies(m_sink));
}

TEST_F(DebugLog, LineThatCannotTakeTheLockAtOnceIsDropped) {
  g_intDebugLevel = dlError;
  // With the lock held, even by this same thread, DebugOutput drops the line rather than waiting.
  ASSERT_TRUE(g_udtDebugLock->TryEnter());
  DebugOutput(dlError, "dropped");
  g_udtDebugLock->Leave();
  DebugOutput(dlError, "kept");  // a literal takes the same road
  EXPECT_EQ(std::vector<std::string>{"Err : kept"}, Bodies(m_sink));
}

TEST_F(DebugLog, InitWritesItsHeaderOnlyWhenTheLevelAlreadyAdmitsIt) {
  ShutdownDebug();
  InitDebug();  // level None: the header is lost
  EXPECT_TRUE(m_sink.Lines().empty());

  ShutdownDebug();
  DebugOutput(dlNone, UniString("after shutdown"));
  EXPECT_TRUE(m_sink.Lines().empty());
  // Shutdown destroys the lock, and lines after it go nowhere.
  EXPECT_FALSE(g_udtDebugLock);

  g_intDebugLevel = dlError;
  InitDebug();
  InitDebug();  // a second call does nothing
  const std::vector<std::string> lines = Bodies(m_sink);
  // Init writes three header lines at Error: the version, the system text from GetOSVersionText,
  // and the file time stamp; the second InitDebug adds none.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("Err : *** ZQV Audit v.1.0.3", lines[0]);
  const AnsiString system = GetOSVersionText(nullptr, nullptr, nullptr);
  ASSERT_GT(system.Length(), 0);
  EXPECT_EQ("Err : *** " + std::string(system.c_str()), lines[1]);
  EXPECT_TRUE(std::regex_match(
      lines[2], std::regex("Err : \\*\\*\\* File DateTime Stamp: [0-9]{2}/[0-9]{2}/[0-9]{4} "
                           "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << lines[2];
}

TEST_F(DebugLog, TracingIndentsByTheLiveTraceObjects) {
  g_intDebugLevel = dlFull;
  {
    clsFuncDebug a(UniString("A"), dlInfo);
    {
      clsFuncDebug b(UniString("B"), dlFull);
      b.Output(dlError, UniString("inner"));
    }
    a.Output(dlFull, UniString("at Info"));
  }
  // Each live trace adds one blank: B's lines sit one deeper than A's, and Output lines carry the
  // trace's name and sit one deeper still. A's Output, asked at Full, comes out at A's Info level,
  // while B's Error line keeps Error.
  EXPECT_EQ((std::vector<std::string>{"Info: ==>> A", "Full:  ==>> B", "Err :   B: inner",
                                      "Full:  <<== B", "Info:  A: at Info", "Info: <<== A"}),
            Bodies(m_sink));
  EXPECT_EQ(0, g_intDebugIndent);

  // Lines that are dropped still move the depth.
  m_sink.Clear();
  g_intDebugLevel = dlInfo;
  {
    clsFuncDebug hidden(UniString("Hidden"), dlFull);
    clsFuncDebug shown(UniString("Shown"), dlInfo);
  }
  // Hidden's Full lines are dropped at level Info, but it still counts toward the depth, so Shown
  // sits one blank deep.
  EXPECT_EQ((std::vector<std::string>{"Info:  ==>> Shown", "Info:  <<== Shown"}), Bodies(m_sink));
}

TEST_F(DebugLog, IndentStopsAtFiftyBlanksAndDepthAtZero) {
  g_intDebugLevel = dlInfo;
  g_intDebugIndent = 60;
  // A depth of 60 gives only 50 blanks, and the trace puts the depth back to 60 on leaving.
  EXPECT_EQ(UniString::StringOfChar(' ', 50), DebugIndent());
  {
    clsFuncDebug deep(UniString("Deep"), dlInfo);
  }
  ASSERT_EQ(2u, m_sink.Lines().size());
  EXPECT_EQ("Info: " + std::string(50, ' ') + "==>> Deep", Body(m_sink.Lines()[0]));
  EXPECT_EQ(60, g_intDebugIndent);

  g_intDebugIndent = 0;
  {
    clsFuncDebug top(UniString("Top"), dlInfo);
    g_intDebugIndent = 0;  // someone reset the depth under it
  }
  // Leaving a trace after the depth was set to 0 keeps the depth at 0 instead of going below it.
  EXPECT_EQ(0, g_intDebugIndent);
}

}  // namespace
