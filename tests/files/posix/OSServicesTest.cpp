// The operating-system services: version texts, the key map, the event pump
// seam and the launch of the URL opener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/OSServices.h"
#include "files/posix/OSServicesPosix.h"
#include "tests/support/TestEnv.h"

namespace {

struct Version {
  std::string text;
  int major, minor, patch;
};

// Sets PATH for the scope and restores it afterwards.
class ScopedPath {
 public:
  // Records whether PATH existed, not just its value, because an unset PATH must be unset again
  // afterwards rather than set to an empty text; the value is copied into m_old before setenv,
  // since a later setenv may overwrite what getenv pointed at.
  explicit ScopedPath(std::string const& path) {
    char const* old = std::getenv("PATH");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv("PATH", path.c_str(), 1);
  }
  // Puts back the old value, or removes PATH entirely when it was unset on entry.
  ~ScopedPath() {
    if (m_had)
      setenv("PATH", m_old.c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  std::string m_old;
  // Tells an unset PATH apart from an empty one; only read in the destructor.
  bool m_had;
};

// A folder holding a stand-in "xdg-open" that writes its arguments, one a line,
// to a file; answers the folder.
std::string MakeFakeOpener(std::string const& log) {
  std::string const folder = zqvtest::MakeTempDir("opener");
  std::string const script = folder + "/xdg-open";
  // The script writes the argument count ("$#") and then each argument on its own line into a
  // ".tmp" file, then renames it over the log; the rename makes the log appear whole, so AwaitFile
  // never reads it half-written. One argument "u" gives "1\nu\n".
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << log << ".tmp\"\nmv \""
                        << log << ".tmp\" \"" << log << "\"\n";
  // Without the execute bits a PATH lookup would find the script but could not run it.
  chmod(script.c_str(), 0755);
  return folder;
}

// Waits (at most a few seconds) for the file that the detached opener writes.
std::string AwaitFile(std::string const& path) {
  // 500 tries of 10 ms bound the wait to about five seconds; "(no file)" never matches an expected
  // log, so a missing write fails the comparison with a readable value.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(no file)";
}

}  // namespace

// Each case is decoded twice, once with outputs and once with null outputs, so the decoder must
// accept nulls; 0x1067 reads as major 0x10 = 10, then nibbles 6 and 7, a major of 9 drops the "X",
// and nibbles above 9 are read as their value (0xC gives patch 12) rather than rejected.
TEST(OSServices, SystemVersionFromBCD) {
  std::vector<std::pair<unsigned long, Version>> const cases = {
      {0x1048, {"Mac OS X 10.4.8 (Intel)", 10, 4, 8}},
      {0x1067, {"Mac OS X 10.6.7 (Intel)", 10, 6, 7}},
      {0x0922, {"Mac OS 9.2.2 (Intel)", 9, 2, 2}},
      {0x104C, {"Mac OS X 10.4.12 (Intel)", 10, 4, 12}},  // what the nibble holds
      {0x10FF, {"Mac OS X 10.15.15 (Intel)", 10, 15, 15}},
  };
  for (auto const& [bcd, want] : cases) {
    // Outputs start at -1 so a decoder that leaves them untouched fails.
    int major = -1, minor = -1, patch = -1;
    EXPECT_EQ(DecodeSystemVersionBCD(bcd, &major, &minor, &patch).c_str(), want.text);
    EXPECT_EQ(major, want.major);
    EXPECT_EQ(minor, want.minor);
    EXPECT_EQ(patch, want.patch);
    EXPECT_EQ(DecodeSystemVersionBCD(bcd, nullptr, nullptr, nullptr).c_str(), want.text);
  }
}

// The release is read as up to three leading dotted numbers: "-18-amd64" or "+" ends it, missing
// parts become 0 ("6.8" gives 6.8.0), extra parts are dropped, a non-digit start gives 0.0.0, a
// major too large for int stops at INT_MAX, and an empty machine drops the bracketed part.
TEST(OSServices, SystemVersionFromUname) {
  struct Case {
    char const* sysname;
    char const* release;
    char const* machine;
    Version want;
  };
  std::vector<Case> const cases = {
      {"Linux", "6.1.0-18-amd64", "x86_64", {"Linux 6.1.0 (x86_64)", 6, 1, 0}},
      {"Linux", "5.10.209+", "aarch64", {"Linux 5.10.209 (aarch64)", 5, 10, 209}},
      {"Linux", "6.8", "x86_64", {"Linux 6.8.0 (x86_64)", 6, 8, 0}},
      {"Linux", "4.19.0.12.7", "x86_64", {"Linux 4.19.0 (x86_64)", 4, 19, 0}},
      {"Linux", "rc-6.1", "x86_64", {"Linux 0.0.0 (x86_64)", 0, 0, 0}},
      {"Linux", "99999999999999.1", "", {"Linux 2147483647.1.0", 2147483647, 1, 0}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.release);
    int major = -1, minor = -1, patch = -1;
    EXPECT_EQ(FormatUnameVersion(c.sysname, c.release, c.machine, &major, &minor, &patch).c_str(),
              c.want.text);
    EXPECT_EQ(major, c.want.major);
    EXPECT_EQ(minor, c.want.minor);
    EXPECT_EQ(patch, c.want.patch);
  }

  // The running system, with and without outputs.
  struct utsname names;
  // The live uname makes the check hold on whatever host runs it.
  ASSERT_EQ(uname(&names), 0);
  int major = -1, minor = -1, patch = -1;
  AnsiString const text = GetMacOSVersion(&major, &minor, &patch);
  EXPECT_EQ(text, FormatUnameVersion(names.sysname, names.release, names.machine, nullptr, nullptr, nullptr));
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // system name.
  EXPECT_EQ(std::string(text.c_str()).rfind(names.sysname, 0), 0u) << text.c_str();
  EXPECT_EQ(GetMacOSVersion(nullptr, nullptr, nullptr), text);
  // atoi stops at the first non-digit, so "6.1.0-18-amd64" gives 6, the same major the parser
  // reports.
  EXPECT_EQ(std::atoi(names.release), major);
}

// The map stores key code c at byte c/8, bit c%8: 0x38 = 56 is byte 7 bit 0, 0x3B = 59 is byte 7
// bit 3, 127 is byte 15 bit 7 (0x80); codes 128, -1 and -32768 lie outside the 16 bytes and must
// read as not held.
TEST(OSServices, KeyMap) {
  KeyMap keys = {};
  keys[7] = 0x01;         // Shift, 0x38
  keys[7] |= 1 << 3;      // Control, 0x3B
  keys[15] = 0x80;        // the last key, 127
  struct Case {
    short code;
    bool down;
  };
  for (auto const& c : std::vector<Case>{{kKeyCodeShift, true}, {kKeyCodeControl, true}, {0x39, false},
                                         {0x37, false}, {127, true}, {0, false}, {128, false},
                                         {-1, false}, {-32768, false}})
    EXPECT_EQ(IsKeyDown(keys, c.code), c.down) << c.code;

  // Nothing supplies the keyboard: no key is held.
  KeyMap read;
  // Filling with 0xFF first shows that GetKeys clears the map when no reader is installed, instead
  // of leaving bytes as they were.
  std::memset(read, 0xFF, sizeof read);
  GetKeys(read);
  EXPECT_FALSE(IsKeyDown(read, kKeyCodeShift));
  EXPECT_EQ(read[0] | read[7] | read[15], 0);

  // The back end's reader fills the map.
  OSKeyboardReader const previous = SetOSKeyboardReader([](KeyMap map) { map[7] = 0x09; });
  GetKeys(read);
  EXPECT_TRUE(IsKeyDown(read, kKeyCodeShift) && IsKeyDown(read, kKeyCodeControl));
  EXPECT_FALSE(IsKeyDown(read, 0x39));
  SetOSKeyboardReader(previous);
}

namespace {
// File-scope state, because the lambda passed as the pump captures nothing and records its calls
// here.
int m_intPumpCalls = 0;
double m_dblPumpSeconds = 0;
EventTypeSpec const* m_pPumpFilter = nullptr;
}  // namespace

TEST(OSServices, ProcessMessagesServesThroughTheBackEndsPump) {
  // No pump: nothing can be waiting, the call returns.
  OSX_ProcessMessages(nullptr, 0.001);
  OSX_ProcessMessages(nullptr, 10);

  // The pump receives the filter pointer itself (compared by address below) and the seconds
  // unchanged.
  OSEventPump const previous = SetOSEventPump([](EventTypeSpec const* filter, double seconds) {
    ++m_intPumpCalls;
    m_dblPumpSeconds = seconds;
    m_pPumpFilter = filter;
  });
  EventTypeSpec const filter = {1, 2};
  OSX_ProcessMessages(&filter, 0.001);
  EXPECT_EQ(m_intPumpCalls, 1);
  EXPECT_EQ(m_dblPumpSeconds, 0.001);
  EXPECT_EQ(m_pPumpFilter, &filter);
  SetOSEventPump(previous);
  // Once the previous pump is back, the recording lambda is no longer called, so the count stays
  // at 1.
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_EQ(m_intPumpCalls, 1);
}

TEST(OSServices, SendURLToBrowserStartsTheOpenerWithoutAShell) {
  std::string const log = zqvtest::TempRoot() + "/opener.log";
  // The script folder comes first so "xdg-open" resolves to it; /usr/bin and /bin stay so the
  // script can still find mv.
  ScopedPath path(MakeFakeOpener(log) + ":/usr/bin:/bin");

  // Characters a shell would act on reach the opener as one plain argument.
  std::string const marker = zqvtest::TempRoot() + "/pwned";
  std::string const address = "https://example.test/a b?x=1&y=$(touch " + marker + ");'\"`";
  EXPECT_TRUE(SendURLToBrowser(UniString(address.c_str())));
  // "1" as the count shows the address, space included, arrived as a single argument.
  EXPECT_EQ(AwaitFile(log), "1\n" + address + "\n");
  // The marker file would exist only if the "$(touch ...)" part had been run by a shell.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  // Removing the log makes the next AwaitFile wait for a fresh write instead of reading this one.
  std::remove(log.c_str());

  // Non-ASCII text goes out as UTF-8.
  EXPECT_TRUE(SendURLToBrowser(UniString("https://example.test/\xC3\xA9")));
  EXPECT_EQ(AwaitFile(log), "1\nhttps://example.test/\xC3\xA9\n");
  std::remove(log.c_str());

  // Refused before anything starts.
  EXPECT_FALSE(SendURLToBrowser(UniString("--help")));
  EXPECT_FALSE(SendURLToBrowser(UniString("-x")));
  EXPECT_FALSE(SendURLToBrowser(UniString()));
}

TEST(OSServices, SendURLToBrowserReportsAMissingOpener) {
  ScopedPath path(zqvtest::MakeTempDir("empty-path"));
  // With PATH holding only an empty folder, no opener is found.
  EXPECT_FALSE(SendURLToBrowser(UniString("https://example.test/")));
  EXPECT_FALSE(LaunchDetached("/nonexistent/xdg-open", "x"));

  // A program that exists but cannot be run is reported too.
  std::string const folder = zqvtest::MakeTempDir("broken-opener");
  // The file exists and is executable but names an interpreter that does not exist, so the exec
  // fails; LaunchDetached must still report it although it starts the program detached.
  std::ofstream(folder + "/xdg-open") << "#!/nonexistent/interpreter\n";
  chmod((folder + "/xdg-open").c_str(), 0755);
  EXPECT_FALSE(LaunchDetached((folder + "/xdg-open").c_str(), "x"));
}

TEST(OSServices, SendURLToBrowserUsesTheBackEndsOpener) {
  // Static so the capture-free lambda can write to it.
  static std::string m_strOpened;
  OSURLOpener const previous = SetOSURLOpener([](char const* url) {
    m_strOpened = url;
    return true;
  });
  EXPECT_TRUE(SendURLToBrowser(UniString("https://example.test/")));
  EXPECT_EQ(m_strOpened, "https://example.test/");
  // "-rf" is refused before the back end's opener is called, so the last URL it saw is unchanged.
  EXPECT_FALSE(SendURLToBrowser(UniString("-rf")));
  EXPECT_EQ(m_strOpened, "https://example.test/");
  SetOSURLOpener(previous);
}
