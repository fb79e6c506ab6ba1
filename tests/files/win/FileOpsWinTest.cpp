// The nine single-item operations on Windows, case by case, in a temporary
// tree: existence, creation, removal, size, renaming and dates.
#include <windows.h>

#include <functional>

#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

class FileOpsWin : public WinFileTest {
 protected:
  // The base SetUp runs first, and dir is made before dir\f.txt and dir\sub, since each needs its
  // parent folder to exist.
  void SetUp() override {
    WinFileTest::SetUp();
    MakeFolder(L"dir");
    MakeFile(L"dir\\f.txt", "12345");
    MakeFolder(L"dir\\sub");
    MakeFile(L"file.txt", "abc");
  }
};

// One operation on one location and name: its answer and error text.
struct stcOpCase {
  // Label handed to SCOPED_TRACE, so a failing row is named in the output.
  const char* what;
  // Passed through In() and then At(), so each row's spec points at this entry of the fixture's
  // tree.
  const wchar_t* location;  // below the test's folder
  const char* name;
  // The call under test, given the spec and the row's name; an empty name makes the call act on
  // the location itself.
  std::function<bool(XFileSpec&, const UniString&)> op;
  bool answer;
  // The exact ErrorString expected afterwards; "" when the call succeeds.
  const char* error;
};

// Rows are grouped by what the location is (folder, file, missing) and whether a name is added;
// with no name, the error text ends with the location's own last part, e.g. "dir".
TEST_F(FileOpsWin, CasesOfEveryOperation) {
  const auto fileExists = [](XFileSpec& s, const UniString& n) { return s.XFileExists(n); };
  const auto dirExists = [](XFileSpec& s, const UniString& n) { return s.XDirExists(n); };
  const auto removeFile = [](XFileSpec& s, const UniString& n) { return s.XRemoveFile(n); };
  const auto removeDir = [](XFileSpec& s, const UniString& n) { return s.XRemoveDir(n); };
  // XFileSize gives a number, so any size of zero or more counts as success here; the failing rows
  // expect a negative result.
  const auto size = [](XFileSpec& s, const UniString& n) { return s.XFileSize(n) >= 0; };
  // The last argument false makes an existing file an error ("File already exists");
  // CreatesAndRemoves passes true, which accepts it.
  const auto createFile = [](XFileSpec& s, const UniString& n) { return s.XCreateFile(n, 0, 0, false); };
  const auto createDir = [](XFileSpec& s, const UniString& n) { return s.XCreateDir(n); };
  const stcOpCase cases[] = {
      // A: a folder and a name
      {"A exists", L"dir", "f.txt", fileExists, true, ""},
      {"A file is a folder", L"dir", "sub", fileExists, false, "File is not a File (it's a Folder): sub"},
      {"A folder is a file", L"dir", "f.txt", dirExists, false, "Folder is not a Folder (it's a File): f.txt"},
      {"A missing", L"dir", "none", fileExists, false, "File does not exist: none"},
      {"A create over a file", L"dir", "f.txt", createFile, false, "File already exists: f.txt"},
      {"A create over a folder", L"dir", "sub", createFile, false, "A Folder with that name already exists: sub"},
      {"A folder over a file", L"dir", "f.txt", createDir, false, "A File with that name already exists: f.txt"},
      {"A folder over a folder", L"dir", "sub", createDir, false, "Folder already exists: sub"},
      {"A remove a folder as file", L"dir", "sub", removeFile, false, "File is not a File (it's a Folder): sub"},
      {"A remove a file as folder", L"dir", "f.txt", removeDir, false, "Folder is not a Folder (it's a File): f.txt"},
      {"A size of a folder", L"dir", "sub", size, false, "File is not a File (it's a Folder): sub"},
      {"A size of nothing", L"dir", "none", size, false, "File does not exist: none"},
      // B: a folder, no name
      {"B file exists", L"dir", "", fileExists, false, "File is not a File (it's a Folder): dir"},
      {"B dir exists", L"dir", "", dirExists, true, ""},
      {"B create file", L"dir", "", createFile, false, "A Folder with that name already exists: dir"},
      {"B create folder", L"dir", "", createDir, false, "Folder already exists: dir"},
      {"B remove as file", L"dir", "", removeFile, false, "File is not a File (it's a Folder): dir"},
      // C: a file, no name
      {"C dir exists", L"file.txt", "", dirExists, false, "Folder is not a Folder (it's a File): file.txt"},
      {"C create folder", L"file.txt", "", createDir, false, "A File with that name already exists: file.txt"},
      {"C remove as folder", L"file.txt", "", removeDir, false, "Folder is not a Folder (it's a File): file.txt"},
      // D: a file and a name
      {"D", L"file.txt", "x", fileExists, false, "Parent Folder is not a Folder (it's a File): file.txt"},
      // E: missing, no name
      {"E file", L"gone.txt", "", fileExists, false, "File does not exist: gone.txt"},
      {"E folder", L"gone", "", dirExists, false, "Folder does not exist: gone"},
      {"E remove", L"gone", "", removeDir, false, "Folder does not exist: gone"},
      {"E size", L"gone.txt", "", size, false, "File does not exist: gone.txt"},
      // F: missing and a name
      {"F", L"gone", "x", fileExists, false, "Parent Folder does not exist: gone"},
      // Names Windows would misread
      {"dot", L"dir", ".", dirExists, false, "Invalid File or Folder Name: ."},
      {"dot dot", L"dir", "..", removeDir, false, "Invalid File or Folder Name: .."},
      {"stream", L"dir", "f.txt:alt", createFile, false, "Invalid File or Folder Name: f.txt:alt"},
      {"wildcard", L"dir", "*.txt", removeFile, false, "Invalid File or Folder Name: *.txt"},
      {"quote", L"dir", "a\"b", createDir, false, "Invalid File or Folder Name: a\"b"},
      {"control", L"dir", "a\tb", createFile, false, "Invalid File or Folder Name: a\tb"},
      {"device", L"dir", "CON", createFile, false, "Invalid File or Folder Name: CON"},
      {"device with extension", L"dir", "nul.txt", createFile, false, "Invalid File or Folder Name: nul.txt"},
      {"port", L"dir", "com1.log", createDir, false, "Invalid File or Folder Name: com1.log"},
      {"printer port", L"dir", "Lpt9", createDir, false, "Invalid File or Folder Name: Lpt9"},
  };
  // SCOPED_TRACE tags every failure in this pass with the row's label, since many rows share an
  // operation and an error text.
  for (const stcOpCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh spec per row, so one row's error text cannot carry over into the next row's check.
    XFileSpec spec = At(In(c.location));
    EXPECT_EQ(c.op(spec, UniString(c.name)), c.answer);
    // Compared even on success, so a call that answers true must also leave the error text empty.
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error);
  }
  // Names close to device names are ordinary names.
  XFileSpec dir = At(In(L"dir"));
  // These really are created in dir: only exact device names, with or without an extension and in
  // any case (CON, nul.txt, com1.log, Lpt9 above), are refused.
  for (const char* name : {"CONSOLE", "com0", "COM10.txt", "nul_", "lpt"}) {
    EXPECT_TRUE(dir.XCreateFile(UniString(name), 0, 0, false)) << name << " " << Utf8(dir.ErrorString());
  }
}

TEST_F(FileOpsWin, CreatesAndRemoves) {
  XFileSpec dir = At(In(L"dir"));
  EXPECT_TRUE(dir.XCreateFile(UniString("new.txt"), 0, 0, false));
  EXPECT_TRUE(IsFile(L"dir\\new.txt"));
  EXPECT_EQ(dir.XFileSize(UniString("new.txt")), 0);
  EXPECT_TRUE(dir.XCreateFile(UniString("f.txt"), 0, 0, true));  // accepted, left as it was
  EXPECT_EQ(ReadAll(L"dir\\f.txt"), "12345");
  // Still five bytes: the second create left f.txt's contents alone.
  EXPECT_EQ(dir.XFileSize(UniString("f.txt")), 5);
  EXPECT_TRUE(dir.XCreateDir(UniString("made")));
  EXPECT_TRUE(IsFolder(L"dir\\made"));
  EXPECT_TRUE(dir.XRemoveDir(UniString("made")));
  EXPECT_FALSE(IsFolder(L"dir\\made"));
  EXPECT_TRUE(dir.XRemoveFile(UniString("new.txt")));
  EXPECT_FALSE(IsFile(L"dir\\new.txt"));

  // The location itself.
  XFileSpec own = At(In(L"own.txt"));
  // With an empty name the spec's own location is the target; own.txt does not exist yet, so this
  // creates it.
  EXPECT_TRUE(own.XCreateFile(UniString(), 0, 0, false));
  EXPECT_TRUE(own.XFileExists(UniString()));
  EXPECT_TRUE(own.XRemoveFile(UniString()));

  // A folder that holds a file is not removed, and says why.
  XFileSpec full = At(In(L"dir"));
  // dir still holds f.txt and sub. The system's refusal ends up in the text after "WinError: ", as
  // the message for ERROR_DIR_NOT_EMPTY.
  EXPECT_FALSE(full.XRemoveDir(UniString()));
  EXPECT_EQ(Utf8(full.ErrorString()),
            "Could not delete Folder: dir; WinError: " + Utf8(XFileSpec::GetWinError(ERROR_DIR_NOT_EMPTY)));
  EXPECT_TRUE(IsFolder(L"dir"));
}

// A name given in plain form finds the file with a literal "%", but the error text shows the
// name's escaped form, where "%" reads "%25".
TEST_F(FileOpsWin, PercentInNames) {
  MakeFile(L"50%.txt", "x");
  XFileSpec root = At(m_root);
  EXPECT_TRUE(root.XFileExists(UniString("50%.txt")));
  EXPECT_FALSE(root.XFileExists(UniString("60%.txt")));
  EXPECT_EQ(Utf8(root.ErrorString()), "File does not exist: 60%25.txt");
  XFileSpec spec = At(In(L"50%.txt"));
  EXPECT_TRUE(spec.XFileExists(UniString()));
  EXPECT_EQ(spec.XFileSize(UniString()), 1);
}

TEST_F(FileOpsWin, MissingParentsAreMade) {
  MakeFolder(L"A");
  // C:\...\A\B\C with only A there: B, then C.
  XFileSpec deep = At(In(L"A\\B\\C"));
  // Succeeds although only A exists: B and C are both created.
  EXPECT_TRUE(deep.XCreateDir(UniString())) << Utf8(deep.ErrorString());
  EXPECT_TRUE(IsFolder(L"A\\B\\C"));
  // With a name under missing parents the named folder is made too.
  XFileSpec named = At(In(L"P\\Q"));
  // P and Q are missing too; all three levels are made, ending with D.
  EXPECT_TRUE(named.XCreateDir(UniString("D"))) << Utf8(named.ErrorString());
  EXPECT_TRUE(IsFolder(L"P\\Q\\D"));
  // Under a file nothing is made.
  XFileSpec blocked = At(In(L"file.txt\\x\\y"));
  // file.txt is a file, so nothing can be made below it and the call fails without creating x.
  EXPECT_FALSE(blocked.XCreateDir(UniString()));
  EXPECT_FALSE(IsFolder(L"file.txt\\x"));
}

TEST_F(FileOpsWin, SystemFailuresCarryTheirOwnCode) {
  // The test expects the injector to be asked about each Windows call; returning a nonzero code
  // makes that call fail with it, and returning 0 lets it run.
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    // The code of the failed call, whatever happens before the text is made.
    SetLastError(ERROR_SUCCESS);
    // Only folder creation and file deletion are failed; every other call runs for real.
    return call == WinCalls::wcCreateDirectory || call == WinCalls::wcDeleteFile ? ERROR_ACCESS_DENIED : 0;
  });
  const std::string denied = Utf8(XFileSpec::GetWinError(ERROR_ACCESS_DENIED));
  XFileSpec dir = At(In(L"dir"));
  EXPECT_FALSE(dir.XCreateDir(UniString("x")));
  EXPECT_EQ(Utf8(dir.ErrorString()), "Could not create Folder: x; WinError: " + denied);
  EXPECT_FALSE(dir.XRemoveFile(UniString("f.txt")));
  EXPECT_EQ(Utf8(dir.ErrorString()), "Could not delete File: f.txt; WinError: " + denied);
  // The refused delete left the file in place.
  EXPECT_TRUE(IsFile(L"dir\\f.txt"));
}

TEST_F(FileOpsWin, Renames) {
  XFileSpec dir = At(In(L"dir"));
  // The new name comes first and the existing name second: f.txt becomes g.txt.
  EXPECT_TRUE(dir.XRenameFile(UniString("g.txt"), UniString("f.txt")));
  EXPECT_TRUE(IsFile(L"dir\\g.txt"));
  EXPECT_FALSE(dir.XRenameFile(UniString(), UniString("g.txt")));
  EXPECT_EQ(Utf8(dir.ErrorString()), "You must specify a New Name for the File.");
  // The new name sub is already a folder in dir, so the rename is refused.
  EXPECT_FALSE(dir.XRenameFile(UniString("sub"), UniString("g.txt")));
  EXPECT_EQ(Utf8(dir.ErrorString()), "A Folder with that name already exists: sub");
  EXPECT_FALSE(dir.XRenameFile(UniString("x"), UniString("missing")));
  EXPECT_EQ(Utf8(dir.ErrorString()), "File does not exist: missing");

  // The location itself: it names the file under its new name afterwards.
  XFileSpec self = At(In(L"dir\\g.txt"));
  // An empty second argument renames the location itself; after the failure the spec still names
  // g.txt.
  EXPECT_FALSE(self.XRenameFile(UniString("sub"), UniString()));
  EXPECT_EQ(Utf8(self.ErrorString()), "A Folder with that name already exists: sub");
  EXPECT_EQ(Utf8(self.GetFileOrDirName(psInternal)), "g.txt");
  EXPECT_TRUE(self.XRenameFile(UniString("h 100%.txt"), UniString()));
  // After success the spec follows the file to its new name, shown in the escaped form with "%25".
  EXPECT_EQ(Utf8(self.GetFileOrDirName(psInternal)), "h 100%25.txt");
  EXPECT_TRUE(self.XFileExists(UniString()));
  EXPECT_EQ(ReadAll(L"dir\\h 100%.txt"), "12345");
}

TEST_F(FileOpsWin, ModificationDates) {
  XFileSpec file = At(In(L"file.txt"));
  // A known write time, in UTC (the tests run in UTC).
  SYSTEMTIME when{};
  when.wYear = 2021;
  when.wMonth = 3;
  when.wDay = 4;
  when.wHour = 5;
  when.wMinute = 6;
  when.wSecond = 7;
  FILETIME stamp;
  ASSERT_TRUE(SystemTimeToFileTime(&when, &stamp));
  // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs; the handle is closed before XGetModDate
  // reads the time.
  const HANDLE handle = CreateFileW(In(L"file.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Only the last-write time is set; creation and access stay as they were.
  ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &stamp));
  CloseHandle(handle);
  // Month/day/year order, with the exact set time, since the tests run in UTC.
  EXPECT_EQ(file.XGetModDate(UniString()).GetAsString(), "03/04/2021 05:06:07");
  EXPECT_EQ(Utf8(file.ErrorString()), "");
  // A folder has a date too; a missing entry has none.
  XFileSpec root = At(m_root);
  // 01/01/1970 00:00:00 is what a missing entry yields, so a real folder's date must differ from
  // it.
  EXPECT_NE(root.XGetModDate(UniString("dir")).GetAsString(), "01/01/1970 00:00:00");
  EXPECT_EQ(root.XGetModDate(UniString("none")).GetAsString(), "01/01/1970 00:00:00");
  EXPECT_EQ(Utf8(root.ErrorString()), "File or Directory does not exist: none");
}

// An entry's date is its first time that is set and makes a local date: a
// file system that keeps no write time, or one the calendar cannot hold, falls
// back on the last access, then on the creation.
TEST(FileTimesWin, FirstUsableTimeIsTheDate) {
  // Turns a calendar day at midnight into FILETIME ticks as one 64-bit value, high half above low
  // half.
  const auto ticks = [](WORD year, WORD month, WORD day) {
    SYSTEMTIME when{};
    when.wYear = year;
    when.wMonth = month;
    when.wDay = day;
    FILETIME time{};
    EXPECT_TRUE(SystemTimeToFileTime(&when, &time));
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  const std::uint64_t write = ticks(2021, 3, 4), access = ticks(2022, 5, 6), creation = ticks(2023, 7, 8);
  // A year-10000 value cannot be a calendar date, and a value with only the top bit set cannot be
  // read as a time; the fourth row skips both and ends at the creation time.
  const std::uint64_t beyondCalendar = ticks(10000, 1, 1), unreadable = 0x8000000000000000ULL;
  const struct {
    std::initializer_list<std::uint64_t> times;
    const char* date;
  } cases[] = {
      {{write, access, creation}, "03/04/2021 00:00:00"},
      {{0, access, creation}, "05/06/2022 00:00:00"},
      {{0, 0, creation}, "07/08/2023 00:00:00"},
      {{unreadable, beyondCalendar, creation}, "07/08/2023 00:00:00"},
      {{0, 0, 0}, "unchanged"},
  };
  for (const auto& c : cases) {
    clsDateTime date;
    // Preset to 1970-01-01 so the last row can show that a call finding no usable time leaves the
    // date untouched.
    date.EncodeDateTime(1970, 1, 1, 0, 0, 0);
    // The times go in the order write, access, creation, and a zero counts as unset.
    const bool found = FilePlatform::FirstFileTime(c.times, &date);
    EXPECT_EQ(found ? std::string(date.GetAsString().c_str()) : std::string("unchanged"), c.date);
    if (!found) {
      EXPECT_EQ(std::string(date.GetAsString().c_str()), "01/01/1970 00:00:00");
    }
  }
}

}  // namespace
}  // namespace zqvwin
