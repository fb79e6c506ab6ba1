// How the file layer maps its Mac-like model onto Linux, in one place.
//
// The location model knows volumes, a home folder, system folders and Mac OS
// error numbers. On this build:
// - there is one volume, the root file system, under the fixed name
//   kRootVolumeName; Linux mounts are not volumes, so that a mount such as
//   "/boot/efi" or a stick labelled "home" never takes over a path;
// - "~" is $HOME (else the password database's home folder);
// - system folders come from the XDG variables and fixed folders (table in
//   FilePlatform.cpp);
// - operating-system errors are reported as the Mac error numbers whose texts
//   XFileSpec::GetMacError has (MacErrorFromErrno).
//
// Three seams have a real body and a setter, so that tests can install fake
// volumes (also volumes "mounted" on temporary folders), a clock for the
// 15-second caches, and a folder resolver that fails.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace FilePlatform {

// The name of the root volume, as paths and the host form show it.
extern const char* const kRootVolumeName;

// One volume: its name and the native path of its root folder (UTF-8).
struct stcVolume {
  std::string name;
  std::string mountPoint;
};

// Volume source: the volumes in enumeration order. The root volume is the one
// whose mount point is "/".
using VolumeSource = std::function<std::vector<stcVolume>()>;
std::vector<stcVolume> ListVolumes();
// Installs a volume source (an empty function restores the real one) and drops
// the volume caches, so that the next use sees the new volumes at once.
void SetVolumeSource(VolumeSource source);

// Steady clock in whole seconds; the volume caches live 15 of them.
using SteadyClock = std::function<unsigned long long()>;
unsigned long long SteadySeconds();
void SetSteadyClock(SteadyClock clock);  // empty: the real clock

// Folder resolver: folder kHomeFolder is the user's home folder, 0 to 9 the
// system folders of enumSysFolder. Answers 0 and the folder's native path, or a
// Mac error number. System folders that belong to the user are made when missing.
constexpr int kHomeFolder = -1;
using FolderResolver = std::function<long(int folder, std::string* path)>;
long ResolveFolder(int folder, std::string* path);
long RealResolveFolder(int folder, std::string* path);
void SetFolderResolver(FolderResolver resolver);  // empty: the real resolver

// The Mac error number that stands for an errno value.
long MacErrorFromErrno(int err);

// Looks at one native path (following a final symbolic link): 0 when the entry
// exists, with whether it is a folder; otherwise the Mac error number. A path
// that does not begin with "/" answers -35 (no such volume).
long ProbePath(const std::string& path, bool* isFolder);

// Whether the entry at a native path is itself a symbolic link (a final link
// is not followed; it may point at anything, or at nothing).
bool IsSymbolicLink(const std::string& path);

// Drops the volume caches of XFileSpec (defined with them).
void ResetVolumeCaches();

}  // namespace FilePlatform
