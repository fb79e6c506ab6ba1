// The charset tables of the Windows build are RCDATA resources of the module
// that holds this code (win/ZQV_Audit_WIN.rc, compiled into every program and
// DLL that links core), found by name, their words little-endian.
#include "core/CharsetResource.h"

#include <windows.h>

#include "core/win/ThisModule.h"

namespace {

// The resource name of each table charset, 2 to 5.
const char* const kResourceNames[] = {"CS_ISO_8859_1", "CS_MacRoman", "CS_ISO_8859_2", "CS_MacCentEurope"};

}  // namespace

bool GetCharsetResource(int charset, stcCharsetResource* resource) {
  if (!resource || charset < 2 || charset > 5) return false;
  const HMODULE module = WinThisModule();
  if (!module) return false;
  // Resource names are matched without regard to case.
  const HRSRC found = FindResourceA(module, kResourceNames[charset - 2], MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!found) return false;
  const DWORD size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  resource->bytData = static_cast<unsigned char const*>(data);
  resource->intSize = size;
  resource->bolLittleEndian = true;
  return true;
}
