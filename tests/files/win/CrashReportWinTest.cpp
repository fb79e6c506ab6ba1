// The crash log's record of a structured exception, written from the filter
// of a real guard: every line of the record, two faults in one file, a file
// deleted between them, a busy debug log, a fault while the record itself is
// written, and a stack overflow. The guard row at the end runs the faults the
// way an entry point of the plug-in meets them.
#include "files/win/CrashReport.h"

#include <windows.h>

#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/OSVersion.h"
#include "core/win/SehGuard.h"
#include "files/LogFiles.h"
#include "sdk/FMXData.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

constexpr int kCrash = -1;

volatile int* volatile g_pNowhere = nullptr;
volatile int g_intZero = 0;

int NullWrite() {
  *g_pNowhere = 1;
  return 5;
}
int DivideByZero() { return 10 / g_intZero; }
// DataVect::At past the end throws inside FMWrapper.dll.
int ThrowInTheHostLibrary() {
  fmx::DataVect empty;
  return empty.At(3).GetAsBoolean() ? 1 : 2;
}
int Fine() { return 42; }
// More stack than the thread has (tests/core/win/SehGuardTest.cpp says why
// not a recursion).
int Overflow() {
  volatile char block[16 << 20];
  block[0] = 1;
  return block[0];
}

// An entry point's guard: C++ exceptions caught inside the work and recorded
// by name, structured exceptions recorded from the filter, the debug log put
// right after a fault.
struct stcEntryPoint {
  int (*work)();
  UniString label;
  stcDebugLogMark mark;
};

int RunWork(void* context) {
  stcEntryPoint& call = *static_cast<stcEntryPoint*>(context);
  try {
    return call.work();
  } catch (...) {
    DoCrashLog(call.label);
    return kCrash;
  }
}
LONG RecordFault(EXCEPTION_POINTERS* exception, void* context) {
  return DoCrashLog(exception, static_cast<stcEntryPoint*>(context)->label);
}
int Guarded(int (*work)(), const char* label) {
  stcEntryPoint call{work, UniString(label), MarkDebugLog()};
  const int answer = GuardedInvoke(RunWork, &call, RecordFault, &call, kCrash);
  if (answer == kCrash) RecoverDebugLogAfterFault(call.mark);
  return answer;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  EXPECT_EQ(from, text.size()) << "text after the last line end";
  return lines;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class CrashReportWin : public WinFileTest {
 protected:
  void SetUp() override {
    WinFileTest::SetUp();
    MakeFolder(L"desktop");
    MakeFolder(L"temp");
    SetLogPlaceResolver([this](enumLogPlace place, XFileSpec* folder) {
      if (place != lpDesktop && place != lpTemporary) return false;
      ++m_searches;
      if (m_faultInSearch) {
        m_faultInSearch = false;
        *g_pNowhere = 1;
      }
      if (m_throwInSearch) {
        m_throwInSearch = false;
        throw std::runtime_error("search");
      }
      *folder = At(In(place == lpDesktop ? L"desktop" : L"temp"));
      return true;
    });
    m_previousSink = GetDebugLogSink();
    InstallDebugLogFile();
    m_level = g_intDebugLevel;
    g_intDebugLevel = dlNone;
    InitDebug();
    g_intDebugLevel = dlError;
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
  }
  void TearDown() override {
    SetDebugLogSink(m_previousSink);
    SetLogPlaceResolver(nullptr);
    g_intDebugLevel = m_level;
    g_bolDebugOutputBusy = false;
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
    WinFileTest::TearDown();
  }

  std::string CrashLog() const { return ReadAll(L"desktop\\ZQV Audit Crash Log.txt"); }
  std::string CrashLogPath() const { return Utf8(FilePlatform::FromWide(In(L"desktop\\ZQV Audit Crash Log.txt"))); }

  int m_searches = 0;
  bool m_faultInSearch = false;
  bool m_throwInSearch = false;
  int m_level = 0;
  XDebugLogSink* m_previousSink = nullptr;
};

TEST_F(CrashReportWin, ARecordOfANullWriteHasEveryLine) {
  ASSERT_EQ(kCrash, Guarded(NullWrite, "Test_NullWrite"));
  EXPECT_EQ(CrashLogPath(), Utf8(g_ustrCrashLogFileName));
  const std::string log = CrashLog();
  EXPECT_EQ(Count(log, "\n"), Count(log, "\r\n")) << "every line ends with CR LF";
  const std::vector<std::string> lines = SplitCrLf(log);
  ASSERT_GT(lines.size(), 40u) << log;

  EXPECT_EQ("Plugin: ZQV Audit v.1.0.3", lines[0]);
  EXPECT_EQ("OS: " + std::string(GetOSVersionText(nullptr, nullptr, nullptr).c_str()), lines[1]);
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(DateTimeStamp: \d\d/\d\d/\d{4} \d\d.\d\d.\d\d)"))) << lines[2];
  EXPECT_EQ("CrashingFunction: Test_NullWrite", lines[3]);
  EXPECT_EQ("", lines[4]);
  EXPECT_EQ("Exception Code: 0xC0000005", lines[5]);
  EXPECT_EQ("Exception Name: EXCEPTION_ACCESS_VIOLATION", lines[6]);
  EXPECT_EQ("", lines[7]);
  EXPECT_EQ("Registers:", lines[8]);
  const char* const registers[] = {
      R"(rax=[0-9A-F]{16} rbx=[0-9A-F]{16} rcx=[0-9A-F]{16} rdx=[0-9A-F]{16})",
      R"(rsi=[0-9A-F]{16} rdi=[0-9A-F]{16} r8=[0-9A-F]{16} r9=[0-9A-F]{16})",
      R"(r10=[0-9A-F]{16} r11=[0-9A-F]{16} r12=[0-9A-F]{16} r13=[0-9A-F]{16})",
      R"(r14=[0-9A-F]{16} r15=[0-9A-F]{16})",
      R"(rbp=[0-9A-F]{16} rsp=[0-9A-F]{16} rip=([0-9A-F]{16}))",
  };
  std::smatch rip;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::regex_match(lines[9 + i], rip, std::regex(registers[i]))) << lines[9 + i];
  // The instruction that faulted is the null write's own.
  const auto at = std::stoull(rip[1].str(), nullptr, 16);
  const auto function = reinterpret_cast<std::uintptr_t>(&NullWrite);
  EXPECT_TRUE(at >= function && at < function + 0x40) << rip[1].str();

  EXPECT_EQ("", lines[14]);
  EXPECT_EQ("Bytes at RIP:", lines[15]);
  for (int i = 16; i < 20; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(([0-9A-F]{2} ){7}[0-9A-F]{2})"))) << lines[i];
  EXPECT_EQ("", lines[20]);
  EXPECT_EQ("Stack Dump:", lines[21]);
  for (int i = 22; i < 26; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(([0-9A-F]{16} ){3}[0-9A-F]{16})"))) << lines[i];
  EXPECT_EQ("", lines[26]);
  EXPECT_EQ("StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode", lines[27]);
  // Frame blocks: the frame's line, the code there when readable, an empty
  // line; then the two closing empty lines.
  std::size_t i = 28;
  int frames = 0;
  while (i < lines.size() && std::regex_match(lines[i], std::regex(R"(([0-9A-F]{16} ){6})"))) {
    ++frames;
    ++i;
    if (i < lines.size() && !lines[i].empty()) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(([0-9A-F]{2} ){7}[0-9A-F]{2})"))) << lines[i];
      ++i;
    }
    ASSERT_LT(i, lines.size());
    EXPECT_EQ("", lines[i++]);
  }
  EXPECT_GE(frames, 2) << "the work and the guard at least";
  EXPECT_EQ(lines.size(), i + 2) << log;
  EXPECT_EQ("", lines[i]);
  EXPECT_EQ("", lines[i + 1]);
}

TEST_F(CrashReportWin, TwoFaultsAppendToTheKeptFileAndADeletedFileIsSearchedAfresh) {
  ASSERT_EQ(kCrash, Guarded(NullWrite, "First"));
  const int searches = m_searches;
  ASSERT_EQ(kCrash, Guarded(DivideByZero, "Second"));
  EXPECT_EQ(searches, m_searches) << "the kept path, no search";
  std::string log = CrashLog();
  EXPECT_EQ(2u, Count(log, "Plugin: ZQV Audit"));
  EXPECT_LT(log.find("CrashingFunction: First\r\n"), log.find("CrashingFunction: Second\r\n"));
  EXPECT_NE(std::string::npos, log.find("\r\nException Name: EXCEPTION_INT_DIVIDE_BY_ZERO\r\n"));

  ASSERT_TRUE(DeleteFileW(In(L"desktop\\ZQV Audit Crash Log.txt").c_str()));
  ASSERT_EQ(kCrash, Guarded(NullWrite, "Third"));
  EXPECT_GT(m_searches, searches);
  log = CrashLog();
  EXPECT_EQ(1u, Count(log, "Plugin: ZQV Audit"));
  EXPECT_NE(std::string::npos, log.find("CrashingFunction: Third\r\n"));
  EXPECT_EQ(CrashLogPath(), Utf8(g_ustrCrashLogFileName));
}

TEST_F(CrashReportWin, WhileTheDebugLogIsBusyNothingIsWritten) {
  g_ustrCrashLogFileName = UniString("C:\\kept\\ZQV Audit Crash Log.txt");
  g_bolDebugOutputBusy = true;
  EXPECT_EQ(kCrash, Guarded(NullWrite, "Busy"));
  EXPECT_TRUE(g_bolDebugOutputBusy) << "the writer's flag is left to the writer";
  g_bolDebugOutputBusy = false;
  EXPECT_EQ("<missing>", CrashLog());
  EXPECT_EQ(0, m_searches);
  EXPECT_EQ("C:\\kept\\ZQV Audit Crash Log.txt", Utf8(g_ustrCrashLogFileName));
}

// A fault or an exception while the record is being written loses that
// record only: the filter still answers, the flags it set are put back
// (shares connect again), and the next record is written.
TEST_F(CrashReportWin, AFailureWhileWritingTheRecordLosesThatRecordOnly) {
  int connections = 0;
  FilePlatform::SetShareConnector([&](const std::wstring&) {
    ++connections;
    return 0UL;
  });
  struct {
    const char* what;
    int (*work)();
    bool fault;  // else an exception
  } const cases[] = {
      {"a fault in the record of a fault", NullWrite, true},
      {"an exception in the record of a fault", NullWrite, false},
      {"a fault in the record of an exception", ThrowInTheHostLibrary, true},
      {"an exception in the record of an exception", ThrowInTheHostLibrary, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    (k.fault ? m_faultInSearch : m_throwInSearch) = true;
    EXPECT_EQ(kCrash, Guarded(k.work, "Lost"));
    EXPECT_FALSE(g_bolDebugOutputBusy);
    EXPECT_EQ("<missing>", CrashLog());
  }
  XFileSpec share = At(L"\\\\nosuchserver\\share\\x.txt");
  share.IsValid(nullptr, nullptr, true);
  EXPECT_EQ(1, connections);
  EXPECT_EQ(kCrash, Guarded(NullWrite, "Kept"));
  EXPECT_NE(std::string::npos, CrashLog().find("CrashingFunction: Kept\r\n"));
}

// The guard row: what an entry point meets. Structured exceptions give the
// crash answer and a full record; a C++ exception thrown inside the host's
// library is caught inside the work and gives the answer and a record by
// name (the header and three empty lines); work that ends well gives its own
// answer and no record.
TEST_F(CrashReportWin, FaultsGiveTheCrashAnswerAndARecord) {
  struct {
    int (*work)();
    const char* label;
    int answer;
    const char* tail;  // how the log ends; null: no record
  } const cases[] = {
      {NullWrite, "Null", kCrash, "Exception Name: EXCEPTION_ACCESS_VIOLATION\r\n"},
      {DivideByZero, "Divide", kCrash, "Exception Name: EXCEPTION_INT_DIVIDE_BY_ZERO\r\n"},
      {ThrowInTheHostLibrary, "Throw", kCrash, "CrashingFunction: Throw\r\n\r\n\r\n\r\n"},
      {Fine, "Fine", 42, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    const std::string before = CrashLog();
    EXPECT_EQ(k.answer, Guarded(k.work, k.label));
    const std::string log = CrashLog();
    if (!k.tail) {
      EXPECT_EQ(before, log);
      continue;
    }
    EXPECT_EQ(Count(before, "Plugin: ") + 1, Count(log, "Plugin: "));
    EXPECT_NE(std::string::npos, log.find(std::string("CrashingFunction: ") + k.label + "\r\n"));
    const std::string tail(k.tail);
    if (tail.rfind("Exception", 0) == 0) {
      EXPECT_NE(std::string::npos, log.find(tail));
    } else {
      ASSERT_GE(log.size(), tail.size());
      EXPECT_EQ(tail, log.substr(log.size() - tail.size()));
    }
  }
}

// A fault in the middle of a debug-log line: the debug log is busy, so the
// filter writes nothing; afterwards the guard puts the log right, and both
// logs write again (shares included).
int LogALine() {
  ++g_intDebugIndent;
  DebugOutput(dlError, "never written");
  return 0;
}

TEST_F(CrashReportWin, AFaultInsideADebugLineLeavesNoRecordAndTheLogsWorkAfterIt) {
  int connections = 0;
  FilePlatform::SetShareConnector([&](const std::wstring&) {
    ++connections;
    return 0UL;
  });
  const int indent = g_intDebugIndent;
  m_faultInSearch = true;  // the debug log's search for its file
  EXPECT_EQ(kCrash, Guarded(LogALine, "InTheLog"));
  EXPECT_EQ("<missing>", CrashLog());
  EXPECT_FALSE(g_bolDebugOutputBusy);
  EXPECT_EQ(indent, g_intDebugIndent);

  DebugOutput(dlError, "after the fault");
  EXPECT_NE(std::string::npos, ReadAll(L"desktop\\ZQV Audit Debug Log.txt").find("after the fault\r\n"));
  EXPECT_EQ(kCrash, Guarded(NullWrite, "Later"));
  EXPECT_NE(std::string::npos, CrashLog().find("CrashingFunction: Later\r\n"));
  XFileSpec share = At(L"\\\\nosuchserver\\share\\x.txt");
  share.IsValid(nullptr, nullptr, true);
  EXPECT_EQ(1, connections);
}

TEST_F(CrashReportWin, AStackOverflowIsRecorded) {
  ASSERT_EQ(kCrash, Guarded(Overflow, "Deep"));
  const std::vector<std::string> lines = SplitCrLf(CrashLog());
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ("Exception Name: EXCEPTION_STACK_OVERFLOW", lines[6]);
  EXPECT_EQ(IndexOf(lines, "Stack Dump:") + 6, IndexOf(lines, "StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode"));
  // The guard page is back: the next overflow is caught and recorded too.
  ASSERT_EQ(kCrash, Guarded(Overflow, "Deeper"));
  EXPECT_NE(std::string::npos, CrashLog().find("CrashingFunction: Deeper\r\n"));
}

}  // namespace
}  // namespace zqvwin
