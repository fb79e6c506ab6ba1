// XFileSpec::IsValid in every state of a location, with its texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::ScopedVolumes;
using zqvtest::Utf8;

namespace {

// Each test gets a folder from MakeTempDir holding a subfolder "folder" and a one-byte file
// "file.txt", so the cases can name an existing folder, an existing file, or something absent
// below either.
class IsValidTest : public ::testing::Test {
 protected:
  IsValidTest() : m_dir(zqvtest::MakeTempDir("isvalid")) {
    fs::create_directories(m_dir + "/folder");
    // The temporary stream is closed at the end of the statement, so the byte is written to disk
    // before any test body runs.
    std::ofstream(m_dir + "/file.txt") << "x";
  }

  // A location at a native path below the test folder.
  XFileSpec At(const std::string& relative) {
    XFileSpec spec;
    FSRef ref{m_dir + relative};
    spec.Set(&ref);
    return spec;
  }

  std::string m_dir;
};

TEST_F(IsValidTest, StatesAndTexts) {
  // With exact false, a missing last element is accepted when its parent is a folder; exact true
  // refuses it. Exact true also gives no text for a file used as a parent. The texts differ by
  // depth: "/file.txt/x" names the direct parent, "/file.txt/a/b" a farther one, and
  // "/gone/deeper/x" names "gone", the first element that is missing.
  const struct {
    const char* relative;
    bool exact;
    bool answer, isFolder, isFile;
    const char* error;
  } cases[] = {
      {"/folder", false, true, true, false, ""},
      {"/folder", true, true, true, false, ""},
      {"/file.txt", false, true, false, true, ""},
      {"/missing", false, true, false, false, ""},
      {"/missing", true, false, false, false, ""},
      {"/gone/deeper/x", false, false, false, false, "One of the Parent Folders does not exist: gone"},
      {"/file.txt/x", false, false, false, false, "Parent Folder is not a Folder (it's a File): file.txt"},
      {"/file.txt/a/b", false, false, false, false,
       "One of the Parent Folders is not a Folder (it's a File): file.txt"},
      {"/file.txt/a/b", true, false, false, false, ""},
  };
  for (const auto& c : cases) {
    XFileSpec spec = At(c.relative);
    // The flags start as the opposite of the expected values, so the checks show that IsValid
    // writes both flags in every case rather than leaving them as they were.
    bool isFolder = !c.isFolder, isFile = !c.isFile;
    EXPECT_EQ(spec.IsValid(&isFolder, &isFile, c.exact), c.answer) << c.relative << " " << c.exact;
    EXPECT_EQ(isFolder, c.isFolder) << c.relative;
    EXPECT_EQ(isFile, c.isFile) << c.relative;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.relative << " " << c.exact;
    EXPECT_EQ(spec.IsValid(nullptr, nullptr, c.exact), c.answer) << c.relative;  // flags may be null
  }
}

TEST_F(IsValidTest, DirectlyUnderTheRoot) {
  // The entry is assumed absent; its parent is the root itself, which exists, so exact false
  // accepts it.
  XFileSpec spec = zqvtest::Parsed("/zqv-no-such-entry-below-the-root");
  EXPECT_TRUE(spec.IsValid(nullptr, nullptr, false));
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
  EXPECT_FALSE(spec.IsValid(nullptr, nullptr, true));

  // Nothing found all the way up: false, and no text to tell.
  XFileSpec deep = zqvtest::Parsed("/zqv-no-such-entry/a/b");
  // Unlike "/gone/deeper/x" below the test folder, which names "gone", no element below the root
  // exists here.
  EXPECT_FALSE(deep.IsValid(nullptr, nullptr, false));
  EXPECT_EQ(Utf8(deep.ErrorString()), "");
}

TEST_F(IsValidTest, LocationsThatNameNothingHereAreRefused) {
  // The root volume is mounted at "/" and "Stick" is mounted on the test folder; ScopedVolumes
  // puts back the platform hooks when the test ends.
  ScopedVolumes volumes(zqvtest::VolumeList{{"Linux HD", "/"}, {"Stick", m_dir}});
  // Every path names a volume or server share that no listed volume answers to; "//tmp" is refused
  // as a share even where "/tmp" exists natively.
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"/Volumes/Gone/a", "Volume is not mounted: Gone; MacError: -35 (No Such Volume)"},
      {"/Volumes/Gone", "Volume is not mounted: Gone; MacError: -35 (No Such Volume)"},
      // "/srv" may well exist here: a server share is still not reached.
      {"//srv", "Volume is not mounted: //srv; MacError: -35 (No Such Volume)"},
      {"//srv/share/d", "Volume is not mounted: //srv/share; MacError: -35 (No Such Volume)"},
      {"//tmp", "Volume is not mounted: //tmp; MacError: -35 (No Such Volume)"},
  };
  for (const auto& c : cases) {
    XFileSpec spec = zqvtest::Parsed(c.path);
    // Both flags start true, so the check below shows that a refused location clears them.
    bool isFolder = true, isFile = true;
    EXPECT_FALSE(spec.IsValid(&isFolder, &isFile, false)) << c.path;
    EXPECT_FALSE(isFolder || isFile) << c.path;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.path;
  }

  // A volume mounted on a folder is reached through its mount point.
  XFileSpec onStick = zqvtest::Parsed("/Volumes/Stick/file.txt");
  bool isFile = false;
  // isFolder is passed as null: one flag can be requested alone, and isFile turns true only
  // through IsValid.
  EXPECT_TRUE(onStick.IsValid(nullptr, &isFile, true));
  EXPECT_TRUE(isFile);
  // The internal "/Volumes/Stick" prefix is rendered as Stick's mount point, the test folder.
  EXPECT_EQ(Utf8(onStick.GetPath(psPosix, true)), m_dir + "/file.txt");
}

TEST_F(IsValidTest, NoLocation) {
  XFileSpec spec;
  bool isFolder = true;
  // A default-constructed location holds no path; IsValid fails and clears the one flag it was
  // given.
  EXPECT_FALSE(spec.IsValid(&isFolder, nullptr, false));
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(Utf8(spec.ErrorString()), "A Path has not been defined.");
}

TEST_F(IsValidTest, ProbeRefusesWhatIsNoNativePath) {
  bool isFolder = true;
  // Probe checks a path text directly and returns 0 for an existing entry; a relative text and an
  // empty text give the same code, while an embedded zero, a missing entry and a file used as a
  // folder each give their own.
  EXPECT_EQ(PosixPath::Probe(UniString("Gone/a"), &isFolder), -35);
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(PosixPath::Probe(UniString(""), nullptr), -35);
  // The length 6 keeps "x" after the zero, so the text cannot be passed on as a C path.
  const unsigned short withZero[] = {'/', 't', 'm', 'p', 0, 'x'};
  EXPECT_EQ(PosixPath::Probe(UniString(withZero, 6), nullptr), -50);
  EXPECT_EQ(PosixPath::Probe(UniString((m_dir + "/missing").c_str()), nullptr), -43);
  EXPECT_EQ(PosixPath::Probe(UniString((m_dir + "/file.txt/x").c_str()), nullptr), -120);
  EXPECT_EQ(PosixPath::Probe(UniString((m_dir + "/folder").c_str()), &isFolder), 0);
  EXPECT_TRUE(isFolder);
}

TEST_F(IsValidTest, TraceLines) {
  // The info level lets Info lines reach the capture sink.
  ScopedVolumes volumes(zqvtest::VolumeList{{"Linux HD", "/"}});  // a fixed clock: no volume lines in between
  zqvtest::ScopedDebugLevel debugLevel(dlInfo);
  InitDebug();
  {
    XDebugCaptureSink sink;
    XFileSpec spec = At("/file.txt");
    // This drops any lines produced while At built the location, so only the lines of the IsValid
    // call are counted.
    sink.Clear();
    spec.IsValid(nullptr, nullptr, true);
    ASSERT_EQ(sink.Lines().size(), 2u);
    const std::string first = Utf8(sink.Lines()[0]);
    const std::string last = Utf8(sink.Lines()[1]);
    // find accepts any text around the expected part of each line.
    EXPECT_NE(first.find("Info: XFileSpec::IsValid: Checking Full Path: " + m_dir + "/file.txt"),
              std::string::npos)
        << first;
    EXPECT_NE(last.find("Res : XFileSpec::IsValid: Parent: Yes; IsDir: No; IsFile: Yes"), std::string::npos)
        << last;
  }
}

}  // namespace
