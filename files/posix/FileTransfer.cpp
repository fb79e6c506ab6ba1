#include "files/posix/FileTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "files/posix/FileCalls.h"

namespace FileTransfer {

namespace {

// Bytes moved per read and write of a copy.
constexpr size_t kCopyBlock = 1 << 20;

// The file system cannot rename without replacing: renameat2's flag is not
// known to it (or to the kernel).
bool NoReplaceUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// The file system keeps no hard links.
bool LinksUnsupported(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (FileCalls::RenameNoReplace(from, to) == 0) return 0;
  const int err = errno;
  if (!NoReplaceUnsupported(err)) return err;
  // A link cannot be made over an existing entry either.
  if (FileCalls::Link(from, to) != 0) {
    const int linkErr = errno;
    return LinksUnsupported(linkErr) ? EXDEV : linkErr;
  }
  if (FileCalls::Unlink(from) != 0) {
    const int unlinkErr = errno;
    unlink(to.c_str());  // the file keeps its old name only
    return unlinkErr;
  }
  return 0;
}

int CopyFile(const std::string& from, const std::string& to, enumCopyStage* stage) {
  *stage = csPreflight;
  // O_NONBLOCK: a FIFO found under the name must not hang the open.
  const int source = FileCalls::Open(from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (source < 0) return errno;
  struct stat st;
  if (fstat(source, &st) != 0) {
    const int err = errno;
    close(source);
    *stage = csCatInfo;
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    close(source);
    return EINVAL;  // only files hold data that can be copied
  }

  *stage = csCopy;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
  if (!buffer) {
    close(source);
    return ENOMEM;
  }
  // Owner-only until complete: nobody reads a half-made copy through wider bits.
  const int dest = FileCalls::Open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (dest < 0) {
    const int err = errno;
    close(source);
    return err;
  }

  int err = 0;
  off_t offset = 0;
  for (;;) {
    const ssize_t got = FileCalls::ReadAt(source, buffer.get(), kCopyBlock, offset, from);
    if (got < 0) {
      err = errno;
      break;
    }
    if (got == 0) break;
    const ssize_t put = FileCalls::WriteAt(dest, buffer.get(), static_cast<size_t>(got), offset, to);
    if (put != got) {
      err = put < 0 ? errno : (errno != 0 ? errno : EIO);
      break;
    }
    offset += got;
    if (static_cast<size_t>(got) < kCopyBlock) break;  // the end of the file
  }
  if (err == 0) {
    // The owner travels along where the caller may set it (as root); the
    // set-user and set-group bits only with it.
    const bool owned = fchown(dest, st.st_uid, st.st_gid) == 0;
    if (fchmod(dest, st.st_mode & (owned ? 07777 : 0777)) != 0) err = errno;
  }
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(dest, times) != 0) err = errno;
  }
  // Closing reports write errors the file system kept back.
  if (FileCalls::Close(dest, to) != 0 && err == 0) err = errno;
  close(source);
  if (err != 0) {
    unlink(to.c_str());  // the copy is ours: created exclusively above
    return err;
  }
  *stage = csNone;
  return 0;
}

int CopyLink(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISLNK(st.st_mode)) return EINVAL;
  // The link's own size is the length of what it holds; one more byte tells
  // that it did not grow in between.
  std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
  const ssize_t length = readlink(from.c_str(), &target[0], target.size());
  if (length < 0) return errno;
  if (static_cast<size_t>(length) >= target.size()) return EAGAIN;
  target.resize(static_cast<size_t>(length));
  if (symlink(target.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

}  // namespace FileTransfer
