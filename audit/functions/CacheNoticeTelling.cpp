// The telling of the notices the cache keeps for the user.
#include "audit/functions/CacheNoticeTelling.h"

#include <cstdint>

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "dynwin/MessageDialog.h"

namespace {

// Application types 0 to 2 are desktop hosts, where a dialog may be shown.
constexpr std::uint8_t kLastDesktopProduct = 2;

}  // namespace

UniString TellCacheNotices(const XKeptCacheNotices& kept, const char* function) {
  const UniString& notices = kept.Text();
  if (notices.IsEmpty()) return notices;
  DebugOutput(dlError, UniString(function) + UniString(": ") + notices);
  if (g_fudtFMProduct <= kLastDesktopProduct) SimpleMessageDialog(notices, 0, MsgDlg_OK);
  return notices;
}
