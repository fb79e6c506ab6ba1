#include "files/SiblingTempFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "files/posix/FileCalls.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

namespace {

UniString CodeText(long code) { return UniString("; MacError: ") + XFileSpec::GetMacError(code); }

long LastErrorCode() { return FilePlatform::MacErrorFromErrno(errno); }

// A short random part for the temporary name.
std::string RandomPart() {
  static std::mt19937 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string part;
  for (int i = 0; i < 10; ++i) part += kDigits[generator() % 36];
  return part;
}

}  // namespace

XSiblingTempFile::~XSiblingTempFile() {
  if (m_bolPending) FileCalls::Unlink(m_strTempPath);
}

bool XSiblingTempFile::Create(XFileSpec& target, UniString* error, bool followLink) {
  std::string native;
  if (!PosixPath::ToNative(target.GetPath(psPosix, true), &native) || native.empty() || native[0] != '/') {
    *error = UniString("Could not create Temporary File") + CodeText(-50);
    return false;
  }
  // Saving through a symbolic link replaces the file it names, as writing
  // into it would, and leaves the link in place. A link that is not followed
  // is replaced as an entry: nothing of its target is read or changed.
  struct stat st;
  const bool isLink = lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (isLink && followLink) {
    char* resolved = realpath(native.c_str(), nullptr);
    if (!resolved) {
      *error = UniString("Could not create Temporary File") + CodeText(LastErrorCode());
      return false;
    }
    native = resolved;
    std::free(resolved);
  }
  // A link replaced as an entry leaves nothing whose permissions count.
  const bool targetExists = isLink && !followLink ? false : stat(native.c_str(), &st) == 0;
  // A file its user may not write stays as it is, as it would when written
  // in place.
  if (targetExists && FileCalls::Access(native, W_OK) != 0) {
    *error = UniString("Could not open file") + CodeText(LastErrorCode());
    return false;
  }
  const std::string folder = native.substr(0, native.rfind('/') + 1);

  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + ".zqv-save-" + RandomPart() + ".tmp";
    fd = FileCalls::Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = UniString("Could not create Temporary File") + CodeText(LastErrorCode());
    return false;
  }
  if (targetExists) {
    // The new file replaces the old one in every respect it can: its owner
    // (only possible for root; otherwise the saver owns it, as a new file) and
    // its permissions.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // not permitted: the file stays the saver's
    }
    fchmod(fd, st.st_mode & 07777);
  }
  if (FileCalls::Close(fd, temp) != 0) {
    *error = UniString("Could not create Temporary File") + CodeText(LastErrorCode());
    FileCalls::Unlink(temp);
    return false;
  }
  m_strTempPath = temp;
  m_strTargetPath = native;
  m_bolPending = true;
  FSRef ref{temp};
  if (!m_udtFile.Set(&ref)) {
    *error = UniString("Could not create Temporary File") + CodeText(-50);
    return false;
  }
  return true;
}

bool XSiblingTempFile::Commit(UniString* error) {
  if (!m_bolPending) {
    *error = UniString("Could not rename Temporary File") + CodeText(-43);
    return false;
  }
  if (FileCalls::Rename(m_strTempPath, m_strTargetPath) != 0) {
    *error = UniString("Could not rename Temporary File") + CodeText(LastErrorCode());
    return false;
  }
  m_bolPending = false;
  return true;
}
