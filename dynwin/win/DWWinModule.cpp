// The module that holds the Win32 back end's code.
#include "dynwin/win/DWWinModule.h"

HINSTANCE DWWinThisModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&DWWinThisModule), &module))
    return nullptr;
  return module;
}
