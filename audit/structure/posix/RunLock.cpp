// The run's lock file on POSIX: flock, which the system releases when the
// process ends.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "audit/structure/PluginRun.h"

namespace {

std::atomic<int> g_intFault{rlfNone};

bool LockUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

stcRunFault FaultOf(int error) {
  stcRunFault fault;
  fault.code = error;
  switch (error) {
    case ENOTDIR:
    case EEXIST:
      fault.kind = rfInTheWay;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      fault.kind = rfNotWritable;
      break;
    case ENOSPC:
    case EDQUOT:
      fault.kind = rfFull;
      break;
    default:
      fault.kind = rfOther;
      break;
  }
  return fault;
}

// flock, or the failure a volume without locks gives.
int Lock(int fd) {
  if (g_intFault == rlfNoLocks) {
    errno = ENOLCK;
    return -1;
  }
  return flock(fd, LOCK_EX | LOCK_NB);
}

// open, or the failure a full disk gives when the file is to be made.
int Open(const char* path, int flags) {
  if (g_intFault == rlfNoSpace && (flags & O_CREAT) != 0 && access(path, F_OK) != 0) {
    errno = ENOSPC;
    return -1;
  }
  return open(path, flags, 0600);
}

}  // namespace

void SetRunLockFault(enumRunLockFault fault) noexcept { g_intFault = fault; }

enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle, stcRunFault* fault) noexcept {
  // A file removed between its opening and its lock (by another run that
  // found it ended) is opened anew.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = Open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0));
    if (fd < 0) {
      const int error = errno;
      if ((error == ENOENT || error == ENOTDIR) && !create) return rlMissing;
      *fault = FaultOf(error);
      return rlRefused;
    }
    if (Lock(fd) != 0) {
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
  *fault = FaultOf(EAGAIN);
  return rlRefused;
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

bool TouchRunFile(const std::string& path) noexcept {
  const int fd = Open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC);
  if (fd < 0) return false;
  const bool touched = futimens(fd, nullptr) == 0;
  close(fd);
  return touched;
}

void ListRunFiles(const std::string& folder, const char* suffix, std::map<std::string, bool>* names) noexcept {
  try {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string end = suffix;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        (*names)[name] = true;
    }
    closedir(dir);
  } catch (...) {
  }
}

bool WriteSmallFile(const std::string& path, const std::string& text) noexcept {
  try {
    const std::string made = path + ".new";
    const int fd = Open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += std::size_t(n);
    }
    const bool written = done == text.size() && fsync(fd) == 0;
    close(fd);
    if (written && rename(made.c_str(), path.c_str()) == 0) return true;
    unlink(made.c_str());
    return false;
  } catch (...) {
    return false;
  }
}

bool ReadSmallFile(const std::string& path, std::string* text) noexcept {
  try {
    // Opened without waiting and without following a link: a fifo (or a
    // device) bearing the name would hold the opening, or the read, until
    // a writer came; anything but a regular file is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      close(fd);
      return false;
    }
    std::string whole;
    char chunk[1024];
    bool read = true;
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        read = n == 0;
        break;
      }
      whole.append(chunk, std::size_t(n));
      if (whole.size() > 4096) {  // no record of a run
        read = false;
        break;
      }
    }
    close(fd);
    if (read) *text = whole;
    return read;
  } catch (...) {
    return false;
  }
}

bool RemoveSmallFile(const std::string& path) noexcept { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool RenameSmallFile(const std::string& from, const std::string& to) noexcept {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool MakeRunFolder(const std::string& cacheFolder, std::string* folder, stcRunFault* fault) noexcept {
  *folder = cacheFolder;
  if (!folder->empty() && folder->back() != '/') *folder += '/';
  *folder += "Runs";
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
    *fault = FaultOf(errno);
    *folder += '/';
    return false;
  }
  struct stat status;
  const bool isFolder = stat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  *folder += '/';
  if (!isFolder) *fault = FaultOf(ENOTDIR);
  return isFolder;
}
