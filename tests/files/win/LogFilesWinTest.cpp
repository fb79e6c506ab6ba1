// The log files on Windows: CR LF line ends, the kept path in Windows form,
// a deleted file found again, the crash record, and no share connection.
#include <windows.h>

#include <string>

#include "core/DebugLog.h"
#include "files/LogFiles.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

// Log places resolve into the test's tree, lpDesktop to "desktop" and lpTemporary to "temp"; every
// other place is refused.
class LogFilesWin : public WinFileTest {
 protected:
  void SetUp() override {
    WinFileTest::SetUp();
    MakeFolder(L"desktop");
    MakeFolder(L"temp");
    SetLogPlaceResolver([this](enumLogPlace place, XFileSpec* folder) {
      if (place != lpDesktop && place != lpTemporary) return false;
      *folder = At(In(place == lpDesktop ? L"desktop" : L"temp"));
      return true;
    });
    // Saved here and put back in TearDown, as is the debug level.
    m_previousSink = GetDebugLogSink();
    InstallDebugLogFile();
    m_level = g_intDebugLevel;
    // InitDebug runs with the level at dlNone; dlError is set only afterwards, so the tests'
    // dlError messages are written.
    g_intDebugLevel = dlNone;
    InitDebug();
    g_intDebugLevel = dlError;
    // With no kept names, the first write looks its file up through the resolver.
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
  }
  void TearDown() override {
    SetDebugLogSink(m_previousSink);
    SetLogPlaceResolver(nullptr);
    g_intDebugLevel = m_level;
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
    WinFileTest::TearDown();
  }
  int m_level = 0;
  XDebugLogSink* m_previousSink = nullptr;
};

TEST_F(LogFilesWin, LinesEndWithCrLfAndThePathIsKept) {
  DebugOutput(dlError, "first");
  DebugOutput(dlError, "second");
  // The desktop is the place found, so the log lands there.
  const std::string log = ReadAll(L"desktop\\ZQV Audit Debug Log.txt");
  EXPECT_NE(log.find("first\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("second\r\n"), std::string::npos) << log;
  // A doubled line end would show as "\n\n".
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
  // The kept name is the Windows form of that path.
  EXPECT_EQ(Utf8(g_ustrDebugLogFileName), Utf8(FilePlatform::FromWide(In(L"desktop\\ZQV Audit Debug Log.txt"))));

  // A deleted log is looked for again in the places, and made anew.
  ASSERT_TRUE(DeleteFileW(In(L"desktop\\ZQV Audit Debug Log.txt").c_str()));
  // The kept name still points at the deleted file; the write must land in a new file there.
  DebugOutput(dlError, "third");
  EXPECT_NE(ReadAll(L"desktop\\ZQV Audit Debug Log.txt").find("third\r\n"), std::string::npos);
}

TEST_F(LogFilesWin, CrashRecord) {
  DoCrashLog(UniString("Fixture_Crash"));
  const std::string log = ReadAll(L"desktop\\ZQV Audit Crash Log.txt");
  // Searching back from 0, rfind matches only a prefix, so this checks how the log begins.
  EXPECT_EQ(log.rfind("Plugin: ZQV Audit v.", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nOS: "), std::string::npos);
  EXPECT_NE(log.find("Windows"), std::string::npos);
  EXPECT_NE(log.find("\r\nCrashingFunction: Fixture_Crash\r\n"), std::string::npos) << log;
}

TEST_F(LogFilesWin, AWriteNeverConnectsToAShare) {
  int connections = 0;
  FilePlatform::SetShareConnector([&](const std::wstring&) {
    ++connections;
    return 0UL;
  });
  // A share path as the kept name; the write must not connect and still lands on the desktop.
  g_ustrDebugLogFileName = UniString("\\\\nosuchserver\\share\\ZQV Audit Debug Log.txt");
  DebugOutput(dlError, "offline");
  EXPECT_EQ(connections, 0);
  EXPECT_NE(ReadAll(L"desktop\\ZQV Audit Debug Log.txt").find("offline\r\n"), std::string::npos);
  // Outside a log write the connection is still made.
  XFileSpec share = At(L"\\\\nosuchserver\\share\\x.txt");
  // The third argument lets IsValid connect, and the counter shows it did, once.
  share.IsValid(nullptr, nullptr, true);
  EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace zqvwin
