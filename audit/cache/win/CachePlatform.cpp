#include "audit/cache/CachePlatform.h"

enumPathStyle CachePathStyle() noexcept { return psWindows; }
