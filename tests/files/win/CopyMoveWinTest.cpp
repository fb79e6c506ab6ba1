// XCopyFile and XMoveFile on Windows: every case of source and destination
// with its text, copy and move alike, each on a fresh tree; failures of the
// system call; and a trace that always ends with a reason.
#include <windows.h>

#include <string>

#include "core/DebugLog.h"
#include "tests/files/win/WinFileTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"

namespace zqvwin {
namespace {

// Fixture whose trees give every row of the table the same starting state, each under its own base
// folder, so no copy or move can see what an earlier one left behind.
class CopyMoveWin : public WinFileTest {
 protected:
  // src\a.txt, src\a-b.txt (the file "a/b.txt"), src\sub\, file.txt, and the
  // destination folder dst with a file, an empty folder, a folder that holds
  // files of the source names and one that holds folders of those names.
  void MakeTree(const std::wstring& base) {
    // The base folder is made first because every later path is created inside it.
    MakeFolder(base);
    MakeFolder(base + L"\\src");
    MakeFile(base + L"\\src\\a.txt", "A");
    MakeFile(base + L"\\src\\a-b.txt", "AB");
    MakeFolder(base + L"\\src\\sub");
    MakeFile(base + L"\\file.txt", "F");
    MakeFolder(base + L"\\dst");
    MakeFile(base + L"\\dst\\taken.txt", "T");
    MakeFolder(base + L"\\dst\\box");
    MakeFolder(base + L"\\dst\\full");
    MakeFolder(base + L"\\dst\\clash");
    // Each loop pass makes one source name twice: as a file in full and as a folder in clash, the
    // two targets the "file there" and "folder there" rows run into.
    for (const wchar_t* name : {L"a.txt", L"a-b.txt", L"file.txt"}) {
      MakeFile(base + L"\\dst\\full\\" + name, "T");
      MakeFolder(base + L"\\dst\\clash\\" + name);
    }
  }
};

// One row of the table: the source and destination paths given to At, the two names passed beside
// them, and the expected outcome.
struct stcTransferCase {
  const char* what;
  const wchar_t* source;  // below the row's tree
  // Empty when the source path is itself the file; otherwise the name of a file inside the source
  // folder.
  const char* sourceName;
  const wchar_t* destination;
  // Empty when the destination path alone says where the file goes; otherwise a name inside that
  // destination folder, taken as a folder to enter if one of that name exists.
  const char* destName;
  const char* error;        // "" on success; "copy" reads "move" for a move
  const wchar_t* arrives = nullptr;  // where the file is afterwards (success only)
  const wchar_t* leaves = nullptr;   // the source file (success only)
};

// A rows name a file inside the folder src, B rows start from the missing folder nope, and C rows
// give the file file.txt itself; a "/" in a name is expected as %2F in messages and as "-" on
// disk, so "a/b.txt" maps to src\a-b.txt.
const stcTransferCase kCases[] = {
    {"A0 folder without name", L"src", "", L"dst", "", "Source File is not a File (it's a Folder): src"},
    {"A1 missing", L"src", "none.txt", L"dst", "", "Source File does not exist: none.txt"},
    {"A1 a folder", L"src", "sub", L"dst", "", "Source File is not a File (it's a Folder): sub"},
    {"A1 escaped name", L"src", "x/y", L"dst", "", "Source File does not exist: x%2Fy"},
    {"A2 onto a file", L"src", "a.txt", L"dst\\taken.txt", "", "Destination File already exists: taken.txt"},
    {"A2 into a file", L"src", "a.txt", L"dst\\taken.txt", "n.txt",
     "Destination Parent Folder is not a Folder (it's a File): taken.txt"},
    {"A2 into nothing", L"src", "a.txt", L"dst\\new", "n.txt", "Destination Parent Folder does not exist: new"},
    {"A2 as the new file", L"src", "a.txt", L"dst\\new.txt", "", "", L"dst\\new.txt", L"src\\a.txt"},
    {"A3 name is a file", L"src", "a.txt", L"dst", "taken.txt", "Destination File already exists: taken.txt"},
    {"A3 name is a folder", L"src", "a.txt", L"dst", "box", "", L"dst\\box\\a.txt", L"src\\a.txt"},
    {"A3 file in that folder", L"src", "a.txt", L"dst", "full", "Destination File already exists: a.txt"},
    {"A3 folder in that folder", L"src", "a.txt", L"dst", "clash",
     "Destination File Name conflicts with an existing Folder Name: a.txt"},
    {"A3 new name", L"src", "a.txt", L"dst", "n.txt", "", L"dst\\n.txt", L"src\\a.txt"},
    {"A4 into the folder", L"src", "a.txt", L"dst", "", "", L"dst\\a.txt", L"src\\a.txt"},
    {"A4 escaped name", L"src", "a/b.txt", L"dst", "", "", L"dst\\a-b.txt", L"src\\a-b.txt"},
    {"A4 file there", L"src", "a/b.txt", L"dst\\full", "", "Destination File already exists: a%2Fb.txt"},
    {"A4 folder there", L"src", "a.txt", L"dst\\clash", "",
     "Destination File Name conflicts with an existing Folder Name: a.txt"},
    {"B by name", L"nope", "a.txt", L"dst", "", "Source Parent Folder does not exist: nope"},
    {"B itself", L"nope", "", L"dst", "", "Source File does not exist: nope"},
    {"C0 a name in a file", L"file.txt", "x", L"dst", "",
     "Source Parent Folder is not a Folder (it's a File): file.txt"},
    {"C1 onto a file", L"file.txt", "", L"dst\\taken.txt", "", "Destination File already exists: taken.txt"},
    {"C1 into a file", L"file.txt", "", L"dst\\taken.txt", "n/m",
     "Destination Parent Folder is not a Folder (it's a File): taken.txt"},
    {"C1 as the new file", L"file.txt", "", L"dst\\new.txt", "", "", L"dst\\new.txt", L"file.txt"},
    {"C2 name is a file", L"file.txt", "", L"dst", "taken.txt", "Destination File already exists: taken.txt"},
    {"C2 name is a folder", L"file.txt", "", L"dst", "box", "", L"dst\\box\\file.txt", L"file.txt"},
    {"C2 file in that folder", L"file.txt", "", L"dst", "full", "Destination File already exists: file.txt"},
    {"C2 folder in that folder", L"file.txt", "", L"dst", "clash",
     "Destination File Name conflicts with an existing Folder Name: file.txt"},
    {"C2 escaped new name", L"file.txt", "", L"dst", "n/m.txt", "", L"dst\\n-m.txt", L"file.txt"},
    {"C3 into the folder", L"file.txt", "", L"dst", "", "", L"dst\\file.txt", L"file.txt"},
    {"C3 file there", L"file.txt", "", L"dst\\full", "", "Destination File already exists: file.txt"},
    {"C3 folder there", L"file.txt", "", L"dst\\clash", "",
     "Destination File Name conflicts with an existing Folder Name: file.txt"},
};

// Turns a copy message into its move form by replacing each "Could not copy" with "Could not
// move"; for a copy, or text without that phrase, the text comes back unchanged.
std::string ForMove(std::string text, bool move) {
  const std::string copy = "Could not copy", moved = "Could not move";
  // The search resumes at the replaced spot, which is safe because the new phrase does not contain
  // the old one; "Could not copy File: a.txt" becomes "Could not move File: a.txt".
  if (move)
    for (size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at)) text.replace(at, copy.size(), moved);
  return text;
}

// Runs all 31 rows as copies and then again as moves, 62 runs in all.
TEST_F(CopyMoveWin, EveryCaseBothWays) {
  int row = 0;
  for (const bool move : {false, true}) {
    for (const stcTransferCase& c : kCases) {
      SCOPED_TRACE(std::string(move ? "move: " : "copy: ") + c.what);
      // row is never reset between the passes, so the moves get row31 to row61 and never see the
      // copies' results.
      const std::wstring base = L"row" + std::to_wstring(row++);
      MakeTree(base);
      // The source's content is read before the transfer so the arrived file can be compared with
      // it; rows without leaves skip the read.
      const std::string content = c.leaves ? ReadAll(base + L"\\" + c.leaves) : std::string();
      XFileSpec source = At(In(base + L"\\" + c.source));
      XFileSpec destination = At(In(base + L"\\" + c.destination));
      const bool ok = move ? source.XMoveFile(destination, UniString(c.sourceName), UniString(c.destName))
                           : source.XCopyFile(destination, UniString(c.sourceName), UniString(c.destName));
      // The error text is checked on success too, where it must be empty.
      EXPECT_EQ(Utf8(source.ErrorString()), ForMove(c.error, move));
      // A row counts as success exactly when its error text is empty.
      EXPECT_EQ(ok, *c.error == 0);
      if (ok) {
        EXPECT_TRUE(IsFile(base + L"\\" + c.arrives));
        // The source file must remain after a copy and be gone after a move.
        EXPECT_EQ(IsFile(base + L"\\" + c.leaves), !move);
        EXPECT_EQ(ReadAll(base + L"\\" + c.arrives), content);
      }
      // Nothing existing is ever replaced.
      EXPECT_EQ(ReadAll(base + L"\\dst\\taken.txt"), "T");
      EXPECT_EQ(ReadAll(base + L"\\dst\\full\\a.txt"), "T");
      EXPECT_EQ(ReadAll(base + L"\\dst\\full\\file.txt"), "T");
    }
  }
}

// Uses one tree for a sequence, so the second copy meets the file the first one made.
TEST_F(CopyMoveWin, CopiesTheContentAndRefusesASecondTime) {
  MakeTree(L"t");
  XFileSpec source = At(In(L"t\\src"));
  XFileSpec destination = At(In(L"t\\dst"));
  ASSERT_TRUE(source.XCopyFile(destination, UniString("a.txt"), UniString())) << Utf8(source.ErrorString());
  EXPECT_EQ(ReadAll(L"t\\dst\\a.txt"), "A");
  // The first copy left dst\a.txt behind, so the same copy is now refused.
  EXPECT_FALSE(source.XCopyFile(destination, UniString("a.txt"), UniString()));
  EXPECT_EQ(Utf8(source.ErrorString()), "Destination File already exists: a.txt");
  XFileSpec file = At(In(L"t\\file.txt"));
  // The source spec is the file itself, so its name is empty and the new name is given on the
  // destination side.
  ASSERT_TRUE(file.XMoveFile(destination, UniString(), UniString("moved.txt"))) << Utf8(file.ErrorString());
  EXPECT_EQ(ReadAll(L"t\\dst\\moved.txt"), "F");
  EXPECT_FALSE(IsFile(L"t\\file.txt"));
}

// Between two drives (the second one is on another file system where the test
// script can make it so): a copy arrives whole, a move takes the file away
// from its drive, either way and back, and nothing on the other drive is
// replaced.
TEST_F(CopyMoveWin, AcrossDrives) {
  // A value that fits comes back as its length, so only a value of exactly one character (a bare
  // drive letter) passes; longer values, or no variable at all, skip the test.
  wchar_t letter[4] = {0};
  if (GetEnvironmentVariableW(L"ZQV_TEST_SECOND_DRIVE", letter, 4) != 1)
    GTEST_SKIP() << "no second drive (scripts/wine-ctest.sh makes one)";
  // The folder name joins the process id and the tick count so runs on a shared second drive do
  // not collide.
  const std::wstring away = std::wstring(1, letter[0]) + L":\\zqv-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(GetTickCount64());
  ASSERT_TRUE(CreateDirectoryW(away.c_str(), nullptr));
  // The drive table gets the second letter as a fixed drive beside C and Z.
  UseDrives({Drive('C', FilePlatform::dtFixed, L"Local Disk"),
             Drive(static_cast<char>(letter[0]), FilePlatform::dtFixed, L"Other"),
             Drive('Z', FilePlatform::dtFixed, L"")});
  MakeTree(L"t");
  XFileSpec source = At(In(L"t\\src"));
  // away is already a full path on the other drive, so it is not passed through In.
  XFileSpec other = At(away);
  XFileSpec file = At(In(L"t\\file.txt"));
  XFileSpec back = At(In(L"t\\dst"));

  EXPECT_TRUE(source.XCopyFile(other, UniString("a.txt"), UniString())) << Utf8(source.ErrorString());
  EXPECT_TRUE(file.XMoveFile(other, UniString(), UniString("moved.txt"))) << Utf8(file.ErrorString());
  // The earlier copy left away\a.txt, so this move is refused and src\a.txt must stay where it is.
  EXPECT_FALSE(source.XMoveFile(other, UniString("a.txt"), UniString()));
  EXPECT_EQ(Utf8(source.ErrorString()), "Destination File already exists: a.txt");
  // Moving moved.txt back leaves only a.txt in away, which the checks below rely on.
  EXPECT_TRUE(other.XMoveFile(back, UniString("moved.txt"), UniString("back.txt"))) << Utf8(other.ErrorString());

  EXPECT_EQ(ReadAll(L"t\\src\\a.txt"), "A");  // copied, and kept by the refused move
  EXPECT_EQ(ReadAll(L"t\\dst\\back.txt"), "F");
  EXPECT_FALSE(IsFile(L"t\\file.txt"));
  const std::wstring copied = away + L"\\a.txt", moved = away + L"\\moved.txt";
  EXPECT_TRUE(WinCalls::FileExists(copied));
  EXPECT_FALSE(WinCalls::FileExists(moved));
  // moved.txt should already be gone, so that delete is expected to do nothing; RemoveDirectoryW
  // only succeeds on an empty folder, so it also proves nothing else was left there.
  DeleteFileW(copied.c_str());
  DeleteFileW(moved.c_str());
  EXPECT_TRUE(RemoveDirectoryW(away.c_str()));
}

// The system call's failure: the step's message and the system's text.
TEST_F(CopyMoveWin, FailedTransferNamesTheSystemError) {
  // Each row gives the expected message for one shape of the call: a name inside src or the file
  // itself, with or without a new name.
  struct stcFailCase {
    bool move;
    const wchar_t* source;
    const char* sourceName;
    const char* destName;
    const char* error;
  } const cases[] = {
      {false, L"src", "a.txt", "n.txt", "Could not copy File: a.txt to: n.txt"},
      {true, L"src", "a.txt", "n.txt", "Could not move File: a.txt to: n.txt"},
      {false, L"src", "a.txt", "", "Could not copy File: a.txt"},
      {true, L"file.txt", "", "", "Could not move File: file.txt"},
      {false, L"file.txt", "", "n.txt", "Could not copy File :file.txt to: n.txt"},
      {true, L"file.txt", "", "n.txt", "Could not move File :file.txt to: n.txt"},
  };
  // Only the copy and move calls fail with ERROR_ACCESS_DENIED; every other call gets 0, so the
  // checks before the transfer pass and the failure comes from the transfer step.
  WinCalls::SetFaultInjector([](WinCalls::enumWinCall call, const std::wstring&) -> unsigned long {
    return call == WinCalls::wcCopyFile || call == WinCalls::wcMoveFile ? ERROR_ACCESS_DENIED : 0;
  });
  int row = 0;
  for (const stcFailCase& c : cases) {
    SCOPED_TRACE(c.error);
    const std::wstring base = L"f" + std::to_wstring(row++);
    MakeTree(base);
    XFileSpec source = At(In(base + L"\\" + c.source));
    XFileSpec destination = At(In(base + L"\\dst"));
    const bool ok = c.move ? source.XMoveFile(destination, UniString(c.sourceName), UniString(c.destName))
                           : source.XCopyFile(destination, UniString(c.sourceName), UniString(c.destName));
    EXPECT_FALSE(ok);
    // The expected text is the step's message, then "; WinError: ", then the system's text for the
    // injected code.
    EXPECT_EQ(Utf8(source.ErrorString()),
              std::string(c.error) + "; WinError: " + Utf8(XFileSpec::GetWinError(ERROR_ACCESS_DENIED)));
    // The source must still exist: src\a.txt when a name was given, otherwise file.txt itself.
    EXPECT_TRUE(IsFile(base + L"\\" + c.source + (*c.sourceName ? L"\\a.txt" : L"")));
  }
}

// Success empties the text and traces the result; a refusal always leaves a
// reason, also when the validity test gave none.
TEST_F(CopyMoveWin, TraceAndReasons) {
  MakeTree(L"t");
  // The level is set to dlResult so the success lines appear in the trace; the scoped object
  // restores the earlier level when the test ends.
  zqvtest::ScopedDebugLevel debugLevel(dlResult);
  InitDebug();
  XDebugCaptureSink sink;
  XFileSpec source = At(In(L"t\\src"));
  XFileSpec destination = At(In(L"t\\dst"));
  ASSERT_TRUE(source.XMoveFile(destination, UniString("a.txt"), UniString()));
  EXPECT_EQ(Utf8(source.ErrorString()), "");
  // A "/" in the source name is looked up as src\a-b.txt, which the earlier move did not touch.
  ASSERT_TRUE(source.XCopyFile(destination, UniString("a/b.txt"), UniString("c.txt")));
  // A drive the table lists but the system lacks: no part of the path
  // exists, and the validity test names none.
  UseDrives({Drive('C', FilePlatform::dtFixed, L"Local Disk"), Drive('Y', FilePlatform::dtFixed, L"Gone")});
  XFileSpec nowhere = At(L"Y:\\x");
  bool isFolder = false, isFile = false;
  // The validity test fails yet leaves the error text empty, which is the case the two refusals
  // below have to cover.
  EXPECT_FALSE(nowhere.IsValid(&isFolder, &isFile, false));
  EXPECT_EQ(Utf8(nowhere.ErrorString()), "");
  EXPECT_FALSE(nowhere.XCopyFile(destination, UniString("a.txt"), UniString()));
  // Since the validity test gave no reason, the refusal fills in "Unknown Error" rather than
  // leaving the text empty.
  EXPECT_EQ(Utf8(nowhere.ErrorString()), "Unknown Error");
  EXPECT_FALSE(nowhere.XMoveFile(destination, UniString(), UniString()));
  EXPECT_EQ(Utf8(nowhere.ErrorString()), "Unknown Error");
  EXPECT_FALSE(source.XCopyFile(nowhere, UniString("a.txt"), UniString()));
  // With an invalid destination, the text ends right after the colon because the validity test
  // gave nothing to append.
  EXPECT_EQ(Utf8(source.ErrorString()), "File Destination is invalid: ");
  std::string all;
  // All captured lines are joined into one text so each search below scans the whole trace.
  for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
  EXPECT_NE(all.find("XFileSpec::XMoveFile: Moved File"), std::string::npos) << all;
  EXPECT_NE(all.find("XFileSpec::XCopyFile: Copied File"), std::string::npos) << all;
  // No line may start a "Didn't" message, even though three of the calls above were refused.
  EXPECT_EQ(all.find("Didn't"), std::string::npos) << all;
}

}  // namespace
}  // namespace zqvwin
