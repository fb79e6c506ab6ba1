// The test environment on Windows: a private folder under %TEMP% holding
// HOME, the XDG folders and TMPDIR (for code that reads them), TEMP and TMP;
// TZ is UTC for the C run time (the system's zone is the one the process
// started with, see TestEnv.h). Every test program of one run shares the one
// system of named objects, so the debug log's mutex gets the process id.
#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/win/DebugLock.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace zqvtest {

std::string& TempRootStorage();

void SetEnvironmentValue(const char* name, const char* value) {
  // _putenv_s sets the C run time's copy and the system's; an empty value
  // removes the variable.
  _putenv_s(name, value ? value : "");
}

namespace {

fs::path MakeRoot() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("cannot find the temporary folder");
  const fs::path base(temp);
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const fs::path candidate = base / (L"zqv-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(GetTickCount() + attempt));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create the test folder");
}

}  // namespace

void InitTestEnvironment() {
  // A test that crashes ends its process at once, with no debugger or dialog
  // waiting for a user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const fs::path root = MakeRoot();
  TempRootStorage() = root.u8string();
  const struct {
    const char* name;
    const char* sub;
  } vars[] = {{"HOME", "home"},
              {"XDG_CONFIG_HOME", "home/.config"},
              {"XDG_DATA_HOME", "home/.local/share"},
              {"XDG_CACHE_HOME", "home/.cache"},
              {"TMPDIR", "tmp"},
              {"TEMP", "tmp"},
              {"TMP", "tmp"}};
  for (const auto& v : vars) {
    const fs::path folder = (root / fs::u8path(v.sub)).make_preferred();
    fs::create_directories(folder);
    SetEnvironmentValue(v.name, folder.u8string().c_str());
  }
  SetEnvironmentValue("XDG_DESKTOP_DIR", nullptr);
  SetEnvironmentValue("XDG_DOCUMENTS_DIR", nullptr);
  SetEnvironmentValue("TZ", "UTC");
  SetDebugLockNameSuffix(L"." + std::to_wstring(GetCurrentProcessId()));
}

void CleanTestEnvironment() {
  std::error_code ec;
  if (!TempRootStorage().empty()) fs::remove_all(fs::u8path(TempRootStorage()), ec);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  m_hadPrevious = old != nullptr;
  if (old) m_previous = old;
  SetEnvironmentValue("TZ", tz);
}

ScopedTimeZone::~ScopedTimeZone() { SetEnvironmentValue("TZ", m_hadPrevious ? m_previous.c_str() : nullptr); }

// The C run time of Windows has its locales built in.
ScopedDecimalCommaLocale::ScopedDecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
  m_active = std::setlocale(LC_ALL, "German_Germany.1252") != nullptr &&
             std::string(std::localeconv()->decimal_point) == ",";
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }

namespace {

// Every window the thread would create is refused: CreateWindowEx fails.
LRESULT CALLBACK RefuseWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

ScopedNoDisplay::ScopedNoDisplay() : m_hook(SetWindowsHookExW(WH_CBT, RefuseWindows, nullptr, GetCurrentThreadId())) {
  if (!m_hook) throw std::runtime_error("cannot hook the thread's window creation");
}

ScopedNoDisplay::~ScopedNoDisplay() { UnhookWindowsHookEx(static_cast<HHOOK>(m_hook)); }

}  // namespace zqvtest
