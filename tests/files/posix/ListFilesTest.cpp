// XFileSpec::XListFiles in both forms: order, escaping, attributes, "." and
// "..", recursion that never follows a link, large sizes, names that are not
// UTF-8, and the failure texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "files/XFileSpec.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// Builds a location through Set(FSRef*) from a full native path.
XFileSpec At(const std::string& native) {
  XFileSpec spec;
  FSRef ref{native};
  spec.Set(&ref);
  return spec;
}

// Keeps the stored order, so the comparisons below check order as well as content.
std::vector<std::string> Names(const clsMultiVar& items) {
  std::vector<std::string> names;
  for (const clsSingleVar& item : items) names.push_back(Utf8(item.GetName()));
  return names;
}

// A missing name, or a variable without an array, records a failure and returns an empty list, so
// the caller's checks go on without dereferencing null.
const clsMultiVar& Entry(clsMultiVar& items, const char* name) {
  clsMultiVar::iterator found;
  if (!items.GetVar(UniString(name), found) || !found->GetArrayValue()) {
    // Static, so the returned reference stays valid after the function returns.
    static clsMultiVar none;
    ADD_FAILURE() << "no entry " << name;
    return none;
  }
  return *found->GetArrayValue();
}

std::string Text(const clsMultiVar& entry, const char* name) {
  clsMultiVar::const_iterator found;
  return entry.GetVar(UniString(name), found) ? Utf8(found->GetValue_AsString()) : "<none>";
}

void SetModTime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // Access and modification times are set to the same second; AT_SYMLINK_NOFOLLOW changes a link
  // itself, not its target.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class ListFilesTest : public ::testing::Test {
 protected:
  // top/
  //   a/inner.txt       (a subfolder with one file)
  //   b.txt             (5 bytes)
  //   c:d  50%  back\slash
  //   link-to-a -> a    (a link to a folder: listed as a file, never entered)
  //   loop -> loop      (a link to itself)
  ListFilesTest() : m_dir(zqvtest::MakeTempDir("list")) {
    fs::create_directories(m_dir + "/a");
    std::ofstream(m_dir + "/a/inner.txt") << "inner";
    std::ofstream(m_dir + "/b.txt") << "12345";
    // The posix colon stands for an escaped slash of the internal name, so this entry is listed as
    // "c%2Fd".
    std::ofstream(m_dir + "/c:d") << "";
    std::ofstream(m_dir + "/50%") << "";
    std::ofstream(m_dir + "/back\\slash") << "";
    fs::create_directory_symlink(m_dir + "/a", m_dir + "/link-to-a");
    // The relative target "loop" resolves to the link itself, so anything that followed it would
    // never end.
    fs::create_symlink("loop", m_dir + "/loop");
  }

  std::string m_dir;
};

TEST_F(ListFilesTest, SortedEscapedWithDotEntries) {
  XFileSpec spec = At(m_dir);
  clsMultiVar items;
  // Bit 2 yields Type and bit 4 yields Size, as the entries below show; recursion is off.
  ASSERT_TRUE(spec.XListFiles(&items, false, 2 | 4, psPosix)) << Utf8(spec.ErrorString());
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
  // The real entries are sorted by their escaped names ("b.txt" before "back%5Cslash"), and "."
  // and ".." come after them.
  EXPECT_EQ(Names(items), (std::vector<std::string>{"50%25", "a", "b.txt", "back%5Cslash", "c%2Fd", "link-to-a",
                                                     "loop", ".", ".."}));
  EXPECT_EQ(Text(Entry(items, "a"), "Type"), "dir");
  EXPECT_EQ(Text(Entry(items, "b.txt"), "Type"), "file");
  EXPECT_EQ(Text(Entry(items, "b.txt"), "Size"), "5");
  // A link is typed by itself, not by its target folder.
  EXPECT_EQ(Text(Entry(items, "link-to-a"), "Type"), "file");
  EXPECT_EQ(Text(Entry(items, "."), "Type"), "dir");
  // ".." reports a Size of 0 even though it is a folder.
  EXPECT_EQ(Text(Entry(items, ".."), "Size"), "0");
  // Not recursive: the subfolder has no "Items".
  EXPECT_EQ(Text(Entry(items, "a"), "Items"), "<none>");
  // Variables come in the order Type, Size.
  EXPECT_EQ(Names(Entry(items, "b.txt")), (std::vector<std::string>{"Type", "Size"}));
}

TEST_F(ListFilesTest, RecursiveNeverFollowsLinks) {
  XFileSpec spec = At(m_dir);
  clsMultiVar items;
  // When recursion is on, each folder entry gets an "Items" array after its Type, and that nested
  // list also ends with "." and "..".
  ASSERT_TRUE(spec.XListFiles(&items, true, 2, psPosix)) << Utf8(spec.ErrorString());
  const clsMultiVar& folder = Entry(items, "a");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"Type", "Items"}));
  clsMultiVar::const_iterator inner;
  ASSERT_TRUE(folder.GetVar(UniString("Items"), inner));
  EXPECT_EQ(Names(*inner->GetArrayValue()), (std::vector<std::string>{"inner.txt", ".", ".."}));
  // Links get only Type and no Items, so neither link is entered, and "loop" does not recurse.
  EXPECT_EQ(Names(Entry(items, "link-to-a")), (std::vector<std::string>{"Type"}));
  EXPECT_EQ(Names(Entry(items, "loop")), (std::vector<std::string>{"Type"}));

  // Attributes 0: every entry is an empty array, folders are still entered.
  ASSERT_TRUE(spec.XListFiles(&items, true, 0, psPosix));
  EXPECT_TRUE(Entry(items, "b.txt").IsEmpty());
  EXPECT_EQ(Names(Entry(items, "a")), (std::vector<std::string>{"Items"}));
}

TEST_F(ListFilesTest, EmptyFolderDatesAndCount) {
  const std::string empty = zqvtest::MakeTempDir("list-empty");
  // The result level and the sink capture the count line checked at the end.
  zqvtest::ScopedDebugLevel debugLevel(dlResult);
  InitDebug();
  XDebugCaptureSink sink;
  XFileSpec spec = At(empty);
  clsMultiVar items;
  // 0x13 is 0x10 | 0x02 | 0x01; the entries carry only Type and ModDate.
  ASSERT_TRUE(spec.XListFiles(&items, false, 0x13, psPosix));
  EXPECT_EQ(Names(items), (std::vector<std::string>{".", ".."}));
  clsDateTime y2k;
  y2k.EncodeDateTime(2000, 1, 1, 0, 0, 0);
  for (const char* dot : {".", ".."}) {
    const clsMultiVar& entry = Entry(items, dot);
    EXPECT_EQ(Names(entry), (std::vector<std::string>{"Type", "ModDate"}));
    clsMultiVar::const_iterator date;
    ASSERT_TRUE(entry.GetVar(UniString("ModDate"), date));
    // The dot entries carry the fixed date 2000-01-01 00:00:00 rather than the folders' own times.
    EXPECT_EQ(date->GetDateTimeValue().GetAsSeconds(), y2k.GetAsSeconds());
  }
  std::string all;
  for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
  // For an empty folder the count is 2, so "." and ".." are counted in this message.
  EXPECT_NE(all.find("XFileSpec::XListFiles (clsMultiVar): Found 2 Files (in the first directory)."),
            std::string::npos)
      << all;
}

TEST_F(ListFilesTest, DatesAndLargeSizes) {
  const std::string dir = zqvtest::MakeTempDir("list-dates");
  // A sparse file of 3 GiB: its size does not fit 32 bits and is kept exactly.
  const std::string big = dir + "/big.bin";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Truncating to 3LL << 30 = 3221225472 bytes makes a sparse file without writing data; 3LL keeps
  // the shift in 64 bits.
  ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
  close(fd);
  SetModTime(big, 1000000000);  // 2001-09-09 01:46:40 UTC
  XFileSpec spec = At(dir);
  clsMultiVar items;
  // Without bit 2 there is no Type; 4, 8 and 16 give Size, CreationDate and ModDate in that order.
  ASSERT_TRUE(spec.XListFiles(&items, false, 4 | 8 | 16, psPosix));
  const clsMultiVar& entry = Entry(items, "big.bin");
  EXPECT_EQ(Names(entry), (std::vector<std::string>{"Size", "CreationDate", "ModDate"}));
  clsMultiVar::const_iterator size, mod;
  ASSERT_TRUE(entry.GetVar(UniString("Size"), size));
  EXPECT_EQ(size->GetType(), pvtFloat);
  // 3221225472 is above the signed 32-bit maximum of 2147483647; a double holds it exactly, since
  // it represents every integer up to 2^53.
  EXPECT_EQ(size->GetFloatValue(), 3221225472.0);
  ASSERT_TRUE(entry.GetVar(UniString("ModDate"), mod));
  // The listed seconds equal those set by SetModTime.
  EXPECT_EQ(mod->GetDateTimeValue().GetAsSeconds(), 1000000000UL);
}

TEST_F(ListFilesTest, NamesThatAreNotUtf8AreSkipped) {
  const std::string dir = zqvtest::MakeTempDir("list-bytes");
  std::ofstream(dir + "/ok.txt") << "";
  std::ofstream(dir + "/\xFF.txt") << "";  // would read as "?.txt" or U+FFFD otherwise
  // A real "?.txt" would collide with a bad byte replaced by '?'.
  std::ofstream(dir + "/?.txt") << "";
  zqvtest::ScopedDebugLevel debugLevel(dlWarning);
  InitDebug();
  XDebugCaptureSink sink;
  XFileSpec spec = At(dir);
  clsMultiVar items;
  ASSERT_TRUE(spec.XListFiles(&items, false, 0, psPosix));
  UniStringList names;
  // Both forms skip the name: the array keeps "?.txt", "ok.txt" and the two dot entries, while the
  // name list holds just the two real names.
  ASSERT_TRUE(spec.XListFiles(&names, psPosix));
  EXPECT_EQ(Names(items), (std::vector<std::string>{"?.txt", "ok.txt", ".", ".."}));
  ASSERT_EQ(names.Count(), 2u);
  std::string all;
  for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
  // The skipped byte appears in the warning as the escape text "\xFF".
  EXPECT_NE(all.find("Skipping a name that is not valid UTF-8: \\xFF.txt"), std::string::npos) << all;
}

TEST_F(ListFilesTest, NameListDecodedForTheStyle) {
  XFileSpec spec = At(m_dir);
  UniStringList names;
  // psPosix decodes %2F to ':' and psMacOS9 to '/', and both unescape %25 and %5C; psInternal
  // keeps every escape. The name list has no dot entries.
  const struct {
    enumPathStyle style;
    std::vector<std::string> names;
  } cases[] = {
      {psPosix, {"50%", "a", "b.txt", "back\\slash", "c:d", "link-to-a", "loop"}},
      {psMacOS9, {"50%", "a", "b.txt", "back\\slash", "c/d", "link-to-a", "loop"}},
      {psInternal, {"50%25", "a", "b.txt", "back%5Cslash", "c%2Fd", "link-to-a", "loop"}},
  };
  for (const auto& c : cases) {
    // names is reused; getting exactly seven names each time shows that the list is refilled
    // rather than appended to.
    ASSERT_TRUE(spec.XListFiles(&names, c.style)) << Utf8(spec.ErrorString());
    std::vector<std::string> got;
    for (unsigned i = 0; i < names.Count(); ++i) got.push_back(Utf8(names.At(i)));
    EXPECT_EQ(got, c.names) << c.style;
  }
}

TEST_F(ListFilesTest, FailureTexts) {
  clsMultiVar items;
  UniStringList names;
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {m_dir + "/b.txt", "Folder is not a Folder (it's a File): b.txt"},
      {m_dir + "/missing", "Folder does not exist: missing"},
  };
  // Both forms give the same text, and it names only the last element.
  for (const auto& c : cases) {
    XFileSpec spec = At(c.path);
    EXPECT_FALSE(spec.XListFiles(&items, true, 2, psPosix));
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error);
    EXPECT_FALSE(spec.XListFiles(&names, psPosix));
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error);
  }
  // A missing parent chain gives a different text, built from the internal rendering of the whole
  // path.
  XFileSpec deep = At(m_dir + "/gone/deeper/x");
  EXPECT_FALSE(deep.XListFiles(&items, false, 0, psPosix));
  const std::string error = Utf8(deep.ErrorString());  // rendering clears the error text
  EXPECT_EQ(error, "Path is Invalid: " + Utf8(deep.GetPath(psInternal, true)));

  XFileSpec spec = At(m_dir);
  // The casts pick the overload; each null output has its own text.
  EXPECT_FALSE(spec.XListFiles(static_cast<clsMultiVar*>(nullptr), false, 0, psPosix));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Output Item List is NULL.");
  EXPECT_FALSE(spec.XListFiles(static_cast<UniStringList*>(nullptr), psPosix));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Output File Name List is NULL.");
}

}  // namespace
