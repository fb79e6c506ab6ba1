// Saving whole on Windows: the temporary file takes the target's place, and a
// save that fails part-way leaves the old file as it was.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/SiblingTempFile.h"
#include "files/XFileStream.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

class SiblingTempFileWin : public WinFileTest {
 protected:
  bool Save(const std::wstring& name, const std::string& contents, UniString* error, bool followLink = true) {
    XFileSpec target = At(In(name));
    XSiblingTempFile temp;
    if (!temp.Create(target, error, followLink)) return false;
    XFileStream stream;
    if (!stream.AttachToFile(temp.File(), fmWrite, UniString("XFSDataFork"))) return false;
    stream.WriteBytes(reinterpret_cast<unsigned char const*>(contents.data()), static_cast<std::int64_t>(contents.size()));
    if (!stream.Detach(true)) return false;
    return temp.Commit(error);
  }
};

TEST_F(SiblingTempFileWin, ReplacesOrLeavesTheOldFile) {
  UniString error;
  ASSERT_TRUE(Save(L"prefs.txt", "new file", &error)) << Utf8(error);
  EXPECT_EQ(ReadAll(L"prefs.txt"), "new file");
  ASSERT_TRUE(Save(L"prefs.txt", "second", &error)) << Utf8(error);
  EXPECT_EQ(ReadAll(L"prefs.txt"), "second");
  EXPECT_FALSE(GetFileAttributesW(In(L"prefs.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // The replacement fails: the old contents stay, the temporary file goes.
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    return call == WinCalls::wcReplaceFile ? ERROR_ACCESS_DENIED : 0;
  });
  EXPECT_FALSE(Save(L"prefs.txt", "lost", &error));
  EXPECT_EQ(Utf8(error), "Could not rename Temporary File; WinError: " + Utf8(XFileSpec::GetWinError(ERROR_ACCESS_DENIED)));
  WinCalls::SetFaultInjector(nullptr);
  EXPECT_EQ(ReadAll(L"prefs.txt"), "second");
  UniStringList names;
  ASSERT_TRUE(At(m_root).XListFiles(&names, psWindows));
  for (unsigned i = 0; i < names.Count(); ++i) EXPECT_EQ(Utf8(names.At(i)).find(".zqv-save-"), std::string::npos);
}

// The names left in a folder of the test's tree.
std::vector<std::string> Listed(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(FilePlatform::FromWide(name)));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring Final(const std::wstring& path) {
  std::wstring resolved;
  return WinCalls::FinalPath(path, &resolved) == 0 ? resolved : L"<none>";
}

// A save through a link replaces the file it names and keeps the link; a save
// told not to follow replaces the link itself and leaves that file alone.
TEST_F(SiblingTempFileWin, LinkFollowedOrReplacedAsEntry) {
  MakeFolder(L"real");
  MakeFile(L"real\\prefs.txt", "old");
  if (!MakeLink(In(L"prefs.txt"), In(L"real\\prefs.txt"), false)) GTEST_SKIP() << "no links on this system";
  ASSERT_NE(Final(In(L"prefs.txt")), In(L"prefs.txt"));

  UniString error;
  ASSERT_TRUE(Save(L"prefs.txt", "followed", &error)) << Utf8(error);
  EXPECT_EQ(ReadAll(L"real\\prefs.txt"), "followed");
  EXPECT_EQ(Final(In(L"prefs.txt")), Final(In(L"real\\prefs.txt")));  // still the link
  EXPECT_EQ(Listed(In(L"real")), std::vector<std::string>{"prefs.txt"});

  ASSERT_TRUE(Save(L"prefs.txt", "entry", &error, false)) << Utf8(error);
  EXPECT_EQ(ReadAll(L"prefs.txt"), "entry");
  EXPECT_EQ(ReadAll(L"real\\prefs.txt"), "followed");
  EXPECT_EQ(Final(In(L"prefs.txt")), Final(m_root) + L"\\prefs.txt");  // a file of its own now
  EXPECT_EQ(Listed(m_root), (std::vector<std::string>{"Users", "prefs.txt", "real"}));

  // A plain file is replaced in place whichever way it is asked.
  ASSERT_TRUE(Save(L"prefs.txt", "plain", &error, false)) << Utf8(error);
  ASSERT_TRUE(Save(L"real\\prefs.txt", "plain too", &error, true)) << Utf8(error);
  EXPECT_EQ(ReadAll(L"prefs.txt"), "plain");
  EXPECT_EQ(ReadAll(L"real\\prefs.txt"), "plain too");
}

}  // namespace
}  // namespace zqvwin
