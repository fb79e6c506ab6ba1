// Tests and creation of files and folders: XDirExists, XFileExists,
// XCreateDir, XCreateFile and SelectDirName in every state of a location.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "tests/files/posix/FileTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::AtNative;
using zqvtest::Utf8;

namespace {

// The fixture holds a folder with a subfolder and a file. It also holds a native "a:b" folder,
// which is how a name containing "/" is stored, and a top-level file with different contents so
// the two files can be told apart.
class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest() : m_dir(zqvtest::MakeTempDir("fileops")) {
    fs::create_directories(m_dir + "/folder/sub");
    fs::create_directories(m_dir + "/folder/a:b");
    zqvtest::WriteFileBytes(m_dir + "/folder/file.txt", "x");
    zqvtest::WriteFileBytes(m_dir + "/file.txt", "y");
  }

  // relative must begin with "/", because it is appended to the temporary folder as is.
  XFileSpec At(const std::string& relative) { return AtNative(m_dir + relative); }

  std::string m_dir;
};

// This suffix is expected only where a named entry is missing inside an existing folder. A missing
// location with no name reports the same kind of error without it.
constexpr char kNotFound[] = "; MacError: -43 (File Not Found)";

// Each case runs XDirExists and then XFileExists on the same location. Each call sets the error
// string afresh, so a success must leave it empty. With an empty name, the location's own last
// element is the one tested and named.
TEST_F(FileOpsTest, ExistsInEveryState) {
  const struct {
    const char* location;
    const char* name;
    bool dir;
    std::string dirError;
    bool file;
    std::string fileError;
  } cases[] = {
      {"/folder", "", true, "", false, "File is not a File (it's a Folder): folder"},
      {"/folder", "sub", true, "", false, "File is not a File (it's a Folder): sub"},
      {"/folder", "file.txt", false, "Folder is not a Folder (it's a File): file.txt", true, ""},
      {"/folder", "none", false, std::string("Folder does not exist: none") + kNotFound, false,
       std::string("File does not exist: none") + kNotFound},
      // A "/" in a name is part of the name: its native form shows ":".
      {"/folder", "a/b", true, "", false, "File is not a File (it's a Folder): a%2Fb"},
      {"/file.txt", "", false, "Folder is not a Folder (it's a File): file.txt", true, ""},
      {"/file.txt", "x", false, "Parent Folder is not a Folder (it's a File): file.txt", false,
       "Parent Folder is not a Folder (it's a File): file.txt"},
      {"/absent", "", false, "Folder does not exist: absent", false, "File does not exist: absent"},
      {"/absent", "x", false, "Parent Folder does not exist: absent", false, "Parent Folder does not exist: absent"},
      {"/gone/deeper", "", false, "One of the Parent Folders does not exist: gone", false,
       "One of the Parent Folders does not exist: gone"},
      // "." and ".." would name the folder itself and its parent.
      {"/folder", ".", false, "Invalid File or Folder Name: .; MacError: -50 (Parameter Error)", false,
       "Invalid File or Folder Name: .; MacError: -50 (Parameter Error)"},
      {"/folder", "..", false, "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)", false,
       "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)"},
  };
  // Messages name the single element at fault. For example, the "/gone/deeper" case reports
  // "gone", the first missing ancestor, not "deeper".
  for (const auto& c : cases) {
    XFileSpec spec = At(c.location);
    EXPECT_EQ(spec.XDirExists(UniString(c.name)), c.dir) << c.location << " " << c.name;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.dirError) << c.location << " " << c.name;
    EXPECT_EQ(spec.XFileExists(UniString(c.name)), c.file) << c.location << " " << c.name;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.fileError) << c.location << " " << c.name;
  }
  // A default-constructed location has no path, and both tests refuse it.
  XFileSpec none;
  EXPECT_FALSE(none.XDirExists(UniString()));
  EXPECT_EQ(Utf8(none.ErrorString()), "A Path has not been defined.");
}

// The made column names a folder that must exist after the call. Cases run in order on the same
// disk, so "new1" and "c/d" are created by their own rows.
TEST_F(FileOpsTest, CreateDirInEveryState) {
  const struct {
    const char* location;
    const char* name;
    bool answer;
    const char* error;
    const char* made;  // the folder that must exist afterwards
  } cases[] = {
      {"/folder", "", false, "Folder already exists: folder", nullptr},
      {"/folder", "sub", false, "Folder already exists: sub", nullptr},
      {"/folder", "file.txt", false, "A File with that name already exists: file.txt", nullptr},
      {"/folder", "new1", true, "", "/folder/new1"},
      {"/folder", "c/d", true, "", "/folder/c:d"},
      {"/file.txt", "", false, "A File with that name already exists: file.txt", nullptr},
      {"/file.txt", "x", false, "Parent Folder is not a Folder (it's a File): file.txt", nullptr},
      {"/new2", "", true, "", "/new2"},
      {"/absent", "x", false, "Parent Folder does not exist: absent", nullptr},
      // Missing parents of a location are made from the top down...
      {"/gone/deeper/deepest", "", true, "", "/gone/deeper/deepest"},
      // ...but a named child of a missing location is not.
      {"/gone2/deeper", "x", false, "Parent Folder does not exist: deeper", nullptr},
      {"/folder", "..", false, "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)", nullptr},
  };
  // A row whose name contains "/" creates the native name with ":", as the made column shows.
  for (const auto& c : cases) {
    XFileSpec spec = At(c.location);
    EXPECT_EQ(spec.XCreateDir(UniString(c.name)), c.answer) << c.location << " " << c.name;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.location << " " << c.name;
    if (c.made) {
      EXPECT_TRUE(fs::is_directory(m_dir + c.made)) << c.made;
    }
  }
  // The failed "/gone2/deeper" row must leave no partly made parents behind. Note that its message
  // names "deeper", the location itself, while the exists tests name the first missing ancestor.
  EXPECT_FALSE(fs::exists(m_dir + "/gone2"));
}

// "~" stands for the HOME folder here. All three missing levels are made in one call, and a second
// call fails because the last level now exists.
TEST_F(FileOpsTest, CreateDirMakesThreeLevelsBelowHome) {
  XFileSpec spec;
  ASSERT_TRUE(spec.Set(UniString("~/level1/level2/level3")));
  EXPECT_TRUE(spec.XCreateDir(UniString()));
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
  EXPECT_TRUE(fs::is_directory(std::string(std::getenv("HOME")) + "/level1/level2/level3"));
  EXPECT_FALSE(spec.XCreateDir(UniString()));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Folder already exists: level3");
}

// The accept column decides whether an existing file counts as success or as "File already
// exists". The two file.txt rows run in that order against the same file.
TEST_F(FileOpsTest, CreateFileInEveryState) {
  const struct {
    const char* location;
    const char* name;
    bool accept;
    bool answer;
    const char* error;
  } cases[] = {
      {"/folder", "", true, false, "A Folder with that name already exists: folder"},
      {"/folder", "sub", true, false, "A Folder with that name already exists: sub"},
      {"/folder", "file.txt", true, true, ""},
      {"/folder", "file.txt", false, false, "File already exists: file.txt"},
      {"/file.txt", "", false, false, "File already exists: file.txt"},
      {"/file.txt", "", true, true, ""},
      {"/file.txt", "x", true, false, "Parent Folder is not a Folder (it's a File): file.txt"},
      {"/absent", "x", true, false, "Parent Folder does not exist: absent"},
      // No parents are made for a file.
      {"/gone/new.txt", "", true, false, "One of the Parent Folders does not exist: gone"},
  };
  for (const auto& c : cases) {
    XFileSpec spec = At(c.location);
    // Both zero arguments are the numeric codes that XCreateFile takes next to the name.
    EXPECT_EQ(spec.XCreateFile(UniString(c.name), 0, 0, c.accept), c.answer) << c.location << " " << c.name;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.location << " " << c.name;
  }
  // Accepted existing files keep their contents.
  EXPECT_EQ(zqvtest::ReadFileBytes(m_dir + "/folder/file.txt"), "x");
  // The accepted calls above succeeded without truncating either file.
  EXPECT_EQ(zqvtest::ReadFileBytes(m_dir + "/file.txt"), "y");
  // The failed "/gone/new.txt" row left no parent folder behind.
  EXPECT_FALSE(fs::exists(m_dir + "/gone"));

  // The location itself names the new file, the name is empty, and nonzero codes are passed. The
  // file is still created with no bytes.
  XFileSpec located = At("/new.txt");
  EXPECT_TRUE(located.XCreateFile(UniString(), 0x562A6F72UL, 0x54455854UL, false));
  XFileSpec folder = At("/folder");
  // The "/" in the name becomes ":" in the native file name, as with folders.
  EXPECT_TRUE(folder.XCreateFile(UniString("n/m.txt"), 0, 0, false));
  EXPECT_TRUE(fs::is_regular_file(m_dir + "/new.txt"));
  EXPECT_EQ(fs::file_size(m_dir + "/new.txt"), 0u);
  EXPECT_TRUE(fs::is_regular_file(m_dir + "/folder/n:m.txt"));
}

// The injected errno values appear as MacError codes: EACCES as -54, ENOSPC as -34, and later
// EEXIST as -48.
TEST_F(FileOpsTest, CreationFailuresCarryTheSystemReason) {
  zqvtest::ScopedFaults faults;
  faults.Fail(FileCalls::fcMkdir, EACCES);
  faults.Fail(FileCalls::fcOpen, ENOSPC);
  XFileSpec folder = At("/folder");
  EXPECT_FALSE(folder.XCreateDir(UniString("denied")));
  EXPECT_EQ(Utf8(folder.ErrorString()), "Could not create Folder: denied; MacError: -54 (Permission Error)");
  EXPECT_FALSE(folder.XCreateFile(UniString("full.txt"), 0, 0, true));
  EXPECT_EQ(Utf8(folder.ErrorString()), "Could not create File: full.txt; MacError: -34 (Disk Full)");
  // An entry made by someone else between the test and the creation is never
  // replaced: the creation fails as a duplicate.
  faults.Fail(FileCalls::fcMkdir, EEXIST);
  // "/raced" does not exist, so the existence check passes, and only the mkdir call reports the
  // duplicate.
  XFileSpec located = At("/raced");
  EXPECT_FALSE(located.XCreateDir(UniString()));
  EXPECT_EQ(Utf8(located.ErrorString()), "Could not create Folder: raced; MacError: -48 (Duplicate Filename)");
  // Neither refused creation may leave an entry on disk.
  EXPECT_FALSE(fs::exists(m_dir + "/folder/denied"));
  EXPECT_FALSE(fs::exists(m_dir + "/folder/full.txt"));
}

// On success, SelectDirName moves the location into the child folder. Every refusal (missing, a
// file, "..", or an empty name) keeps the location as it was.
TEST_F(FileOpsTest, SelectDirNameStepsIntoExistingFolders) {
  XFileSpec spec = At("/folder");
  EXPECT_TRUE(spec.SelectDirName(UniString("sub")));
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), m_dir + "/folder/sub");
  EXPECT_FALSE(spec.SelectDirName(UniString("missing")));
  EXPECT_EQ(Utf8(spec.ErrorString()), std::string("Folder does not exist: missing") + kNotFound);
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), m_dir + "/folder/sub");
  XFileSpec parent = At("/folder");
  EXPECT_FALSE(parent.SelectDirName(UniString("file.txt")));
  EXPECT_FALSE(parent.SelectDirName(UniString("..")));
  EXPECT_FALSE(parent.SelectDirName(UniString()));
  EXPECT_EQ(Utf8(parent.GetPath(psPosix, true)), m_dir + "/folder");
  // A location with no path cannot step into anything.
  XFileSpec none;
  EXPECT_FALSE(none.SelectDirName(UniString("sub")));
}

// The expected lines differ in spacing: the XCreateDir lines have two spaces after the level tag
// and the XDirExists lines have one. The finds match those exact texts.
TEST_F(FileOpsTest, TraceLines) {
  zqvtest::ScopedDebugLevel debugLevel(dlFull);
  // InitDebug runs after the level is raised, so full tracing is in effect for the captured calls.
  InitDebug();
  {
    // The sink lives only inside this block. Clearing it after At keeps only the lines of the call
    // being checked.
    XDebugCaptureSink sink;
    XFileSpec spec = At("/folder");
    sink.Clear();
    spec.XCreateDir(UniString("traced"));
    std::string all;
    for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
    EXPECT_NE(all.find("Full: ==>> XFileSpec::XCreateDir\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Info:  XFileSpec::XCreateDir: Checking " + m_dir + "/folder/traced\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find("Res :  XFileSpec::XCreateDir: Success\n"), std::string::npos) << all;
    sink.Clear();
    spec.XCreateFile(UniString("traced.txt"), 0, 0, false);
    all.clear();
    for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
    // The creation of a file closes at level Error, also after a success.
    EXPECT_NE(all.find("Err :  XFileSpec::XCreateFile: Success\n"), std::string::npos) << all;
    sink.Clear();
    spec.XDirExists(UniString("nothing"));
    all.clear();
    for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
    EXPECT_NE(all.find("Info: XFileSpec::XDirExists: Checking " + m_dir + "/folder/nothing\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find(std::string("Err : XFileSpec::XDirExists: Folder does not exist: nothing") + kNotFound),
              std::string::npos)
        << all;
  }
}

}  // namespace
