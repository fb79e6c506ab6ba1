// XFileSpec on this build: the volume list (drive labels and letters) and the
// root volume as they are now (files/VolumeCache.cpp keeps them), system
// folders, platform references, error texts and the locations of the plug-in
// and the application.
#include <windows.h>

#include <vector>

#include "core/DebugLog.h"
#include "core/win/ThisModule.h"
#include "files/PathText.h"
#include "files/VolumeCache.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"

using namespace PathText;

namespace {

// The module's path in a buffer of the longest path the system has (32768
// units); a full buffer means the path was cut, which fails.
bool ModulePath(HMODULE module, std::wstring* path) {
  std::vector<wchar_t> buffer(32768);
  SetLastError(0);
  const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size() || GetLastError() == ERROR_INSUFFICIENT_BUFFER) return false;
  *path = std::wstring(buffer.data(), length);
  return true;
}

bool SetLocationFromPath(XFileSpec* out, const std::wstring& path, const char* logPrefix) {
  if (!out->Set(FilePlatform::FromWide(path)) || !out->IsValid(nullptr, nullptr, false)) return false;
  DebugOutput(dlInfo, UniString(logPrefix) + out->GetPath(psInternal, true));
  return true;
}

}  // namespace

// ------------------------------------------------------------------ volumes

// The drives as volumes: named by their labels (made unique; the letter
// when a drive has none), mounted at their letters; drive C: also comes
// first (or "C" when there is none).
std::vector<stcVolumeName> VolumeCache::ReadVolumes() {
  std::vector<stcVolumeName> fresh;
  stcVolumeName root{UniString("C"), UniString("C")};
  const auto taken = [&fresh](const UniString& label) {
    for (const stcVolumeName& volume : fresh)
      if (volume.name.UpperCase() == label.UpperCase()) return true;
    return false;
  };
  for (const FilePlatform::stcDrive& drive : FilePlatform::ListDrives()) {
    if (drive.letter < 'A' || drive.letter > 'Z') continue;
    const UniString letter(static_cast<unsigned short>(drive.letter));
    DebugOutput(dlInfo, UniString("XFileSpec::GetVolumeNames: Found Drive: ") + letter);
    bool listed = false;
    if (drive.letter == 'A' || drive.letter == 'B') {
      DebugOutput(dlInfo, "XFileSpec::GetVolumeNames: ...Drive is a Floppy Drive");
      if (drive.letter == 'A') fresh.push_back({letter, letter});
      continue;
    }
    switch (drive.type) {
      case FilePlatform::dtRemovable:
      case FilePlatform::dtCdRom:
        DebugOutput(dlInfo, "XFileSpec::GetVolumeNames: ...Drive is a Removable or CDRom Drive");
        listed = drive.size >= 0;
        if (listed)
          DebugOutput(dlInfo, "XFileSpec::GetVolumeNames: ...Removable Drive Size is not Zero; adding to list");
        break;
      case FilePlatform::dtFixed:
      case FilePlatform::dtRemote:
      case FilePlatform::dtRamDisk:
        DebugOutput(dlInfo, "XFileSpec::GetVolumeNames: ...Drive is a Fixed, Network, or RamDisk Drive");
        listed = true;
        break;
      default:
        break;
    }
    if (!listed) continue;
    UniString label = letter;
    if (!drive.label.empty()) {
      const UniString name = FilePlatform::FromWide(drive.label);
      label = name;
      for (long n = 2; taken(label); ++n) label = name + " (" + UniString(n) + ")";
      DebugOutput(dlInfo, UniString("XFileSpec::GetVolumeNames: ...Drive has the Name: ") + label);
    }
    fresh.push_back({label, letter});
    if (drive.letter == 'C') root = fresh.back();
  }
  fresh.insert(fresh.begin(), root);
  return fresh;
}

UniString VolumeCache::ReadRootVolumeName() {
  const std::wstring label = FilePlatform::RootDriveLabel();
  return label.empty() ? UniString("C") : FilePlatform::FromWide(label);
}

// ------------------------------------------------------------------ references

void XFileSpec::ParseFSRef(FSRef* ref, UniStringList* out) {
  m_ustrErrorString.Clear();
  if (!out) return;
  out->Clear();
  XFileSpec parsed;
  if (!ref || ref->path.empty() || !parsed.Set(FilePlatform::FromWide(ref->path)) || !parsed.m_ulstPathList) {
    m_ustrErrorString = "Could not create URL from FSRef.";
    return;
  }
  for (const UniString& element : *parsed.m_ulstPathList) out->Add(element);
}

bool XFileSpec::Set(FSRef* ref) {
  m_ustrErrorString.Clear();
  ClearPathStrings();
  if (!MakeEmptyPathList()) return false;
  ParseFSRef(ref, m_ulstPathList.get());
  if (m_ustrErrorString.IsNotEmpty()) {
    DropPathList();
    return false;
  }
  return true;
}

bool XFileSpec::GetFSRef(FSRef* ref, bool full) {
  bool isFolder = false, isFile = false;
  if (!IsValid(&isFolder, &isFile, true)) return false;
  const UniString path = GetPath(psWindows, full);
  if (path.IsEmpty()) return false;
  const std::wstring wide = FilePlatform::ToWide(path);
  if (!WinCalls::FolderExists(wide) && !WinCalls::FileExists(wide)) return false;
  if (ref) ref->path = wide;
  return true;
}

// ------------------------------------------------------------------ system folders

bool XFileSpec::FindSysFolder(enumSysFolder folder) {
  m_ustrErrorString.Clear();
  std::wstring path;
  bool ok = false;
  if (folder >= sfSystem && folder <= sfTemporaryItems && FilePlatform::ResolveFolder(folder, &path) &&
      !path.empty()) {
    // A parsed path that fails leaves no location; the folder's own text is kept.
    Set(FilePlatform::FromWide(path));
    ok = m_ulstPathList != nullptr;
    if (!ok && m_ustrErrorString.IsEmpty()) m_ustrErrorString = "Could not parse the System Folder's path.";
  } else {
    m_ustrErrorString = "Unknown System Folder Type or Could not get System Folder.";
  }
  if (m_ustrErrorString.IsNotEmpty())
    DebugOutput(dlError, UniString("XFileSpec::FindSysFolder: ") + m_ustrErrorString);
  else if (DebugLevelWanted(dlResult))
    DebugOutput(dlResult, UniString("XFileSpec::FindSysFolder: ") + GetPath(psInternal, true));
  return ok;
}

UniString XFileSpec::GetWinError(unsigned long code) {
  if (code == 0) return UniString("No Error");
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length > 0 && message) {
    std::wstring text(message, length);
    LocalFree(message);
    // The system's line end closes the message; an error text goes on after it.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (!text.empty()) return FilePlatform::FromWide(text);
  } else if (message) {
    LocalFree(message);
  }
  char hex[16];
  wsprintfA(hex, "%08lX", code);
  return UniString("Could not get Win Error or Unknown Win Error; ErrorCode: 0x") + hex;
}

// ------------------------------------------------------------------ locations

bool My_GetPluginLocationX(XFileSpec* out) {
  if (!out) return false;
  out->Clear();
  // The module that holds this code: the plug-in DLL (or, when the file layer
  // is linked into a program, that program).
  const HMODULE module = WinThisModule();
  std::wstring path;
  if (!module || !ModulePath(module, &path)) return false;
  return SetLocationFromPath(out, path, "My_GetPluginLocationX: ");
}

bool My_GetAppLocationX(XFileSpec* out) {
  if (!out) return false;
  out->Clear();
  std::wstring path;
  if (!ModulePath(nullptr, &path)) return false;
  return SetLocationFromPath(out, path, "My_GetAppLocationX: ");
}
