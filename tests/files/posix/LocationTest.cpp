// The element model of XFileSpec: escapes, names, edits of the list, copies.
#include <gtest/gtest.h>

#include "files/XFileSpec.h"
#include "tests/files/posix/LocationTestSupport.h"

using zqvtest::Parsed;
using zqvtest::ScopedVolumes;
using zqvtest::Utf8;

namespace {

// '/', '\' and '%' become %2F, %5C and %25; an existing escape of those three is kept, with its
// hex in upper case ("%2f" to "%2F"). Any other '%' becomes %25, as in "%2" to "%252" and "%%2F"
// to "%25%2F". Each case is encoded twice to show the second pass changes nothing.
TEST(LocationEscapes, EncodeSlashesKeepsEscapesAndIsIdempotent) {
  const struct {
    const char* name;
    const char* escaped;
  } cases[] = {
      {"a/b\\c%d", "a%2Fb%5Cc%25d"},
      {"a%2fb", "a%2Fb"},
      {"x%5cy%25z", "x%5Cy%25z"},
      {"100%", "100%25"},
      {"%2", "%252"},
      {"%%2F", "%25%2F"},
      {"", ""},
      // One pass: a name that holds the text of a marker is not corrupted.
      {"x**PERCENT**2F", "x**PERCENT**2F"},
      {"**PERCENT**", "**PERCENT**"},
  };
  for (const auto& c : cases) {
    const UniString once = XFileSpec::EncodeSlashes(UniString(c.name));
    EXPECT_EQ(Utf8(once), c.escaped) << c.name;
    EXPECT_EQ(Utf8(XFileSpec::EncodeSlashes(once)), c.escaped) << c.name;
  }
}

TEST(LocationEscapes, DecodeSlashesPerStyle) {
  const char* text = "a%2Fb%5Cc%25d%2fe";
  // Only upper-case escapes decode, so the final "%2f" stays. psPosix maps %2F to ':', psMacOS9 to
  // '/', and psWindows maps both %2F and %5C to '-'. psHost decodes only %5C, and psInternal and
  // the unknown style 9 return the text unchanged.
  const struct {
    int style;
    const char* decoded;
  } cases[] = {
      {psInternal, "a%2Fb%5Cc%25d%2fe"}, {psPosix, "a:b\\c%d%2fe"},   {psMacOS9, "a/b\\c%d%2fe"},
      {psWindows, "a-b-c%d%2fe"},       {psHost, "a%2Fb\\c%25d%2fe"}, {9, "a%2Fb%5Cc%25d%2fe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(XFileSpec::DecodeSlashes(UniString(text), static_cast<enumPathStyle>(c.style))), c.decoded)
        << c.style;
  // psHost leaves %25 and %2F encoded.
  EXPECT_EQ(Utf8(XFileSpec::DecodeSlashes(UniString("a%2Fb%25"), psHost)), "a%2Fb%25");
  // "%255C" is the name "%5C": decoding never decodes what it produced.
  EXPECT_EQ(Utf8(XFileSpec::DecodeSlashes(UniString("%255C"), psPosix)), "%5C");
}

TEST(LocationEscapes, AddEndingPathDelim) {
  // The separator of the style is added only when missing: ':' for psMacOS9, '\' for psWindows,
  // '/' otherwise; an empty path becomes just the separator, and the unknown style 5 leaves the
  // path as it is.
  const struct {
    const char* path;
    int style;
    const char* result;
  } cases[] = {
      {"", psMacOS9, ":"},      {"HD:", psMacOS9, "HD:"}, {"C:\\x", psWindows, "C:\\x\\"},
      {"/a", psInternal, "/a/"}, {"/a/", psPosix, "/a/"}, {"", psHost, "/"},
      {"/a", 5, "/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(XFileSpec::AddEndingPathDelim(UniString(c.path), static_cast<enumPathStyle>(c.style))),
              c.result)
        << c.path << " " << c.style;
}

TEST(LocationNames, GetFileExt) {
  // The extension runs from the last '.' and includes it; a leading dot makes the whole name the
  // extension, and a name without a dot gives "".
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {{"archive.tar.gz", ".gz"}, {"README", ""}, {".profile", ".profile"}, {"a.", "."}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(Utf8(XFileSpec::GetFileExt(UniString(c.name))), c.ext) << c.name;
}

class LocationModel : public ::testing::Test {
 protected:
  ScopedVolumes m_volumes{zqvtest::MacVolumes()};
};

TEST_F(LocationModel, NameOfTheLocationPerRoot) {
  // A volume root, a bare server and "~" have no name; a share or an element below "~" is named by
  // its last element, with escapes kept in psInternal.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/Volumes/Backup", ""},     {"//srv/share", "share"}, {"//srv", ""}, {"~", ""},
      {"~/Documents", "Documents"}, {"/Users/x%2Fy", "x%2Fy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(Parsed(c.path).GetFileOrDirName(psInternal)), c.name) << c.path;

  XFileSpec spec = Parsed("/Users/x%2Fy");
  EXPECT_EQ(Utf8(spec.GetFileOrDirName(psPosix)), "x:y");
  EXPECT_EQ(Utf8(spec.GetFileOrDirName(psMacOS9)), "x/y");
  EXPECT_EQ(Utf8(spec.GetFileName(psWindows)), "x-y");
  // A default-constructed location gives an empty name.
  EXPECT_EQ(Utf8(XFileSpec().GetDirName(psPosix)), "");
}

TEST_F(LocationModel, RemoveFileOrDirNameNeverCutsTheRoot) {
  // The root element (volume, server or home) stays; a share is cut back to its server, which
  // renders as "/Network/srv" like a bare server.
  const struct {
    const char* path;
    const char* after;
  } cases[] = {
      {"/Volumes/Backup", "/Volumes/Backup"},
      {"/Volumes/Backup/a", "/Volumes/Backup"},
      {"//srv/share", "/Network/srv"},
      {"//srv", "/Network/srv"},
      {"~", "~"},
      {"~/Documents", "~"},
  };
  for (const auto& c : cases) {
    XFileSpec spec = Parsed(c.path);
    spec.RemoveFileOrDirName();
    EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), c.after) << c.path;
  }

  // A list whose first element is no root marker (names added to an empty
  // list) is left alone.
  XFileSpec plain = Parsed("/Volumes");
  plain.AddFileOrDirName(UniString("a"));
  plain.AddFileOrDirName(UniString("b"));
  plain.RemoveFileOrDirName();
  EXPECT_EQ(Utf8(plain.GetPath(psInternal, true)), "/a/b");
}

TEST_F(LocationModel, AddFileOrDirNameEscapesAndClearsTheCache) {
  // This first rendering is cached; the posix text after the add shows that the cache was dropped.
  XFileSpec spec = Parsed("/Users");
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Users");
  spec.AddFileOrDirName(UniString("a/b\\c"));
  // The internal form names the root volume, while the posix form renders "/Volumes/Macintosh HD"
  // as "/" and decodes %2F to ':'.
  EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), "/Volumes/Macintosh HD/Users/a%2Fb%5Cc");
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Users/a:b\\c");

  XFileSpec none;
  // Adding to an empty location leaves it empty and keeps the undefined-path text.
  none.AddFileOrDirName(UniString("x"));
  EXPECT_EQ(Utf8(none.GetPath(psInternal, true)), "");
  EXPECT_EQ(Utf8(none.ErrorString()), "A Path has not been defined.");
}

// Exposes the settings of a running file dialog, which copies must not carry.
class DialogLocation : public XFileSpec {
 public:
  using XFileSpec::XFileSpec;
  // Builds from any XFileSpec through the base copy constructor, which decides what is carried
  // over.
  DialogLocation(const XFileSpec& other) : XFileSpec(other) {}
  // Returns a reference so the test can both set and read the protected pointer.
  UniStringList*& FileTypes() { return m_ulstFileTypes; }
};

TEST_F(LocationModel, CopiesOwnTheirElementsAndCarryNoDialogTypes) {
  UniStringList types;
  DialogLocation original;
  original.Set(UniString("/Users/x"));
  // The original points at a local list; the copy must come out with null.
  original.FileTypes() = &types;
  ASSERT_EQ(Utf8(original.GetPath(psPosix, true)), "/Users/x");

  DialogLocation copy(original);
  EXPECT_EQ(copy.FileTypes(), nullptr);
  EXPECT_EQ(Utf8(copy.GetPath(psPosix, true)), "/Users/x");
  // Editing the copy leaves the original's path unchanged, so the element list is not shared.
  copy.AddFileOrDirName(UniString("y"));
  EXPECT_EQ(Utf8(copy.GetPath(psPosix, true)), "/Users/x/y");
  EXPECT_EQ(Utf8(original.GetPath(psPosix, true)), "/Users/x");

  DialogLocation assigned;
  assigned = original;
  assigned.RemoveFileOrDirName();
  EXPECT_EQ(Utf8(assigned.GetPath(psPosix, true)), "/Users");
  EXPECT_EQ(Utf8(original.GetPath(psPosix, true)), "/Users/x");
  // Self-assignment keeps the location intact.
  assigned = assigned;
  EXPECT_EQ(Utf8(assigned.GetPath(psPosix, true)), "/Users");

  XFileSpec empty;
  XFileSpec copyOfEmpty(empty);
  EXPECT_EQ(Utf8(copyOfEmpty.GetPath(psInternal, true)), "");
  EXPECT_EQ(Utf8(copyOfEmpty.ErrorString()), "A Path has not been defined.");
}

TEST_F(LocationModel, ClearForgetsEverything) {
  XFileSpec spec;
  // The "filemac:" prefix is stored as the protocol, which Clear empties along with the path.
  spec.Set(UniString("filemac:/Macintosh HD/a"));
  EXPECT_EQ(Utf8(spec.GetProtocol()), "filemac");
  spec.Clear();
  EXPECT_EQ(Utf8(spec.GetProtocol()), "");
  EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "A Path has not been defined.");
}

}  // namespace
