// XFileSpec::XListFiles on Windows: "." and "..", escaped names in both forms,
// recursion, the attribute bits, an empty folder and a junction that is never
// walked into.
#include <windows.h>

#include <string>
#include <vector>

#include "core/NamedValues.h"
#include "core/UniStringList.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

// Keeps the listing's order, so callers compare it with an exact sequence.
std::vector<std::string> Names(const clsMultiVar& items) {
  std::vector<std::string> names;
  for (const clsSingleVar& item : items) names.push_back(Utf8(item.GetName()));
  return names;
}

// Finds the named item's nested list; when the item is missing or holds no list, records a failure
// and returns a shared empty list so the caller's checks still run.
const clsMultiVar& Entry(const clsMultiVar& items, const char* name) {
  clsMultiVar::const_iterator found;
  if (!items.GetVar(UniString(name), found) || !found->GetArrayValue()) {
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

// A link to a folder that the system lists as a reparse point.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  // True only when the link exists and shows both the folder and reparse-point bits; a link made
  // any other way makes the caller skip.
  return MakeLink(link, target, true) &&
         (GetFileAttributesW(link.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// Names with a percent sign test the escaping: the internal style writes % as %25, the Windows
// style leaves it; 50%.txt holds 5 bytes, B.txt none.
class ListFilesWin : public WinFileTest {
 protected:
  void SetUp() override {
    WinFileTest::SetUp();
    MakeFolder(L"top");
    MakeFile(L"top\\50%.txt", "12345");
    MakeFolder(L"top\\a%b");
    MakeFile(L"top\\a%b\\inner.txt", "x");
    MakeFile(L"top\\B.txt");
  }
};

TEST_F(ListFilesWin, NamesInBothForms) {
  XFileSpec top = At(In(L"top"));
  UniStringList names;
  ASSERT_TRUE(top.XListFiles(&names, psWindows)) << Utf8(top.ErrorString());
  std::vector<std::string> shown;
  for (unsigned i = 0; i < names.Count(); ++i) shown.push_back(Utf8(names.At(i)));
  // "." and ".." come first, and the whole order is compared exactly.
  EXPECT_EQ(shown, (std::vector<std::string>{".", "..", "50%.txt", "a%b", "B.txt"}));
  ASSERT_TRUE(top.XListFiles(&names, psInternal));
  // Index 2 is the first real entry after "." and "..".
  EXPECT_EQ(Utf8(names.At(2)), "50%25.txt");

  clsMultiVar items;
  // Not recursive and attribute bits 0: names only.
  ASSERT_TRUE(top.XListFiles(&items, false, 0, psInternal));
  EXPECT_EQ(Names(items), (std::vector<std::string>{".", "..", "50%25.txt", "a%25b", "B.txt"}));
  EXPECT_EQ(Text(Entry(items, "a%25b"), "Items"), "<none>");  // not recursive
  EXPECT_EQ(Text(Entry(items, "50%25.txt"), "Type"), "<none>");  // bits 0 and 1 add nothing
  ASSERT_TRUE(top.XListFiles(&items, false, 1, psInternal));
  // Bit 1 alone gives each entry an empty list of fields.
  EXPECT_EQ(Entry(items, "50%25.txt").Count(), 0u);
}

TEST_F(ListFilesWin, RecursiveWithAttributes) {
  XFileSpec top = At(In(L"top"));
  clsMultiVar items;
  // Recursive; together these bits give the Type, Size, ModDate and CreationDate fields checked
  // below, though this test does not tell which bit gives which.
  ASSERT_TRUE(top.XListFiles(&items, true, 2 | 4 | 8 | 16, psInternal)) << Utf8(top.ErrorString());
  const clsMultiVar& file = Entry(items, "50%25.txt");
  EXPECT_EQ(Text(file, "Type"), "file");
  EXPECT_EQ(Text(file, "Size"), "5");
  EXPECT_NE(Text(file, "ModDate"), "<none>");
  EXPECT_NE(Text(file, "CreationDate"), "<none>");
  const clsMultiVar& folder = Entry(items, "a%25b");
  EXPECT_EQ(Text(folder, "Type"), "dir");
  // A folder's size is reported as 0.
  EXPECT_EQ(Text(folder, "Size"), "0");
  clsMultiVar::const_iterator sub;
  ASSERT_TRUE(folder.GetVar(UniString("Items"), sub));
  ASSERT_NE(sub->GetArrayValue(), nullptr);
  // The nested listing carries its own "." and "..".
  EXPECT_EQ(Names(*sub->GetArrayValue()), (std::vector<std::string>{".", "..", "inner.txt"}));
  // "." and ".." are never walked into.
  EXPECT_EQ(Text(Entry(items, ".."), "Items"), "<none>");
}

TEST_F(ListFilesWin, EmptyFolderAndFailures) {
  MakeFolder(L"empty");
  XFileSpec empty = At(In(L"empty"));
  clsMultiVar items;
  EXPECT_TRUE(empty.XListFiles(&items, true, 2, psInternal)) << Utf8(empty.ErrorString());
  // Accepts an empty list as well as "." and ".." alone.
  for (const std::string& name : Names(items)) EXPECT_TRUE(name == "." || name == "..") << name;

  XFileSpec file = At(In(L"top\\B.txt"));
  EXPECT_FALSE(file.XListFiles(&items, false, 0, psInternal));
  // The error names only the last element, not the full path.
  EXPECT_EQ(Utf8(file.ErrorString()), "Folder is not a Folder (it's a File): B.txt");
  XFileSpec missing = At(In(L"gone"));
  UniStringList names;
  EXPECT_FALSE(missing.XListFiles(&names, psInternal));
  EXPECT_EQ(Utf8(missing.ErrorString()), "Folder does not exist: gone");
  // The null-list text is reported although the folder is also missing.
  EXPECT_FALSE(missing.XListFiles(static_cast<UniStringList*>(nullptr), psInternal));
  EXPECT_EQ(Utf8(missing.ErrorString()), "Ouput File Name List is NULL.");
}

TEST_F(ListFilesWin, JunctionsAreListedNeverWalked) {
  // A link inside the folder it points at: walking it would never end.
  if (!MakeFolderLink(In(L"top\\loop"), In(L"top"))) GTEST_SKIP() << "no folder link can be made here";
  // Gone before anything else walks the tree, whatever the outcome.
  struct stcLinkRemover {
    std::wstring link;
    // Runs at scope end even when an ASSERT returns early, so no loop is left in the tree for
    // later walks or cleanup.
    ~stcLinkRemover() { EXPECT_TRUE(RemoveLink(link, true)); }
  } remover{In(L"top\\loop")};
  XFileSpec top = At(In(L"top"));
  clsMultiVar items;
  // The recursive walk must finish although the link points back at top.
  ASSERT_TRUE(top.XListFiles(&items, true, 2, psInternal)) << Utf8(top.ErrorString());
  const clsMultiVar& loop = Entry(items, "loop");
  EXPECT_EQ(Text(loop, "Type"), "dir");
  // Listed as a folder, yet with no nested Items.
  EXPECT_EQ(Text(loop, "Items"), "<none>");
  EXPECT_TRUE(top.XLinkExists(UniString("loop")));
  // An ordinary folder is no link; its name is given in raw form.
  EXPECT_FALSE(top.XLinkExists(UniString("a%b")));
}

}  // namespace
}  // namespace zqvwin
