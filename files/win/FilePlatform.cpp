/*
 * Puts the Windows calls of the file layer behind replaceable seams. Each FilePlatform entry point
 * reads a function-local static slot and calls the installed function when one is set, or else the
 * real Windows body; the drive table, the C: label, the steady clock, the folder resolver and the
 * share connector all work this way. SetDriveSource also drops the volume caches. In WinCalls,
 * every wrapper except FinalPath, FolderExists and FileExists first asks the fault injector, and a
 * non-zero code returns at once without touching the disk. Otherwise the wide API runs, and a BOOL
 * result becomes 0 or the last error, read at once.
 */
#include "files/win/FilePlatform.h"

#include <windows.h>
#include <shlobj.h>
#include <winnetwk.h>

#include <utility>

namespace FilePlatform {

namespace {

// A function-local static is built on first use, so a setter called during static initialization
// elsewhere still finds the slot constructed.
DriveSource& DriveSourceSlot() {
  static DriveSource slot;
  return slot;
}

SteadyClock& SteadyClockSlot() {
  static SteadyClock slot;
  return slot;
}

FolderResolver& FolderResolverSlot() {
  static FolderResolver slot;
  return slot;
}

ShareConnector& ShareConnectorSlot() {
  static ShareConnector slot;
  return slot;
}

std::wstring DriveRoot(char letter) {
  // The 'C' of the template is overwritten, so 'D' gives "D:\".
  std::wstring root = L"C:\\";
  root[0] = static_cast<wchar_t>(letter);
  return root;
}

// The volume label of a drive root (wide call: labels are Unicode).
std::wstring VolumeLabel(const std::wstring& root) {
  wchar_t name[MAX_PATH + 1] = {0};
  DWORD maxComponent = 0, flags = 0;
  // On failure the label is empty; the buffer size passed matches the array, which leaves room for
  // the terminator.
  if (!GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr, &maxComponent, &flags, nullptr, 0))
    return std::wstring();
  return std::wstring(name);
}

std::vector<stcDrive> RealDrives() {
  std::vector<stcDrive> drives;
  // No "insert a disc" box for an empty drive while the table is read.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  const DWORD mask = GetLogicalDrives();
  // Bit 0 is A: and bit 25 is Z:, so a mask of 0b1100 yields C: and D:, in letter order.
  for (int bit = 0; bit < 26; ++bit) {
    if (!(mask & (1UL << bit))) continue;
    stcDrive drive;
    drive.letter = static_cast<char>('A' + bit);
    drive.label.clear();
    // Stays -1 when GetDiskFreeSpaceExW fails, as on an empty disc drive.
    drive.size = -1;
    const std::wstring root = DriveRoot(drive.letter);
    // Drive A: gets no type, size or label query at all.
    if (drive.letter == 'A') {
      drive.type = dtRemovable;  // a floppy drive: never touched
    } else {
      // GetDriveTypeW answers the same numbers as enumDriveType.
      drive.type = GetDriveTypeW(root.c_str());
      ULARGE_INTEGER total{};
      // The total size of the volume is asked for, not the free bytes.
      if (GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr))
        drive.size = static_cast<std::int64_t>(total.QuadPart);
      drive.label = VolumeLabel(root);
    }
    drives.push_back(std::move(drive));
  }
  SetErrorMode(previous);
  return drives;
}

bool ShellFolder(int csidl, std::wstring* path) {
  wchar_t buffer[MAX_PATH + 1] = {0};
  // On failure *path is left as it was; a success with an empty path overwrites *path but still
  // answers false.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return false;
  *path = buffer;
  return !path->empty();
}

bool TempFolder(std::wstring* path) {
  wchar_t buffer[MAX_PATH + 2] = {0};
  // GetTempPathW returns the length without the terminator, or the size it needs when the buffer
  // is too small, so a length above MAX_PATH + 1 means the path did not fit. The trailing
  // backslash is kept.
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return false;
  *path = std::wstring(buffer, length);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- text

std::wstring ToWide(const UniString& text) {
  // The UniString's bytes are read directly as UTF-16 units, and Length counts those units.
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 units");
  if (text.IsEmpty()) return std::wstring();
  return std::wstring(reinterpret_cast<const wchar_t*>(text.GetBytes()), static_cast<size_t>(text.Length()));
}

UniString FromWide(const wchar_t* text, size_t length) {
  // A null pointer or a zero length both give an empty text.
  if (!text || length == 0) return UniString();
  return UniString(reinterpret_cast<const unsigned short*>(text), static_cast<int>(length));
}

UniString FromWide(const std::wstring& text) { return FromWide(text.data(), text.size()); }

// "C:\x" becomes "\\?\C:\x" and "\\srv\sh" becomes "\\?\UNC\srv\sh"; a path already in the long
// form comes back unchanged.
std::wstring LongPath(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return L"\\\\?\\UNC" + path.substr(1);
  return L"\\\\?\\" + path;
}

// ---------------------------------------------------------------- times

bool FirstFileTime(std::initializer_list<std::uint64_t> times, clsDateTime* date) {
  // Each value is split into the low and high halves of a FILETIME; the first one Assign accepts
  // wins, and *date is written only then.
  for (const std::uint64_t ticks : times) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    clsDateTime found;
    if (found.Assign(time)) {
      *date = found;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- drives

std::vector<stcDrive> ListDrives() {
  const DriveSource& source = DriveSourceSlot();
  // An installed source replaces the system table completely.
  return source ? source() : RealDrives();
}

void SetDriveSource(DriveSource source) {
  DriveSourceSlot() = std::move(source);
  // Dropping the caches here keeps cached volumes from outliving the drive table they came from.
  ResetVolumeCaches();
}

std::wstring RootDriveLabel() {
  const DriveSource& source = DriveSourceSlot();
  if (source) {
    // With a fake source only its 'C' entry counts; with no such entry the label is empty.
    for (const stcDrive& drive : source())
      if (drive.letter == 'C') return drive.label;
    return std::wstring();
  }
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  std::wstring label = VolumeLabel(L"C:\\");
  SetErrorMode(previous);
  return label;
}

// ---------------------------------------------------------------- clock

unsigned long long SteadySeconds() {
  const SteadyClock& clock = SteadyClockSlot();
  // Milliseconds are truncated to whole seconds: 15999 ms gives 15.
  return clock ? clock() : GetTickCount64() / 1000ULL;
}

void SetSteadyClock(SteadyClock clock) { SteadyClockSlot() = std::move(clock); }

// ---------------------------------------------------------------- folders

bool RealResolveFolder(int folder, std::wstring* path) {
  // Indexed by folder number; the -1 entries (6 and 9) mean the temporary folder, which has no
  // shell folder id.
  static const int kCsidl[] = {CSIDL_WINDOWS,       CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                               CSIDL_BITBUCKET,     CSIDL_STARTUP,          CSIDL_LOCAL_APPDATA,
                               -1,                  CSIDL_PROGRAM_FILES,    CSIDL_PERSONAL,
                               -1};
  // The range matches the ten table entries; a null path is refused before the table is read.
  if (folder < 0 || folder > 9 || !path) return false;
  if (kCsidl[folder] < 0) return TempFolder(path);
  return ShellFolder(kCsidl[folder], path);
}

bool ResolveFolder(int folder, std::wstring* path) {
  const FolderResolver& resolver = FolderResolverSlot();
  return resolver ? resolver(folder, path) : RealResolveFolder(folder, path);
}

void SetFolderResolver(FolderResolver resolver) { FolderResolverSlot() = std::move(resolver); }

// ---------------------------------------------------------------- shares

namespace {
// A per-thread nesting count: each SuspendShareConnections(true) needs a matching false before
// connections resume.
thread_local int m_intSuspendedConnections = 0;
}  // namespace

void SuspendShareConnections(bool suspend) { m_intSuspendedConnections += suspend ? 1 : -1; }

unsigned long ConnectShare(const std::wstring& remote) {
  // Only a positive count refuses; the check comes before the connector, so a fake connector
  // records no call while connections are suspended.
  if (m_intSuspendedConnections > 0) return ERROR_NOT_CONNECTED;
  const ShareConnector& connector = ShareConnectorSlot();
  if (connector) return connector(remote);
  // A copy, because lpRemoteName takes a writable string.
  std::wstring name = remote;
  NETRESOURCEW resource{};
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = &name[0];
  // CONNECT_INTERACTIVE lets the system ask for credentials in a box owned by the active window;
  // the returned value is already the error code, or 0.
  return WNetUseConnectionW(GetActiveWindow(), &resource, nullptr, nullptr, CONNECT_INTERACTIVE, nullptr,
                            nullptr, nullptr);
}

void SetShareConnector(ShareConnector connector) { ShareConnectorSlot() = std::move(connector); }

}  // namespace FilePlatform

// ------------------------------------------------------------------ system calls

namespace WinCalls {

namespace {

FaultInjector& InjectorSlot() {
  static FaultInjector slot;
  return slot;
}

// The answer of a call that returns a BOOL: 0, or the code taken at once.
unsigned long Result(BOOL ok) {
  // A failure whose last error is 0 becomes ERROR_GEN_FAILURE, so a failure never reads as
  // success. The call must come right after the failing call.
  if (ok) return 0;
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

std::uint64_t Ticks(const FILETIME& time) {
  // The inverse of the split in FirstFileTime.
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A bare drive designator names the drive's root folder, not the drive's
// current folder.
std::wstring Probe(const std::wstring& path) {
  if (path.size() == 2 && path[1] == L':') return path + L"\\";
  return path;
}

}  // namespace

void SetFaultInjector(FaultInjector injector) { InjectorSlot() = std::move(injector); }

unsigned long Injected(enumWinCall call, const std::wstring& path) {
  const FaultInjector& injector = InjectorSlot();
  return injector ? injector(call, path) : 0;
}

unsigned long CreateDirectory(const std::wstring& path) {
  if (const unsigned long code = Injected(wcCreateDirectory, path)) return code;
  return Result(CreateDirectoryW(path.c_str(), nullptr));
}

unsigned long CreateNewFile(const std::wstring& path) {
  if (const unsigned long code = Injected(wcCreateFile, path)) return code;
  // CREATE_NEW fails when any entry already has the name; the handle is opened only to make the
  // file.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Result(FALSE) reports CreateFileW's own last error.
  if (handle == INVALID_HANDLE_VALUE) return Result(FALSE);
  return Result(CloseHandle(handle));
}

unsigned long DeleteFile(const std::wstring& path) {
  if (const unsigned long code = Injected(wcDeleteFile, path)) return code;
  return Result(DeleteFileW(path.c_str()));
}

unsigned long RemoveDirectory(const std::wstring& path) {
  if (const unsigned long code = Injected(wcRemoveDirectory, path)) return code;
  return Result(RemoveDirectoryW(path.c_str()));
}

unsigned long MoveFile(const std::wstring& from, const std::wstring& to) {
  // Flag 0 means no replacing and no copying across volumes; the injector is keyed on the source
  // path, and MoveFileAnywhere shares wcMoveFile with this call.
  if (const unsigned long code = Injected(wcMoveFile, from)) return code;
  return Result(MoveFileExW(from.c_str(), to.c_str(), 0));
}

unsigned long CopyFile(const std::wstring& from, const std::wstring& to) {
  if (const unsigned long code = Injected(wcCopyFile, from)) return code;
  // TRUE makes the copy fail when the target exists.
  return Result(CopyFileW(from.c_str(), to.c_str(), TRUE));
}

unsigned long MoveFileAnywhere(const std::wstring& from, const std::wstring& to) {
  if (const unsigned long code = Injected(wcMoveFile, from)) return code;
  return Result(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED));
}

unsigned long ReplaceFile(const std::wstring& target, const std::wstring& replacement) {
  if (const unsigned long code = Injected(wcReplaceFile, target)) return code;
  if (ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr))
    return 0;
  // Read now, before GetFileAttributesW below can overwrite it.
  const DWORD code = GetLastError();
  // A target that does not exist yet: the replacement takes its name.
  if (code == ERROR_FILE_NOT_FOUND && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Result(MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH));
  // Any other failure is passed on; the target is never moved aside.
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

unsigned long ReplaceEntry(const std::wstring& target, const std::wstring& replacement) {
  if (const unsigned long code = Injected(wcReplaceFile, target)) return code;
  // MoveFileExW renames the entry itself, so a link at target is replaced rather than followed.
  return Result(
      MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

unsigned long FinalPath(const std::wstring& path, std::wstring* resolved) {
  // No access asked: nothing is read, and no other opener's sharing refuses it.
  const HANDLE handle = CreateFileW(Probe(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Result(FALSE);
  // When the first buffer is too small, the call returns the size it needs, and the retry uses
  // that size plus one.
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  }
  // Worked out before CloseHandle, so closing cannot overwrite the error being reported.
  const unsigned long code = length == 0 || length >= buffer.size() ? Result(FALSE) : 0;
  CloseHandle(handle);
  if (code != 0) return code;
  buffer.resize(length);
  // The answer is in the long-path form: back to a plain path.
  if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    buffer = L"\\" + buffer.substr(7);
  else if (buffer.compare(0, 4, L"\\\\?\\") == 0)
    buffer = buffer.substr(4);
  *resolved = buffer;
  return 0;
}

unsigned long EntryInfo(const std::wstring& path, stcEntryInfo* info) {
  if (const unsigned long code = Injected(wcAttributes, path)) return code;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Probe(path).c_str(), GetFileExInfoStandard, &data)) return Result(FALSE);
  // A null info makes this a plain existence and access check.
  if (info) {
    info->attributes = data.dwFileAttributes;
    info->size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                           data.nFileSizeLow);
    info->lastWrite = Ticks(data.ftLastWriteTime);
    info->lastAccess = Ticks(data.ftLastAccessTime);
    info->creation = Ticks(data.ftCreationTime);
  }
  return 0;
}

bool FolderExists(const std::wstring& path) {
  // An empty path answers false without asking the system, as in FileExists.
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Probe(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Probe(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace WinCalls
