// The system calls through which the file layer changes the disk, behind one
// seam.
//
// Every call that can fail for reasons outside the program (a full disk, a
// refused permission, a move across file systems, an input/output error) goes
// through these wrappers. A fault injector installed by a test can make any of
// them fail with a chosen errno without acting; tests run as root, which
// bypasses permissions, so a permission failure can only be had this way.
//
// Each wrapper behaves as the system call it is named after: it answers what
// the call answers and leaves the reason in errno. They retry on EINTR. A
// close always releases the descriptor, also when it reports a failure.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace FileCalls {

enum enumFileCall {
  fcOpen = 0,
  fcMkdir,
  fcRmdir,
  fcUnlink,
  fcRename,
  fcRead,
  fcWrite,
  fcClose,
  fcTruncate,
  fcSync,
  fcLink,
  fcAccess,
};

// Answers 0 to let the call run, or the errno with which it fails instead.
// `path` is the native path the call acts on (for calls on a descriptor, the
// path the descriptor was opened for; for rename, the source).
using FaultInjector = std::function<int(enumFileCall call, const std::string& path)>;
// Installs an injector (an empty function removes it).
void SetFaultInjector(FaultInjector injector);

int Open(const std::string& path, int flags, mode_t mode = 0);
int Mkdir(const std::string& path, mode_t mode);
int Rmdir(const std::string& path);
int Unlink(const std::string& path);
// Renames over an existing entry of the target name, as rename(2) does.
int Rename(const std::string& from, const std::string& to);
// Renames only when the target name is free (renameat2 with RENAME_NOREPLACE;
// EEXIST otherwise). Consults the injector as fcRename. File systems without
// the flag answer EINVAL.
int RenameNoReplace(const std::string& from, const std::string& to);
// Makes a hard link; never over an existing entry (EEXIST).
int Link(const std::string& from, const std::string& to);
// Whether the effective user may access the file as `mode` asks (R_OK, W_OK,
// X_OK), as faccessat with AT_EACCESS answers.
int Access(const std::string& path, int mode);
// Reads or writes up to count bytes at an offset; a short count only at the
// end of the file (read) or after a failure (write, with errno set and the
// bytes written so far answered when there were any).
ssize_t ReadAt(int fd, void* dest, size_t count, off_t offset, const std::string& path);
ssize_t WriteAt(int fd, const void* src, size_t count, off_t offset, const std::string& path);
int Close(int fd, const std::string& path);
int Truncate(int fd, off_t length, const std::string& path);
int Sync(int fd, const std::string& path);

}  // namespace FileCalls
