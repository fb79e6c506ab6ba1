// Loads a plug-in module the way the host does: the shared object (POSIX,
// host/posix/) or the DLL (Windows, host/win/), and a look-up of its one entry
// point, FMExternCallProc.
#pragma once

#include <string>

#include "sdk/FMXCallRecord.h"

namespace zqvhost {

class clsPluginLoader {
 public:
  clsPluginLoader() = default;
  ~clsPluginLoader();
  clsPluginLoader(const clsPluginLoader&) = delete;
  clsPluginLoader& operator=(const clsPluginLoader&) = delete;

  // Loads the module (every symbol resolved now, none shared with later
  // modules) and finds its entry point. Answers an error text, empty on
  // success; on failure nothing stays loaded.
  std::string Load(const std::string& path);
  // Whether a module file of that name is where Load looks for it: a path as
  // it names; a bare file name in the current folder (POSIX), or there or
  // beside the program (Windows, which looks there first).
  static bool Finds(const std::string& path);
  // Unloads the module; nothing happens when none is loaded.
  void Unload();

  bool IsLoaded() const { return m_handle != nullptr; }
  const std::string& Path() const { return m_path; }
  FMExternCallProcPtr EntryPoint() const { return m_entry; }

  // Whether the code at `address` belongs to the loaded module.
  bool Contains(const void* address) const;

 private:
  void* m_handle = nullptr;
  FMExternCallProcPtr m_entry = nullptr;
  std::string m_path;
};

}  // namespace zqvhost
