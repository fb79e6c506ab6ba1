// Drives one plug-in module through its life the way the host does: load,
// identification strings (also before Init), Init with the host profile's
// API version, application type and version text, idle messages with a
// level, the preferences button, messages the plug-in is to ignore, and
// shutdown. A plug-in that answers Init with anything but 52 is not kept: it
// has run its own shutdown, and the host unloads it without another message.
// Whenever a module is unloaded, functions it left registered are dropped
// from the registry, so that no callback points into unloaded code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/FunctionRegistry.h"
#include "host/HostSettings.h"
#include "host/PluginLoader.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXText.h"

namespace zqvhost {

enum enumPluginState {
  kPluginState_NotLoaded = 0,  // nothing loaded (also after a refused Init or a shutdown)
  kPluginState_Loaded = 1,     // loaded, Init not yet sent
  kPluginState_Running = 2,    // Init answered 52
};

// The identification strings a host asks for.
enum : fmx::uint32 {
  kStringID_Name = 128,
  kStringID_Configuration = 129,
  kStringID_Options = 131,
};

class clsMessageDriver {
 public:
  // Capacity of the GetString output buffer, in UTF-16 units with the
  // closing 0 unit.
  static constexpr std::size_t kStringCapacity = 1024;

  clsMessageDriver(clsHostSettings& settings, clsFunctionRegistry& registry);
  // Shuts a running plug-in down and unloads the module.
  ~clsMessageDriver();
  clsMessageDriver(const clsMessageDriver&) = delete;
  clsMessageDriver& operator=(const clsMessageDriver&) = delete;

  // Loads a module (after shutting down and unloading any earlier one).
  std::string Load(const std::string& path);

  // Each answers an error text, empty on success.
  // GetString: the plug-in's text for `id` (empty when it wrote none).
  std::string GetString(fmx::uint32 id, fmx::Text* out);
  // Init: the plug-in's answer goes to `answer`.
  std::string Init(fmx::int32* answer);
  std::string Idle(fmx::uint8 level);
  std::string DoAppPreferences();
  // Sends a message the plug-in must ignore (2, 3, 6 or above 7).
  std::string SendIgnored(fmx::uint8 message);
  // Shutdown, then the module is unloaded.
  std::string Shutdown();

  enumPluginState State() const { return m_state; }
  const clsPluginLoader& Loader() const { return m_loader; }
  // Functions the module had left registered when it was last unloaded.
  std::size_t LeftoverFunctions() const { return m_leftoverFunctions; }
  // The call record the plug-in sees (it may keep its address between calls).
  const fmx::ExternCallRecord& Record() const { return m_record; }

 private:
  std::string Send(fmx::uint8 message);
  std::string RequireRunning(const char* what) const;
  void UnloadModule();

  clsHostSettings& m_settings;
  clsFunctionRegistry& m_registry;
  clsPluginLoader m_loader;
  enumPluginState m_state = kPluginState_NotLoaded;
  std::size_t m_leftoverFunctions = 0;
  fmx::ExternCallRecord m_record{};
  std::u16string m_versionText;
  // The output buffer followed by guard units that reveal a plug-in writing
  // past its end.
  std::vector<fmx::unichar16> m_stringBuffer;
};

}  // namespace zqvhost
