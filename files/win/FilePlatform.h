// How the file layer maps its location model onto Windows, in one place.
//
// The location model knows volumes, a home folder, system folders and error
// codes. On this build:
// - every drive letter is a volume, named by its label (made unique) and
//   "mounted" at its letter, so that the path parser turns "C:\x" into
//   Volumes/label/x; the first volume repeats drive C: (or is "C" when there
//   is none);
// - "~" is the parent of the user's desktop folder;
// - system folders come from the shell's folder service and the temporary
//   folder;
// - a failing system call reports its own error code (GetWinError), taken
//   right after the call, before anything else can overwrite it.
//
// Every seam has a real body and a setter, so that tests can install a fake
// drive table, a clock for the 15-second caches, a folder resolver that fails,
// a share connector that records its calls, and failures of the system calls
// that change the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/UniString.h"

// A platform reference: the plain Windows path of an existing entry.
struct FSRef {
  std::wstring path;
};

namespace FilePlatform {

// ---------------------------------------------------------------- text

// The UTF-16 units of a text as a wide string, and back.
std::wstring ToWide(const UniString& text);
UniString FromWide(const std::wstring& text);
UniString FromWide(const wchar_t* text, size_t length);

// The long-path form of a plain Windows path: "\\?\" before a drive path,
// "\\?\UNC" before a UNC path less its first backslash.
std::wstring LongPath(const std::wstring& path);

// ---------------------------------------------------------------- times

// The date of an entry: the first of its file times (FILETIME values, in the
// order of preference) that is set (not 0) and converts to a local date.
// False, with *date unchanged, when none does.
bool FirstFileTime(std::initializer_list<std::uint64_t> times, clsDateTime* date);

// ---------------------------------------------------------------- drives

// Drive types, as the system numbers them.
enum enumDriveType : unsigned {
  dtUnknown = 0,
  dtNoRootDir = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,
  dtCdRom = 5,
  dtRamDisk = 6,
};

// One drive of the drive table: its letter ('A' to 'Z'), type, volume label
// (empty when it has none or cannot be read) and total size in bytes (-1 when
// the drive cannot be read, e.g. a CD drive without a disc). The real table
// never touches drive A: (a floppy drive): its label is empty, its size -1.
struct stcDrive {
  char letter = 'C';
  unsigned type = dtFixed;
  std::wstring label;
  std::int64_t size = 0;
};

using DriveSource = std::function<std::vector<stcDrive>()>;
// The drives in letter order (the system's table, or the installed source).
std::vector<stcDrive> ListDrives();
// Installs a drive source (an empty function restores the real one) and drops
// the volume caches, so that the next use sees the new drives at once.
void SetDriveSource(DriveSource source);
// The label of drive C: alone (empty when it has none or cannot be read).
std::wstring RootDriveLabel();

// ---------------------------------------------------------------- clock

// Steady clock in whole seconds; the volume caches live 15 of them. It never
// goes back, whatever happens to the wall clock.
using SteadyClock = std::function<unsigned long long()>;
unsigned long long SteadySeconds();
void SetSteadyClock(SteadyClock clock);  // empty: the real clock

// ---------------------------------------------------------------- folders

// Folder resolver: 0 to 9 are the system folders of enumSysFolder. Answers
// true and the folder's path (a Windows path, a trailing backslash allowed),
// or false when the system has no path for it.
using FolderResolver = std::function<bool(int folder, std::wstring* path)>;
bool ResolveFolder(int folder, std::wstring* path);
bool RealResolveFolder(int folder, std::wstring* path);
void SetFolderResolver(FolderResolver resolver);  // empty: the real resolver

// ---------------------------------------------------------------- shares

// Connects to the share "\\server\share" (the system may ask the user for
// credentials); answers 0 or the system's error code.
using ShareConnector = std::function<unsigned long(const std::wstring& remote)>;
unsigned long ConnectShare(const std::wstring& remote);
void SetShareConnector(ShareConnector connector);  // empty: the real connector
// Suspends (nested) or resumes connections on this thread: while suspended,
// ConnectShare answers ERROR_NOT_CONNECTED without asking anyone.
void SuspendShareConnections(bool suspend);

// Drops the volume caches of XFileSpec (defined with them).
void ResetVolumeCaches();

}  // namespace FilePlatform

// The system calls through which the file layer changes or reads the disk,
// behind one seam. Each answers 0 on success or the system's error code,
// taken at once after the call. A fault injector installed by a test makes any
// of them fail with a chosen code without acting.
namespace WinCalls {

enum enumWinCall {
  wcCreateDirectory = 0,
  wcCreateFile,
  wcDeleteFile,
  wcRemoveDirectory,
  wcMoveFile,
  wcReplaceFile,
  wcAttributes,
  wcRead,
  wcWrite,
  wcSetEndOfFile,
  wcFlush,
  wcSize,
  wcCopyFile,
};

// Answers 0 to let the call run, or the error code with which it fails instead.
using FaultInjector = std::function<unsigned long(enumWinCall call, const std::wstring& path)>;
void SetFaultInjector(FaultInjector injector);  // empty: none
// The injected code for a call (0 without an injector).
unsigned long Injected(enumWinCall call, const std::wstring& path);

unsigned long CreateDirectory(const std::wstring& path);
// Makes a new empty file; never replaces an existing entry.
unsigned long CreateNewFile(const std::wstring& path);
unsigned long DeleteFile(const std::wstring& path);
unsigned long RemoveDirectory(const std::wstring& path);
// Renames; never over an existing entry.
unsigned long MoveFile(const std::wstring& from, const std::wstring& to);
// Puts `replacement` in the place of `target` in one step.
unsigned long ReplaceFile(const std::wstring& target, const std::wstring& replacement);
// Puts `replacement` in the place of the entry `target` itself: a link there is
// replaced, never the file it names.
unsigned long ReplaceEntry(const std::wstring& target, const std::wstring& replacement);
// The plain path of the entry that `path` opens, every link on the way
// followed (0, or the code of the failure).
unsigned long FinalPath(const std::wstring& path, std::wstring* resolved);
// Copies a file; never over an existing entry.
unsigned long CopyFile(const std::wstring& from, const std::wstring& to);
// Moves a file, to another volume by copying and deleting; never over an
// existing entry.
unsigned long MoveFileAnywhere(const std::wstring& from, const std::wstring& to);

// What GetFileAttributesExW knows of an entry (no wildcard is ever read).
struct stcEntryInfo {
  unsigned long attributes = 0;
  std::int64_t size = 0;
  std::uint64_t lastWrite = 0;  // FILETIME values, 0 when unknown
  std::uint64_t lastAccess = 0;
  std::uint64_t creation = 0;
};
unsigned long EntryInfo(const std::wstring& path, stcEntryInfo* info);

// Whether a folder / a file (anything that is not a folder) exists at a plain
// path. A bare drive designator ("C:") names the drive's root.
bool FolderExists(const std::wstring& path);
bool FileExists(const std::wstring& path);

}  // namespace WinCalls
