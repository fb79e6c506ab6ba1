// Platform seam of the audit cache (posix/ or win/).
#pragma once

#include <string>

#include "files/XFileSpec.h"

// The platform's own path style: the cache database and the files beside it
// are opened by their paths in this style.
enumPathStyle CachePathStyle() noexcept;

// True when the folder at this path (the platform's own style, UTF-8) lies
// on another machine's disk, reached over the network. The write-ahead log
// keeps its index in memory shared between the processes of one machine,
// which is not shared between machines, so such a cache keeps the rollback
// journal. A folder whose kind cannot be told counts as local.
bool CacheFolderIsRemote(const std::string& folder) noexcept;
