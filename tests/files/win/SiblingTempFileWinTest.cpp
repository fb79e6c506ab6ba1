// Saving whole on Windows: the temporary file takes the target's place, and a
// save that fails part-way leaves the old file as it was.
#include <windows.h>

#include <string>

#include "files/SiblingTempFile.h"
#include "files/XFileStream.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

class SiblingTempFileWin : public WinFileTest {
 protected:
  bool Save(const std::wstring& name, const std::string& contents, UniString* error) {
    XFileSpec target = At(In(name));
    XSiblingTempFile temp;
    if (!temp.Create(target, error)) return false;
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

}  // namespace
}  // namespace zqvwin
