// What the Windows tests of the file layer share: a fake drive table (drive
// C: labelled "Local Disk", drive Z:), a steady clock the test moves, a
// folder resolver that points the desktop into the test's own tree, and
// helpers that make and read files through plain Win32.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/UniString.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"
#include "tests/support/ShowUniString.h"
#include "tests/support/TestEnv.h"

namespace zqvwin {

inline std::wstring Wide(const std::string& utf8) {
  return FilePlatform::ToWide(UniString(utf8.c_str()));
}

inline std::string Utf8(const UniString& text) { return zqvtest::Utf8(text); }

// Under wine: the host's (Unix) path of a Windows path; empty elsewhere.
inline std::wstring HostPath(const std::wstring& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return std::wstring();
  char* name = unixName(path.c_str());
  const std::wstring answer = name ? Wide(name) : std::wstring();
  HeapFree(GetProcessHeap(), 0, name);
  return answer;
}

// Under wine: runs a program of the host with two path arguments and waits
// (up to 5 s) until `done` answers true. A host program's end is not seen
// through its process handle.
template <typename Done>
bool RunOnHost(const std::wstring& program, const std::wstring& options, const std::wstring& first,
               const std::wstring& second, Done done) {
  std::wstring command = program + L" " + options + L" \"" + first + L"\"";
  if (!second.empty()) command += L" \"" + second + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW((L"Z:" + program).c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int tries = 0; tries < 100; ++tries, Sleep(50))
    if (done()) return true;
  return false;
}

inline bool EntryExists(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Makes a symbolic link at `link` to `target` (plain Windows paths); false
// when none could be made. Wine 8 answers CreateSymbolicLinkW with success and
// makes nothing; there the link is made on the host's side, by its own "ln",
// and wine shows it as the system would (a link to a folder is a reparse
// point, opening a link reaches what it names).
inline bool MakeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  const std::wstring hostLink = HostPath(link), hostTarget = HostPath(target);
  if (hostLink.empty())
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) &&
           EntryExists(link);
  return !hostTarget.empty() && RunOnHost(L"/bin/ln", L"-s", hostTarget, hostLink, [&] { return EntryExists(link); });
}

// Removes a link made by MakeLink, never what it names. (Under wine the
// system's own calls may reach through the link: the host removes it.)
inline bool RemoveLink(const std::wstring& link, bool folder) {
  const std::wstring hostLink = HostPath(link);
  if (hostLink.empty()) return folder ? RemoveDirectoryW(link.c_str()) : DeleteFileW(link.c_str());
  return RunOnHost(L"/bin/rm", L"-f", hostLink, std::wstring(), [&] { return !EntryExists(link); });
}

// Fake drives, fake clock, fake folders; everything put back afterwards.
class WinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = Wide(zqvtest::MakeTempDir("win"));
    FilePlatform::SetSteadyClock([this] { return m_now; });
    UseDrives({Drive('C', FilePlatform::dtFixed, L"Local Disk"), Drive('Z', FilePlatform::dtFixed, L"")});
    FilePlatform::SetFolderResolver([this](int folder, std::wstring* path) {
      if (folder == sfDesktop) {
        *path = m_root + L"\\Users\\me\\Desktop";
        return true;
      }
      return FilePlatform::RealResolveFolder(folder, path);
    });
    CreateDirectoryW((m_root + L"\\Users").c_str(), nullptr);
    CreateDirectoryW((m_root + L"\\Users\\me").c_str(), nullptr);
    CreateDirectoryW((m_root + L"\\Users\\me\\Desktop").c_str(), nullptr);
  }
  void TearDown() override {
    WinCalls::SetFaultInjector(nullptr);
    FilePlatform::SetShareConnector(nullptr);
    FilePlatform::SetFolderResolver(nullptr);
    FilePlatform::SetSteadyClock(nullptr);
    FilePlatform::SetDriveSource(nullptr);
  }

  static FilePlatform::stcDrive Drive(char letter, unsigned type, const std::wstring& label,
                                      std::int64_t size = 1 << 20) {
    FilePlatform::stcDrive drive;
    drive.letter = letter;
    drive.type = type;
    drive.label = label;
    drive.size = size;
    return drive;
  }
  void UseDrives(std::vector<FilePlatform::stcDrive> drives) {
    m_drives = std::move(drives);
    FilePlatform::SetDriveSource([this] {
      ++m_driveReads;
      return m_drives;
    });
  }

  // A location from a Windows path.
  static XFileSpec At(const std::wstring& path) {
    XFileSpec spec;
    EXPECT_TRUE(spec.Set(FilePlatform::FromWide(path))) << Utf8(FilePlatform::FromWide(path));
    return spec;
  }
  std::wstring In(const std::wstring& relative) const { return m_root + L"\\" + relative; }
  void MakeFolder(const std::wstring& relative) const { ASSERT_TRUE(CreateDirectoryW(In(relative).c_str(), nullptr)); }
  void MakeFile(const std::wstring& relative, const std::string& content = std::string()) const {
    const HANDLE handle =
        CreateFileW(In(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!content.empty()) WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(handle);
  }
  bool IsFolder(const std::wstring& relative) const { return WinCalls::FolderExists(In(relative)); }
  bool IsFile(const std::wstring& relative) const { return WinCalls::FileExists(In(relative)); }
  std::string ReadAll(const std::wstring& relative) const {
    const HANDLE handle = CreateFileW(In(relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(handle);
    return content;
  }

  std::wstring m_root;  // the test's own folder (a plain Windows path)
  unsigned long long m_now = 1000;
  std::vector<FilePlatform::stcDrive> m_drives;
  int m_driveReads = 0;
};

}  // namespace zqvwin
