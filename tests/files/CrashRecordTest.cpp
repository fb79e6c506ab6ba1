// The body of a crash record over made-up memory: every line, the dumps'
// stops at unreadable memory, the frame walk's ends.
#include "files/CrashRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

namespace {

// Readable regions of bytes, and a caller for some stack pointers.
class XFakeMemory : public XCrashMemory {
 public:
  // Regions are keyed by their start address; mapping the same start again replaces the bytes.
  void Map(std::uint64_t address, std::vector<std::uint8_t> bytes) { m_regions[address] = std::move(bytes); }
  // The words are copied in host byte order, eight bytes each, so the record reads them back as
  // the same values.
  void MapWords(std::uint64_t address, const std::vector<std::uint64_t>& words) {
    std::vector<std::uint8_t> bytes(words.size() * 8);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    Map(address, std::move(bytes));
  }
  // Unwind from stackPtr yields callerStack and returnAddress; a stack pointer with no entry ends
  // the walk.
  void Caller(std::uint64_t stackPtr, std::uint64_t callerStack, std::uint64_t returnAddress) {
    m_callers[stackPtr] = {callerStack, returnAddress};
  }

  // A read succeeds only when the whole range lies inside a single region; a range that runs past
  // the end of a region is unreadable.
  bool Read(std::uint64_t address, void* buffer, std::size_t size) const override {
    for (const auto& [start, bytes] : m_regions)
      if (address >= start && address - start + size <= bytes.size()) {
        std::memcpy(buffer, bytes.data() + (address - start), size);
        return true;
      }
    return false;
  }
  bool Unwind(std::uint64_t& stackPtr, std::uint64_t& instructionPtr) const override {
    const auto found = m_callers.find(stackPtr);
    if (found == m_callers.end()) return false;
    stackPtr = found->second.first;
    instructionPtr = found->second.second;
    return true;
  }

 private:
  std::map<std::uint64_t, std::vector<std::uint8_t>> m_regions;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> m_callers;
};

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

stcCrashContext Context() {
  stcCrashContext c;
  c.code = 0xC0000005u;
  c.rax = 1, c.rbx = 2, c.rcx = 3, c.rdx = 4, c.rsi = 5, c.rdi = 6, c.r8 = 7, c.r9 = 8;
  // r15 has all bits set, which checks that registers are written as 16 hex digits.
  c.r10 = 9, c.r11 = 10, c.r12 = 11, c.r13 = 12, c.r14 = 13, c.r15 = 0xFFFFFFFFFFFFFFFFull;
  // rsp and rip point at 0x1000 and 0x4000, the addresses where the tests map stack and code.
  c.rbp = 0x2000, c.rsp = 0x1000, c.rip = 0x4000;
  return c;
}

// Lines from `from` on, as many as `count`.
std::vector<std::string> Slice(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  // A start past the end gives nothing, and the count is clipped at the end.
  if (from >= lines.size()) return {};
  return std::vector<std::string>(lines.begin() + from, lines.begin() + std::min(lines.size(), from + count));
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  // A missing line gives lines.size(), so a later lines.at() on it throws and fails the test.
  return lines.size();
}

TEST(CrashRecord, AFaultWithTwoFramesGivesEveryLine) {
  XFakeMemory memory;
  // Forty bytes are readable, but the dump takes only 32 of them: four lines of eight, 0x10 to
  // 0x2F.
  memory.Map(0x4000, Bytes(40, 0x10));  // code at the fault
  // Twenty words are readable, but the dump shows sixteen of them, four lines of four.
  memory.MapWords(0x1000, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
                           0x1F, 0x20, 0x21, 0x22, 0x23, 0x24});
  memory.Map(0x5000, Bytes(8, 0xA0));  // code at the first return address
  memory.Caller(0x1000, 0x1020, 0x5000);
  memory.Caller(0x1020, 0x1040, 0);  // the outermost frame returns nowhere

  // The frame at 0x1000 shows its return address 0x5000, the four words at its stack pointer, then
  // the eight code bytes at 0x5000; the frame at 0x1020 shows words five to eight and an empty
  // code line, and two empty lines close the record.
  const std::vector<std::string> expected = {
      "Exception Code: 0xC0000005",
      "Exception Name: EXCEPTION_ACCESS_VIOLATION",
      "",
      "Registers:",
      "rax=0000000000000001 rbx=0000000000000002 rcx=0000000000000003 rdx=0000000000000004",
      "rsi=0000000000000005 rdi=0000000000000006 r8=0000000000000007 r9=0000000000000008",
      "r10=0000000000000009 r11=000000000000000A r12=000000000000000B r13=000000000000000C",
      "r14=000000000000000D r15=FFFFFFFFFFFFFFFF",
      "rbp=0000000000002000 rsp=0000000000001000 rip=0000000000004000",
      "",
      "Bytes at RIP:",
      "10 11 12 13 14 15 16 17",
      "18 19 1A 1B 1C 1D 1E 1F",
      "20 21 22 23 24 25 26 27",
      "28 29 2A 2B 2C 2D 2E 2F",
      "",
      "Stack Dump:",
      "0000000000000011 0000000000000012 0000000000000013 0000000000000014",
      "0000000000000015 0000000000000016 0000000000000017 0000000000000018",
      "0000000000000019 000000000000001A 000000000000001B 000000000000001C",
      "000000000000001D 000000000000001E 000000000000001F 0000000000000020",
      "",
      "StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode",
      "0000000000001000 0000000000005000 0000000000000011 0000000000000012 0000000000000013 0000000000000014 ",
      "A0 A1 A2 A3 A4 A5 A6 A7",
      "",
      "0000000000001020 0000000000000000 0000000000000015 0000000000000016 0000000000000017 0000000000000018 ",
      "",
      "",
      "",
  };
  EXPECT_EQ(expected, FormatCrashRecordBody(Context(), memory));
}

TEST(CrashRecord, UnreadableMemoryEndsEachPartWithoutTouchingIt) {
  struct {
    const char* what;
    std::size_t codeBytes, stackBytes;  // readable at RIP, at RSP (0: none)
    std::size_t codeLines, stackLines, frames;
  } const cases[] = {
      {"nothing readable", 0, 0, 0, 0, 0},
      {"code cut inside the second group", 12, 64, 1, 2, 1},
      {"stack cut inside the first group", 40, 31, 4, 0, 0},
      {"stack of three groups and a bit", 40, 100, 4, 3, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    XFakeMemory memory;
    if (k.codeBytes) memory.Map(0x4000, Bytes(k.codeBytes, 0));
    if (k.stackBytes) memory.Map(0x1000, Bytes(k.stackBytes, 0));
    // The single frame at 0x1000 can be written only when its four words are readable; there is no
    // caller entry for 0x1020, so no second frame follows.
    memory.Caller(0x1000, 0x1020, 0x9000);  // return address unreadable; caller has no caller
    const std::vector<std::string> lines = FormatCrashRecordBody(Context(), memory);

    const std::size_t code = IndexOf(lines, "Bytes at RIP:");
    // The line just after the last whole group is empty, so no partial line is written.
    EXPECT_EQ("", lines.at(code + 1 + k.codeLines));
    EXPECT_EQ(code + 1 + k.codeLines + 1, IndexOf(lines, "Stack Dump:"));
    const std::size_t stack = IndexOf(lines, "Stack Dump:");
    EXPECT_EQ("", lines.at(stack + 1 + k.stackLines));
    const std::size_t frames = IndexOf(lines, "StackPtr ReturnAd Word#1 Word#2 Word#3 Word#4 MachineCode");
    ASSERT_EQ(stack + 1 + k.stackLines + 1, frames);
    // Each frame: its line and the empty line (no code line: unreadable);
    // then the two closing empty lines.
    EXPECT_EQ(frames + 1 + 2 * k.frames + 2, lines.size());
    EXPECT_EQ(Slice(lines, lines.size() - 2, 2), std::vector<std::string>({"", ""}));
  }
}

TEST(CrashRecord, ALoopingChainIsCutAfterEightyFrames) {
  XFakeMemory memory;
  memory.Map(0x1000, Bytes(32, 0));
  // Unwind from 0x1000 always succeeds and returns 0x1000, so only the frame limit ends the walk.
  memory.Caller(0x1000, 0x1000, 0x4000);  // a frame that is its own caller
  const std::vector<std::string> lines = FormatCrashRecordBody(Context(), memory);
  std::size_t frameLines = 0;
  for (const std::string& line : lines)
    if (line.rfind("0000000000001000 0000000000004000 ", 0) == 0) ++frameLines;
  EXPECT_EQ(std::size_t(kCrashRecordMaxFrames), frameLines);
}

TEST(CrashRecord, ExceptionNames) {
  struct {
    std::uint32_t code;
    const char* line1;
    const char* line2;
  } const cases[] = {
      {0xC0000094u, "Exception Code: 0xC0000094", "Exception Name: EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {0xC00000FDu, "Exception Code: 0xC00000FD", "Exception Name: EXCEPTION_STACK_OVERFLOW"},
      {0x80000004u, "Exception Code: 0x80000004", "Exception Name: EXCEPTION_SINGLE_STEP"},
      {0xE06D7363u, "Exception Code: 0xE06D7363", "Exception Name: Unknown"},
      {0x1u, "Exception Code: 0x00000001", "Exception Name: Unknown"},
  };
  for (const auto& k : cases) {
    stcCrashContext context = Context();
    context.code = k.code;
    // With no memory mapped, only the first two lines are checked.
    const std::vector<std::string> lines = FormatCrashRecordBody(context, XFakeMemory());
    EXPECT_EQ(Slice(lines, 0, 2), std::vector<std::string>({k.line1, k.line2}));
  }
}

}  // namespace
