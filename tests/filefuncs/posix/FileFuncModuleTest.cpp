// The file function module: what a mask registers (names, prototypes with
// their help, bounds, flags, order), the unregistration, and the callback's
// own checks before a worker runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "filefuncs/FileFuncModule.h"
#include "files/LogFiles.h"
#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"
#include "tests/filefuncs/posix/FileCallHook.h"

using filefunctest::FileFuncCallTest;
using filefunctest::Number;
using filefunctest::Text;

namespace {

// The answer for any id the callback does not serve, whether it is unchosen or not a file function
// at all.
const char kUnknown[] = "ERROR: FileFuncCallback: Unknown File Function.";

// All seventeen ids, in the order RegistrationTable expects them to be registered and
// UnregistersAllSeventeenWhateverTheMask expects them to be unregistered.
const fmx::int16 kAllIDs[] = {2010, 2020, 2030, 2035, 2040, 2050, 2055, 2065, 2060,
                              2070, 2075, 2080, 2090, 2100, 2115, 2116, 2110};

class FileFuncModuleTest : public FileFuncCallTest {
 protected:
  // The ids in the order the bridge recorded their registration.
  std::vector<fmx::int16> RegisteredIDs() const {
    std::vector<fmx::int16> ids;
    for (const auto& r : bridge.registered) ids.push_back(r.id);
    return ids;
  }
  // First matching registration or nullptr; callers dereference the result, so the id must have
  // been registered.
  const filefunctest::stcRegistration* Registered(fmx::int16 id) const {
    for (const auto& r : bridge.registered)
      if (r.id == id) return &r;
    return nullptr;
  }
};

TEST_F(FileFuncModuleTest, MaskZeroRegistersNothingAndServesNothing) {
  ChooseFileFuncs(0);
  // Mask zero gives 0 from RegisterFileFuncs, yet not a single registration is even attempted.
  EXPECT_EQ(RegisterFileFuncs(true, true), 0);
  EXPECT_TRUE(bridge.attempts.empty());
  for (fmx::int16 id : kAllIDs) EXPECT_EQ(Call(id, {Path("x")}), kUnknown) << id;
  // Id 1 is not a file function and gets the same answer as the unchosen ones.
  EXPECT_EQ(Call(1, {Path("x")}), kUnknown);
}

TEST_F(FileFuncModuleTest, OneBitChoosesItsFunctions) {
  // Bit 13 chooses File_Size alone; File_Copy, left unchosen, answers as unknown.
  ChooseFileFuncs(1UL << 13);
  EXPECT_EQ(RegisterFileFuncs(true, true), 0);
  EXPECT_EQ(RegisteredIDs(), std::vector<fmx::int16>{2110});
  EXPECT_EQ(Call(2010, {Path("a"), Path("b")}), kUnknown);
  zqvtest::WriteBytes(Path("a"), "abc");
  EXPECT_EQ(Call(2110, {Path("a")}), "3");

  // Bit 7: File_GetPath and its three old aliases, which answer as it does.
  bridge.registered.clear();
  // A database path makes the "DB" alias return a path rather than an error.
  bridge.filePath = "file:" + Path("Sales.zqvdb");
  ChooseFileFuncs(1UL << 7);
  EXPECT_EQ(RegisterFileFuncs(true, true), 0);
  EXPECT_EQ(RegisteredIDs(), (std::vector<fmx::int16>{2065, 2060, 2070, 2075}));
  const struct {
    fmx::int16 alias;
    const char* type;
  } aliases[] = {{2060, "DB"}, {2070, "FM"}, {2075, "Root"}};
  for (const auto& a : aliases) {
    SCOPED_TRACE(a.type);
    const std::string answer = Call(2065, {std::string(a.type)});
    // rfind with position 0 only checks the start, so this asserts that the answer does not begin
    // with "ERROR".
    EXPECT_EQ(answer.rfind("ERROR", 0), std::string::npos) << answer;
    EXPECT_EQ(Call(a.alias, std::vector<std::string>{}), answer);
    // The aliases take no arguments: any given are not read.
    EXPECT_EQ(Call(a.alias, {std::string("Desktop")}), answer);
  }
  // The database alias answers with the folder of the database path, which is the test folder.
  EXPECT_EQ(Call(2060, std::vector<std::string>{}), m_dir);
}

TEST_F(FileFuncModuleTest, RegistrationTable) {
  const struct {
    fmx::int16 id;
    const char* name;
    fmx::int16 min, max;
    // Expected flags for each row: one column when RegisterFileFuncs gets true as its second
    // argument, the other when it gets false.
    fmx::uint32 allDialogs, otherwise;
  } rows[] = {
      {2010, "File_Copy", 2, 2, 0xFF01, 0x0001},
      {2020, "File_CreateFolder", 1, 1, 0xFF01, 0x0001},
      {2030, "File_Delete", 1, 1, 0xFF01, 0x0001},
      {2035, "File_DeleteFolder", 1, 1, 0xFF01, 0x0001},
      {2040, "File_Exists", 1, 1, 0xFF01, 0x0001},
      {2050, "File_Export", 1, -1, 0xFF01, 0x0001},
      {2055, "File_FolderExists", 1, 1, 0xFF01, 0x0001},
      {2065, "File_GetPath", 1, 1, 0xFF01, 0x0001},
      {2060, "File_GetPathToDB", 0, 0, 0x0001, 0x0001},
      {2070, "File_GetPathToFM", 0, 0, 0x0001, 0x0001},
      {2075, "File_GetRoot", 0, 0, 0x0001, 0x0001},
      {2080, "File_Import", 0, -1, 0xFF01, 0x0001},
      {2090, "File_Move", 2, 2, 0xFF01, 0x0001},
      {2100, "File_Rename", 2, 2, 0xFF01, 0x0001},
      {2115, "File_SelectFileWithDialog", 0, -1, 0xFF00, 0},
      {2116, "File_SelectFolderWithDialog", 0, -1, 0xFF00, 0},
      {2110, "File_Size", 1, 1, 0xFF01, 0x0001},
  };
  for (const bool allDialogs : {true, false}) {
    SCOPED_TRACE(allDialogs);
    bridge.registered.clear();
    ChooseFileFuncs(kAllFileFuncs);
    EXPECT_EQ(RegisterFileFuncs(false, allDialogs), 0);
    // ASSERT rather than EXPECT, so a short list stops the test before rows is indexed by a
    // registered entry's position.
    ASSERT_EQ(bridge.registered.size(), sizeof rows / sizeof rows[0]);
    // Rows are compared by position, so the registration order must match the table exactly.
    for (size_t i = 0; i < bridge.registered.size(); ++i) {
      const auto& r = bridge.registered[i];
      SCOPED_TRACE(rows[i].name);
      EXPECT_EQ(r.id, rows[i].id);
      EXPECT_EQ(r.name, std::string("ZQVAudit_") + rows[i].name);
      EXPECT_EQ(r.minArgs, rows[i].min);
      EXPECT_EQ(r.maxArgs, rows[i].max);
      // The two dialog functions are the only rows whose flags differ from the rest in both
      // columns.
      EXPECT_EQ(r.flags, allDialogs ? rows[i].allDialogs : rows[i].otherwise);
      EXPECT_EQ(r.callback, &FileFuncCallback);
    }
  }
}

TEST_F(FileFuncModuleTest, PrototypesWithAndWithoutHelp) {
  // A first argument of true registers prototypes that include their help text.
  EXPECT_EQ(RegisterFileFuncs(true, true), 0);
  // Several lines: each after a carriage return, between "/*" and "*/".
  EXPECT_EQ(Registered(2010)->prototype,
            "ZQVAudit_File_Copy( Source ; Destination )\r/*\r"
            "Source = The Path and File Name of the File you want to Copy.\r"
            "Destination = The Path to the Folder where you want the Copy. [You can optionally specify a File Name "
            "to Rename the File.]\r*/");
  EXPECT_EQ(Registered(2116)->prototype,
            "ZQVAudit_File_SelectFolderWithDialog{( StartPath {; Prompt } )}\r/*\r"
            "StartPath = The Path to the Folder to display when the dialog first opens.\r"
            "Prompt = An optional Prompt or Message to display on the Dialog.\r*/");
  // One line: "/*" + the line + "*/" after one carriage return.
  EXPECT_EQ(Registered(2110)->prototype,
            "ZQVAudit_File_Size( File )\r/*File = The Path and File Name of the File you need the size of.*/");
  EXPECT_EQ(Registered(2065)->prototype,
            "ZQVAudit_File_GetPath( Type )\r/*Type = Which Path Type you need. Specify \"Database\", \"FileMaker\", "
            "\"Root\", \"System\", \"Desktop\", \"Preferences\", \"Temporary\", \"Applications\", or "
            "\"Documents\".*/");
  // The old aliases have no help.
  EXPECT_EQ(Registered(2060)->prototype, "ZQVAudit_File_GetPathToDB");

  // Unregistering and clearing the list lets the same ids be registered again, this time without
  // help, so only the bare prototypes remain.
  UnregisterFileFuncs();
  bridge.registered.clear();
  EXPECT_EQ(RegisterFileFuncs(false, true), 0);
  EXPECT_EQ(Registered(2010)->prototype, "ZQVAudit_File_Copy( Source ; Destination )");
  EXPECT_EQ(Registered(2050)->prototype, "ZQVAudit_File_Export( Container ; Path {; SaveAs} )");
}

// Refusing 2065 makes RegisterFileFuncs return 1210; the attempts stop at the refused id, and that
// id is missing from the registered list.
TEST_F(FileFuncModuleTest, ARefusedRegistrationStopsTheRest) {
  bridge.refuseID = 2065;
  EXPECT_EQ(RegisterFileFuncs(true, true), 1210);
  EXPECT_EQ(bridge.attempts, (std::vector<fmx::int16>{2010, 2020, 2030, 2035, 2040, 2050, 2055, 2065}));
  EXPECT_EQ(RegisteredIDs(), (std::vector<fmx::int16>{2010, 2020, 2030, 2035, 2040, 2050, 2055}));
}

// Unregistration ignores the mask: even with mask zero all seventeen ids are unregistered, in
// kAllIDs order.
TEST_F(FileFuncModuleTest, UnregistersAllSeventeenWhateverTheMask) {
  ChooseFileFuncs(0);
  UnregisterFileFuncs();
  EXPECT_EQ(bridge.unregistered, std::vector<fmx::int16>(std::begin(kAllIDs), std::end(kAllIDs)));
}

// The parameter count is checked before the types, and a type error names the parameter, as the
// single-argument Export case shows.
TEST_F(FileFuncModuleTest, TheCallbacksOwnChecks) {
  const fmx::Data container = zqvtest::Container({{"FILE", "bytes"}});
  const struct {
    fmx::int16 id;
    std::vector<fmx::Data> arguments;
    const char* answer;
  } cases[] = {
      {2010, {Text(Path("a"))}, "ERROR: File_Copy: Incorrect number of parameters."},
      {2090, {}, "ERROR: File_Move: Incorrect number of parameters."},
      {2100, {Text(Path("a"))}, "ERROR: File_Rename: Incorrect number of parameters."},
      {2050, {container}, "ERROR: File_Export: Incorrect number of parameters."},
      {2080, {}, "ERROR: File_Import: Incorrect number of parameters."},
      {2065, {}, "ERROR: File_GetPath: Incorrect number of parameters."},
      {2110, {}, "ERROR: File_Size: Incorrect number of parameters."},
      {2050, {Number(1), Text(Path(""))}, "ERROR: File_Export: The 'Container' parameter must be a container field."},
      {2050, {container, container}, "ERROR: File_Export: The 'Path' parameter must be text."},
      {2050, {container, Text(m_dir), container}, "ERROR: File_Export: The 'SaveAs' parameter must be text."},
      {2010, {container, Text(Path("b"))}, "ERROR: File_Copy: The 'Source' parameter must be text."},
      {2080, {Text(Path("a")), container}, "ERROR: File_Import: The 'Type' parameter must be text."},
      {2115, {container}, "ERROR: File_SelectFileWithDialog: The 'StartPath' parameter must be text."},
      // A number is read as its text.
      {2040, {Number(17)}, "ERROR: File_Exists: File does not exist: 17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(Call(c.id, c.arguments), c.answer);
  }
}

// An exception in a worker becomes a crash log and the callback's crash
// answer; the host gets 0 and nothing escapes.
TEST_F(FileFuncModuleTest, AnExceptionInAWorkerIsCaught) {
  zqvtest::WriteBytes(Path("a.txt"), "alpha");
  // The hook throws only for unlink, which runs after the callback's own checks; returning 0 lets
  // every other call go ahead, and the hook is removed when it leaves scope.
  zqvtest::ScopedFileCallHook hook([](FileCalls::enumFileCall call, const std::string&) -> int {
    if (call == FileCalls::fcUnlink) throw std::runtime_error("the disk went away");
    return 0;
  });
  const std::string answer = Call(2030, {Path("a.txt")});
  // The crash log name must have been set by the caught exception.
  ASSERT_NE(g_ustrCrashLogFileName.Length(), 0);
  EXPECT_EQ(answer, "ERROR: FileFuncCallback: Crash Log Generated: " + zqvtest::Utf8(g_ustrCrashLogFileName));
  EXPECT_NE(CrashLog().find("File_Delete"), std::string::npos) << CrashLog();
  // The hook throws before unlink runs, so the file is still there with its contents.
  EXPECT_EQ(zqvtest::ReadBytes(Path("a.txt")), "alpha");
}

}  // namespace
