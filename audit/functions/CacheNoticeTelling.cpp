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

void XToldOnce::Forget() {
  if (m_udtCacheNotices) m_udtCacheNotices->Forget();
  m_udtVars.ForgetLoggedWithout(m_vecToldWithout);
  m_vecToldWithout.clear();
}
