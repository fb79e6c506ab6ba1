// A plug-in DLL exports its entry point and nothing else, under its two names
// FMExternCallProc and _FMExternCallProc, both the one function.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The names in the export directory of a loaded module.
std::set<std::string> ExportedNames(HMODULE module) {
  std::set<std::string> names;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
  return names;
}

}  // namespace

TEST(PluginExports, OnlyTheEntryPoint) {
  HMODULE module = LoadLibraryW(L"" ZQV_FIXTURE_PLUGIN);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ExportedNames(module), (std::set<std::string>{"FMExternCallProc", "_FMExternCallProc"}));
  EXPECT_NE(GetProcAddress(module, "FMExternCallProc"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "FMExternCallProc"), GetProcAddress(module, "_FMExternCallProc"));
  FreeLibrary(module);
}
