// The real plug-in DLL loaded into a process: its entry routine masks the
// floating-point exceptions of the thread that loads it (process attach) and
// of every thread the system reports while it is loaded (thread attach); and
// it answers both names of its entry point.
#include <float.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

using EntryRoutine = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

constexpr unsigned int kUnmasked = _EM_ZERODIVIDE | _EM_INVALID | _EM_OVERFLOW;

void UnmaskSome() { _controlfp(_MCW_EM & ~kUnmasked, _MCW_EM); }
unsigned int Masks() { return _controlfp(0, 0) & _MCW_EM; }

TEST(PluginDll, EntryRoutineMasksFloatingPointExceptions) {
  const unsigned int saved = _controlfp(0, 0);
  UnmaskSome();
  ASSERT_NE(unsigned(_MCW_EM), Masks());
  HMODULE module = LoadLibraryW(L"" ZQV_AUDIT_DLL);
  ASSERT_NE(nullptr, module) << "LoadLibrary failed: " << GetLastError();
  EXPECT_EQ(unsigned(_MCW_EM), Masks()) << "after process attach";

  // The system calls the module's entry point for a thread that starts on
  // this thread, before the thread runs; here it is called the same way on a
  // thread whose exceptions are unmasked again.
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
  const auto entry = reinterpret_cast<EntryRoutine>(reinterpret_cast<const char*>(module) +
                                                    nt->OptionalHeader.AddressOfEntryPoint);
  UnmaskSome();
  EXPECT_TRUE(entry(module, DLL_THREAD_ATTACH, nullptr));
  EXPECT_EQ(unsigned(_MCW_EM), Masks()) << "after thread attach";

  // Detaching a thread leaves its control word alone.
  UnmaskSome();
  EXPECT_TRUE(entry(module, DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(_MCW_EM & ~kUnmasked, Masks()) << "after thread detach";

  EXPECT_TRUE(FreeLibrary(module));
  _controlfp(saved, _MCW_EM);
}

// A host may look the entry point up under either of its two names; both lead
// to the one function.
TEST(PluginDll, BothEntryPointNamesLeadToOneFunction) {
  HMODULE module = LoadLibraryW(L"" ZQV_AUDIT_DLL);
  ASSERT_NE(nullptr, module) << "LoadLibrary failed: " << GetLastError();
  FARPROC plain = GetProcAddress(module, "FMExternCallProc");
  FARPROC underscored = GetProcAddress(module, "_FMExternCallProc");
  EXPECT_NE(nullptr, plain);
  EXPECT_EQ(plain, underscored);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
