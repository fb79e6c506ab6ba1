// XFileStream: attaching, the modes, the block buffer and its edges, failures
// of the system calls, and a differential run against XMemoryStream.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/XFileStream.h"
#include "files/XMemoryStream.h"
#include "tests/files/posix/FileTestSupport.h"
#include "tests/files/StreamTestUtil.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::AtNative;
using zqvtest::ReadFileBytes;
using zqvtest::Utf8;
using zqvtest::WriteFileBytes;

namespace {

// The name of the only fork a stream attaches to; the other fork names below are refused.
const UniString kDataFork("XFSDataFork");

// Views a string's bytes as the unsigned buffer the stream calls take, without copying them.
unsigned char const* Bytes(const std::string& text) { return reinterpret_cast<unsigned char const*>(text.data()); }

class XFileStreamTest : public ::testing::Test {
 protected:
  // Each test starts in its own temporary folder.
  XFileStreamTest() : m_dir(zqvtest::MakeTempDir("filestream")) {}

  std::string Path(const char* name) const { return m_dir + "/" + name; }
  XFileSpec At(const char* name) const { return AtNative(Path(name)); }

  std::string m_dir;
};

TEST_F(XFileStreamTest, Attaching) {
  // The constructor takes the buffer size, as in RunDifferential; the tests below use 0 for an
  // unbuffered stream.
  XFileStream stream(16384);
  // Read mode never creates a file, so the missing file stays missing.
  EXPECT_FALSE(stream.AttachToFile(At("missing"), fmRead, kDataFork));
  EXPECT_EQ(Utf8(stream.ErrorString()), "File does not exist.");
  EXPECT_FALSE(fs::exists(Path("missing")));

  // An unknown mode makes nothing.
  EXPECT_FALSE(stream.AttachToFile(At("missing"), 5, kDataFork));
  // Mode 5 is refused with -50, and still no file is made.
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not open file; MacError: -50 (Parameter Error)");
  EXPECT_FALSE(fs::exists(Path("missing")));

  // Write mode creates the missing file, empty.
  EXPECT_TRUE(stream.AttachToFile(At("new"), fmWrite, kDataFork));
  EXPECT_TRUE(fs::is_regular_file(Path("new")));
  EXPECT_EQ(stream.GetSize(), 0);

  // There are no forks besides the data fork.
  for (const char* fork : {"XFSResFork", "Named Fork"}) {
    // Any other fork name fails as a missing file and leaves the stream detached.
    EXPECT_FALSE(stream.AttachToFile(At("new"), fmRead, UniString(fork)));
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not open file; MacError: -43 (File Not Found)") << fork;
    EXPECT_FALSE(stream.IsAttached());
  }
  EXPECT_TRUE(stream.AttachToFile(At("new"), fmRead, kDataFork));
  // Switching an attached stream to a fork that does not exist detaches it.
  EXPECT_FALSE(stream.SwitchForks(UniString("XFSResFork")));
  EXPECT_FALSE(stream.IsAttached());

  XFileStream folder(0);
  fs::create_directories(Path("dir"));
  EXPECT_FALSE(folder.AttachToFile(At("dir"), fmWrite, kDataFork));
  // A folder in the way is reported by its name alone, not its full path.
  EXPECT_EQ(Utf8(folder.ErrorString()), "Could not create file: A Folder with that name already exists: dir");
}

TEST_F(XFileStreamTest, ModesAndStateChecks) {
  unsigned char byte = 'x';
  XFileStream loose(0);
  const std::string notAttached = "Not attached to any file.";
  // Each call on a stream that is not attached fails and sets the same text.
  EXPECT_FALSE(loose.SetPos(0, 0));
  EXPECT_EQ(Utf8(loose.ErrorString()), notAttached);
  EXPECT_EQ(loose.ReadBytes(&byte, 1), 0);
  EXPECT_EQ(Utf8(loose.ErrorString()), notAttached);
  EXPECT_EQ(loose.WriteBytes(&byte, 1), 0);
  EXPECT_EQ(Utf8(loose.ErrorString()), notAttached);
  EXPECT_FALSE(loose.SetSize(0, 0));
  EXPECT_EQ(Utf8(loose.ErrorString()), notAttached);
  EXPECT_FALSE(loose.SwitchForks(kDataFork));
  EXPECT_EQ(Utf8(loose.ErrorString()), notAttached);

  WriteFileBytes(Path("f"), "abcdef");
  XFileStream reader(0);
  ASSERT_TRUE(reader.AttachToFile(At("f"), fmRead, kDataFork));
  // Calls that need another mode fail with a text naming the modes that allow them.
  EXPECT_EQ(reader.WriteBytes(&byte, 1), 0);
  EXPECT_EQ(Utf8(reader.ErrorString()), "File is not in Write or Read/Write Mode.");
  EXPECT_FALSE(reader.SetSize(0, 0));
  EXPECT_EQ(Utf8(reader.ErrorString()), "Can only set the File size in Write or Read/Write Mode.");
  EXPECT_EQ(reader.Insert(&byte, 1, 0, 1), 0);
  EXPECT_EQ(Utf8(reader.ErrorString()), "Can only Insert data in a File in Read/Write Mode.");
  EXPECT_FALSE(reader.Match(&byte, 1));
  // XFileStream does not provide Match, so the base class's text is answered.
  EXPECT_EQ(Utf8(reader.ErrorString()), "Match() Base Function is not overridden!");

  XFileStream writer(0);
  ASSERT_TRUE(writer.AttachToFile(At("f"), fmWrite, kDataFork));
  EXPECT_EQ(writer.ReadBytes(&byte, 1), 0);
  EXPECT_EQ(Utf8(writer.ErrorString()), "File is not in Read or Read/Write Mode.");
  // In write mode Find fails with -1 rather than 0.
  EXPECT_EQ(writer.Find(&byte, 1, false, 0, 1), -1);
  EXPECT_EQ(Utf8(writer.ErrorString()), "Can only Find data in a File in Read or Read/Write Mode.");

  XFileStream both(16);
  ASSERT_TRUE(both.AttachToFile(At("f"), fmReadWrite, kDataFork));
  // An insert that would move the tail changes nothing.
  EXPECT_EQ(both.Insert(Bytes("XY"), 2, 1, 1), 0);
  // Two bytes over two at position 1 overwrite "bc" in place and leave the position after them, at
  // 3.
  EXPECT_EQ(both.Insert(Bytes("XY"), 2, 1, 2), 2);
  EXPECT_EQ(both.GetPos(), 3);
  ASSERT_TRUE(both.Detach(false));
  EXPECT_EQ(ReadFileBytes(Path("f")), "aXYdef");
}

TEST_F(XFileStreamTest, WriteBufferHoldsBytesUntilItMustWrite) {
  {
    // An 8-byte buffer lets a few small writes show when bytes reach the file.
    XFileStream stream(8);
    ASSERT_TRUE(stream.AttachToFile(At("w"), fmWrite, kDataFork));
    EXPECT_EQ(stream.WriteBytes(Bytes("abc"), 3), 3);
    EXPECT_EQ(stream.WriteBytes(Bytes("def"), 3), 3);
    // Six bytes fit in the buffer, so nothing is on disk yet.
    EXPECT_EQ(ReadFileBytes(Path("w")), "");
    // Overflowing the buffer writes the waiting bytes first.
    EXPECT_EQ(stream.WriteBytes(Bytes("ghi"), 3), 3);
    // 6 + 3 = 9 bytes would exceed the 8-byte buffer, so the six reach the file and "ghi" is left
    // waiting.
    EXPECT_EQ(ReadFileBytes(Path("w")), "abcdef");
    // Setting the position writes what waits.
    EXPECT_TRUE(stream.SetPos(0, 2));
    EXPECT_EQ(ReadFileBytes(Path("w")), "abcdefghi");
    // "jk" waits in the buffer again.
    EXPECT_EQ(stream.WriteBytes(Bytes("jk"), 2), 2);
    // More than a buffer goes straight to the file after the waiting bytes.
    EXPECT_EQ(stream.WriteBytes(Bytes("0123456789"), 10), 10);
    // The 2 waiting bytes go first; the 10 bytes, larger than the buffer, then go to the file
    // directly, giving 21 bytes on disk.
    EXPECT_EQ(ReadFileBytes(Path("w")), "abcdefghijk0123456789");
    EXPECT_EQ(stream.WriteBytes(Bytes("z"), 1), 1);
    // GetSize also counts the waiting "z": 21 bytes on disk plus 1.
    EXPECT_EQ(stream.GetSize(), 22);
  }
  // Destroying the stream writes the rest.
  EXPECT_EQ(ReadFileBytes(Path("w")), "abcdefghijk0123456789z");
}

TEST_F(XFileStreamTest, SetSizeCountsBufferedBytes) {
  WriteFileBytes(Path("s"), "old contents");
  XFileStream stream(16384);
  ASSERT_TRUE(stream.AttachToFile(At("s"), fmWrite, kDataFork));
  EXPECT_EQ(stream.WriteBytes(Bytes("new"), 3), 3);
  // Truncating to zero drops the three waiting bytes as well as the old contents.
  EXPECT_TRUE(stream.SetSize(0, 0));
  EXPECT_EQ(stream.GetPos(), 0);
  EXPECT_EQ(stream.GetSize(), 0);
  ASSERT_TRUE(stream.Detach(false));
  EXPECT_EQ(ReadFileBytes(Path("s")), "");

  // Origin 2 counts from the logical position, waiting bytes included.
  ASSERT_TRUE(stream.AttachToFile(At("s"), fmWrite, kDataFork));
  EXPECT_EQ(stream.WriteBytes(Bytes("abcdef"), 6), 6);
  // Six bytes wait. Moving to 2 and writing "X" makes the logical contents "abXdef" with the
  // position at 3.
  EXPECT_TRUE(stream.SetPos(2, 0));
  EXPECT_EQ(stream.WriteBytes(Bytes("X"), 1), 1);
  // Origin 2 with 1 sets the size to position 3 plus 1, that is 4, leaving "abXd".
  EXPECT_TRUE(stream.SetSize(1, 2));
  ASSERT_TRUE(stream.Detach(false));
  EXPECT_EQ(ReadFileBytes(Path("s")), "abXd");
}

TEST_F(XFileStreamTest, ReadingToAnEndOnABlockBoundary) {
  // 32 bytes: the end falls on the boundary of the second 16-byte block.
  WriteFileBytes(Path("b"), "first line 12345\nsecond line 123\n");
  ASSERT_EQ(fs::file_size(Path("b")), 33u);
  WriteFileBytes(Path("b"), "first line 1234\nsecond line 123\n");
  ASSERT_EQ(fs::file_size(Path("b")), 32u);
  // With a 16-byte buffer, the 32-byte file fills exactly two blocks.
  XFileStream stream(16);
  ASSERT_TRUE(stream.AttachToFile(At("b"), fmRead, kDataFork));
  unsigned char bytes[32];
  EXPECT_EQ(stream.ReadBytes(bytes, 16), 16);
  EXPECT_EQ(Utf8(stream.ErrorString()), "");
  EXPECT_EQ(stream.ReadBytes(bytes, 16), 16);
  EXPECT_EQ(Utf8(stream.ErrorString()), "");
  // At the end, the read answers 0 with only a warning and no error.
  EXPECT_EQ(stream.ReadBytes(bytes, 1), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "");
  EXPECT_EQ(Utf8(stream.WarningString()), "No bytes left to read");
  EXPECT_TRUE(stream.SetPos(0, 0));
  // The end itself, position 32, is a valid position.
  EXPECT_TRUE(stream.SetPos(32, 0));
  EXPECT_EQ(stream.GetPos(), 32);
  EXPECT_TRUE(stream.SetPos(0, 0));
  EXPECT_EQ(stream.ReadBytes(bytes, 32), 32);
  EXPECT_EQ(Utf8(stream.ErrorString()), "");

  // Lines read to that end, also through the peek after the last CR.
  std::vector<std::string> lines;
  ASSERT_TRUE(stream.SetPos(0, 0));
  UniString line;
  // Reading line by line must stop exactly at the end, with no error and no empty third line.
  while (!stream.AtEnd()) {
    stream.ReadLine(&line, leNone, 1, false, true);
    ASSERT_EQ(Utf8(stream.ErrorString()), "");
    lines.push_back(Utf8(line));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first line 1234", "second line 123"}));

  WriteFileBytes(Path("empty"), "");
  XFileStream empty(16);
  ASSERT_TRUE(empty.AttachToFile(At("empty"), fmRead, kDataFork));
  EXPECT_TRUE(empty.SetPos(0, 0));
  // An empty file answers 0 bytes with no error.
  EXPECT_EQ(empty.ReadBytes(bytes, 4), 0);
  EXPECT_EQ(Utf8(empty.ErrorString()), "");

  // Unbuffered, the end answers 0 with no text at all.
  XFileStream plain(0);
  ASSERT_TRUE(plain.AttachToFile(At("b"), fmRead, kDataFork));
  // Origin 1 with offset 0 puts the position at the end, where the unbuffered read also answers 0.
  EXPECT_TRUE(plain.SetPos(0, 1));
  EXPECT_EQ(plain.ReadBytes(bytes, 4), 0);
  EXPECT_EQ(Utf8(plain.ErrorString()), "");
  EXPECT_EQ(Utf8(plain.WarningString()), "");
}

TEST_F(XFileStreamTest, PeekLeavesPositionAndMark) {
  WriteFileBytes(Path("p"), std::string(40, 'a') + "XYZ");
  // An unbuffered stream and a 16-byte one are both checked. From 30, the 13 bytes cross the block
  // boundary at 32 and reach the end at 43.
  for (long bufferSize : {0L, 16L}) {
    XFileStream stream(bufferSize);
    ASSERT_TRUE(stream.AttachToFile(At("p"), fmRead, kDataFork));
    ASSERT_TRUE(stream.SetPos(30, 0));
    // The stream's file position is read through InternalGetFilePos; a peek must restore it as
    // well as GetPos.
    const long mark = stream.InternalGetFilePos();
    unsigned char bytes[13];
    EXPECT_EQ(stream.PeekBytes(bytes, 13), 13) << bufferSize;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 13), std::string(10, 'a') + "XYZ");
    EXPECT_EQ(stream.GetPos(), 30);
    EXPECT_EQ(stream.InternalGetFilePos(), mark);
    // Reading afterwards yields the same 13 bytes that the peek saw.
    EXPECT_EQ(stream.ReadBytes(bytes, 13), 13);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 13), std::string(10, 'a') + "XYZ");
  }
}

TEST_F(XFileStreamTest, FailuresReachTheErrorText) {
  // One fault object serves the whole test; Clear between the blocks ends the previous fault
  // before the next is set.
  zqvtest::ScopedFaults faults;
  {
    // The last flush fails: Detach says so, and nothing is answered as done.
    XFileStream stream(16384);
    ASSERT_TRUE(stream.AttachToFile(At("full"), fmWrite, kDataFork));
    // The 4 bytes wait in the 16384-byte buffer, so the write succeeds and the fault hits the
    // flush in Detach.
    EXPECT_EQ(stream.WriteBytes(Bytes("data"), 4), 4);
    faults.Fail(FileCalls::fcWrite, ENOSPC);
    EXPECT_FALSE(stream.Detach(false));
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not write to file; MacError: -34 (Disk Full)");
    // Even a failed Detach leaves the stream detached.
    EXPECT_FALSE(stream.IsAttached());
  }
  faults.Clear();
  {
    XFileStream stream(0);
    ASSERT_TRUE(stream.AttachToFile(At("io"), fmWrite, kDataFork));
    faults.Fail(FileCalls::fcWrite, EIO);
    // Unbuffered, the fault hits at once: 0 bytes are answered and the position stays at 0.
    EXPECT_EQ(stream.WriteBytes(Bytes("data"), 4), 0);
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not write to file; MacError: -36");
    EXPECT_EQ(stream.GetPos(), 0);
    faults.Clear();
    faults.Fail(FileCalls::fcClose, EIO);
    EXPECT_FALSE(stream.Detach(true));
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not close file; MacError: -36");
  }
  faults.Clear();
  {
    // The sync fault is set before attaching, and Detach(true) reports it with the write text.
    faults.Fail(FileCalls::fcSync, EIO);
    XFileStream stream(0);
    ASSERT_TRUE(stream.AttachToFile(At("sync"), fmWrite, kDataFork));
    EXPECT_FALSE(stream.Detach(true));
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not write to file; MacError: -36");
  }
  faults.Clear();
  {
    WriteFileBytes(Path("r"), "abc");
    faults.Fail(FileCalls::fcRead, EIO);
    XFileStream stream(16);
    // Attaching for reading with a buffer already reads from the file, so a read fault makes the
    // attach itself fail.
    EXPECT_FALSE(stream.AttachToFile(At("r"), fmRead, kDataFork));
    EXPECT_EQ(Utf8(stream.ErrorString()), "Could not read from file; MacError: -36");
    EXPECT_FALSE(stream.IsAttached());
  }
}

TEST_F(XFileStreamTest, OwnFilesOnly) {
  WriteFileBytes(Path("target"), "keep");
  fs::create_symlink(Path("target"), Path("link"));
  XFileStream stream(0);
  // With own files only set, writing through a symlink is refused and its target is left as it
  // was, while the target itself may still be opened.
  stream.SetOwnFilesOnly(true);
  EXPECT_FALSE(stream.AttachToFile(At("link"), fmWrite, kDataFork));
  EXPECT_FALSE(stream.IsAttached());
  EXPECT_EQ(ReadFileBytes(Path("target")), "keep");
  EXPECT_TRUE(stream.AttachToFile(At("target"), fmWrite, kDataFork));
  ASSERT_TRUE(stream.Detach(false));

  // The rest needs root to give the file to 65534 as owner and group.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(chown(Path("target").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(stream.AttachToFile(At("target"), fmWrite, kDataFork));
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not open file; MacError: -54 (Permission Error)");
}

// Random operations on a file stream and a memory stream over the same bytes
// must answer alike and leave the same bytes.
void RunDifferential(const std::string& path, long bufferSize, int mode, unsigned seed) {
  // A fixed seed makes every run repeat the same operations.
  std::mt19937 random(seed);
  // below(n) answers a value from 0 to n-1, and 0 for n <= 0, so empty ranges never divide by
  // zero.
  auto below = [&](long n) { return n <= 0 ? 0L : static_cast<long>(random() % static_cast<unsigned long>(n)); };
  auto someBytes = [&](long n) {
    std::string bytes;
    // Only the letters a to d are used, so searches often find their bytes.
    for (long i = 0; i < n; ++i) bytes += static_cast<char>('a' + below(4));
    return bytes;
  };
  // step is the buffer size but at least 16, so counts of up to 3 * step cross buffer boundaries.
  const long step = bufferSize > 16 ? bufferSize : 16;

  // The starting contents, 0 to 3 * step - 1 bytes, go to both the file and the memory stream.
  const std::string initial = someBytes(below(3 * step));
  WriteFileBytes(path, initial);
  XMemoryStream memory;
  streamtest::Fill(memory, initial);
  XFileStream file(bufferSize);
  ASSERT_TRUE(file.AttachToFile(AtNative(path), mode, kDataFork));
  // Both streams must have the same size before the first operation.
  ASSERT_EQ(file.GetSize(), memory.GetSize());

  for (int i = 0; i < 1500; ++i) {
    const long size = memory.GetSize();
    int op = static_cast<int>(below(7));
    // Operations the mode does not allow are swapped. Write mode turns reads, peeks and finds into
    // writes, and read mode turns writes, size changes and inserts into reads.
    if (mode == fmWrite && (op == 1 || op == 2 || op == 6)) op = 0;
    if (mode == fmRead && (op == 0 || op == 4 || op == 5)) op = 1;
    std::string what;
    switch (op) {
      case 0: {  // write
        const std::string bytes = someBytes(1 + below(3 * step));
        what = "write " + std::to_string(bytes.size());
        ASSERT_EQ(file.WriteBytes(Bytes(bytes), static_cast<long>(bytes.size())),
                  memory.WriteBytes(Bytes(bytes), static_cast<long>(bytes.size())))
            << what;
        break;
      }
      case 1:
      case 2: {  // read or peek
        const long count = below(3 * step);
        // One extra element keeps data() valid when count is 0.
        std::vector<unsigned char> a(count + 1), b(count + 1);
        what = (op == 1 ? "read " : "peek ") + std::to_string(count);
        // Reads and peeks must agree both in count and in the bytes actually answered.
        const long got = op == 1 ? file.ReadBytes(a.data(), count) : file.PeekBytes(a.data(), count);
        const long expected = op == 1 ? memory.ReadBytes(b.data(), count) : memory.PeekBytes(b.data(), count);
        ASSERT_EQ(got, expected) << what;
        ASSERT_EQ(std::string(a.begin(), a.begin() + got), std::string(b.begin(), b.begin() + got)) << what;
        break;
      }
      case 3: {  // position
        const int origin = static_cast<int>(below(3));
        // Offsets run from -size - 10 to size + 9, so positions before the start and past the end
        // are tried with each origin.
        const long offset = below(2 * size + 20) - size - 10;
        what = "setpos " + std::to_string(offset) + "," + std::to_string(origin);
        ASSERT_EQ(file.SetPos(offset, origin), memory.SetPos(offset, origin)) << what;
        break;
      }
      case 4: {  // size
        const int origin = static_cast<int>(below(3));
        // Origin 0 sets sizes from 0 to size + 2 * step - 1; the other origins use offsets from
        // -step to step - 1.
        const long n = origin == 0 ? below(size + 2 * step) : below(2 * step) - step;
        what = "setsize " + std::to_string(n) + "," + std::to_string(origin);
        ASSERT_EQ(file.SetSize(n, origin), memory.SetSize(n, origin)) << what;
        break;
      }
      case 5: {  // overwrite in place
        const std::string bytes = someBytes(1 + below(2 * step));
        // Positions run from -1 to size + 2, reaching just outside both ends.
        const long position = below(size + 4) - 1;
        const long length = static_cast<long>(bytes.size());
        what = "insert " + std::to_string(length) + " at " + std::to_string(position);
        // Write mode still reaches this case and skips the insert; read mode never gets here.
        if (mode != fmReadWrite) break;
        ASSERT_EQ(file.Insert(Bytes(bytes), length, position, length),
                  memory.Insert(Bytes(bytes), length, position, length))
            << what;
        break;
      }
      case 6: {  // find
        const std::string bytes = someBytes(1 + below(3));
        const bool anyOf = below(2) == 1;
        const long start = below(size + 4) - 2;
        // Occurrences run from -3 to 3, with 0 changed to 1.
        long occurrence = below(7) - 3;
        if (occurrence == 0) occurrence = 1;
        what = "find " + bytes + (anyOf ? " any" : "") + " from " + std::to_string(start) + " #" +
               std::to_string(occurrence);
        ASSERT_EQ(file.Find(Bytes(bytes), static_cast<long>(bytes.size()), anyOf, start, occurrence),
                  memory.Find(Bytes(bytes), static_cast<long>(bytes.size()), anyOf, start, occurrence))
            << what;
        break;
      }
    }
    // After every operation, the file stream must have no error and must match the memory stream's
    // position and size; the step number helps repeat a failure.
    ASSERT_EQ(Utf8(file.ErrorString()), "") << what;
    ASSERT_EQ(file.GetPos(), memory.GetPos()) << what << " step " << i;
    ASSERT_EQ(file.GetSize(), memory.GetSize()) << what << " step " << i;
  }
  // Detaching writes the waiting bytes before the file is compared with the memory stream's
  // contents.
  ASSERT_TRUE(file.Detach(false));
  EXPECT_EQ(ReadFileBytes(path), streamtest::Contents(memory));
}

TEST_F(XFileStreamTest, BehavesLikeAMemoryStream) {
  unsigned seed = 1;
  // Nine runs: unbuffered, with a 7-byte buffer smaller than step, and with a large buffer, each
  // in all three modes and each with its own seed.
  for (long bufferSize : {0L, 7L, 16384L}) {
    for (int mode : {fmRead, fmWrite, fmReadWrite}) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize) + " mode " + std::to_string(mode));
      RunDifferential(Path("diff"), bufferSize, mode, seed++);
    }
  }
}

}  // namespace
