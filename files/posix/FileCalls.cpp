/*
 * Each wrapper first asks the process-wide fault injector, kept in one function-local static; a
 * nonzero answer becomes errno and the wrapper returns -1 without touching the disk. Otherwise the
 * real call runs and its answer passes through unchanged. Open and Truncate repeat their call on
 * EINTR, and ReadAt and WriteAt loop until all bytes have moved, advancing the offset by what each
 * pass moved. Close asks the injector but closes in every case.
 */
#include "files/posix/FileCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace FileCalls {

namespace {

// Built on first use, so SetFaultInjector and every wrapper reach the same slot whatever the order
// of static initialisation.
FaultInjector& InjectorSlot() {
  static FaultInjector slot;
  return slot;
}

// The injected errno for this call, 0 when it is to run.
int Injected(enumFileCall call, const std::string& path) {
  const FaultInjector& injector = InjectorSlot();
  // An empty std::function means no injector; calling it would throw std::bad_function_call.
  if (!injector) return 0;
  return injector(call, path);
}

// Fails the call with an injected errno.
int Fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

void SetFaultInjector(FaultInjector injector) { InjectorSlot() = std::move(injector); }

int Open(const std::string& path, int flags, mode_t mode) {
  if (const int err = Injected(fcOpen, path)) return Fail(err);
  int fd;
  do fd = open(path.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int Mkdir(const std::string& path, mode_t mode) {
  if (const int err = Injected(fcMkdir, path)) return Fail(err);
  return mkdir(path.c_str(), mode);
}

int Rmdir(const std::string& path) {
  if (const int err = Injected(fcRmdir, path)) return Fail(err);
  return rmdir(path.c_str());
}

int Unlink(const std::string& path) {
  if (const int err = Injected(fcUnlink, path)) return Fail(err);
  return unlink(path.c_str());
}

int Rename(const std::string& from, const std::string& to) {
  // The injector sees only the source path; RenameNoReplace does the same.
  if (const int err = Injected(fcRename, from)) return Fail(err);
  return rename(from.c_str(), to.c_str());
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int err = Injected(fcRename, from)) return Fail(err);
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

int Link(const std::string& from, const std::string& to) {
  if (const int err = Injected(fcLink, from)) return Fail(err);
  return link(from.c_str(), to.c_str());
}

int Access(const std::string& path, int mode) {
  if (const int err = Injected(fcAccess, path)) return Fail(err);
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

ssize_t ReadAt(int fd, void* dest, size_t count, off_t offset, const std::string& path) {
  if (const int err = Injected(fcRead, path)) return Fail(err);
  size_t done = 0;
  while (done < count) {
    // Example: count 100, first pread answers 60, so the next asks for 40 bytes at offset + 60
    // into dest + 60.
    const ssize_t got = pread(fd, static_cast<char*>(dest) + done, count - done,
                              offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // A failure after some progress answers the partial count; errno still holds the failure.
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (got == 0) break;  // the end of the file
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

ssize_t WriteAt(int fd, const void* src, size_t count, off_t offset, const std::string& path) {
  if (const int err = Injected(fcWrite, path)) return Fail(err);
  size_t done = 0;
  while (done < count) {
    const ssize_t put = pwrite(fd, static_cast<const char*>(src) + done, count - done,
                               offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    // A zero answer with bytes left would loop forever, so it is reported as EIO.
    if (put == 0) {
      errno = EIO;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int Close(int fd, const std::string& path) {
  const int err = Injected(fcClose, path);
  // Linux releases the descriptor whatever close answers; retrying after
  // EINTR could close a descriptor that another open has just been given.
  const int result = close(fd);
  // The injected errno replaces close's own answer, but only after the descriptor is released.
  if (err != 0) return Fail(err);
  return result;
}

int Truncate(int fd, off_t length, const std::string& path) {
  if (const int err = Injected(fcTruncate, path)) return Fail(err);
  int result;
  do result = ftruncate(fd, length);
  while (result != 0 && errno == EINTR);
  return result;
}

int Sync(int fd, const std::string& path) {
  if (const int err = Injected(fcSync, path)) return Fail(err);
  // Unlike the calls above, fsync is not retried on EINTR.
  return fsync(fd);
}

}  // namespace FileCalls
