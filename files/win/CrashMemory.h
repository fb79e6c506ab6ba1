// The faulting process as a crash record reads it (files/CrashRecord.h): its
// registers from the exception's context, its memory only where the system
// says it can be read, its frames by the system's unwind data.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/CrashRecord.h"

// The registers and code of a structured exception.
stcCrashContext CrashContextFrom(const EXCEPTION_POINTERS& exception);

// Whether every byte of the range is committed memory that may be read (asked
// of the system page by page; nothing is touched).
bool IsReadableMemory(std::uint64_t address, std::size_t size) noexcept;

// This process's memory, and its frames unwound from a copy of the fault's
// context. Unwind steps that copy along: it is called frame after frame,
// starting at the context's own stack pointer and instruction.
class XProcessCrashMemory : public XCrashMemory {
 public:
  explicit XProcessCrashMemory(const CONTEXT& context) : m_udtContext(context) {}
  bool Read(std::uint64_t address, void* buffer, std::size_t size) const override;
  bool Unwind(std::uint64_t& stackPtr, std::uint64_t& instructionPtr) const override;

 private:
  mutable CONTEXT m_udtContext;
};
