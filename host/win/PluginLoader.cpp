// Windows body of the plug-in loader: LoadLibraryW of the DLL and a look-up of
// FMExternCallProc. A bare file name is searched for as Windows searches (first
// the folder of the program); a path is loaded from where it names.
#include "host/PluginLoader.h"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "host/HostPlatform.h"

#include "host/win/WideText.h"

namespace zqvhost {

namespace {

HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  if (!address ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

// The system's text for an error code, without its closing line break.
std::string SystemError(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length && buffer ? Utf8FromWide(std::wstring(buffer, length)) : "error " + std::to_string(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

}  // namespace

clsPluginLoader::~clsPluginLoader() { Unload(); }

bool clsPluginLoader::Finds(const std::string& path) {
  try {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (std::filesystem::exists(file, ec)) return true;
    // A bare name is found beside the program too (see Load).
    if (WideFromUtf8(path).find_first_of(L"\\/:") != std::wstring::npos) return false;
    const std::string folder = ProgramFolder();
    return !folder.empty() && std::filesystem::exists(std::filesystem::u8path(folder) / file, ec);
  } catch (const std::exception&) {
    return false;
  }
}

std::string clsPluginLoader::Load(const std::string& path) {
  Unload();
  // A bare file name is searched for as Windows searches (first the folder of
  // the program, which is where a module is installed beside zqvhost.exe); a
  // path is loaded from where it names, and the search beside the DLL needs
  // its full path.
  std::wstring wide = WideFromUtf8(path);
  const bool bareName = wide.find_first_of(L"\\/:") == std::wstring::npos;
  if (!bareName) {
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length > 0 && length < full.size()) wide = full.substr(0, length);
  }
  // A DLL loaded by its path finds the DLLs it links beside itself.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = bareName ? LoadLibraryW(wide.c_str())
                            : LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  if (!module) {
    return "Could not load the plug-in \"" + path + "\": it is not a module that loads here (" + SystemError(error) +
           ").";
  }
  FARPROC entry = GetProcAddress(module, "FMExternCallProc");
  if (!entry) {
    FreeLibrary(module);
    return "The plug-in \"" + path + "\" has no entry point FMExternCallProc.";
  }
  m_handle = module;
  m_entry = reinterpret_cast<FMExternCallProcPtr>(reinterpret_cast<void*>(entry));
  m_path = path;
  return std::string();
}

void clsPluginLoader::Unload() {
  if (m_handle) FreeLibrary(static_cast<HMODULE>(m_handle));
  m_handle = nullptr;
  m_entry = nullptr;
  m_path.clear();
}

bool clsPluginLoader::Contains(const void* address) const {
  if (!m_entry) return false;
  const HMODULE module = ModuleOf(reinterpret_cast<const void*>(m_entry));
  return module && module == ModuleOf(address);
}

}  // namespace zqvhost
