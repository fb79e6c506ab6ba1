// How StartupFile, ShutdownFile and Init tell the notices the cache keeps
// for the user (audit/cache/CacheNotices.h): whichever of them answers first,
// for any file, in this run or a later one, tells each notice once and then
// removes it.
#pragma once

#include "audit/cache/CacheNotices.h"
#include "core/UniString.h"

// The kept notices as the answer's lines (empty when none), each logged at
// level Error under the function's name and shown in a message on a desktop
// host. The caller removes them (XKeptCacheNotices::Forget) just before it
// answers, so that a run stopped before it answers tells them again.
UniString TellCacheNotices(const XKeptCacheNotices& kept, const char* function);
