// Platform seam of the audit cache (posix/ or win/).
#pragma once

#include "files/XFileSpec.h"

// The platform's own path style: the cache database and the files beside it
// are opened by their paths in this style.
enumPathStyle CachePathStyle() noexcept;
