/*
 * Backs the platform seams of the file layer: the volume list, a steady clock and the folder
 * resolver each sit in a function-local static slot, and a public call uses the installed function
 * when the slot holds one, else the real body. Real folder resolution builds a path from
 * absolute-path environment variables, the password database or user-dirs.dirs. It then makes the
 * user's own folders with MakeFolders, while the home and fixed system folders are only checked.
 * errno values become Mac error numbers through a linear table search, and ProbePath and
 * IsSymbolicLink stat one native path.
 */
#include "files/posix/FilePlatform.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace FilePlatform {

const char* const kRootVolumeName = "Linux HD";

namespace {

// ---------------------------------------------------------------- seams

VolumeSource& VolumeSourceSlot() {
  // Built on first use, so no static-initialization order matters; an empty function here means
  // the real body runs.
  static VolumeSource slot;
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

// ---------------------------------------------------------------- errors

struct stcErrnoMap {
  int err;
  long mac;
};

// errno -> Mac error number. The numbers are those whose texts GetMacError
// knows, so that error messages read the same as on the Mac build; -1303 is
// the internal "different volumes" answer that makes a move fall back to copy.
const stcErrnoMap kErrnoMap[] = {
    {ENOENT, -43},  {ENOTDIR, -120}, {EEXIST, -48},       {ENOTEMPTY, -47},
    {EBUSY, -47},   {EROFS, -44},    {ENOSPC, -34},       {EDQUOT, -34},
    {EMFILE, -42},  {ENAMETOOLONG, -37}, {EINVAL, -50},   {EISDIR, -50},
    {ELOOP, -50},   {ENODEV, -35},   {ENXIO, -35},        {EXDEV, -1303},
    {EACCES, -54},  {EPERM, -54},
};
// Answered for every errno that kErrnoMap does not list.
constexpr long kOtherIOError = -36;
constexpr long kFileNotFound = -43;
constexpr long kFolderNotFound = -120;

// ---------------------------------------------------------------- folders

// An environment variable that counts only when it holds an absolute path.
bool AbsoluteEnv(const char* name, std::string* out) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value is refused, and *out is left untouched.
  if (!value || value[0] != '/') return false;
  *out = value;
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long HomeFolder(std::string* path) {
  std::string home;
  if (!AbsoluteEnv("HOME", &home)) {
    // sysconf answers -1 when the system gives no limit; a 16384-byte buffer is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct passwd pwd;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pwd, &buffer[0], buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
      return kFileNotFound;
    home = found->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // Trailing slashes were trimmed just above, e.g. "/home/u/" becomes "/home/u" while "/" stays
  // "/"; the result must be an existing folder.
  if (!IsFolder(home)) return kFileNotFound;
  *path = home;
  return 0;
}

// Makes the folder and its missing parents (mode 0700); 0 or a Mac error number.
long MakeFolders(const std::string& path) {
  // Calls mkdir at each "/" boundary and at the full length, e.g. "/a/b" tries "/a" and then
  // "/a/b"; starting at 1 skips an empty prefix.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return MacErrorFromErrno(errno);
  }
  // EEXIST is tolerated for parents that exist, but a file with that name also gives EEXIST; this
  // check turns that case into kFolderNotFound.
  return IsFolder(path) ? 0 : kFolderNotFound;
}

long ConfigHome(std::string* path) {
  if (AbsoluteEnv("XDG_CONFIG_HOME", path)) return 0;
  const long err = HomeFolder(path);
  if (err == 0) *path += "/.config";
  return err;
}

long DataHome(std::string* path) {
  if (AbsoluteEnv("XDG_DATA_HOME", path)) return 0;
  const long err = HomeFolder(path);
  if (err == 0) *path += "/.local/share";
  return err;
}

// A user folder of the XDG user-dirs scheme: the variable itself when it is
// set to an absolute path, else its line in "user-dirs.dirs" (either
// "$HOME/..." or an absolute path), else the fallback folder in the home folder.
long UserDir(const char* key, const char* fallback, std::string* path) {
  if (AbsoluteEnv(key, path)) return 0;
  std::string home;
  long err = HomeFolder(&home);
  if (err != 0) return err;
  std::string config;
  if (ConfigHome(&config) == 0) {
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=";
    std::string line;
    while (std::getline(in, line)) {
      size_t start = line.find_first_not_of(" \t");
      // Leading blanks are skipped, and the line must begin with KEY= exactly.
      if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
      std::string raw = line.substr(start + prefix.size());
      while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
        raw.pop_back();
      // After trailing blanks and CR are cut, the value must be double-quoted, or the line is
      // ignored.
      if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
      std::string value;
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        // A backslash takes the next character literally, unless that character is the closing
        // quote, in which case the backslash is kept.
        if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
        value += raw[i];
      }
      // Only "$HOME" or "$HOME/..." is expanded: with home "/home/u", "$HOME/Desktop" gives
      // "/home/u/Desktop", while "$HOMEX" falls to the next test.
      if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
        *path = home + value.substr(5);
      } else if (!value.empty() && value[0] == '/') {
        *path = value;
      } else {
        // An unusable value does not end the search; a later line for the same key can still
        // match.
        continue;
      }
      while (path->size() > 1 && path->back() == '/') path->pop_back();
      return 0;
    }
  }
  *path = home + "/" + fallback;
  return 0;
}

long TempFolder(std::string* path, bool* fromEnv) {
  *fromEnv = AbsoluteEnv("TMPDIR", path);
  if (!*fromEnv) *path = "/tmp";
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  return 0;
}

// A fixed folder of the system: never made.
long FixedFolder(const char* fixed, std::string* path) {
  if (!IsFolder(fixed)) return kFileNotFound;
  *path = fixed;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- volumes

std::vector<stcVolume> ListVolumes() {
  // An installed source replaces the single root volume entirely.
  if (VolumeSourceSlot()) return VolumeSourceSlot()();
  return {{kRootVolumeName, "/"}};
}

void SetVolumeSource(VolumeSource source) {
  VolumeSourceSlot() = std::move(source);
  // Without this reset, volumes cached from the old source would stay in use until the cache aged
  // out.
  ResetVolumeCaches();
}

// ---------------------------------------------------------------- clock

unsigned long long SteadySeconds() {
  if (SteadyClockSlot()) return SteadyClockSlot()();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Only whole seconds are answered; tv_nsec is dropped.
  return static_cast<unsigned long long>(ts.tv_sec);
}

void SetSteadyClock(SteadyClock clock) { SteadyClockSlot() = std::move(clock); }

// ---------------------------------------------------------------- folders

long RealResolveFolder(int folder, std::string* path) {
  std::string found;
  long err = 0;
  // Branches for the home and fixed folders clear this flag, so those folders are checked but
  // never created.
  bool make = true;
  switch (folder) {
    case kHomeFolder:
      err = HomeFolder(&found);
      make = false;
      break;
    case 0:  // system folder
      err = FixedFolder("/usr", &found);
      make = false;
      break;
    case 1:  // desktop
      err = UserDir("XDG_DESKTOP_DIR", "Desktop", &found);
      break;
    case 2:  // shared desktop: there is none
      err = kFileNotFound;
      break;
    case 3:  // trash
      err = DataHome(&found);
      if (err == 0) found += "/Trash/files";
      break;
    case 4:  // startup items
      err = ConfigHome(&found);
      if (err == 0) found += "/autostart";
      break;
    case 5:  // preferences
      err = ConfigHome(&found);
      break;
    case 6:  // temporary folder
    case 9:  // temporary items
      err = TempFolder(&found, &make);
      break;
    case 7:  // applications
      err = FixedFolder("/opt", &found);
      make = false;
      break;
    case 8:  // documents
      err = UserDir("XDG_DOCUMENTS_DIR", "Documents", &found);
      break;
    default:
      err = -50;
      break;
  }
  // Any earlier error, such as the -50 for an unknown folder number, skips both creating and
  // checking.
  if (err == 0) err = make ? MakeFolders(found) : (IsFolder(found) ? 0 : kFileNotFound);
  // A null path still checks or creates the folder.
  if (err == 0 && path) *path = found;
  return err;
}

long ResolveFolder(int folder, std::string* path) {
  // An installed resolver replaces the whole resolution, folder creation included.
  if (FolderResolverSlot()) return FolderResolverSlot()(folder, path);
  return RealResolveFolder(folder, path);
}

void SetFolderResolver(FolderResolver resolver) { FolderResolverSlot() = std::move(resolver); }

// ---------------------------------------------------------------- errors and probe

long MacErrorFromErrno(int err) {
  for (const auto& entry : kErrnoMap)
    if (entry.err == err) return entry.mac;
  return kOtherIOError;
}

long ProbePath(const std::string& path, bool* isFolder) {
  if (isFolder) *isFolder = false;
  // A relative path is refused before any file-system call.
  if (path.empty() || path[0] != '/') return -35;
  // An embedded NUL would cut c_str() short and probe a different path.
  if (path.find('\0') != std::string::npos) return -50;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return MacErrorFromErrno(errno);
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return 0;
}

bool IsSymbolicLink(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  struct stat st;
  // lstat does not follow a final link, unlike the stat in ProbePath, so a dangling link still
  // counts.
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace FilePlatform
