/*
 * Drives one loaded module through its single entry point. Every message fills the shared call
 * record and goes through Send, which stamps the API version and message kind and turns any
 * exception escaping the plug-in into an error text. The state moves from NotLoaded to Loaded on
 * Load, to Running when Init answers kInitLoaded, and back to NotLoaded on Shutdown, on a refused
 * Init or in the destructor. Idle, DoAppPreferences and ignored messages need Running, while
 * GetString needs only a loaded module. Every unload goes through UnloadModule, which first
 * removes registry entries whose callbacks lie in the module's code.
 */
#include "host/MessageDriver.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "host/HostCallbacks.h"

namespace zqvhost {

namespace {

// Units placed after the usable capacity; a unit that differs from the guard value after the call
// shows that the plug-in wrote past the buffer.
constexpr std::size_t kGuardUnits = 32;
constexpr fmx::unichar16 kGuardValue = 0xFDD0;  // a noncharacter no text holds

const char* MessageName(fmx::uint8 message) {
  switch (message) {
    case fmx::kFMXT_Init: return "Init";
    case fmx::kFMXT_Idle: return "Idle";
    case fmx::kFMXT_Shutdown: return "Shutdown";
    case fmx::kFMXT_DoAppPreferences: return "DoAppPreferences";
    case fmx::kFMXT_GetString: return "GetString";
    default: return "an ignored message";
  }
}

}  // namespace

clsMessageDriver::clsMessageDriver(clsHostSettings& settings, clsFunctionRegistry& registry)
    : m_settings(settings), m_registry(registry) {
  // The call-back entries are set once, because the same record serves every message.
  m_record.currentEnv = clsHostCallbacks::CurrentEnvEntry();
  m_record.startScript = clsHostCallbacks::StartScriptEntry();
}

clsMessageDriver::~clsMessageDriver() {
  if (m_state == kPluginState_Running) Shutdown();
  UnloadModule();
}

std::string clsMessageDriver::Load(const std::string& path) {
  if (m_state == kPluginState_Running) Shutdown();
  UnloadModule();
  // A module that is nowhere the loader looks is missing in one sentence,
  // whether it is named by a path or by a bare file name.
  std::error_code ec;
  // The error_code overload keeps a missing path from throwing; a missing file is not a directory,
  // so it falls through to the Finds check.
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), ec);
  if (std::filesystem::is_directory(status)) return "The plug-in \"" + path + "\" is a folder, not a module.";
  if (!clsPluginLoader::Finds(path)) return "The plug-in \"" + path + "\" does not exist.";
  std::string error = m_loader.Load(path);
  if (error.empty()) m_state = kPluginState_Loaded;
  return error;
}

std::string clsMessageDriver::Send(fmx::uint8 message) {
  if (!m_loader.IsLoaded()) return "No plug-in is loaded.";
  // Only these three fields are stamped here; each caller sets parm1 to parm3 and result before
  // calling Send.
  m_record.extnVersion = m_settings.apiVersion;
  m_record.resourceID = 0;
  m_record.whichCall = message;
  try {
    m_loader.EntryPoint()(&m_record);
  } catch (const std::exception& e) {
    return std::string("The plug-in let an exception escape from ") + MessageName(message) +
           ": " + e.what();
  } catch (...) {
    return std::string("The plug-in let an exception escape from ") + MessageName(message) + ".";
  }
  return std::string();
}

std::string clsMessageDriver::RequireRunning(const char* what) const {
  if (m_state == kPluginState_Running) return std::string();
  return std::string("The plug-in is not running; ") + what + " is not sent.";
}

std::string clsMessageDriver::GetString(fmx::uint32 id, fmx::Text* out) {
  if (out) *out = fmx::Text();
  // parm1 is a single byte, so a larger id would be silently truncated to another string id.
  if (id > 0xFF) return "String IDs above 255 do not fit the call record.";
  // The buffer is zero-filled before every call, so a plug-in that writes nothing yields an empty
  // text, because the search below finds a 0 unit at index 0.
  m_stringBuffer.assign(kStringCapacity, 0);
  m_stringBuffer.insert(m_stringBuffer.end(), kGuardUnits, kGuardValue);
  m_record.parm1 = static_cast<fmx::uint8>(id);
  m_record.parm2 = kStringCapacity;
  m_record.parm3 = 0;
  m_record.result = reinterpret_cast<std::intptr_t>(m_stringBuffer.data());
  std::string error = Send(fmx::kFMXT_GetString);
  // Cleared so that the record no longer points into the buffer once the call is over.
  m_record.result = 0;
  if (!error.empty()) return error;
  bool overrun = std::any_of(m_stringBuffer.begin() + kStringCapacity, m_stringBuffer.end(),
                             [](fmx::unichar16 u) { return u != kGuardValue; });
  // For example, if the plug-in writes "Abc" and a 0 unit, end is index 3 and the text has 3
  // units; with no 0 unit in 1024, end equals the capacity and all 1024 units are taken.
  auto end = std::find(m_stringBuffer.begin(), m_stringBuffer.begin() + kStringCapacity, 0);
  if (out) {
    // The text is assigned even when an error follows, so the caller still sees what the plug-in
    // wrote.
    out->AssignUnicode(m_stringBuffer.data(),
                       static_cast<fmx::uint32>(end - m_stringBuffer.begin()));
  }
  if (overrun) return "The plug-in wrote past the end of the string buffer.";
  if (end == m_stringBuffer.begin() + kStringCapacity) {
    return "The plug-in's string fills the whole buffer without a closing 0 unit.";
  }
  return std::string();
}

std::string clsMessageDriver::Init(fmx::int32* answer) {
  if (answer) *answer = 0;
  if (m_state != kPluginState_Loaded) {
    return m_state == kPluginState_Running ? "The plug-in is already running."
                                           : "No plug-in is loaded.";
  }
  fmx::Text version;
  version.Assign(m_settings.versionText.c_str());
  // Kept in a member because parm2 points at its characters while the plug-in handles Init.
  m_versionText = version.GetUTF16();
  m_record.parm1 = m_settings.appType;
  m_record.parm2 = reinterpret_cast<std::uintptr_t>(m_versionText.c_str());
  m_record.parm3 = 0;
  m_record.result = 0;
  std::string error = Send(fmx::kFMXT_Init);
  // The answer is read and reported even when Send failed.
  const fmx::int32 result = static_cast<fmx::int32>(m_record.result);
  m_record.parm2 = 0;
  if (answer) *answer = result;
  // Only a clean kInitLoaded answer keeps the module; any other answer, or an exception, unloads
  // it without a Shutdown message.
  if (error.empty() && result == fmx::kInitLoaded) {
    m_state = kPluginState_Running;
  } else {
    // Not kept: the plug-in ran its own shutdown within Init.
    UnloadModule();
  }
  return error;
}

std::string clsMessageDriver::Idle(fmx::uint8 level) {
  std::string error = RequireRunning("Idle");
  if (!error.empty()) return error;
  m_record.parm1 = level;
  m_record.parm2 = m_record.parm3 = 0;
  return Send(fmx::kFMXT_Idle);
}

std::string clsMessageDriver::DoAppPreferences() {
  std::string error = RequireRunning("DoAppPreferences");
  if (!error.empty()) return error;
  m_record.parm1 = 0;
  m_record.parm2 = m_record.parm3 = 0;
  return Send(fmx::kFMXT_DoAppPreferences);
}

// The five handled messages are refused, so this path cannot send Init or Shutdown without the
// state changes those require.
std::string clsMessageDriver::SendIgnored(fmx::uint8 message) {
  switch (message) {
    case fmx::kFMXT_Init:
    case fmx::kFMXT_Idle:
    case fmx::kFMXT_Shutdown:
    case fmx::kFMXT_DoAppPreferences:
    case fmx::kFMXT_GetString:
      return "Message " + std::to_string(message) + " is not one to be ignored.";
    default:
      break;
  }
  std::string error = RequireRunning("the message");
  if (!error.empty()) return error;
  m_record.parm1 = 0;
  m_record.parm2 = m_record.parm3 = 0;
  return Send(message);
}

std::string clsMessageDriver::Shutdown() {
  std::string error = RequireRunning("Shutdown");
  if (!error.empty()) return error;
  m_record.parm1 = 0;
  m_record.parm2 = m_record.parm3 = 0;
  error = Send(fmx::kFMXT_Shutdown);
  // The module is unloaded even when Shutdown let an exception escape.
  UnloadModule();
  return error;
}

void clsMessageDriver::UnloadModule() {
  if (m_loader.IsLoaded()) {
    // Registry entries whose callback address lies inside the module are removed before the code
    // goes away; the count is kept for LeftoverFunctions and is left unchanged when no module is
    // loaded.
    m_leftoverFunctions = m_registry.RemoveIf([this](const stcRegisteredFunction& e) {
      return m_loader.Contains(reinterpret_cast<const void*>(e.callback));
    });
    m_loader.Unload();
  }
  m_state = kPluginState_NotLoaded;
}

}  // namespace zqvhost
