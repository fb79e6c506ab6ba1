#include "host/PluginLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace zqvhost {

namespace {

const void* ObjectBaseOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

}  // namespace

clsPluginLoader::~clsPluginLoader() { Unload(); }

bool clsPluginLoader::Finds(const std::string& path) {
  // A bare name is one in the current folder, as Load reads it.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

std::string clsPluginLoader::Load(const std::string& path) {
  Unload();
  dlerror();
  // The name is a path: a bare file name is one in the current folder, never
  // one the system's library search would find elsewhere.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return "Could not load the plug-in \"" + path + "\": it is not a module that loads here (" +
           (reason ? reason : "unknown error") + ").";
  }
  void* entry = dlsym(handle, "FMExternCallProc");
  if (!entry) {
    dlclose(handle);
    return "The plug-in \"" + path + "\" has no entry point FMExternCallProc.";
  }
  m_handle = handle;
  m_entry = reinterpret_cast<FMExternCallProcPtr>(entry);
  m_path = path;
  return std::string();
}

void clsPluginLoader::Unload() {
  if (m_handle) dlclose(m_handle);
  m_handle = nullptr;
  m_entry = nullptr;
  m_path.clear();
}

bool clsPluginLoader::Contains(const void* address) const {
  if (!m_entry) return false;
  const void* base = ObjectBaseOf(reinterpret_cast<const void*>(m_entry));
  return base && base == ObjectBaseOf(address);
}

}  // namespace zqvhost
