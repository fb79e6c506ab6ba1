/*
 * Ends the process through TerminateProcess, and finds the module's file by asking which module
 * holds one of its own functions, then converts its wide path to UTF-8.
 */
#include "tests/e2e/testmodule/TestProcess.h"

#include <windows.h>

void KillThisProcess() noexcept {
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) Sleep(INFINITE);  // the process is ending
}

std::string ThisModulePath() noexcept {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisModulePath), &module))
    return std::string();
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(module, path, DWORD(MAX_PATH * 4));
  // A length that fills the buffer means the path was cut off, so it answers empty rather than a
  // partial path.
  if (length == 0 || length >= MAX_PATH * 4) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, path, int(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, path, int(length), &utf8[0], size, nullptr, nullptr);
  return utf8;
}
