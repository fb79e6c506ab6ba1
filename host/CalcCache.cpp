// The thread's cache of parsed calculations.
//
// A plug-in evaluates the same calculation texts again and again (its context
// calculation on every call, a trigger field's formula on every commit), and
// a host keeps the compiled form of a calculation instead of reading its text
// each time. A parse depends on the text, on the catalogue of the context's
// file (field and occurrence names resolve to ids), on the context's
// occurrence (unqualified field names) and on the registered functions; the
// key holds each of them, the catalogue and the functions by their stamps, so
// an entry is found only where a new parse would make the same tree. Only
// successful parses are kept: an error is parsed again and answered as
// before. A parse also holds levels of the shared nesting budget; a kept tree
// is used only where those levels still fit, so a parse that would run out of
// budget now still does.
#include <atomic>
#include <functional>
#include <new>
#include <unordered_map>

#include "host/CalcEngine.h"
#include "host/CalcStamp.h"
#include "host/CalcTree.h"
#include "host/DatabaseFile.h"

namespace zqvhost {

namespace {

// Enough for the calculations of a working session; when full, the cache
// starts again (stale entries of changed catalogues go with it).
constexpr std::size_t kMaxEntries = 512;

struct stcCalcKey {
  std::string text;
  std::uint64_t catalogue = 0;
  long occurrenceId = 0;
  std::uint64_t functions = 0;

  bool operator==(const stcCalcKey& other) const {
    return catalogue == other.catalogue && occurrenceId == other.occurrenceId && functions == other.functions &&
           text == other.text;
  }
};

struct stcCalcKeyHash {
  std::size_t operator()(const stcCalcKey& key) const {
    std::size_t hash = std::hash<std::string>()(key.text);
    for (std::uint64_t part : {key.catalogue, std::uint64_t(key.occurrenceId), key.functions})
      hash ^= std::hash<std::uint64_t>()(part) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
  }
};

struct stcCalcEntry {
  std::shared_ptr<const clsCalculation> calc;
  int levels = 0;  // levels of the nesting budget its parse held
};

using tCalcCache = std::unordered_map<stcCalcKey, stcCalcEntry, stcCalcKeyHash>;

tCalcCache& Cache() {
  thread_local tCalcCache cache;
  return cache;
}

}  // namespace

std::uint64_t NextCalcStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

int clsCalculation::ParseShared(const std::string& text, const stcCalcContext& context,
                                std::shared_ptr<const clsCalculation>* out) {
  try {
    const std::uint64_t functions = context.services ? context.services->FunctionsStamp() : 0;
    std::unique_ptr<clsCalculation> parsed;
    if (functions == 0) {
      const int error = Parse(text, context, &parsed);
      if (!error) *out = std::move(parsed);
      return error;
    }
    stcCalcKey key;
    key.functions = functions;
    if (context.file) {
      key.catalogue = context.file->Catalogue().Stamp();
      key.occurrenceId = context.occurrenceId;
    }
    key.text = text;
    tCalcCache& cache = Cache();
    auto found = cache.find(key);
    if (found != cache.end() && CalcLevelsFit(found->second.levels)) {
      *out = found->second.calc;
      return kCalcOk;
    }
    int levels = 0;
    int error;
    {
      clsCalcLevelPeak peak;
      error = Parse(text, context, &parsed);
      levels = peak.Levels();
    }
    if (error) return error;
    std::shared_ptr<const clsCalculation> calc(std::move(parsed));
    if (found == cache.end()) {
      if (cache.size() >= kMaxEntries) cache.clear();
      cache.emplace(std::move(key), stcCalcEntry{calc, levels});
    }
    *out = std::move(calc);
    return kCalcOk;
  } catch (const std::bad_alloc&) {
    return kCalcErrMemory;
  }
}

}  // namespace zqvhost
