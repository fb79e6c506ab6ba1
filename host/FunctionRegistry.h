// The host's table of external functions that plug-ins have registered,
// keyed by plug-in id and function id, and the one road by which the host
// calls them (from a calculation, the console or a test).
//
// Registering a key or a name that is there already answers 1210. A
// registration hook lets a test refuse chosen registrations. The registry
// holds no iterator or reference across a callback, so a callback may
// register and unregister functions (itself included) while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/CalcStamp.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXText.h"
#include "sdk/FMXTypes.h"

namespace zqvhost {

// Host error codes of the registry.
constexpr fmx::errcode kErrTooFewArguments = 1201;
constexpr fmx::errcode kErrTooManyArguments = 1202;
constexpr fmx::errcode kErrFunctionNotFound = 1208;
constexpr fmx::errcode kErrAlreadyRegistered = 1210;
constexpr fmx::errcode kErrFunctionNotDefined = 1224;
// A callback that threw: the host's generic calculation error.
constexpr fmx::errcode kErrCallbackFailed = 1200;

struct stcRegisteredFunction {
  fmx::QuadChar pluginId;
  fmx::int16 functionId = 0;
  fmx::Text name;
  fmx::Text prototype;
  fmx::int16 minArgs = 0;
  fmx::int16 maxArgs = 0;  // -1: any number
  fmx::uint32 flags = 0;
  fmx::ExtPluginType callback = nullptr;

  // The name as UTF-8.
  std::string NameUTF8() const { return name.GetUTF8(); }
  // "2..2", "0..any"
  std::string ArgumentBounds() const;
};

class clsFunctionRegistry {
 public:
  clsFunctionRegistry();

  // Consulted before every registration that is otherwise valid, with its
  // number (1 for the first since the hook was set); a non-zero answer
  // refuses the registration with that code.
  typedef std::function<fmx::errcode(int attempt, const stcRegisteredFunction& entry)>
      RefusalHook;

  // 0, or: 5 for a missing callback, an empty name or impossible argument
  // bounds; 1210 when the key or the name (ASCII case ignored) is taken; the
  // hook's code when it refuses.
  fmx::errcode Register(const stcRegisteredFunction& entry);
  // 0, or 1224 when no such function is registered.
  fmx::errcode Unregister(const fmx::QuadChar& pluginId, fmx::int16 functionId);

  void SetRefusalHook(RefusalHook hook);
  // Refuses the n-th registration from now on (1: the next one) with `code`.
  void RefuseNthRegistration(int n, fmx::errcode code);
  void ClearRefusalHook();

  // Copies of the entries in the order of registration.
  std::vector<stcRegisteredFunction> List() const;
  std::size_t Count() const { return m_entries.size(); }
  // Looks a function up by name, ASCII case ignored.
  bool Find(const std::string& name, stcRegisteredFunction* out) const;

  // Calls a function by name: 1208 when there is none, 1201 or 1202 when the
  // number of arguments lies outside its bounds, else the callback's answer
  // (1200 when the callback throws).
  fmx::errcode Call(const std::string& name, const fmx::ExprEnv& environment,
                    const fmx::DataVect& arguments, fmx::Data& result) const;
  // Calls a function by name with text arguments in the current call's
  // environment, as a test or a benchmark calls the plug-in directly: the
  // result's text, or "? error N".
  std::string CallWithTexts(const std::string& name, const std::vector<std::string>& arguments) const;

  // Removes every entry the predicate picks; answers how many went.
  std::size_t RemoveIf(const std::function<bool(const stcRegisteredFunction&)>& pick);

  // A number that changes with every change of the entries and that no other
  // registry shares (clsCalcServices::FunctionsStamp).
  std::uint64_t Stamp() const { return m_stamp; }

 private:
  std::vector<stcRegisteredFunction> m_entries;
  std::uint64_t m_stamp;
  RefusalHook m_hook;
  int m_attempts = 0;
};

}  // namespace zqvhost
