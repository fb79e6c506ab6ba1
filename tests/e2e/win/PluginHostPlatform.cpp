#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/e2e/PluginHost.h"

namespace e2e {

const char kHelpLineEnd[] = "\r\n";
const char kPrefsLineEnd[] = "\r\n";

namespace {

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kLocalAppData[] = L"Local AppData";

void Store(const std::wstring& value, DWORD type) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, type, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

XScopedUserPrefsFolder::XScopedUserPrefsFolder(const std::string& folder) {
  wchar_t previous[MAX_PATH * 2] = {};
  DWORD size = sizeof previous;
  m_hadPrevious = RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                               RRF_NOEXPAND, nullptr, previous, &size) == ERROR_SUCCESS;
  if (m_hadPrevious) m_previous = std::filesystem::path(previous).u8string();
  Store(std::filesystem::u8path(folder).wstring(), REG_SZ);
}

XScopedUserPrefsFolder::~XScopedUserPrefsFolder() {
  if (m_hadPrevious) {
    Store(std::filesystem::u8path(m_previous).wstring(), REG_EXPAND_SZ);
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData);
  }
}

}  // namespace e2e
