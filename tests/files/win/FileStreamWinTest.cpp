// XFileStream over a Windows handle: attaching, a file held by someone else,
// reads at the end, size changes, a full disk, and offsets past 4 GiB.
#include <windows.h>

#include <string>

#include "files/XFileStream.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

// The fork name every attach below passes; the first test shows another name on an existing file
// is refused with the system's file-not-found text.
const UniString kDataFork("XFSDataFork");

// Views a string's characters as the unsigned bytes WriteBytes takes; the pointer lives only as
// long as the string, and a temporary built from a literal lasts to the end of the call's full
// expression.
unsigned char const* Bytes(const std::string& text) { return reinterpret_cast<unsigned char const*>(text.data()); }

class FileStreamWin : public WinFileTest {};

TEST_F(FileStreamWin, AttachingAndHeldFiles) {
  XFileStream stream(16384);
  // A read attach to a missing file fails and makes no file; the write attach after it makes an
  // empty one.
  EXPECT_FALSE(stream.AttachToFile(At(In(L"missing")), fmRead, kDataFork));
  EXPECT_EQ(Utf8(stream.ErrorString()), "File does not exist.");
  EXPECT_FALSE(IsFile(L"missing"));
  EXPECT_TRUE(stream.AttachToFile(At(In(L"new")), fmWrite, kDataFork));
  EXPECT_TRUE(IsFile(L"new"));
  EXPECT_EQ(stream.GetSize(), 0);
  // Error texts are a fixed prefix plus the system's text for the code, so the expected string is
  // built with GetWinError.
  EXPECT_FALSE(stream.AttachToFile(At(In(L"new")), fmRead, UniString("XFSResFork")));
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not open file; WinError: " + Utf8(XFileSpec::GetWinError(ERROR_FILE_NOT_FOUND)));

  // The stream holds its file alone; and a file held by another is refused.
  EXPECT_TRUE(stream.AttachToFile(At(In(L"new")), fmWrite, kDataFork));
  // Asks for the widest sharing; it must still fail because the stream opened the file without
  // sharing.
  const HANDLE other = CreateFileW(In(L"new").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  // Closed only if it opened against expectation, so a failed check leaves no handle to block the
  // steps below.
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_TRUE(stream.Detach(true));

  // Share mode 0 holds the file alone, so the stream's attach meets a sharing violation.
  const HANDLE held =
      CreateFileW(In(L"new").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(stream.AttachToFile(At(In(L"new")), fmRead, kDataFork));
  EXPECT_EQ(Utf8(stream.ErrorString()),
            "Could not open file; WinError: " + Utf8(XFileSpec::GetWinError(ERROR_SHARING_VIOLATION)));
  CloseHandle(held);
}

TEST_F(FileStreamWin, ReadsAtTheEndAndSizeChanges) {
  MakeFile(L"data", std::string(40, 'x'));
  // The same checks with a buffer of 0 and of 16384, so both must give identical counts.
  for (const std::int64_t buffer : {0, 16384}) {
    SCOPED_TRACE(buffer);
    XFileStream reader(buffer);
    ASSERT_TRUE(reader.AttachToFile(At(In(L"data")), fmRead, kDataFork));
    // Position 36 in a 40-byte file leaves 4 bytes: the first read of 10 gets 4, the next gets 0.
    ASSERT_TRUE(reader.SetPos(36, kStreamFromStart));
    unsigned char got[10];
    EXPECT_EQ(reader.ReadBytes(got, 10), 4);
    EXPECT_EQ(reader.ReadBytes(got, 10), 0);  // the end of a file is no failure
    reader.Detach(false);
  }

  XFileStream writer(16384);
  ASSERT_TRUE(writer.AttachToFile(At(In(L"data")), fmWrite, kDataFork));
  ASSERT_TRUE(writer.SetPos(35, kStreamFromStart));
  // From the end, 10 means 40 - 10 = 30 bytes; the position 35 now lies past the end and is pulled
  // back to 30.
  EXPECT_TRUE(writer.SetSize(10, kStreamFromEnd));  // shrinks by 10
  EXPECT_EQ(writer.GetSize(), 30);
  EXPECT_EQ(writer.GetPos(), 30);
  EXPECT_TRUE(writer.SetSize(30, kStreamFromStart));
  EXPECT_TRUE(writer.Detach(true));
  // Read afresh after Detach, so the shrink reached the disk.
  EXPECT_EQ(At(In(L"data")).XFileSize(UniString()), 30);
}

TEST_F(FileStreamWin, AFullDiskAnswersTheBytesWritten) {
  XFileStream stream;  // unbuffered: the write reaches the system at once
  ASSERT_TRUE(stream.AttachToFile(At(In(L"full")), fmWrite, kDataFork));
  EXPECT_EQ(stream.WriteBytes(Bytes("hello"), 5), 5);
  // Every write and end-of-file call now fails with a full disk; any other call gets 0 and goes
  // through.
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    return call == WinCalls::wcWrite || call == WinCalls::wcSetEndOfFile ? ERROR_DISK_FULL : 0;
  });
  const std::string full = Utf8(XFileSpec::GetWinError(ERROR_DISK_FULL));
  EXPECT_EQ(stream.WriteBytes(Bytes("world"), 5), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not write to file; WinError: " + full);
  EXPECT_FALSE(stream.SetSize(100, kStreamFromStart));
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not set File Size; WinError: " + full);
  // Removed before Detach, so closing the stream meets no injected failure.
  WinCalls::SetFaultInjector(nullptr);
  EXPECT_TRUE(stream.Detach(true));
  // Only the first write reached the file, and the failed size change left its length at 5.
  EXPECT_EQ(ReadAll(L"full"), "hello");
}

TEST_F(FileStreamWin, OffsetsPastFourGiB) {
  // 5 GiB is 5,368,709,120 bytes, above the 4,294,967,296 that 32 bits can hold, so every offset
  // below needs the high half.
  const std::int64_t size = 5LL << 30;
  {
    // A sparse file: its length is set, no data is written.
    const HANDLE handle = CreateFileW(In(L"big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // The result is not checked; only the length set below is needed.
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(handle));
    CloseHandle(handle);
  }
  XFileSpec big = At(In(L"big"));
  EXPECT_EQ(big.XFileSize(UniString()), size);

  XFileStream writer(16384);
  ASSERT_TRUE(writer.AttachToFile(big, fmWrite, kDataFork));
  EXPECT_EQ(writer.GetSize(), size);
  // size - 3 is 5,368,709,117, the start of the last three bytes.
  ASSERT_TRUE(writer.SetPos(size - 3, kStreamFromStart));
  EXPECT_EQ(writer.WriteBytes(Bytes("end"), 3), 3);
  EXPECT_TRUE(writer.Detach(true));

  XFileStream reader(16384);
  ASSERT_TRUE(reader.AttachToFile(big, fmRead, kDataFork));
  // From the end, 3 counts backwards and lands on the offset the writer used.
  ASSERT_TRUE(reader.SetPos(3, kStreamFromEnd));
  EXPECT_EQ(reader.GetPos(), size - 3);
  unsigned char got[8] = {0};
  // Asked for 8, it gets 3 because only three bytes remain.
  EXPECT_EQ(reader.ReadBytes(got, 8), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3), "end");
  reader.Detach(false);
}

}  // namespace
}  // namespace zqvwin
