// The file and folder functions through FileFuncCallback on a temporary tree:
// each function's checks in order with their texts, its success answer, and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

namespace fs = std::filesystem;
using filefunctest::FileFuncCallTest;
using zqvtest::ReadBytes;
using zqvtest::Utf8;
using zqvtest::WriteBytes;

namespace {

// Function ids passed to Call, one per file function under test; the same numbers appear in
// kAllIDs of the module test.
enum : fmx::int16 {
  kCopy = 2010,
  kCreateFolder = 2020,
  kDelete = 2030,
  kDeleteFolder = 2035,
  kExists = 2040,
  kFolderExists = 2055,
  kGetPath = 2065,
  kMove = 2090,
  kRename = 2100,
  kSize = 2110,
};

// The tree of every case:
//   a.txt ("alpha")  existing.txt ("old")  sub/  empty/  full/x.txt
class FileFolderTest : public FileFuncCallTest {
 protected:
  // Rebuilds the whole tree before every case: remove_all clears anything an earlier case copied,
  // moved, renamed, created or deleted, so each case starts from the same files and the checks
  // after it can assume the layout shown above.
  void MakeTree() {
    fs::remove_all(m_dir);
    fs::create_directories(Path("sub"));
    fs::create_directories(Path("empty"));
    fs::create_directories(Path("full"));
    WriteBytes(Path("a.txt"), "alpha");
    WriteBytes(Path("existing.txt"), "old");
    WriteBytes(Path("full/x.txt"), "x");
  }
  // A relative path made absolute; "" stays empty.
  std::string At(const std::string& relative) const { return relative.empty() ? "" : Path(relative); }
};

// One copy-or-move case; an empty result marks a case that must fail and leave the tree unchanged.
struct stcTransferCase {
  const char* source;
  const char* destination;
  const char* answer;  // "%s" and "%d": the source's and the destination's paths
  const char* result;  // where the file is afterwards (success only)
};

// Replaces every "%s" first, then every "%d", leaving other markers for the caller: "%Wd %s to %d"
// with source /t/a.txt and destination /t/sub becomes "%Wd /t/a.txt to /t/sub", since "%Wd" holds
// no "%d".
std::string Expand(std::string text, const std::string& source, const std::string& destination) {
  for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, source);
  for (size_t at; (at = text.find("%d")) != std::string::npos;) text.replace(at, 2, destination);
  return text;
}

// Covers the checks in the order the functions make them: missing source, bad parent, folder
// source, absent source, missing destination, bad destination parent, existing destination, then
// the two successes.
TEST_F(FileFolderTest, CopyAndMove) {
  const stcTransferCase cases[] = {
      {"", "sub", "ERROR: File_%F: You must specify the Source File ('Source' parameter).", ""},
      {"missing/a.txt", "sub",
       "ERROR: File_%F: Source File is invalid: One of the Parent Folders does not exist: missing", ""},
      {"sub", "empty", "ERROR: File_%F: You cannot %f Folders with this function; you must specify a File.", ""},
      {"none.txt", "sub", "ERROR: File_%F: Source File does not exist.", ""},
      {"a.txt", "", "ERROR: File_%F: You must specify the File Destination ('Destination' parameter).", ""},
      {"a.txt", "gone/deeper/x",
       "ERROR: File_%F: File Destination is invalid: One of the Parent Folders does not exist: gone", ""},
      {"a.txt", "existing.txt",
       "ERROR: File_%F: File %F Failed: Destination File already exists: existing.txt", ""},
      {"a.txt", "sub", "%Wd %s to %d", "sub/a.txt"},
      {"a.txt", "new.txt", "%Wd %s to %d", "new.txt"},
  };
  // Every case runs twice, once as Copy and once as Move; the expected texts differ only in the
  // words put in for %F, %f and %W.
  for (const bool move : {false, true}) {
    const char* const word = move ? "Move" : "Copy";
    for (const stcTransferCase& c : cases) {
      SCOPED_TRACE(std::string(word) + " " + c.source + " -> " + c.destination);
      MakeTree();
      // At keeps an empty argument empty, so the "You must specify" cases really pass "" and not
      // the test folder's own path.
      std::string expected = Expand(c.answer, At(c.source), At(c.destination));
      for (size_t at; (at = expected.find("%F")) != std::string::npos;) expected.replace(at, 2, word);
      for (size_t at; (at = expected.find("%f")) != std::string::npos;) expected.replace(at, 2, move ? "move" : "copy");
      // "%Wd" becomes "Copied" or "Moved", because the "d" after the marker stays in place.
      for (size_t at; (at = expected.find("%W")) != std::string::npos;) expected.replace(at, 2, move ? "Move" : "Copie");
      EXPECT_EQ(Call(move ? kMove : kCopy, {At(c.source), At(c.destination)}), expected);
      // On success the copy or moved file holds "alpha", and a.txt remains only after Copy.
      if (*c.result) {
        EXPECT_EQ(ReadBytes(Path(c.result)), "alpha");
        EXPECT_EQ(fs::exists(Path("a.txt")), !move);
      } else {
        // A failed case must leave the source exactly as MakeTree wrote it.
        EXPECT_EQ(ReadBytes(Path("a.txt")), "alpha");
      }
      // existing.txt is never overwritten, including in the "Destination File already exists"
      // case.
      EXPECT_EQ(ReadBytes(Path("existing.txt")), "old");
    }
  }
}

TEST_F(FileFolderTest, Rename) {
  const struct {
    const char* file;
    const char* newName;
    const char* answer;
  } cases[] = {
      {"", "b.txt", "ERROR: File_Rename: You must specify the File to Rename ('File' parameter)."},
      {"missing/a.txt", "b.txt",
       "ERROR: File_Rename: File Name is invalid: One of the Parent Folders does not exist: missing"},
      {"sub", "b", "ERROR: File_Rename: You cannot rename Folders with this function; you must specify a File."},
      {"none.txt", "b.txt", "ERROR: File_Rename: File does not exist."},
      {"a.txt", "", "ERROR: File_Rename: You must specify a new Name for the File ('NewName' parameter). (2)"},
      {"a.txt", "existing.txt",
       "ERROR: File_Rename: File Renaming Failed: A File with that name already exists: existing.txt"},
      // The answer names the old path and the new name, not the new path.
      {"a.txt", "b.txt", "Renamed %s to b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.newName);
    MakeTree();
    // Only "%s" is used here, so the destination passed to Expand is empty; the new name goes in
    // as given, not made absolute.
    EXPECT_EQ(Call(kRename, {At(c.file), std::string(c.newName)}), Expand(c.answer, At(c.file), ""));
    // Success is told by the first letter: the one success answer starts with "Renamed", and every
    // error starts with "ERROR".
    const bool renamed = c.answer[0] == 'R';
    // After a successful rename the contents are found under b.txt; after any failure a.txt is
    // unchanged.
    EXPECT_EQ(ReadBytes(Path(renamed ? "b.txt" : "a.txt")), "alpha");
    EXPECT_EQ(ReadBytes(Path("existing.txt")), "old");
  }
}

// Three functions share one table: each case gives the function id, its single argument and the
// expected answer.
TEST_F(FileFolderTest, DeleteDeleteFolderAndSize) {
  const struct {
    fmx::int16 id;
    const char* argument;
    const char* answer;  // "%s": the argument's path
  } cases[] = {
      {kDelete, "", "ERROR: File_Delete: You must specify a File to Delete ('File' parameter)."},
      {kDelete, "missing/x.txt",
       "ERROR: File_Delete: File Name is invalid: One of the Parent Folders does not exist: missing"},
      {kDelete, "sub", "ERROR: File_Delete: You cannot delete Folders with this function; you must specify a File."},
      {kDelete, "none.txt", "ERROR: File_Delete: File does not exist."},
      {kDelete, "a.txt", "%s Deleted."},
      {kDeleteFolder, "", "ERROR: File_DeleteFolder: You must specify a Folder to Delete ('Folder' parameter)."},
      {kDeleteFolder, "missing/x",
       "ERROR: File_DeleteFolder: Folder Name is invalid: One of the Parent Folders does not exist: missing"},
      {kDeleteFolder, "a.txt",
       "ERROR: File_DeleteFolder: You cannot delete Files with this function; you must specify a Folder."},
      {kDeleteFolder, "none", "ERROR: File_DeleteFolder: Folder does not exist."},
      {kDeleteFolder, "full",
       "ERROR: File_DeleteFolder: Folder Deletion Failed: Could not delete Folder: full; MacError: -47 "
       "(File/Folder is in use)"},
      {kDeleteFolder, "empty", "%s Deleted."},
      {kSize, "", "ERROR: File_Size: You must specify a File to get its Size ('File' parameter)."},
      {kSize, "missing/x.txt",
       "ERROR: File_Size: File Name is invalid: One of the Parent Folders does not exist: missing"},
      {kSize, "sub",
       "ERROR: File_Size: You cannot get the size of Folders with this function; you must specify a File."},
      {kSize, "none.txt", "ERROR: File_Size: File does not exist."},
      {kSize, "a.txt", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.argument);
    MakeTree();
    fmx::Data result;
    // result receives the returned data, so its type can be checked as well as its text.
    EXPECT_EQ(Call(c.id, {At(c.argument)}, &result), Expand(c.answer, At(c.argument), ""));
    // Every error answer starts with 'E'; the successes start with "%s" or, for Size, the digit
    // "5".
    const bool done = c.answer[0] != 'E';
    // A successful Size must return a number, not text; "a.txt" holds the five bytes of "alpha".
    if (c.id == kSize && done) {
      EXPECT_EQ(result.GetNativeType(), fmx::Data::kDTNumber);
    } else if (done) {
      // A successful Delete or DeleteFolder removes its target, a.txt or the folder "empty".
      EXPECT_FALSE(fs::exists(Path(c.argument)));
    }
    // a.txt survives every case except the successful Delete of a.txt itself.
    EXPECT_EQ(fs::exists(Path("a.txt")), !(c.id == kDelete && done));
    // "full" is never removed, since deleting a folder that still holds x.txt fails.
    EXPECT_TRUE(fs::exists(Path("full/x.txt")));
  }
}

// Above 2,147,483,647 a size goes as a float number, exact, never wrapped.
TEST_F(FileFolderTest, SizeOfAFileAbove2GiB) {
  MakeTree();
  const std::string big = Path("big.bin");
  WriteBytes(big, "");
  // 5LL << 30 is 5 × 1,073,741,824 = 5,368,709,120 bytes, well above the 32-bit signed limit.
  ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);  // sparse: no space is used
  fmx::Data result;
  EXPECT_EQ(Call(kSize, {big}, &result), "5368709120");
  EXPECT_EQ(result.GetNativeType(), fmx::Data::kDTNumber);
  // The number is compared exactly as a double, so no rounding or wrap to a negative value is
  // allowed.
  EXPECT_EQ(result.GetAsNumber().AsFloat(), 5368709120.0);
  // 2,147,483,648 is one past the largest 32-bit signed value, the first size that would wrap.
  ASSERT_EQ(truncate(big.c_str(), 2147483648LL), 0);
  EXPECT_EQ(Call(kSize, {big}), "2147483648");
  // 2,147,483,647 is the largest value that still fits in 32 bits signed.
  ASSERT_EQ(truncate(big.c_str(), 2147483647LL), 0);
  EXPECT_EQ(Call(kSize, {big}), "2147483647");
}

TEST_F(FileFolderTest, CreateFolderAndTheExistenceTests) {
  const struct {
    fmx::int16 id;
    const char* argument;
    const char* answer;
  } cases[] = {
      {kCreateFolder, "", "ERROR: File_CreateFolder: You must specify a name for the New Folder ('Folder' parameter)."},
      {kCreateFolder, "sub", "Folder already exists."},
      {kCreateFolder, "new/deeper", "%s Created."},
      {kCreateFolder, "a.txt",
       "ERROR: File_CreateFolder: Folder Creation Failed: A File with that name already exists: a.txt"},
      {kExists, "", "ERROR: File_Exists: You must specify a File to test ('File' parameter)."},
      {kExists, "a.txt", "1"},
      // A missing file is an error with the reason, never 0.
      {kExists, "none.txt", "ERROR: File_Exists: File does not exist: none.txt"},
      {kExists, "sub", "ERROR: File_Exists: File is not a File (it's a Folder): sub"},
      {kFolderExists, "", "ERROR: File_FolderExists: You must specify a Folder to test ('Folder' parameter)."},
      {kFolderExists, "sub", "1"},
      {kFolderExists, "none", "ERROR: File_FolderExists: Folder does not exist: none"},
      {kFolderExists, "a.txt", "ERROR: File_FolderExists: Folder is not a Folder (it's a File): a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.argument);
    MakeTree();
    fmx::Data result;
    EXPECT_EQ(Call(c.id, {At(c.argument)}, &result), Expand(c.answer, At(c.argument), ""));
    // Only the "1" answers of the existence tests are checked for a number type.
    if (std::string(c.answer) == "1") {
      EXPECT_EQ(result.GetNativeType(), fmx::Data::kDTNumber);
    }
    // The one creating case answers "%s Created."; "new/deeper" shows that missing parent folders
    // are made too.
    if (c.id == kCreateFolder && c.answer[0] == '%') {
      EXPECT_TRUE(fs::is_directory(Path(c.argument)));
    }
    // a.txt is untouched, including by the CreateFolder case that names it.
    EXPECT_EQ(ReadBytes(Path("a.txt")), "alpha");
  }
}

TEST_F(FileFolderTest, WellKnownPaths) {
  MakeTree();
  fs::create_directories(Path("db"));
  // The database path is given with a "file:" prefix; the "Database" answer is the folder holding
  // that file.
  bridge.filePath = "file:" + Path("db/Sales.zqvdb");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  const std::string temporary = std::getenv("TMPDIR");
  // The folder of the running test program, from the link target of /proc/self/exe.
  const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string();
  const std::string unknown =
      "ERROR: GetPath: Unknown Path Type.  Specify \"Database\", \"FileMaker\", \"Root\", \"System\", \"Desktop\", "
      "\"Preferences\", \"Temporary\", \"Applications\", or \"Documents\".";
  // The cases show that types are trimmed, case-blind and take several spellings: " prefs " and
  // "Preferences", "Chewable" and "temp", "db" and "DATABASE" each give the same answer.
  const struct {
    const char* type;
    std::string answer;
  } cases[] = {
      {" prefs ", config},
      {"Preferences", config},
      {"Chewable", temporary},
      {"temp", temporary},
      {"Root", Utf8(XFileSpec::GetRootVolumeName())},
      {"db", Path("db")},
      {"DATABASE", Path("db")},
      {"FileMaker", program},
      {"System", "/usr"},
      // There is no shared desktop on this system.
      {"System Desktop", "ERROR: File_GetPath: Could not get 'SystemDesktop' Path."},
      {"Bin", unknown},
      {"", "ERROR: File_GetPath: You must specify the Path Type to get ('Type' parameter).  Specify \"Database\", "
           "\"FileMaker\", \"Root\", \"System\", \"Desktop\", \"Trash\", \"Startup\", \"Preferences\", "
           "\"Temporary\", \"Applications\", or \"Documents\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Call(kGetPath, {std::string(c.type)}), c.answer);
  }
  // No front database: its path is not valid.
  bridge.filePath.clear();
  // With the database path cleared, "DB" is still a known type, but the path it leads to is not
  // valid.
  EXPECT_EQ(Call(kGetPath, {std::string("DB")}), "ERROR: File_GetPath: 'Database' Path is invalid.");

  // A system folder that cannot be had, and one that names nothing usable.
  FilePlatform::SetFolderResolver([this](int folder, std::string* path) -> long {
    // The Applications lookup fails with a non-zero code; every other folder resolves to a path
    // that MakeTree never created, so Documents resolves but is rejected as invalid.
    if (folder == sfApplications) return -43;
    *path = Path("gone/away");
    return 0;
  });
  EXPECT_EQ(Call(kGetPath, {std::string("Apps")}), "ERROR: File_GetPath: Could not get 'Applicationss' Path.");
  EXPECT_EQ(Call(kGetPath, {std::string("Documents")}), "ERROR: File_GetPath: 'Documents' Path is invalid.");
  // Resets the resolver so later tests use the real folder lookup.
  FilePlatform::SetFolderResolver(nullptr);
}

}  // namespace
