#include "audit/cache/CachePlatform.h"

#include <sys/vfs.h>

#include "audit/cache/posix/RemoteFileSystems.h"

enumPathStyle CachePathStyle() noexcept { return psPosix; }

bool CacheFolderIsRemote(const std::string& folder) noexcept {
  struct statfs about {};
  if (statfs(folder.c_str(), &about) != 0) return false;
  return IsRemoteFileSystemType(static_cast<unsigned long>(about.f_type));
}
