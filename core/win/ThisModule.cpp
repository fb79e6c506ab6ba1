// The module that holds the plug-in's code.
#include "core/win/ThisModule.h"

HMODULE WinThisModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&WinThisModule), &module))
    return nullptr;
  return module;
}
