// How StartupFile, ShutdownFile and Init tell what the cache keeps for the
// user until it is told: the notices of a damaged or emptied cache made anew
// (audit/cache/CacheNotices.h), told by whichever of them answers first, for
// any file, and the counts of a file's entries moved without a custom log
// field the host refused, told by the next answer for that file. Each is told
// once in a run, and removed from the cache at the plug-in's next call (an
// idle message or a function) or at its shutdown, whichever comes first,
// once the host has shown the answer: only a run stopped before then tells it
// again, in a later run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audit/cache/CacheNotices.h"
#include "audit/structure/NoticeLines.h"
#include "core/UniString.h"
#include "sdk/FMXExprEnv.h"

class clsPluginVars;

class XToldOnce {
 public:
  // `function`: the answering function's name, for the debug log.
  XToldOnce(clsPluginVars& vars, const char* function) : m_udtVars(vars), m_szFunction(function) {}
  // The file's custom log fields whose values do not reach the log: the
  // entries moved without a refused one (told once), and the choices that
  // name one of the log tables' own fields or none; the refusals learnt so
  // far are kept for later runs.
  void CustomFields(const fmx::ExprEnv& environment, const UniString& fileName, XNoticeLines* notices);
  // The cache's notices, each logged at level Error and shown in a message
  // on a desktop host.
  void CacheNotices(XNoticeLines* notices);
  // The answer is made: what it tells is noted as told, passed over by the
  // answers after it and removed at the next call (RemoveToldNoticesAtCallStart).
  void Told();

 private:
  clsPluginVars& m_udtVars;
  const char* m_szFunction;
  std::vector<std::int64_t> m_vecToldWithout;
  std::optional<XKeptCacheNotices> m_udtCacheNotices;
};

// At the start of each call of the plug-in (an idle message or a function)
// and at its shutdown, before anything reads the notices: removes from the
// cache what earlier answers told. Nothing when nothing was told; never
// throws.
void RemoveToldNoticesAtCallStart(clsPluginVars* vars) noexcept;
