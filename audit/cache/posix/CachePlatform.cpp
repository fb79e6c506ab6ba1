#include "audit/cache/CachePlatform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "audit/cache/posix/RemoteFileSystems.h"
#include "files/posix/FileCalls.h"

bool CacheFileMovesWhileOpen() noexcept { return true; }

enumPathStyle CachePathStyle() noexcept { return psPosix; }

bool CacheFolderIsRemote(const std::string& folder) noexcept {
  struct statfs about {};
  if (statfs(folder.c_str(), &about) != 0) return false;
  return IsRemoteFileSystemType(static_cast<unsigned long>(about.f_type));
}

bool SyncCacheFolder(const std::string& folder) noexcept {
  try {
    const int fd = FileCalls::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = FileCalls::Sync(fd, folder) == 0;
    FileCalls::Close(fd, folder);
    return synced;
  } catch (...) {
    return false;
  }
}

enumCachePlacing PlaceCacheFile(const std::string& from, const std::string& to) noexcept {
  try {
    // A rename that never replaces, where the file system has it.
    if (FileCalls::RenameNoReplace(from, to) == 0) return cpPlaced;
    if (errno == EEXIST) return cpTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return cpFailed;
    // Else a second name (which is never made over an entry), then the first
    // removed: the file is whole under both for a moment.
    if (FileCalls::Link(from, to) == 0) {
      FileCalls::Unlink(from);
      return cpPlaced;
    }
    if (errno == EEXIST) return cpTaken;
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return cpFailed;
    // A file system with neither (FAT, some network ones): the name is
    // tested first, and another process making the cache in the same moment
    // could come between; such a folder is no place for a shared cache anyway.
    if (FileCalls::Access(to, F_OK) == 0) return cpTaken;
    return FileCalls::Rename(from, to) == 0 ? cpPlaced : cpFailed;
  } catch (...) {
    return cpFailed;
  }
}

enumFilePresence CacheFilePresence(const std::string& path, const std::string& folder) noexcept {
  try {
    if (FileCalls::Access(path, F_OK) == 0) return fpFound;
    // Only "no such entry" says that nothing is there, and only when the
    // folder itself is there and can be read: a missing folder (an unmounted
    // volume, a renamed folder) or one that refuses to be read tells nothing.
    if (errno != ENOENT) return fpUnknown;
    const int fd = FileCalls::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fpUnknown;
    FileCalls::Close(fd, folder);
    // The folder was there when asked; the file, asked again now, is not.
    if (FileCalls::Access(path, F_OK) == 0) return fpFound;
    return errno == ENOENT ? fpGone : fpUnknown;
  } catch (...) {
    return fpUnknown;
  }
}
