// The debug log's file and the crash log: the search order of their places,
// the kept path, re-creation after deletion, the record of a crash, and the
// refusal to write through a planted link.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/DebugLog.h"
#include "files/LogFiles.h"
#include "files/XFileSpec.h"
#include "tests/files/posix/FileTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::ReadFileBytes;
using zqvtest::Utf8;

namespace {

const char* const kPlaceNames[] = {"desktop", "plugin", "root", "prefs", "temp"};

// Each place is a folder of its own below the test folder; a place can be
// made unavailable (its resolver fails) or blocked (the log's name is taken
// by a folder, so the file can be neither found nor created there).
class LogFilesTest : public ::testing::Test {
 protected:
  LogFilesTest() : m_dir(zqvtest::MakeTempDir("logs")) {
    for (const char* name : kPlaceNames) fs::create_directories(m_dir + "/" + name);
    SetLogPlaceResolver([this](enumLogPlace place, XFileSpec* folder) {
      if (m_unavailable.count(place)) return false;
      *folder = zqvtest::AtNative(m_dir + "/" + kPlaceNames[place]);
      return true;
    });
    m_previousSink = GetDebugLogSink();
    InstallDebugLogFile();
    m_level = g_intDebugLevel;
    g_intDebugLevel = dlNone;  // no header lines from a first InitDebug
    InitDebug();
    g_intDebugLevel = dlError;
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
  }
  ~LogFilesTest() override {
    SetDebugLogSink(m_previousSink);
    SetLogPlaceResolver(nullptr);
    g_intDebugLevel = m_level;
    g_ustrDebugLogFileName.Clear();
    g_ustrCrashLogFileName.Clear();
  }

  std::string LogAt(const char* place, const UniString& name) const {
    return m_dir + "/" + place + "/" + Utf8(name);
  }
  void Block(enumLogPlace place, const UniString& name) { fs::create_directories(LogAt(kPlaceNames[place], name)); }

  std::string m_dir;
  std::set<int> m_unavailable;
  int m_level = 0;
  XDebugLogSink* m_previousSink = nullptr;
};

// The lines of a log file, without their time stamps.
std::string Texts(const std::string& contents) {
  static const std::regex stamp("(^|\n)\\d\\d:\\d\\d:\\d\\d ");
  return std::regex_replace(contents, stamp, "$1");
}

TEST_F(LogFilesTest, DebugLogSearchOrder) {
  const UniString name = DebugLogFileName();
  EXPECT_EQ(Utf8(name), "ZQV Audit Debug Log.txt");
  const struct {
    std::set<int> unavailable;
    std::set<int> blocked;
    const char* expected;  // the place that receives the line; null: none
  } cases[] = {
      {{}, {}, "desktop"},
      {{lpDesktop}, {}, "plugin"},
      {{}, {lpDesktop, lpPluginFolder}, "root"},
      {{lpDesktop, lpPluginFolder}, {lpRoot}, "prefs"},
      {{lpDesktop, lpPluginFolder, lpRoot, lpPreferences}, {}, "temp"},
      {{lpDesktop, lpPluginFolder, lpRoot, lpPreferences}, {lpTemporary}, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string dir = zqvtest::MakeTempDir("order");
    m_dir = dir;
    for (const char* place : kPlaceNames) fs::create_directories(dir + "/" + place);
    m_unavailable = c.unavailable;
    for (int place : c.blocked) Block(static_cast<enumLogPlace>(place), name);
    g_ustrDebugLogFileName.Clear();
    const std::string line = "line " + std::to_string(++n);
    DebugOutput(dlError, UniString(line.c_str()));
    for (const char* place : kPlaceNames) {
      const std::string path = LogAt(place, name);
      const bool expected = c.expected && std::string(place) == c.expected;
      EXPECT_EQ(fs::is_regular_file(path), expected) << line << " " << place;
      if (expected) {
        EXPECT_EQ(Texts(ReadFileBytes(path)), "Err : " + line + "\n");
        EXPECT_EQ(Utf8(g_ustrDebugLogFileName), path);
      }
    }
    if (!c.expected) {
      EXPECT_EQ(Utf8(g_ustrDebugLogFileName), "");
    }
  }
}

TEST_F(LogFilesTest, KeptPathAndRecreation) {
  const std::string desktop = LogAt("desktop", DebugLogFileName());
  const std::string plugin = LogAt("plugin", DebugLogFileName());
  DebugOutput(dlError, "first");
  // The kept path is used while its file exists, wherever the search would go.
  m_unavailable = {lpDesktop};
  DebugOutput(dlError, "second");
  EXPECT_EQ(Texts(ReadFileBytes(desktop)), "Err : first\nErr : second\n");
  // A deleted log is made again in the first place that works, emptied first.
  fs::remove(desktop);
  DebugOutput(dlError, "third");
  EXPECT_FALSE(fs::exists(desktop));
  EXPECT_EQ(Texts(ReadFileBytes(plugin)), "Err : third\n");
  EXPECT_EQ(Utf8(g_ustrDebugLogFileName), plugin);
  // An existing file in the first place that works is appended to.
  g_ustrDebugLogFileName.Clear();
  DebugOutput(dlError, "fourth");
  EXPECT_EQ(Texts(ReadFileBytes(plugin)), "Err : third\nErr : fourth\n");
}

TEST_F(LogFilesTest, OneFileLinePerLineAtFullLevel) {
  // The file operations of the writer trace themselves; those nested lines
  // are dropped, so a line at level Full is the only line written.
  g_intDebugLevel = dlFull;
  DebugOutput(dlFull, "only");
  g_intDebugLevel = dlError;
  EXPECT_EQ(Texts(ReadFileBytes(LogAt("desktop", DebugLogFileName()))), "Full: only\n");
  const std::string contents = ReadFileBytes(LogAt("desktop", DebugLogFileName()));
  EXPECT_TRUE(std::regex_match(contents, std::regex("\\d\\d:\\d\\d:\\d\\d Full: only\n"))) << contents;
}

TEST_F(LogFilesTest, PlantedLinkIsNotWrittenThrough) {
  zqvtest::WriteFileBytes(m_dir + "/victim", "keep");
  fs::create_symlink(m_dir + "/victim", LogAt("desktop", DebugLogFileName()));
  DebugOutput(dlError, "secret");
  EXPECT_EQ(ReadFileBytes(m_dir + "/victim"), "keep");
  EXPECT_EQ(Utf8(g_ustrDebugLogFileName), "");
  fs::create_symlink(m_dir + "/victim", LogAt("desktop", CrashLogFileName()));
  DoCrashLog(UniString("kFMXT_Idle"));
  EXPECT_EQ(ReadFileBytes(m_dir + "/victim"), "keep");
  EXPECT_EQ(Utf8(g_ustrCrashLogFileName), "");
}

TEST_F(LogFilesTest, CrashRecords) {
  EXPECT_EQ(Utf8(CrashLogFileName()), "ZQV Audit Crash Log.txt");
  const std::string desktop = LogAt("desktop", CrashLogFileName());
  const std::regex record(
      "Plugin: ZQV Audit v\\.1\\.0\\.3\nOS: [^\n]*\nDateTimeStamp: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\n"
      "CrashingFunction: (\\w+)\n\n\n\n");
  DoCrashLog(UniString("kFMXT_Idle"));
  EXPECT_TRUE(std::regex_match(ReadFileBytes(desktop), record)) << ReadFileBytes(desktop);
  EXPECT_EQ(Utf8(g_ustrCrashLogFileName), desktop);
  // The second record goes to the same file through the kept path.
  m_unavailable = {lpDesktop};
  DoCrashLog(UniString("PluginFunctionCallback"));
  const std::string both = ReadFileBytes(desktop);
  EXPECT_EQ(std::distance(std::sregex_iterator(both.begin(), both.end(), record), std::sregex_iterator()), 2);
  EXPECT_NE(both.find("CrashingFunction: PluginFunctionCallback\n"), std::string::npos);

  // While the debug log writes a line, no record is written and the kept
  // path stays.
  g_bolDebugOutputBusy = true;
  DoCrashLog(UniString("kFMXT_Shutdown"));
  g_bolDebugOutputBusy = false;
  EXPECT_EQ(ReadFileBytes(desktop), both);
  EXPECT_EQ(Utf8(g_ustrCrashLogFileName), desktop);

  // After the file was deleted, the record goes into a new file found afresh;
  // the crash log has no place in the plug-in's folder.
  fs::remove(desktop);
  DoCrashLog(UniString("kFMXT_Init"));
  const std::string root = LogAt("root", CrashLogFileName());
  EXPECT_FALSE(fs::exists(LogAt("plugin", CrashLogFileName())));
  EXPECT_TRUE(std::regex_match(ReadFileBytes(root), record));
  EXPECT_EQ(Utf8(g_ustrCrashLogFileName), root);
}

TEST_F(LogFilesTest, RealPlacesUnderTheTestHome) {
  SetLogPlaceResolver(nullptr);
  // The first place is the desktop of the (test) home folder.
  const std::string home = std::getenv("HOME");
  const std::string log = home + "/Desktop/ZQV Audit Debug Log.txt";
  fs::remove(log);
  DebugOutput(dlNone, "to the desktop");
  EXPECT_EQ(Texts(ReadFileBytes(log)), "None: to the desktop\n");
  fs::remove(log);
  // The plug-in's folder in the preferences folder is made when missing.
  XFileSpec folder;
  ASSERT_TRUE(RealResolveLogPlace(lpPreferences, &folder));
  EXPECT_EQ(Utf8(folder.GetPath(psPosix, true)), std::string(std::getenv("XDG_CONFIG_HOME")) + "/ZQV/ZQV Audit/1.0");
  EXPECT_TRUE(fs::is_directory(Utf8(folder.GetPath(psPosix, true))));
  ASSERT_TRUE(RealResolveLogPlace(lpTemporary, &folder));
  EXPECT_EQ(Utf8(folder.GetPath(psPosix, true)), std::string(std::getenv("TMPDIR")));
}

}  // namespace
