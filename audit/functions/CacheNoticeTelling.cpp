// The telling of what the cache keeps for the user until it is told.
#include "audit/functions/CacheNoticeTelling.h"

#include "audit/structure/CustomFieldChoices.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "dynwin/MessageDialog.h"

namespace {

// Application types 0 to 2 are desktop hosts, where a dialog may be shown.
constexpr std::uint8_t kLastDesktopProduct = 2;

}  // namespace

void XToldOnce::CustomFields(const fmx::ExprEnv& environment, const UniString& fileName, XNoticeLines* notices) {
  notices->Add(nkLoggedWithout, m_udtVars.TellLoggedWithout(environment, fileName, &m_vecToldWithout));
  m_udtVars.KeepRefusals(environment, fileName, true);
  notices->Add(nkCustomNamesTaken, DescribeTakenCustomFields(m_udtVars, environment, fileName));
}

void XToldOnce::CacheNotices(XNoticeLines* notices) {
  m_udtCacheNotices.emplace(m_udtVars);
  const UniString& text = m_udtCacheNotices->Text();
  if (text.IsEmpty()) return;
  DebugOutput(dlError, UniString(m_szFunction) + UniString(": ") + text);
  if (g_fudtFMProduct <= kLastDesktopProduct) SimpleMessageDialog(text, 0, MsgDlg_OK);
  notices->Add(nkCacheFile, text);
}

void XToldOnce::Told() {
  if (m_udtCacheNotices) m_udtCacheNotices->Told();
  std::vector<std::int64_t>& told = m_udtVars.m_udtToldNotices.vecLoggedWithout;
  told.insert(told.end(), m_vecToldWithout.begin(), m_vecToldWithout.end());
  m_vecToldWithout.clear();
}

void RemoveToldNoticesAtCallStart(clsPluginVars* vars) noexcept {
  // Asked at every idle message: nothing told, nothing to do.
  if (!vars || vars->m_udtToldNotices.Empty()) return;
  try {
    RemoveToldNotices(*vars);
  } catch (...) {
    // Still noted as told: the next call tries again.
  }
}
