// A crash record over the process's own memory at a real fault: the
// registers, the code at the fault, frames unwound through the guard, and
// readability asked of the system, never tried.
#include "files/win/CrashMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win/SehGuard.h"

namespace {

volatile int* volatile g_pNowhere = nullptr;
typedef int (*tFunction)();
volatile tFunction g_fnNowhere = nullptr;

int NullWrite(void*) {
  *g_pNowhere = 1;
  return 5;
}
int CallNowhere(void*) { return g_fnNowhere() + 1; }

// The record is made inside the filter, while the faulting stack still stands.
LONG Record(EXCEPTION_POINTERS* exception, void* lines) {
  const XProcessCrashMemory memory(*exception->ContextRecord);
  *static_cast<std::vector<std::string>*>(lines) = FormatCrashRecordBody(CrashContextFrom(*exception), memory);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

// Whether some frame line returns into GuardedInvoke's code.
bool ReturnsIntoTheGuard(const std::vector<std::string>& lines) {
  const auto guard = reinterpret_cast<unsigned long long>(&GuardedInvoke);
  for (std::size_t i = IndexOf(lines, "StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode") + 1;
       i < lines.size(); ++i) {
    if (lines[i].size() < 34) continue;
    const unsigned long long returnAddress = std::stoull(lines[i].substr(17, 16), nullptr, 16);
    if (returnAddress > guard && returnAddress < guard + 0x100) return true;
  }
  return false;
}

TEST(CrashMemory, ARecordOfARealFault) {
  std::vector<std::string> lines;
  ASSERT_EQ(-1, GuardedInvoke(NullWrite, nullptr, Record, &lines, -1));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("Exception Name: EXCEPTION_ACCESS_VIOLATION", lines[1]);
  const std::size_t code = IndexOf(lines, "Bytes at RIP:");
  EXPECT_EQ(IndexOf(lines, "Stack Dump:"), code + 6);  // four lines of code and the empty line
  EXPECT_EQ(IndexOf(lines, "StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode"),
            IndexOf(lines, "Stack Dump:") + 6);
  EXPECT_TRUE(ReturnsIntoTheGuard(lines));

  // A call through a null pointer faults where nothing can be read: no code
  // lines, and the frames still start from the return address on the stack.
  ASSERT_EQ(-1, GuardedInvoke(CallNowhere, nullptr, Record, &lines, -1));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ("rip=0000000000000000", lines[8].substr(lines[8].size() - 20));
  EXPECT_EQ("", lines.at(IndexOf(lines, "Bytes at RIP:") + 1));
  EXPECT_TRUE(ReturnsIntoTheGuard(lines));
}

TEST(CrashMemory, ReadabilityIsAskedOfTheSystem) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  auto* block = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(nullptr, block);
  ASSERT_NE(nullptr, VirtualAlloc(block, page, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, VirtualAlloc(block + page, page, MEM_COMMIT, PAGE_READONLY | PAGE_GUARD));
  const auto at = [&](std::size_t offset) { return reinterpret_cast<std::uint64_t>(block) + offset; };
  struct {
    const char* what;
    std::uint64_t address;
    std::size_t size;
    bool readable;
  } const cases[] = {
      {"a committed page", at(0), page, true},
      {"the last 8 bytes of it", at(page - 8), 8, true},
      {"into the guard page", at(page - 4), 8, false},
      {"the guard page", at(page), 8, false},
      {"reserved only", at(2 * page), 8, false},
      {"address 0", 0, 8, false},
      {"past the end of the address space", ~0ull - 3, 8, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.readable, IsReadableMemory(k.address, k.size));
  }
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
