/*
 * Points the current user's shell folders for local application data and the desktop at test
 * folders in the registry for the life of an XScopedUserFolders, and on destruction puts back
 * whatever was there before.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/e2e/PluginHost.h"

namespace e2e {

const char kHelpLineEnd[] = "\r\n";
const char kPrefsLineEnd[] = "\r\n";

namespace {

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// The preferences folder and the desktop, in the order of the members.
const wchar_t* const kValues[2] = {L"Local AppData", L"Desktop"};

void Store(const wchar_t* name, const std::wstring& value, DWORD type) {
  // The size given counts the terminating null, in bytes.
  RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, name, type, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

XScopedUserFolders::XScopedUserFolders(const std::string& config, const std::string& desktop) {
  const std::string* folders[2] = {&config, &desktop};
  for (int i = 0; i < 2; ++i) {
    wchar_t previous[MAX_PATH * 2] = {};
    DWORD size = sizeof previous;
    // RRF_NOEXPAND keeps environment references unexpanded, so the stored text can go back as
    // REG_EXPAND_SZ unchanged.
    m_hadPrevious[i] = RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kValues[i],
                                    RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, previous,
                                    &size) == ERROR_SUCCESS;
    if (m_hadPrevious[i]) m_previous[i] = std::filesystem::path(previous).u8string();
    Store(kValues[i], std::filesystem::u8path(*folders[i]).wstring(), REG_SZ);
  }
}

XScopedUserFolders::~XScopedUserFolders() {
  for (int i = 0; i < 2; ++i) {
    if (m_hadPrevious[i]) {
      Store(kValues[i], std::filesystem::u8path(m_previous[i]).wstring(), REG_EXPAND_SZ);
    } else {
      // A value that was absent before is deleted rather than left pointing at the test folder.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, kValues[i]);
    }
  }
}

}  // namespace e2e
