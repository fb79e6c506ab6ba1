// The body of a crash record of the 64-bit Windows build: the exception, the
// processor's registers and the memory around the fault, as lines of ASCII
// text. Pure formatting: the registers come in as a plain record and every
// byte of memory through a reader that first says whether it can be read, so
// the same code is tested with made-up memory and runs inside the crash
// handler over the faulting process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The registers at the fault and the exception's code.
struct stcCrashContext {
  std::uint32_t code = 0;
  std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
  std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  std::uint64_t rbp = 0, rsp = 0, rip = 0;
};

// The faulting process as the record sees it.
class XCrashMemory {
 public:
  virtual ~XCrashMemory() = default;
  // Copies `size` bytes at `address` into `buffer` when every one of them is
  // readable; false (buffer untouched) otherwise.
  virtual bool Read(std::uint64_t address, void* buffer, std::size_t size) const = 0;
  // Steps from a frame (its stack pointer, the instruction it runs) to its
  // caller's: on return `stackPtr` is the caller's stack pointer and
  // `instructionPtr` the return address. False when there is no caller to
  // step to.
  virtual bool Unwind(std::uint64_t& stackPtr, std::uint64_t& instructionPtr) const = 0;
};

// At most this many frames are written (a broken chain may loop).
constexpr int kCrashRecordMaxFrames = 80;

// The name of a Windows exception code ("EXCEPTION_ACCESS_VIOLATION", ...), or
// "Unknown".
const char* CrashExceptionName(std::uint32_t code);

// The record's lines after its header (the header's four lines and the empty
// line after them are the caller's): the exception, "Registers:", "Bytes at
// RIP:", "Stack Dump:", the frames, and the two closing empty lines. Each
// dump stops at its first unreadable group; the frame walk stops at the first
// frame whose words cannot be read, when no caller is found, or after
// kCrashRecordMaxFrames frames.
std::vector<std::string> FormatCrashRecordBody(const stcCrashContext& context, const XCrashMemory& memory);
