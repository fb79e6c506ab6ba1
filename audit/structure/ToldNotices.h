// What StartupFile, ShutdownFile and Init told of what the cache keeps for
// the user until it is told (audit/functions/CacheNoticeTelling.h): the rows
// of the notices and of the counts of entries logged without a refused
// custom log field. They stay in the cache until the plug-in's next call (an
// idle message or a function) or its shutdown, whichever comes first,
// removes them: by then the host has shown the answer that told them, and a
// crash before it leaves them for a later run to tell. Until they are
// removed (a removal the disk refuses is tried again at the next call), the
// telling passes over them, so that no run tells one of them twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stcToldNotices {
  struct stcNotice {
    std::int64_t intID = 0;
    std::string strText;  // as the row holds it (UTF-8)
  };
  std::vector<stcNotice> vecCacheNotices;      // rows of "ZQV Cache Notices"
  std::vector<std::int64_t> vecLoggedWithout;  // rows of "ZQV Logged Without"
  // The last removal failed (logged once, not at every idle message).
  bool bolRemovalFailed = false;

  bool Empty() const { return vecCacheNotices.empty() && vecLoggedWithout.empty(); }
  bool HasCacheNotice(std::int64_t id, const std::string& text) const {
    for (const stcNotice& notice : vecCacheNotices)
      if (notice.intID == id && notice.strText == text) return true;
    return false;
  }
  bool HasLoggedWithout(std::int64_t id) const {
    for (std::int64_t told : vecLoggedWithout)
      if (told == id) return true;
    return false;
  }
  // The cache closed (made anew after damage: its rows got new IDs): what
  // was told of the old file is no longer known by its rows.
  void Clear() {
    vecCacheNotices.clear();
    vecLoggedWithout.clear();
    bolRemovalFailed = false;
  }
};
