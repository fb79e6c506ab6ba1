// XFileSpec on this build: the volumes and the root volume as they are now
// (files/VolumeCache.cpp keeps them), system folders, the home folder,
// platform references, Mac error texts and the locations of the plug-in and
// the application.
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/VolumeCache.h"
#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

using namespace PathText;

namespace {

// Tries strict UTF-8 first. When the bytes are refused (invalid UTF-8 or a 0 byte), it builds the
// text from the raw bytes and their count through the other UniString constructor, so a volume
// name or mount point always yields some text.
UniString FromNativeLoose(const std::string& bytes) {
  UniString text;
  if (!PosixPath::FromNative(bytes, &text)) text = UniString(bytes.c_str(), 101, static_cast<int>(bytes.size()));
  return text;
}

// A native path component as an element: "%", the backslash and ":" escaped
// (a ":" in a native name is a "/" in the name, as the Mac presents it).
UniString NativeToElement(const UniString& text) {
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  std::vector<unsigned short> out;
  // Each escape adds two units to the text, so the reserve leaves room for a few without growing.
  // For example "a:b%c" becomes "a%2Fb%25c".
  out.reserve(static_cast<size_t>(length) + 8);
  for (int i = 0; i < length; ++i) {
    switch (units[i]) {
      case '%': AppendAscii(&out, "%25"); break;
      case '\\': AppendAscii(&out, "%5C"); break;
      case ':': AppendAscii(&out, "%2F"); break;
      default: out.push_back(units[i]);
    }
  }
  return MakeString(out);
}


// Points out at a native path and checks that it (or its folder) exists.
bool SetLocationFromNative(XFileSpec* out, const std::string& native, const char* logPrefix) {
  FSRef ref{native};
  // Set fails when ParseFSRef reports an error, such as a relative or non-UTF-8 path or no volume
  // list. Only a location that passes both checks is logged.
  if (!out->Set(&ref) || !out->IsValid(nullptr, nullptr, false)) return false;
  DebugOutput(dlInfo, UniString(logPrefix) + out->GetPath(psInternal, true));
  return true;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX + 1];
  // readlink writes no terminating 0 and cuts a longer target at PATH_MAX bytes, so the string is
  // built from the returned length. Any failure gives an empty string, which callers treat as no
  // location.
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

// ------------------------------------------------------------------ volumes

std::vector<stcVolumeName> VolumeCache::ReadVolumes() {
  std::vector<stcVolumeName> volumes;
  // The root volume goes first with an empty mount point; ParseFSRef starts from the front entry
  // as its default, so paths under no other mount land here.
  volumes.push_back({XFileSpec::GetRootVolumeName(), UniString()});
  for (const FilePlatform::stcVolume& volume : FilePlatform::ListVolumes()) {
    stcVolumeName entry{FromNativeLoose(volume.name), UniString()};
    DebugOutput(dlInfo, UniString("XFileSpec::GetVolumeNames: Found Volume: ") + entry.name);
    std::string mount = volume.mountPoint;
    // A trailing "/" is dropped so the mount point can be prefix-matched against paths without
    // one. The entry mounted at "/" itself thereby gets an empty mount point, which ParseFSRef's
    // length test never picks over the front entry.
    if (!mount.empty() && mount.back() == '/') mount.pop_back();
    entry.mountPoint = FromNativeLoose(mount);
    DebugOutput(dlInfo, UniString("XFileSpec::GetVolumeNames: ... Mount Point: ") + entry.mountPoint);
    volumes.push_back(std::move(entry));
  }
  return volumes;
}

UniString VolumeCache::ReadRootVolumeName() {
  for (const FilePlatform::stcVolume& volume : FilePlatform::ListVolumes())
    if (volume.mountPoint == "/") return FromNativeLoose(volume.name);
  return UniString();
}

// ------------------------------------------------------------------ references

void XFileSpec::ParseFSRef(FSRef* ref, UniStringList* out) {
  clsFuncDebug trace("XFileSpec::ParseFSRef", dlFull);
  m_ustrErrorString.Clear();
  if (!out) return;
  out->Clear();
  UniString path;
  if (!ref || ref->path.empty() || ref->path[0] != '/' || !PosixPath::FromNative(ref->path, &path)) {
    m_ustrErrorString = "Could not create URL from FSRef.";
    return;
  }
  trace.Output(dlInfo, UniString("Passed in path is \"") + path + "\"");

  const std::vector<stcVolumeName>* volumes = GetVolumeList();
  if (!volumes || volumes->empty()) {
    m_ustrErrorString = "Could not get Volume Names.";
    return;
  }
  // The volume mounted at the longest mount point that holds the path (the
  // root volume, mounted at "/", when no other does).
  const stcVolumeName* volume = &volumes->front();
  // Example: with mount points "/media" and "/media/usb" and path "/media/usb/a", both pass the
  // "/" boundary test, and the longer one wins with mountLength 10. A mount "/med" is skipped
  // because the path's next unit is "i", not "/".
  int mountLength = 0;
  for (const stcVolumeName& candidate : *volumes) {
    const int length = candidate.mountPoint.Length();
    if (length <= mountLength || length > path.Length()) continue;
    if (path.Left(length) != candidate.mountPoint) continue;
    if (length < path.Length() && path.GetBytes()[length] != '/') continue;
    volume = &candidate;
    mountLength = length;
  }

  // Cut the rest at every "/", leaving out empty parts; each part becomes an element.
  const UniString rest = path.SubString(mountLength + 1, -1);
  const unsigned short* units = rest.GetBytes();
  const int length = rest.Length();
  std::vector<UniString> elements;
  int start = 0;
  // The extra pass at i == length closes the last part. Empty parts are skipped, so "a//b/" gives
  // just "a" and "b".
  for (int i = 0; i <= length; ++i) {
    if (i < length && units[i] != '/') continue;
    if (i > start) elements.push_back(NativeToElement(UniString(units + start, i - start)));
    start = i + 1;
  }
  if (elements.empty() && mountLength == 0) trace.Output(dlInfo, "Path is empty, defaulting to root.");
  else trace.Output(dlInfo, UniString("Path list has ") + UniString(static_cast<long>(elements.size())) + " items");
  // The list takes the "Volumes" form: the marker, the volume name with its slashes encoded, then
  // the escaped elements. RenderPath reads this form back through FindVolume.
  out->Add(UniString("Volumes"));
  out->Add(EncodeSlashes(volume->name));
  for (const UniString& element : elements) out->Add(element);
}

bool XFileSpec::Set(FSRef* ref) {
  m_ustrErrorString.Clear();
  // Cached renderings are cleared first so no text from the old location survives. On failure the
  // list is dropped, so a failed Set leaves no path at all.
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
  // The full form needs an existing file or folder. The parent form is taken as rendered, and
  // either must then pass Probe (exists, begins with "/") and convert to native bytes.
  const UniString path = full ? ((isFolder || isFile) ? GetPath(psPosix, true) : UniString())
                              : GetPath(psPosix, false);
  if (path.IsEmpty()) return false;
  std::string native;
  if (PosixPath::Probe(path, nullptr) != 0 || !PosixPath::ToNative(path, &native)) return false;
  if (ref) ref->path = native;
  return true;
}

void XFileSpec::GetUserPath(UniStringList* out) {
  m_ustrErrorString.Clear();
  if (!out) return;
  out->Clear();
  std::string home;
  if (FilePlatform::ResolveFolder(FilePlatform::kHomeFolder, &home) != 0) {
    m_ustrErrorString = "Could not get User Folder.";
    return;
  }
  FSRef ref{home};
  ParseFSRef(&ref, out);
  // A partial list is cleared on failure: RenderPath treats a home list with no entries as the
  // sign that "~" has no path.
  if (m_ustrErrorString.IsNotEmpty()) out->Clear();
}

// ------------------------------------------------------------------ system folders

bool XFileSpec::FindSysFolder(enumSysFolder folder) {
  clsFuncDebug trace("XFileSpec::FindSysFolder", dlFull);
  m_ustrErrorString.Clear();
  bool ok = false;
  // The range test relies on the enumerators from sfSystem to sfTemporaryItems being contiguous.
  if (folder < sfSystem || folder > sfTemporaryItems) {
    m_ustrErrorString = "Unknown System Folder Type.";
  } else {
    std::string native;
    const long err = FilePlatform::ResolveFolder(folder, &native);
    if (err != 0) {
      m_ustrErrorString = UniString("Error getting System Folder: ") + GetMacError(err);
    } else {
      FSRef ref{native};
      ok = Set(&ref);
    }
  }
  if (m_ustrErrorString.IsNotEmpty())
    trace.Output(dlError, m_ustrErrorString);
  else
    trace.Output(dlResult, GetPath(psInternal, true));
  return ok;
}


// ------------------------------------------------------------------ locations

bool My_GetPluginLocationX(XFileSpec* out) {
  if (!out) return false;
  out->Clear();
  // The file that holds this code: the plug-in module (or, when the file
  // layer is linked into a program, that program).
  std::string native;
  Dl_info info;
  // dladdr on this function's own address names the file that holds it. realpath makes that name
  // absolute, and the executable is the fallback when either step gives nothing.
  if (dladdr(reinterpret_cast<void*>(&My_GetPluginLocationX), &info) != 0 && info.dli_fname &&
      info.dli_fname[0] != 0) {
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved) {
      native = resolved;
      std::free(resolved);
    }
  }
  if (native.empty()) native = ExecutablePath();
  if (native.empty()) return false;
  return SetLocationFromNative(out, native, "My_GetPluginLocationX: ");
}

bool My_GetAppLocationX(XFileSpec* out) {
  if (!out) return false;
  out->Clear();
  // The application is taken as the running executable, read through /proc/self/exe.
  const std::string native = ExecutablePath();
  if (native.empty()) return false;
  return SetLocationFromNative(out, native, "My_GetAppLocationX: ");
}
