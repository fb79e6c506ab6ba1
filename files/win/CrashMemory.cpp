#include "files/win/CrashMemory.h"

#include <cstring>

namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

stcCrashContext CrashContextFrom(const EXCEPTION_POINTERS& exception) {
  const CONTEXT& r = *exception.ContextRecord;
  stcCrashContext c;
  c.code = exception.ExceptionRecord->ExceptionCode;
  c.rax = r.Rax, c.rbx = r.Rbx, c.rcx = r.Rcx, c.rdx = r.Rdx, c.rsi = r.Rsi, c.rdi = r.Rdi;
  c.r8 = r.R8, c.r9 = r.R9, c.r10 = r.R10, c.r11 = r.R11, c.r12 = r.R12, c.r13 = r.R13;
  c.r14 = r.R14, c.r15 = r.R15, c.rbp = r.Rbp, c.rsp = r.Rsp, c.rip = r.Rip;
  return c;
}

bool IsReadableMemory(std::uint64_t address, std::size_t size) noexcept {
  const std::uint64_t end = address + size;
  if (end < address) return false;
  std::uint64_t at = address;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(at), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & kReadable))
      return false;
    at = reinterpret_cast<std::uint64_t>(info.BaseAddress) + info.RegionSize;
  }
  return true;
}

bool XProcessCrashMemory::Read(std::uint64_t address, void* buffer, std::size_t size) const {
  if (!IsReadableMemory(address, size)) return false;
  std::memcpy(buffer, reinterpret_cast<const void*>(address), size);
  return true;
}

bool XProcessCrashMemory::Unwind(std::uint64_t& stackPtr, std::uint64_t& instructionPtr) const {
  CONTEXT& c = m_udtContext;
  if (c.Rsp != stackPtr || c.Rip != instructionPtr) {
    c.Rsp = stackPtr;
    c.Rip = instructionPtr;
  }
  DWORD64 imageBase = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(c.Rip, &imageBase, nullptr);
  if (function) {
    // The unwind codes read the frame's saved registers from the stack: the
    // frame must be readable as far as the system's unwind may look.
    if (!IsReadableMemory(c.Rsp, 8)) return false;
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, c.Rip, function, &c, &handlerData, &establisher, nullptr);
  } else {
    // No unwind data: a leaf, whose return address is on top of its stack.
    DWORD64 returnAddress = 0;
    if (!Read(c.Rsp, &returnAddress, sizeof returnAddress)) return false;
    c.Rip = returnAddress;
    c.Rsp += 8;
  }
  // A caller's frame lies above its callee's; anything else is a broken chain.
  if (c.Rsp <= stackPtr) return false;
  stackPtr = c.Rsp;
  instructionPtr = c.Rip;
  return true;
}
