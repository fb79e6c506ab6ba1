/*
 * Tests run the console entry point on an argument list and a scripted input and compare the full
 * transcript and exit code. Each run opens one file, made from a named fixture with --create when
 * asked, and may load a plug-in with --plugin. Each input line is answered as a calculation, an
 * SQL statement or a dot command. The file is stored at its path, so a later run without --create
 * sees the earlier run's data.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/HostConsole.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

// Feeds the script as the input stream and collects both output streams; out and err are
// overwritten on every call, even when the run fails.
int RunConsole(const std::vector<std::string>& args, const std::string& input, std::string* out, std::string* err) {
  std::istringstream in(input);
  std::ostringstream o, e;
  int code = RunHostConsole(args, in, o, e);
  *out = o.str();
  *err = e.str();
  return code;
}

}  // namespace

// The blank line prints nothing, and ".quit" stops reading, so the line after it never shows up in
// the output.
TEST(HostConsole, EvaluatesLinesAgainstAFileWithAPlugIn) {
  std::string path = zqvtest::MakeTempDir("console") + "/Sales.zqvdb";
  std::string out, err;
  ASSERT_EQ(0, RunConsole({"console", path, "--create", "portal", "--plugin", ZQV_FIXTURE_PLUGIN},
                   "Get(FileName) & \" \" & Get(LayoutName)\n"
                   "FieldNames(Get(FileName); Get(LayoutName))\n"
                   "\n"
                   ".record 2\n"
                   "First Name & \" \" & Fixture_Add(Amount; 1)\n"
                   ".layout Invoices\n"
                   ".where\n"
                   "Nope\n"
                   "Fixture_Ad( 1; 2 )\n"
                   ".frobnicate\n"
                   ".quit\n"
                   "never evaluated\n",
                   &out, &err))
      << err;
  // The plug-in note follows the open banner because the fixture file's calculations call
  // ZQVAudit_Record, which the fixture plug-in lacks. FieldNames answers with one line per field,
  // and ".where" reports the state after ".layout Invoices", which moved to record 1.
  EXPECT_EQ(
      "File \"Sales\" is open; type .help for the commands.\n"
      "Note: the calculations of \"Sales\" call ZQVAudit_Record, which the loaded plug-in does not register.\n"
      "Sales Contact Details\n"
      "First Name\nLast Name\nInvoices::Number\nInvoices::Total\nZQV Audit Trigger\n"
      "Record 2.\n"
      "Charles 31\n"
      "Layout \"Invoices\".\n"
      "File \"Sales\", layout \"Invoices\", record 1.\n"
      "? error 102: No field or function named Nope.\n"
      "? error 1208: No function named Fixture_Ad.\n"
      "Unknown command \".frobnicate\"; type .help for the commands.\n",
      out);
  EXPECT_EQ("", err);

  // The file keeps what it holds; a second console opens it as it is.
  ASSERT_EQ(0, RunConsole({"console", path}, "TableNames(Get(FileName))", &out, &err));
  // Only a substring is checked, so further tables after these two do not break the test.
  EXPECT_NE(std::string::npos, out.find("Contacts\nInvoices\n"));
}

// Without a plug-in, an unknown name gets the hint "is the plug-in loaded?", but an SQL error does
// not.
TEST(HostConsole, RunsSqlLines) {
  std::string path = zqvtest::MakeTempDir("console-sql") + "/Sales.zqvdb";
  std::string out, err;
  ASSERT_EQ(0, RunConsole({"console", path, "--create", "two-occurrences"},
                          "select rowid, \"Customer\", \"Total\" from \"Invoices\"\n"
                          "insert into \"Notes\" (\"Note\") values ('a'), ('b')\n"
                          "UPDATE \"Notes\" set \"Note\" = 'c' where rowid > 1\n"
                          "create table \"Log\" (\"Line\" varchar)\n"
                          "select \"Note\" from \"Notes\"\n"
                          "select \"Nope\" from \"Notes\"\n"
                          "delete from \"Notes\"\n"
                          "Selected\n"
                          "ZQVAudit_Inti (1)\n",
                          &out, &err))
      << err;
  // The insert adds rows 2 and 3 after the fixture's "First note", so "rowid > 1" updates both of
  // them and also reports 2 records. The create statement answers "Done.", and DELETE is refused
  // with error 1223.
  EXPECT_EQ(
      "File \"Sales\" is open; type .help for the commands.\n"
      "Note: the calculations of \"Sales\" call ZQVAudit_Record, but no plug-in is loaded: name it with --plugin PATH.\n"
      "1 | Ada | 250\n2 | Charles | 99.95\n"
      "2 records written.\n"
      "2 records written.\n"
      "Done.\n"
      "First note\nc\nc\n"
      "? error 102: Field \"Nope\" is missing in table \"Notes\"\n"
      "? error 1223: DELETE is not supported\n"
      "? error 102: No field or function named Selected: is the plug-in loaded?\n"
      "? error 1208: No function named ZQVAudit_Inti: is the plug-in loaded?\n",
      out);
}

// Exit code 2 covers usage errors: no path, an unknown fixture name, an unknown option. Exit code
// 1 covers a path with no file and no --create, and its message lists the fixtures that can make
// one.
TEST(HostConsole, RefusesWhatItCannotOpen) {
  std::string dir = zqvtest::MakeTempDir("console-bad");
  std::string out, err;
  EXPECT_EQ(2, RunConsole({"console"}, "", &out, &err));
  EXPECT_EQ(1, RunConsole({"console", dir + "/missing.zqvdb"}, "", &out, &err));
  EXPECT_NE(std::string::npos, err.find("there is no file \"" + dir + "/missing.zqvdb\"; --create FIXTURE makes one (one-table, "));
  EXPECT_EQ(2, RunConsole({"console", dir + "/x.zqvdb", "--create", "nothing"}, "", &out, &err));
  EXPECT_EQ(2, RunConsole({"console", dir + "/x.zqvdb", "--bogus"}, "", &out, &err));
}

// ".set" writes to the current record, here record 2. Spaces around '=' and at the end of the line
// are trimmed. An unknown field and a missing '=' get plain messages. A calculation field (error
// 201) and a failing calculation get error codes. Record 1 is unchanged throughout.
TEST(HostConsole, SetWritesAFieldOfTheCurrentRecord) {
  std::string path = zqvtest::MakeTempDir("console-set") + "/Sales.zqvdb";
  std::string out, err;
  ASSERT_EQ(0, RunConsole({"console", path, "--create", "one-table"},
                          ".record 2\n"
                          ".set First Name = \"Grace\" & \" \" & (1 + 1)\n"
                          "First Name\n"
                          ".set  Amount=Amount * 2 \n"
                          "Amount\n"
                          ".set Nope = 1\n"
                          ".set First Name\n"
                          ".set Full Name = \"x\"\n"
                          ".set Amount = Nope\n"
                          ".record 1\n"
                          "First Name\n",
                          &out, &err))
      << err;
  // "60" is Amount doubled, so record 2 held 30 before the ".set".
  EXPECT_EQ(
      "File \"Sales\" is open; type .help for the commands.\n"
      "Note: the calculations of \"Sales\" call ZQVAudit_Record, but no plug-in is loaded: name it with --plugin PATH.\n"
      "Record 2.\n"
      "Set \"First Name\".\n"
      "Grace 2\n"
      "Set \"Amount\".\n"
      "60\n"
      "The field \"Nope\" is not in the table \"Contacts\".\n"
      "Type .set FIELD = CALCULATION.\n"
      "? error 201: Field \"Full Name\" cannot be modified\n"
      "? error 102: No field or function named Nope: is the plug-in loaded?\n"
      "Record 1.\n"
      "Ada\n",
      out);
}

// The plug-in turned off and on while the file stays open: its functions are
// gone while it is off and back once it is on; each command answers its line,
// or what stands in its way.
TEST(HostConsole, TurnsThePlugInOffAndOnWithTheFileOpen) {
  // The file stays open while the plug-in is switched off and on again. ".reload-plugin" is
  // accepted only while the plug-in runs, ".plugin-on" takes no argument, and ".idle" is not sent
  // while the plug-in is off.
  std::string path = zqvtest::MakeTempDir("console") + "/Sales.zqvdb";
  std::string out, err;
  ASSERT_EQ(0, RunConsole({"console", path, "--create", "one-table", "--plugin", ZQV_FIXTURE_PLUGIN},
                          ".reload-plugin\n"
                          "Fixture_Add(1; 2)\n"
                          ".plugin-on\n"
                          ".plugin-off\n"
                          "Fixture_Add(1; 2)\n"
                          ".plugin-off\n"
                          ".idle 1\n"
                          ".reload-plugin\n"
                          ".plugin-on now\n"
                          ".plugin-on\n"
                          "Get(FileName) & \" \" & Fixture_Add(1; 2)\n",
                          &out, &err))
      << err;
  EXPECT_EQ(
      "File \"Sales\" is open; type .help for the commands.\n"
      "Note: the calculations of \"Sales\" call ZQVAudit_Record, which the loaded plug-in does not register.\n"
      "Plug-in reloaded.\n"
      "3\n"
      "The plug-in is running already.\n"
      "Plug-in turned off.\n"
      "? error 1208: No function named Fixture_Add: is the plug-in loaded?\n"
      "No plug-in is running.\n"
      "The plug-in is not running; Idle is not sent.\n"
      "No plug-in is running.\n"
      "Write .plugin-on alone on its line.\n"
      "Plug-in turned on.\n"
      "Sales 3\n",
      out);
  // Every refusal in this script goes to the output stream, so the error stream stays empty.
  EXPECT_EQ("", err);
}
