// UniStringList saved to and loaded from files: the bytes written, round
// trips, the texts of failures, and a failed save that keeps the old file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/UniStringList.h"
#include "files/XFileSpec.h"
#include "tests/files/posix/FileTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::AtNative;
using zqvtest::ReadFileBytes;
using zqvtest::Utf8;
using zqvtest::WriteFileBytes;

namespace {

// Builds a list holding the items in the given order, so each case can give its items as a brace
// list.
UniStringList ListOf(const std::vector<const char*>& items) {
  UniStringList list;
  for (const char* item : items) list.Add(UniString(item));
  return list;
}

// Turns each item back into UTF-8, so whole lists compare with EXPECT_EQ and print readably when a
// check fails.
std::vector<std::string> ItemsOf(const UniStringList& list) {
  std::vector<std::string> items;
  for (const UniString& item : list) items.push_back(Utf8(item));
  return items;
}

class TextFilesTest : public ::testing::Test {
 protected:
  // Each test gets its own fresh temporary folder, so names such as "old.txt" never meet files
  // left by another test.
  TextFilesTest() : m_dir(zqvtest::MakeTempDir("textfiles")) {}

  std::string Path(const char* name) const { return m_dir + "/" + name; }
  XFileSpec At(const char* name) const { return AtNative(Path(name)); }
  // Every entry of the folder: a failed save leaves no temporary file behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // directory_iterator gives its entries in no set order, hence the sort before the whole list
    // is compared.
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string m_dir;
};

TEST_F(TextFilesTest, RoundTrips) {
  // The mark is two bytes in the host's byte order, built from the 16-bit value itself, so the
  // check holds on either endianness.
  const std::string utf16Mark = [] {
    const unsigned short unit = 0xFEFF;
    return std::string(reinterpret_cast<const char*>(&unit), 2);
  }();
  // Each case saves items with a charset, a mark flag and a line ending, checks the exact bytes
  // written, then loads them back with loadCharset and compares the items.
  const struct {
    std::vector<const char*> items;
    int charset;
    bool mark;
    enumLineEndingType ending;
    std::string bytes;
    int loadCharset;
    std::vector<std::string> loaded;
  } cases[] = {
      // The mark overrides the charset of the caller; no line end after the last line.
      {{"a", "b"}, 1, true, leCR, "\xEF\xBB\xBF" "a\rb", 2, {"a", "b"}},
      // A file that ends with a line end yields no empty last item.
      {{"a", ""}, 1, false, leLF, "a\n", 1, {"a"}},
      {{"Gr\xC3\xBC\xC3\x9F" "e", "\xE6\x97\xA5"}, 1, false, leCRLF, "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE6\x97\xA5", 1,
       {"Gr\xC3\xBC\xC3\x9F" "e", "\xE6\x97\xA5"}},
      {{"A", "B"}, 0, true, leLF, "", 1, {"A", "B"}},
  };
  // Every case reuses round.txt, so the exact-bytes check relies on each save replacing the
  // previous case's file completely.
  for (const auto& c : cases) {
    UniStringList list = ListOf(c.items);
    XFileSpec file = At("round.txt");
    // An empty answer means success. The line ending goes only between items, so {"a", ""} is
    // written as "a" plus one "\n" and nothing more.
    EXPECT_EQ(Utf8(list.SaveToFile(file, 0, 0, c.charset, c.mark, c.ending)), "");
    const std::string bytes = ReadFileBytes(Path("round.txt"));
    // An empty expected text marks the charset 0 case, whose encoded bytes are not spelled out:
    // only its first two bytes are checked against the UTF-16 mark.
    EXPECT_EQ(c.bytes.empty() ? bytes.substr(0, 2) : bytes, c.bytes.empty() ? utf16Mark : c.bytes);
    UniStringList loaded;
    EXPECT_EQ(Utf8(loaded.LoadFromFile(file, c.loadCharset)), "");
    EXPECT_EQ(ItemsOf(loaded), c.loaded);
  }
  // Without a mark, zero bytes tell big-endian UTF-16.
  WriteFileBytes(Path("be.txt"), std::string("\0A\0B", 4));
  // Charset 1 is asked for, yet the zero bytes lead the loader to read the four bytes as the two
  // big-endian units of "AB".
  UniStringList loaded;
  XFileSpec be = At("be.txt");
  EXPECT_EQ(Utf8(loaded.LoadFromFile(be, 1)), "");
  EXPECT_EQ(ItemsOf(loaded), std::vector<std::string>{"AB"});
}

TEST_F(TextFilesTest, EmptyListLeavesAnEmptyFile) {
  UniStringList empty;
  XFileSpec fresh = At("fresh.txt");
  // An empty list without a mark writes no bytes, but the file must still be created.
  EXPECT_EQ(Utf8(empty.SaveToFile(fresh, 0, 0, 1, false, leCR)), "");
  EXPECT_TRUE(fs::is_regular_file(Path("fresh.txt")));
  EXPECT_EQ(ReadFileBytes(Path("fresh.txt")), "");
  WriteFileBytes(Path("old.txt"), "old contents");
  XFileSpec old = At("old.txt");
  // With the mark asked for, the empty list replaces the old contents with the mark alone.
  EXPECT_EQ(Utf8(empty.SaveToFile(old, 0, 0, 1, true, leCR)), "");
  EXPECT_EQ(ReadFileBytes(Path("old.txt")), "\xEF\xBB\xBF");
  // A shorter text leaves no tail of a longer one.
  UniStringList one = ListOf({"x"});
  WriteFileBytes(Path("old.txt"), "a much longer old text");
  // Saving "x" over a 22-byte file must leave exactly one byte, so the save cannot simply write
  // over the start of the old file.
  EXPECT_EQ(Utf8(one.SaveToFile(old, 0, 0, 1, false, leCR)), "");
  EXPECT_EQ(ReadFileBytes(Path("old.txt")), "x");
}

TEST_F(TextFilesTest, FailureTexts) {
  UniStringList list = ListOf({"a"});
  fs::create_directories(Path("folder"));
  XFileSpec folder = At("folder");
  // A folder in the way gives a failure text naming the full path, and the folder is left where it
  // was.
  EXPECT_EQ(Utf8(list.SaveToFile(folder, 0, 0, 1, false, leCR)),
            "Error Saving to " + Path("folder") + "; A Folder already exists with the name given for the File.");
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  XFileSpec deep = At("gone/deeper/x.txt");
  // Of the two missing parents, only the first one, "gone", is named in the text.
  EXPECT_EQ(Utf8(list.SaveToFile(deep, 0, 0, 1, false, leCR)),
            "Error Saving to " + Path("gone/deeper/x.txt") +
                "; The Path is Invalid: One of the Parent Folders does not exist: gone");
  // The list starts with a stale item so the test can show that a failed load leaves it empty.
  UniStringList loaded = ListOf({"stale"});
  XFileSpec missing = At("missing.txt");
  EXPECT_EQ(Utf8(loaded.LoadFromFile(missing, 1)),
            "Could not Open File for Reading: " + Path("missing.txt") + "; File does not exist.");
  EXPECT_EQ(loaded.Count(), 0u);
}

TEST_F(TextFilesTest, FailedSaveKeepsTheOldFile) {
  // Each case makes one system call fail with the given errno; the expected text shows the Mac
  // error code that errno turns into.
  const struct {
    FileCalls::enumFileCall call;
    int err;
    int letThrough;
    const char* error;  // after "Error Saving to <path>; " or "Error Creating File <path>; "
    bool creating;
  } cases[] = {
      {FileCalls::fcWrite, ENOSPC, 0, "Could not write to file; MacError: -34 (Disk Full)", false},
      {FileCalls::fcSync, EIO, 0, "Could not write to file; MacError: -36", false},
      // The first close is that of the new temporary file.
      {FileCalls::fcClose, EIO, 1, "Could not close file; MacError: -36", false},
      {FileCalls::fcRename, EXDEV, 0, "Could not rename Temporary File; MacError: -1303", false},
      {FileCalls::fcOpen, EACCES, 0, "Could not create Temporary File; MacError: -54 (Permission Error)", true},
  };
  UniStringList list = ListOf({"new", "text"});
  for (const auto& c : cases) {
    // The old file is written again for every case, so each case starts from the same contents.
    WriteFileBytes(Path("prefs.txt"), "old\rtext");
    XFileSpec file = At("prefs.txt");
    UniString answer;
    {
      // The fault lives only inside this block, so the checks below read the file with working
      // system calls.
      zqvtest::ScopedFaults faults;
      // The fourth argument passes on the case's letThrough count; only the close case sets it to
      // a nonzero value.
      faults.Fail(c.call, c.err, std::string(), c.letThrough);
      answer = list.SaveToFile(file, 0, 0, 1, true, leCR);
    }
    // A failure to open the temporary file is reported as "Error Creating File"; the failures of
    // the later steps are reported as "Error Saving to".
    EXPECT_EQ(Utf8(answer), std::string(c.creating ? "Error Creating File " : "Error Saving to ") +
                                Path("prefs.txt") + "; " + c.error);
    EXPECT_EQ(ReadFileBytes(Path("prefs.txt")), "old\rtext") << c.error;
    // Only prefs.txt may remain, so a failed save must remove the temporary file it made.
    EXPECT_EQ(Entries(), std::vector<std::string>{"prefs.txt"}) << c.error;
  }
}

TEST_F(TextFilesTest, SaveKeepsLinksAndPermissions) {
  WriteFileBytes(Path("real.txt"), "old");
  // After the save, the permission bits are compared against this value.
  ASSERT_EQ(chmod(Path("real.txt").c_str(), 0640), 0);
  fs::create_symlink(Path("real.txt"), Path("link.txt"));
  UniStringList list = ListOf({"new"});
  XFileSpec link = At("link.txt");
  // Saving through the link must write to the file it points at and leave the link itself a link.
  EXPECT_EQ(Utf8(list.SaveToFile(link, 0, 0, 1, false, leLF)), "");
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(ReadFileBytes(Path("real.txt")), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("real.txt").c_str(), &st), 0);
  // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFilesTest, ReadOnlyFileIsNotReplaced) {
  WriteFileBytes(Path("real.txt"), "old");
  ASSERT_EQ(chmod(Path("real.txt").c_str(), 0444), 0);
  // Root may write every file: the refusal comes from the system call seam.
  zqvtest::ScopedFaults faults;
  // The fault names this file's path and answers EACCES, which shows up in the text below as -54.
  faults.Fail(FileCalls::fcAccess, EACCES, Path("real.txt"));
  UniStringList list = ListOf({"new"});
  XFileSpec readOnly = At("real.txt");
  // The refusal is reported as a failure to create the file, and the read-only file keeps its old
  // contents.
  EXPECT_EQ(Utf8(list.SaveToFile(readOnly, 0, 0, 1, false, leLF)),
            "Error Creating File " + Path("real.txt") + "; Could not open file; MacError: -54 (Permission Error)");
  EXPECT_EQ(ReadFileBytes(Path("real.txt")), "old");
}

}  // namespace
