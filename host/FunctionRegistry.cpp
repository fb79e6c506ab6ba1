/*
 * Keeps the registered external functions in a vector, in registration order, and routes calls by
 * name through Call. Call checks the argument count and turns an exception from a callback into an
 * error code. Register validates the entry, rejects a duplicate key or name, consults the optional
 * refusal hook and then appends. Register, Unregister and RemoveIf take a fresh NextCalcStamp
 * whenever the entries actually change, so a caller detects a change by comparing Stamp. Name
 * lookups fold only ASCII case.
 */
#include "host/FunctionRegistry.h"

#include <algorithm>

#include "host/HostCallbacks.h"

namespace zqvhost {

namespace {

// Only A to Z are folded, so "Abc" equals "aBC" but UTF-8 letters outside ASCII must match byte
// for byte.
bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string stcRegisteredFunction::ArgumentBounds() const {
  // minArgs 2 with maxArgs -1 gives "2..any"; with 1 and 3 it gives "1..3".
  return std::to_string(minArgs) + ".." + (maxArgs < 0 ? "any" : std::to_string(maxArgs));
}

// A new registry takes its own stamp, so two empty registries never share one.
clsFunctionRegistry::clsFunctionRegistry() : m_stamp(NextCalcStamp()) {}

fmx::errcode clsFunctionRegistry::Register(const stcRegisteredFunction& entry) {
  // minArgs must be 0 or more, and maxArgs must be -1 or at least minArgs; for example, min 2 with
  // max 1 answers kErrCommandInvalid.
  if (!entry.callback || entry.name.IsEmpty() || entry.minArgs < 0 || entry.maxArgs < -1 ||
      (entry.maxArgs >= 0 && entry.maxArgs < entry.minArgs)) {
    return fmx::kErrCommandInvalid;
  }
  const std::string name = entry.NameUTF8();
  // The same plug-in and function id, or the same name, counts as a clash. This check runs before
  // the hook, so a duplicate never uses up an attempt number.
  for (const stcRegisteredFunction& e : m_entries) {
    if ((e.pluginId == entry.pluginId && e.functionId == entry.functionId) ||
        SameNameIgnoringAsciiCase(e.NameUTF8(), name)) {
      return kErrAlreadyRegistered;
    }
  }
  if (m_hook) {
    // Copy the hook: it may replace itself while it runs.
    RefusalHook hook = m_hook;
    // m_attempts grows before the hook runs, whether or not the hook then refuses; only entries
    // that passed validation and the clash check are counted.
    if (fmx::errcode refused = hook(++m_attempts, entry)) return refused;
  }
  m_entries.push_back(entry);
  // The stamp changes only once the entry is stored.
  m_stamp = NextCalcStamp();
  return fmx::kErrNone;
}

fmx::errcode clsFunctionRegistry::Unregister(const fmx::QuadChar& pluginId,
                                             fmx::int16 functionId) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const stcRegisteredFunction& e) {
                           return e.pluginId == pluginId && e.functionId == functionId;
                         });
  // Register keeps keys unique, so erasing the first match removes the only one.
  if (it == m_entries.end()) return kErrFunctionNotDefined;
  m_entries.erase(it);
  m_stamp = NextCalcStamp();
  return fmx::kErrNone;
}

void clsFunctionRegistry::SetRefusalHook(RefusalHook hook) {
  m_hook = std::move(hook);
  // Resetting the count makes attempt numbers restart at 1 for the new hook, which
  // RefuseNthRegistration relies on.
  m_attempts = 0;
}

void clsFunctionRegistry::RefuseNthRegistration(int n, fmx::errcode code) {
  SetRefusalHook([n, code](int attempt, const stcRegisteredFunction&) {
    return attempt == n ? code : fmx::kErrNone;
  });
}

void clsFunctionRegistry::ClearRefusalHook() { SetRefusalHook(nullptr); }

std::vector<stcRegisteredFunction> clsFunctionRegistry::List() const { return m_entries; }

bool clsFunctionRegistry::Find(const std::string& name, stcRegisteredFunction* out) const {
  for (const stcRegisteredFunction& e : m_entries) {
    if (SameNameIgnoringAsciiCase(e.NameUTF8(), name)) {
      if (out) *out = e;
      return true;
    }
  }
  return false;
}

std::string clsFunctionRegistry::CallWithTexts(const std::string& name,
                                               const std::vector<std::string>& arguments) const {
  fmx::DataVect vect;
  for (const std::string& a : arguments) {
    fmx::Text text;
    // Every argument arrives as text data in the default Locale, so "12" reaches the callback as
    // text, not as a number.
    text.Assign(a.c_str(), fmx::Text::kEncoding_UTF8);
    fmx::Data data;
    data.SetAsText(text, fmx::Locale());
    vect.PushBack(data);
  }
  fmx::ExprEnv environment;
  clsHostCallbacks::AttachCurrentEnvironment(environment);
  fmx::Data result;
  const fmx::errcode code = Call(name, environment, vect, result);
  // Any non-zero code, including lookup and argument-count errors, becomes "? error N"; an unknown
  // name gives "? error 1208".
  if (code) return "? error " + std::to_string(code);
  return result.GetAsText().GetUTF8();
}

fmx::errcode clsFunctionRegistry::Call(const std::string& name, const fmx::ExprEnv& environment,
                                       const fmx::DataVect& arguments, fmx::Data& result) const {
  // A copy: the callback may unregister this very function.
  stcRegisteredFunction entry;
  if (!Find(name, &entry)) return kErrFunctionNotFound;
  const long count = static_cast<long>(arguments.Size());
  if (count < entry.minArgs) return kErrTooFewArguments;
  // maxArgs -1 means there is no upper bound.
  if (entry.maxArgs >= 0 && count > entry.maxArgs) return kErrTooManyArguments;
  try {
    return entry.callback(entry.functionId, environment, arguments, result);
  } catch (...) {
    // An exception must not unwind through the host; a host reports the
    // failed function as a calculation error.
    return kErrCallbackFailed;
  }
}

std::size_t clsFunctionRegistry::RemoveIf(
    const std::function<bool(const stcRegisteredFunction&)>& pick) {
  std::size_t before = m_entries.size();
  // The erase-remove idiom keeps the surviving entries in registration order.
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), pick), m_entries.end());
  // The stamp moves only when something was removed.
  if (m_entries.size() != before) m_stamp = NextCalcStamp();
  return before - m_entries.size();
}

}  // namespace zqvhost
