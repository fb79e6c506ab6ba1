// Arguments that would make a function act on something else than what was
// named: a path holding a 0 unit, "." and ".." as a new name, and symbolic
// links, which the functions that change or remove an entry act on
// themselves, never on what they point to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

namespace fs = std::filesystem;
using filefunctest::FileFuncCallTest;
using filefunctest::Text;
using zqvtest::ReadBytes;
using zqvtest::WriteBytes;

namespace {

const char kRefused[] = "Invalid File or Folder Name; MacError: -50 (Parameter Error)";

// A host text of UTF-8 with a 0 unit where "\x01" stands.
fmx::Data WithZero(const std::string& utf8) {
  std::u16string units;
  for (char c : utf8) units += c == '\x01' ? u'\0' : static_cast<char16_t>(static_cast<unsigned char>(c));
  fmx::Text text;
  text.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(units.data()), static_cast<fmx::uint32>(units.size()));
  fmx::Data data;
  data.SetAsText(text, fmx::Locale());
  return data;
}

class UnsafeArgumentsTest : public FileFuncCallTest {
 protected:
  UnsafeArgumentsTest() {
    fs::create_directories(Path("folder"));
    fs::create_directories(Path("dst"));
    WriteBytes(Path("a.txt"), "alpha");
    WriteBytes(Path("folder/keep.txt"), "keep");
  }
};

// Every path and name with a 0 unit is refused before anything is done: the
// system would see the shorter name before the 0, an existing entry here.
TEST_F(UnsafeArgumentsTest, AZeroUnitIsRefusedBeforeAnyOperation) {
  const fmx::Data shortened = WithZero(Path("a.txt") + "\x01.bak");
  const fmx::Data folder = WithZero(Path("folder") + "\x01x");
  const fmx::Data plain = Text(Path("dst"));
  const fmx::Data container = zqvtest::Container({{"FILE", "bytes"}});
  const struct {
    fmx::int16 id;
    const char* function;
    std::vector<fmx::Data> arguments;
  } cases[] = {
      {2010, "File_Copy", {shortened, plain}},
      {2010, "File_Copy", {Text(Path("a.txt")), WithZero(Path("dst") + "\x01x")}},
      {2090, "File_Move", {shortened, plain}},
      {2100, "File_Rename", {shortened, Text("b.txt")}},
      {2100, "File_Rename", {Text(Path("a.txt")), WithZero("b\x01.txt")}},
      {2030, "File_Delete", {shortened}},
      {2035, "File_DeleteFolder", {folder}},
      {2020, "File_CreateFolder", {WithZero(Path("new") + "\x01x")}},
      {2040, "File_Exists", {shortened}},
      {2055, "File_FolderExists", {folder}},
      {2110, "File_Size", {shortened}},
      {2080, "File_Import", {shortened}},
      {2050, "File_Export", {container, WithZero(Path("dst") + "\x01x")}},
      {2115, "File_SelectFileWithDialog", {folder}},
      {2116, "File_SelectFolderWithDialog", {folder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(Call(c.id, c.arguments), std::string("ERROR: ") + c.function + ": " + kRefused);
  }
  EXPECT_EQ(ReadBytes(Path("a.txt")), "alpha");
  EXPECT_EQ(ReadBytes(Path("folder/keep.txt")), "keep");
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_TRUE(fs::is_empty(Path("dst")));
}

TEST_F(UnsafeArgumentsTest, DotNamesAreNoNewName) {
  for (const char* name : {".", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Call(2100, {Path("a.txt"), std::string(name)}),
              std::string("ERROR: File_Rename: Invalid File or Folder Name: ") + name +
                  "; MacError: -50 (Parameter Error)");
  }
  EXPECT_EQ(ReadBytes(Path("a.txt")), "alpha");
}

// Delete, rename and move act on a link itself, whatever it points to; what
// it points to is never touched.
TEST_F(UnsafeArgumentsTest, LinksAreActedOnThemselves) {
  const struct {
    const char* what;
    std::string target;
  } links[] = {
      {"a link to a file", Path("a.txt")},
      {"a link to a folder", Path("folder")},
      {"a dangling link", Path("nowhere")},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.what);
    const std::string path = Path("link");
    fs::create_symlink(link.target, path);
    EXPECT_EQ(Call(2100, {path, std::string("renamed")}), "Renamed " + path + " to renamed");
    EXPECT_EQ(fs::read_symlink(Path("renamed")), link.target);
    EXPECT_EQ(Call(2090, {Path("renamed"), Path("dst")}), "Moved " + Path("renamed") + " to " + Path("dst"));
    EXPECT_EQ(fs::read_symlink(Path("dst/renamed")), link.target);
    EXPECT_EQ(Call(2030, {Path("dst/renamed")}), Path("dst/renamed") + " Deleted.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("dst/renamed"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(ReadBytes(Path("a.txt")), "alpha");
    EXPECT_EQ(ReadBytes(Path("folder/keep.txt")), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("nowhere"))));
  }

  // A link is no folder to delete; a copy and the size read through a link.
  fs::create_directory_symlink(Path("folder"), Path("to-folder"));
  EXPECT_EQ(Call(2035, {Path("to-folder")}),
            "ERROR: File_DeleteFolder: You cannot delete Files with this function; you must specify a Folder.");
  EXPECT_TRUE(fs::is_symlink(Path("to-folder")));
  fs::create_symlink(Path("a.txt"), Path("to-file"));
  EXPECT_EQ(Call(2110, {Path("to-file")}), "5");
  EXPECT_EQ(Call(2010, {Path("to-file"), Path("dst/copy.txt")}),
            "Copied " + Path("to-file") + " to " + Path("dst/copy.txt"));
  EXPECT_FALSE(fs::is_symlink(Path("dst/copy.txt")));
  EXPECT_EQ(ReadBytes(Path("dst/copy.txt")), "alpha");
}

// A copy never writes through a link of the target's name.
TEST_F(UnsafeArgumentsTest, ACopyOntoALinkIsRefused) {
  WriteBytes(Path("dst/target.txt"), "target");
  for (const char* target : {"dst/target.txt", "dst/missing.txt"}) {
    SCOPED_TRACE(target);
    fs::remove(Path("dst/link.txt"));
    fs::create_symlink(Path(target), Path("dst/link.txt"));
    EXPECT_EQ(Call(2010, {Path("a.txt"), Path("dst/link.txt")}),
              "ERROR: File_Copy: File Copy Failed: Destination File already exists: link.txt");
    EXPECT_EQ(Call(2010, {Path("a.txt"), Path("dst")}), "Copied " + Path("a.txt") + " to " + Path("dst"));
    fs::remove(Path("dst/a.txt"));
  }
  EXPECT_EQ(ReadBytes(Path("dst/target.txt")), "target");
  EXPECT_FALSE(fs::exists(Path("dst/missing.txt")));
}

}  // namespace
