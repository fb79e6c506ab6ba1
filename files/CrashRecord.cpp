/*
 * Turns a register record and a memory reader into the text lines of a crash record. A lookup
 * table supplies the exception's name, and a printf-style helper formats each line into a fixed
 * buffer. FormatCrashRecordBody then builds the sections in a fixed order. All memory goes through
 * XCrashMemory::Read, and each dump loop ends at the first group the reader refuses, so an
 * unreadable region shortens the record instead of ending it. The frame walk feeds each Unwind
 * result back in as the next frame's stack pointer and instruction pointer.
 */
#include "files/CrashRecord.h"

#include <cinttypes>
#include <cstdio>

namespace {

// One entry of the name table; CrashExceptionName scans the table linearly, so the entries' order
// does not matter.
struct stcExceptionName {
  std::uint32_t code;
  const char* name;
};

// The codes the system's headers name, under those names.
const stcExceptionName kExceptionNames[] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
};

// printf into a line; every line of the record is short and ASCII.
template <typename... Args>
std::string Line(const char* format, Args... args) {
  char buffer[256];
  const int length = std::snprintf(buffer, sizeof buffer, format, args...);
  // A negative snprintf result (an encoding error) gives an empty line instead of a negative
  // length.
  return std::string(buffer, length < 0 ? 0 : static_cast<std::size_t>(length));
}

// Eight bytes as two-digit upper-case hex separated by blanks: bytes 1 to 8 give "01 02 03 04 05
// 06 07 08".
std::string ByteLine(const std::uint8_t (&b)[8]) {
  return Line("%02X %02X %02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

typedef unsigned long long u64;  // what %llX takes

}  // namespace

// Linear search; a code absent from the table, such as 0, answers "Unknown".
const char* CrashExceptionName(std::uint32_t code) {
  for (const stcExceptionName& entry : kExceptionNames)
    if (entry.code == code) return entry.name;
  return "Unknown";
}

std::vector<std::string> FormatCrashRecordBody(const stcCrashContext& c, const XCrashMemory& memory) {
  std::vector<std::string> lines;
  // The cast to unsigned matches %08X, so code 5 prints as "0x00000005".
  lines.push_back(Line("Exception Code: 0x%08X", static_cast<unsigned>(c.code)));
  lines.push_back(std::string("Exception Name: ") + CrashExceptionName(c.code));
  // An empty line separates each section from the next.
  lines.emplace_back();

  lines.emplace_back("Registers:");
  lines.push_back(Line("rax=%016llX rbx=%016llX rcx=%016llX rdx=%016llX", u64(c.rax), u64(c.rbx), u64(c.rcx),
                       u64(c.rdx)));
  lines.push_back(Line("rsi=%016llX rdi=%016llX r8=%016llX r9=%016llX", u64(c.rsi), u64(c.rdi), u64(c.r8),
                       u64(c.r9)));
  lines.push_back(Line("r10=%016llX r11=%016llX r12=%016llX r13=%016llX", u64(c.r10), u64(c.r11), u64(c.r12),
                       u64(c.r13)));
  lines.push_back(Line("r14=%016llX r15=%016llX", u64(c.r14), u64(c.r15)));
  lines.push_back(Line("rbp=%016llX rsp=%016llX rip=%016llX", u64(c.rbp), u64(c.rsp), u64(c.rip)));
  lines.emplace_back();

  // Up to 32 bytes of code from the faulting instruction on.
  lines.emplace_back("Bytes at RIP:");
  // Groups start at rip, rip+8, rip+16 and rip+24; a group is written only when all 8 of its bytes
  // read, so code that runs into unreadable memory gives fewer lines.
  for (int group = 0; group < 4; ++group) {
    std::uint8_t bytes[8];
    if (!memory.Read(c.rip + 8u * group, bytes, sizeof bytes)) break;
    lines.push_back(ByteLine(bytes));
  }
  lines.emplace_back();

  // Up to 16 words of the stack from the stack pointer on.
  lines.emplace_back("Stack Dump:");
  for (int group = 0; group < 4; ++group) {
    std::uint64_t words[4];
    // Offsets 0, 32, 64 and 96 from rsp, each group four 8-byte words.
    if (!memory.Read(c.rsp + 32u * group, words, sizeof words)) break;
    lines.push_back(Line("%016llX %016llX %016llX %016llX", u64(words[0]), u64(words[1]), u64(words[2]),
                         u64(words[3])));
  }
  lines.emplace_back();

  // The frames: each frame's stack pointer, the address it returns to, the
  // first four words of its stack, then the code at the return address.
  lines.emplace_back("StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode");
  // The walk starts at the faulting frame itself.
  std::uint64_t stackPtr = c.rsp, instructionPtr = c.rip;
  for (int frame = 0; frame < kCrashRecordMaxFrames; ++frame) {
    std::uint64_t words[4];
    if (!memory.Read(stackPtr, words, sizeof words)) break;
    // Unwind overwrites its arguments, so it works on copies: the printed line shows this frame's
    // own stack pointer beside the return address Unwind found.
    std::uint64_t callerStack = stackPtr, returnAddress = instructionPtr;
    if (!memory.Unwind(callerStack, returnAddress)) break;
    // The line ends with a blank; the code bytes at the return address follow on their own line.
    lines.push_back(Line("%016llX %016llX %016llX %016llX %016llX %016llX ", u64(stackPtr), u64(returnAddress),
                         u64(words[0]), u64(words[1]), u64(words[2]), u64(words[3])));
    std::uint8_t code[8];
    // An unreadable return address drops only the code line; the empty line after the frame is
    // still written.
    if (memory.Read(returnAddress, code, sizeof code)) lines.push_back(ByteLine(code));
    lines.emplace_back();
    // A frame whose return address is 0 is still printed; only then does the walk stop.
    if (returnAddress == 0) break;  // the outermost frame
    stackPtr = callerStack;
    instructionPtr = returnAddress;
  }
  lines.emplace_back();
  lines.emplace_back();
  return lines;
}
