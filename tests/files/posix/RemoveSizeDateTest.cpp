// Removal, size and modification date of files and folders.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "files/XFileSpec.h"
#include "tests/files/posix/FileTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::AtNative;
using zqvtest::Utf8;

namespace {

// The tree holds an empty folder "folder/sub", a 10-byte "folder/ten.txt", an empty
// "folder/empty.txt" and a 1-byte "file.txt".
class RemoveSizeDateTest : public ::testing::Test {
 protected:
  RemoveSizeDateTest() : m_dir(zqvtest::MakeTempDir("remove")) {
    fs::create_directories(m_dir + "/folder/sub");
    zqvtest::WriteFileBytes(m_dir + "/folder/ten.txt", "0123456789");
    zqvtest::WriteFileBytes(m_dir + "/folder/empty.txt", "");
    zqvtest::WriteFileBytes(m_dir + "/file.txt", "y");
  }

  // The path is taken relative to m_dir; an empty text gives m_dir itself.
  XFileSpec At(const std::string& relative) { return AtNative(m_dir + relative); }

  std::string m_dir;
};

// The cases each operation refuses, with their texts.
TEST_F(RemoveSizeDateTest, RefusedCases) {
  // Each case names the operation, a location under m_dir, a child name (empty means the location
  // itself) and the error expected; with a child name the location is checked as the parent first,
  // and a missing ancestor further up is reported by the first missing name ("gone").
  enum { kRemoveFile, kRemoveDir, kSize, kDate };
  const struct {
    int op;
    const char* location;
    const char* name;
    const char* error;
  } cases[] = {
      {kRemoveFile, "/folder", "", "File is not a File (it's a Folder): folder"},
      {kSize, "/folder", "", "File is not a File (it's a Folder): folder"},
      {kRemoveDir, "/file.txt", "", "Folder is not a Folder (it's a File): file.txt"},
      {kRemoveFile, "/file.txt", "x", "Parent Folder is not a Folder (it's a File): file.txt"},
      {kDate, "/file.txt", "x", "Parent Folder is not a Folder (it's a File): file.txt"},
      {kRemoveFile, "/absent", "", "File does not exist: absent"},
      {kRemoveDir, "/absent", "", "Folder does not exist: absent"},
      {kSize, "/absent", "", "File does not exist: absent"},
      {kDate, "/absent", "", "File or Directory does not exist: absent"},
      {kRemoveDir, "/absent", "x", "Parent Folder does not exist: absent"},
      {kRemoveFile, "/folder", "none", "File does not exist: none"},
      {kRemoveDir, "/folder", "none", "Folder does not exist: none"},
      {kDate, "/folder", "none", "File or Directory does not exist: none"},
      {kRemoveFile, "/folder", "sub", "File is not a File (it's a Folder): sub"},
      {kSize, "/folder", "sub", "File is not a File (it's a Folder): sub"},
      {kRemoveDir, "/folder", "ten.txt", "Folder is not a Folder (it's a File): ten.txt"},
      {kRemoveDir, "/gone/x", "", "One of the Parent Folders does not exist: gone"},
      // "." and ".." never reach the folder itself or its parent.
      {kRemoveDir, "/folder/sub", "..", "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)"},
      {kRemoveDir, "/folder/sub", ".", "Invalid File or Folder Name: .; MacError: -50 (Parameter Error)"},
  };
  // A failed size answers -1 and a failed date answers the epoch, "01/01/1970 00:00:00", so the
  // error text is the only way to tell which check failed.
  for (const auto& c : cases) {
    XFileSpec spec = At(c.location);
    const UniString name(c.name);
    switch (c.op) {
      case kRemoveFile: EXPECT_FALSE(spec.XRemoveFile(name)); break;
      case kRemoveDir: EXPECT_FALSE(spec.XRemoveDir(name)); break;
      case kSize: EXPECT_EQ(spec.XFileSize(name), -1); break;
      case kDate: EXPECT_EQ(Utf8(UniString(spec.XGetModDate(name).GetAsString())), "01/01/1970 00:00:00"); break;
    }
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.op << " " << c.location << " " << c.name;
  }
  // The "." and ".." cases would have aimed at sub and at folder; sub still existing shows that
  // neither was removed.
  EXPECT_TRUE(fs::is_directory(m_dir + "/folder/sub"));
}

TEST_F(RemoveSizeDateTest, RemoveFilesAndFolders) {
  XFileSpec folder = At("/folder");
  EXPECT_TRUE(folder.XRemoveFile(UniString("ten.txt")));
  EXPECT_EQ(Utf8(folder.ErrorString()), "");
  EXPECT_FALSE(fs::exists(m_dir + "/folder/ten.txt"));
  XFileSpec file = At("/file.txt");
  // An empty name removes the location itself.
  EXPECT_TRUE(file.XRemoveFile(UniString()));
  EXPECT_FALSE(fs::exists(m_dir + "/file.txt"));
  EXPECT_TRUE(folder.XRemoveDir(UniString("sub")));
  EXPECT_FALSE(fs::exists(m_dir + "/folder/sub"));
  // A folder that holds anything is not removed, nor is its contents.
  XFileSpec top = At("");
  // Removal is not recursive: a folder that is not empty fails with -47 and its contents stay.
  EXPECT_FALSE(top.XRemoveDir(UniString("folder")));
  EXPECT_EQ(Utf8(top.ErrorString()), "Could not delete Folder: folder; MacError: -47 (File/Folder is in use)");
  EXPECT_TRUE(fs::exists(m_dir + "/folder/empty.txt"));
}

// A folder whose only entry is a ".DS_Store" file is removed along with it; any other entry, or a
// ".DS_Store" that is itself a folder, makes the removal fail with -47 and leaves ".DS_Store" in
// place.
TEST_F(RemoveSizeDateTest, DSStoreRescue) {
  const struct {
    const char* name;
    bool makeStoreFile, makeStoreFolder, makeOther;
    bool answer;
  } cases[] = {
      {"only-store", true, false, false, true},
      {"store-and-other", true, false, true, false},
      {"store-is-folder", false, true, false, false},
  };
  for (const auto& c : cases) {
    const std::string dir = m_dir + "/" + c.name;
    fs::create_directories(dir);
    if (c.makeStoreFile) zqvtest::WriteFileBytes(dir + "/.DS_Store", "finder");
    if (c.makeStoreFolder) fs::create_directories(dir + "/.DS_Store");
    if (c.makeOther) zqvtest::WriteFileBytes(dir + "/other", "o");
    // Through a child name and through the location itself.
    XFileSpec parent = At("");
    XFileSpec self = At(std::string("/") + c.name);
    // "store-and-other" is removed through the location itself and the other two through a child
    // name, so both ways in reach the same rule.
    const bool answer = std::string(c.name) == "store-and-other" ? self.XRemoveDir(UniString())
                                                                  : parent.XRemoveDir(UniString(c.name));
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(fs::exists(dir), !c.answer) << c.name;
    if (!c.answer) {
      XFileSpec& used = std::string(c.name) == "store-and-other" ? self : parent;
      EXPECT_EQ(Utf8(used.ErrorString()),
                std::string("Could not delete Folder: ") + c.name + "; MacError: -47 (File/Folder is in use)");
      EXPECT_TRUE(fs::exists(dir + "/.DS_Store")) << c.name;
    }
  }
  EXPECT_TRUE(fs::exists(m_dir + "/store-and-other/other"));
}

// A link to a file is unlinked and its target "file.txt" keeps its content "y"; a link to a folder
// is refused with -120, both by child name and as the location itself, and the target's "keep.txt"
// stays.
TEST_F(RemoveSizeDateTest, RemovalNeverFollowsSymbolicLinks) {
  fs::create_directories(m_dir + "/target-folder");
  zqvtest::WriteFileBytes(m_dir + "/target-folder/keep.txt", "keep");
  fs::create_directory_symlink(m_dir + "/target-folder", m_dir + "/folder/link-to-folder");
  fs::create_symlink(m_dir + "/file.txt", m_dir + "/folder/link-to-file");
  XFileSpec folder = At("/folder");
  // A link to a file is removed as a link.
  EXPECT_TRUE(folder.XRemoveFile(UniString("link-to-file")));
  EXPECT_FALSE(fs::is_symlink(m_dir + "/folder/link-to-file"));
  EXPECT_EQ(zqvtest::ReadFileBytes(m_dir + "/file.txt"), "y");
  // A link to a folder is not a folder to remove; what it points at stays.
  EXPECT_FALSE(folder.XRemoveDir(UniString("link-to-folder")));
  EXPECT_EQ(Utf8(folder.ErrorString()),
            "Could not delete Folder: link-to-folder; MacError: -120 (Folder Not Found)");
  XFileSpec link = At("/folder/link-to-folder");
  EXPECT_FALSE(link.XRemoveDir(UniString()));
  EXPECT_TRUE(fs::exists(m_dir + "/target-folder/keep.txt"));
}

TEST_F(RemoveSizeDateTest, RemovalFailuresCarryTheSystemReason) {
  // unlink fails with EACCES and rmdir with EIO; EACCES turns into -54 with a text, EIO into -36
  // without one.
  zqvtest::ScopedFaults faults;
  faults.Fail(FileCalls::fcUnlink, EACCES);
  faults.Fail(FileCalls::fcRmdir, EIO);
  XFileSpec folder = At("/folder");
  EXPECT_FALSE(folder.XRemoveFile(UniString("ten.txt")));
  EXPECT_EQ(Utf8(folder.ErrorString()), "Could not delete File: ten.txt; MacError: -54 (Permission Error)");
  EXPECT_FALSE(folder.XRemoveDir(UniString("sub")));
  EXPECT_EQ(Utf8(folder.ErrorString()), "Could not delete Folder: sub; MacError: -36");
  // The failed unlink leaves the file in place.
  EXPECT_TRUE(fs::exists(m_dir + "/folder/ten.txt"));
}

TEST_F(RemoveSizeDateTest, Sizes) {
  XFileSpec folder = At("/folder");
  EXPECT_EQ(folder.XFileSize(UniString("ten.txt")), 10);
  EXPECT_EQ(Utf8(folder.ErrorString()), "");
  EXPECT_EQ(folder.XFileSize(UniString("empty.txt")), 0);
  EXPECT_EQ(Utf8(folder.ErrorString()), "");
  EXPECT_EQ(At("/folder/ten.txt").XFileSize(UniString()), 10);
  EXPECT_EQ(folder.XFileSize(UniString("missing")), -1);
  EXPECT_EQ(Utf8(folder.ErrorString()), "File does not exist: missing");
  // Sizes past 4 GiB are answered whole (a sparse file takes no room).
  const std::string big = m_dir + "/big.bin";
  // 5 GiB + 3 = 5368709123 bytes, past what 32 bits hold, so a size cut to 32 bits would not
  // match; ftruncate grows the file without writing data.
  const long bigSize = 5L * 1024 * 1024 * 1024 + 3;
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, bigSize), 0);
  close(fd);
  EXPECT_EQ(At("/big.bin").XFileSize(UniString()), bigSize);
}

TEST_F(RemoveSizeDateTest, ModificationDates) {
  // UTC keeps the rendered date from shifting with the local time zone.
  zqvtest::ScopedTimeZone utc("UTC");
  // 2021-06-15 12:34:56 UTC
  const struct timespec times[2] = {{1623760496, 0}, {1623760496, 0}};
  // Both the access and modification times are set to the same second, and for a file and a
  // folder, so dates are checked for both kinds, by child name and as the location itself.
  ASSERT_EQ(utimensat(AT_FDCWD, (m_dir + "/folder/ten.txt").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (m_dir + "/folder/sub").c_str(), times, 0), 0);
  XFileSpec folder = At("/folder");
  EXPECT_EQ(Utf8(UniString(folder.XGetModDate(UniString("ten.txt")).GetAsString())), "06/15/2021 12:34:56");
  EXPECT_EQ(Utf8(folder.ErrorString()), "");
  EXPECT_EQ(Utf8(UniString(folder.XGetModDate(UniString("sub")).GetAsString())), "06/15/2021 12:34:56");
  EXPECT_EQ(Utf8(UniString(At("/folder/sub").XGetModDate(UniString()).GetAsString())), "06/15/2021 12:34:56");
}

}  // namespace
