// The state object: construction, destruction, audit IDs and the seams.
#include "audit/structure/PluginVars.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/DebugLog.h"

clsPluginVars* m_udtPluginVars = nullptr;

namespace {

std::function<clsDateTime()>& DefaultClock() {
  static std::function<clsDateTime()> clock;
  return clock;
}

const char kHexDigits[] = "0123456789ABCDEF";

UniString ResultLine(const char* text, int code) { return UniString(text) + UniString(long(code)); }

}  // namespace

clsPluginVars::clsPluginVars()
    : m_udtCacheDB(nullptr),
      stmtAddToAuditCache(nullptr),
      stmtCountAuditCacheForFile(nullptr),
      stmtGetAuditCacheItem(nullptr),
      stmtRemoveAuditCacheItem(nullptr),
      stmtAddToAccessCache(nullptr),
      stmtCountAccessCacheForFile(nullptr),
      stmtGetAccessCacheItem(nullptr),
      stmtRemoveAccessCacheItem(nullptr),
      stmtCheckDeleteCache(nullptr),
      stmtUpdateDeleteCache(nullptr),
      stmtAddToDeleteCache(nullptr),
      stmtCountDeleteCacheForFile(nullptr),
      stmtGetDeleteCacheItem(nullptr),
      stmtRemoveDeleteCacheItem(nullptr),
      stmtClaimAuditCacheItem(nullptr),
      stmtClaimAccessCacheItem(nullptr),
      stmtClaimDeleteCacheItem(nullptr),
      m_intCacheItemsProcessed(0),
      m_bolVacuumPending(false),
      m_ulstDirtyPrefsFiles(nullptr),
      m_fncClock(DefaultClock()) {
  clsFuncDebug trace(UniString("clsPluginVars Constructor"), dlFull);
  trace.Output(dlInfo, ResultLine("sqlite3_initialize returned: ", sqlite3_initialize()));
  // The run begins with the state object: whether a run of the plug-in came
  // before it in this host process is asked now, whenever the cache opens.
  m_udtRun.AskHostProcess();
  // The run keeps its sign in the cache (when it has no file) and reads the
  // time on this object's clock, so that a clock set ahead for a test ages
  // other runs' signs of life as it ages everything else.
  m_udtRun.Bind([this] { return m_udtCacheDB; },
                [this] {
                  clsDateTime system;
                  system.SetToNow();
                  return std::int64_t(std::time(nullptr)) + std::int64_t(Now().GetAsSeconds()) -
                         std::int64_t(system.GetAsSeconds());
                });
}

clsPluginVars::~clsPluginVars() {
  clsFuncDebug trace(UniString("clsPluginVars Destructor"), dlFull);
  // The run ends while the cache is open: a run without its file takes its
  // sign out of the cache.
  m_udtRun.End();
  struct stcStatement {
    sqlite3_stmt** statement;
    const char* name;
  };
  const stcStatement statements[] = {
      {&stmtAddToAuditCache, "stmtAddToAuditCache"},
      {&stmtCountAuditCacheForFile, "stmtCountAuditCacheForFile"},
      {&stmtGetAuditCacheItem, "stmtGetAuditCacheItem"},
      {&stmtRemoveAuditCacheItem, "stmtRemoveAuditCacheItem"},
      {&stmtAddToAccessCache, "stmtAddToAccessCache"},
      {&stmtCountAccessCacheForFile, "stmtCountAccessCacheForFile"},
      {&stmtGetAccessCacheItem, "stmtGetAccessCacheItem"},
      {&stmtRemoveAccessCacheItem, "stmtRemoveAccessCacheItem"},
      {&stmtCheckDeleteCache, "stmtCheckDeleteCache"},
      {&stmtUpdateDeleteCache, "stmtUpdateDeleteCache"},
      {&stmtAddToDeleteCache, "stmtAddToDeleteCache"},
      {&stmtCountDeleteCacheForFile, "stmtCountDeleteCacheForFile"},
      {&stmtGetDeleteCacheItem, "stmtGetDeleteCacheItem"},
      {&stmtRemoveDeleteCacheItem, "stmtRemoveDeleteCacheItem"},
      {&stmtClaimAuditCacheItem, "stmtClaimAuditCacheItem"},
      {&stmtClaimAccessCacheItem, "stmtClaimAccessCacheItem"},
      {&stmtClaimDeleteCacheItem, "stmtClaimDeleteCacheItem"},
  };
  for (const stcStatement& entry : statements) {
    if (!*entry.statement) continue;
    const int code = sqlite3_finalize(*entry.statement);
    *entry.statement = nullptr;
    trace.Output(dlInfo, UniString("sqlite3_finalize(") + UniString(entry.name) + UniString(") returned: ") +
                             UniString(long(code)));
  }
  if (m_udtNewestDB) {
    sqlite3_close(m_udtNewestDB);
    m_udtNewestDB = nullptr;
  }
  if (m_udtCacheDB) {
    trace.Output(dlInfo, ResultLine("sqlite3_close returned: ", sqlite3_close(m_udtCacheDB)));
    m_udtCacheDB = nullptr;
  }
  trace.Output(dlInfo, ResultLine("sqlite3_shutdown returned: ", sqlite3_shutdown()));
  delete m_ulstDirtyPrefsFiles;
  m_ulstDirtyPrefsFiles = nullptr;
}

void clsPluginVars::SetClock(std::function<clsDateTime()> clock) { m_fncClock = std::move(clock); }

void clsPluginVars::SetDefaultClock(std::function<clsDateTime()> clock) { DefaultClock() = std::move(clock); }

clsDateTime clsPluginVars::Now() const {
  if (m_fncClock) return m_fncClock();
  clsDateTime now;
  now.SetToNow();
  return now;
}

UniString clsPluginVars::GenerateID() {
  const clsDateTime now = Now();
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  now.DecodeDateTime(&year, &month, &day, &hour, &minute, &second);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", unsigned(year), unsigned(month), unsigned(day),
                unsigned(hour), unsigned(minute), unsigned(second));
  UniString id = UniString(stamp) + UniString(".");

  // Without a tag from a network card the machine gets 11 random hexadecimal
  // digits, kept until the next load of a file's model replaces them.
  if (m_astrIDTag.Length() == 0) {
    char tag[13];
    tag[0] = 'X';
    for (int i = 1; i <= 11; ++i) tag[i] = kHexDigits[m_udtRandom.randIntExc(16)];
    tag[12] = '\0';
    m_astrIDTag = AnsiString(tag);
  }
  id += UniString(m_astrIDTag).Filter(UniString(kHexDigits), true);
  id += UniString(".");

  char number[16];
  std::snprintf(number, sizeof number, "%6.6u", unsigned(m_udtRandom.randInt()));
  return id + UniString(number);
}
