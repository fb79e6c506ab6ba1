// The run's lock file on POSIX: flock, which the system releases when the
// process ends.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audit/structure/PluginRun.h"

namespace {

bool LockUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

}  // namespace

enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle) noexcept {
  // A file removed between its opening and its lock (by another run that
  // found it ended) is opened anew.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return errno == ENOENT && !create ? rlMissing : rlUnsupported;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) return rlBusy;
      return LockUnsupported(error) ? rlUnsupported : rlBusy;
    }
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      *handle = fd;
      return rlTaken;
    }
    close(fd);
    if (!create) return rlMissing;
  }
  return rlUnsupported;
}

void ReleaseRunLock(std::intptr_t handle, const std::string& path, bool remove) noexcept {
  // Removed while still locked, so that no other run takes a file about to go.
  if (remove) unlink(path.c_str());
  if (handle >= 0) close(int(handle));
}

bool RunFileTouched(const std::string& path, std::int64_t* seconds) noexcept {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  *seconds = std::int64_t(status.st_mtime);
  return true;
}

void TouchRunFile(const std::string& path) noexcept {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  futimens(fd, nullptr);
  close(fd);
}

void ListRunFiles(const std::string& folder, std::map<std::string, bool>* names) noexcept {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".run") == 0) (*names)[name] = true;
  }
  closedir(dir);
}

std::string MakeRunFolder(const std::string& cacheFolder) noexcept {
  std::string folder = cacheFolder;
  if (folder.empty()) return std::string();
  if (folder.back() != '/') folder += '/';
  folder += "Runs";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat status;
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::string();
  return folder + "/";
}
