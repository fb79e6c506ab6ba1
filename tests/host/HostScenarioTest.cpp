// zqvhost scenario: scripts of directives and console lines, their checks and
// their failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/HostDemo.h"
#include "host/HostScenario.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

struct stcRun {
  int code = 0;
  std::string out, err;
};

class HostScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = zqvtest::MakeTempDir("scenario");
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ(clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file), "");
    stcFieldDef stamp;
    stamp.name = "Stamp";
    stamp.type = kValueTimestamp;
    stamp.autoEnter = kAutoEnterModificationTimestamp;
    stcFieldDef by;
    by.name = "By";
    by.autoEnter = kAutoEnterCalculation;
    by.autoEnterFormula = "Get(UserName) & \" on \" & Get(LayoutName)";
    by.autoEnterReplace = true;
    clsFileBuilder b(*file);
    b.Table("Contacts")
        .Field("Name", kValueText)
        .Field(stamp)
        .Field(by)
        .BeforeDelete("Get(RecordID) <> 1")
        .Record({{"Name", "Ada"}})
        .Record({{"Name", "Grace"}})
        .Table("Invoices")
        .Field("Number", kValueNumber)
        .Field(by)
        .Record({{"Number", "10"}})
        .Layout("Contact Details", "Contacts", {"Name", "Invoices::Number"})
        .OnOpen("\"opened on \" & Get(LayoutName)")
        .OnClose("\"closing \" & Get(FileName)");
    ASSERT_EQ(b.Error(), "");
  }

  stcRun Play(const std::string& script, const std::vector<std::string>& options = {},
              const std::string& input = std::string()) {
    const std::string path = m_folder + "/script-" + std::to_string(++m_scripts) + ".txt";
    std::ofstream(path, std::ios::binary) << script;
    std::vector<std::string> args = {"scenario", path, "--dir", m_folder};
    args.insert(args.end(), options.begin(), options.end());
    // No plug-in unless one is named (this program has none beside it).
    bool named = false;
    for (const std::string& option : options) named = named || option == "--plugin";
    if (!named) args.insert(args.end(), {"--plugin", "none"});
    std::istringstream in(input);
    std::ostringstream out, err;
    stcRun run;
    run.code = RunHostScenario(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  std::string m_folder;
  int m_scripts = 0;
};

TEST(ScenarioWords, SplitsAndUnquotes) {
  const struct {
    const char* text;
    std::vector<std::string> words;  // unquoted
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"Ada L\" ada \"[Data Entry Only]\"", {"Ada L", "ada", "[Data Entry Only]"}},
      {"\"First Name\"=\"Ada \"\"the\"\" first\" Amount=\"\"", {"First Name=Ada \"the\" first", "Amount="}},
      {"Contacts 3 Name=\"a b\"", {"Contacts", "3", "Name=a b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    ASSERT_TRUE(ScenarioWords(c.text, &words)) << c.text;
    std::vector<std::string> plain;
    for (const std::string& w : words) plain.push_back(ScenarioUnquote(w));
    EXPECT_EQ(plain, c.words) << c.text;
  }
  std::vector<std::string> words;
  EXPECT_FALSE(ScenarioWords("Name=\"open", &words));
}

// A whole run: the file's calculations, the user and clock, edits of the
// record and of a portal row, a denied and an allowed deletion, tables and
// expectations; at the end the file closes with its OnClose.
TEST_F(HostScenario, PlaysDirectivesAndConsoleLines) {
  const stcRun run = Play(
      "# a comment\n"
      ".open Shop.zqvdb\n"
      ".expect\n"
      "File \"Shop\" is open.\n"
      "OnOpen: opened on Contact Details\n"
      ".end\n"
      ".user \"Ada L\" ada \"[Data Entry Only]\"\n"
      ".clock 2024-05-01 09:00:00\n"
      ".step\n"
      ".expect\n"
      "Clock 2024-05-01 09:01:00.\n"
      ".end\n"
      ".new Name=\"Lin \"\"the\"\" third\"\n"
      ".step 30\n"
      ".edit 1 Name=\"Ada K\"\n"
      ".edit Invoices 1 Number=\"11\"\n"
      ".where\n"
      ".expect\n"
      "File \"Shop\", layout \"Contact Details\", record 1.\n"
      ".end\n"
      ".delete\n"
      ".expect\n"
      "Record 1 kept: the deletion was denied (0).\n"
      ".end\n"
      ".delete 2\n"
      ".expect-table Contacts\n"
      "Name | Stamp | By\n"
      "Ada K | 2024-05-01 09:01:30 | Ada L on Contact Details\n"
      "Lin \"the\" third | 2024-05-01 09:01:00 | Ada L on Contact Details\n"
      ".end\n"
      ".expect-table Invoices Number By\n"
      "Number | By\n"
      "11 | Ada L on Contact Details\n"
      ".end\n"
      "Get(RecordID) & \" \" & Name\n"
      ".expect\n"
      "3 Lin \"the\" third\n"
      ".end\n"
      "SELECT \"Name\" FROM \"Contacts\" WHERE ROWID = 1\n"
      ".expect\n"
      "Ada K\n"
      ".end\n");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("> .delete 2\nRecord 2 deleted.\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Record 3 created.\n"), std::string::npos);
  // The end closes the file, OnClose first.
  const std::string tail = "OnClose: closing Shop\nFile \"Shop\" is closed.\n";
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

// A mismatch stops the run with exit 1 and shows both texts; the file still
// closes (its OnClose runs) and the folder is kept for a second run.
TEST_F(HostScenario, AMismatchShowsBothAndStops) {
  const stcRun run = Play(
      ".open Shop.zqvdb\n"
      ".edit 2 Name=\"Grace H\"\n"
      ".expect-table Contacts Name\n"
      "Name\n"
      "Ada\n"
      "Grace\n"
      ".end\n"
      ".edit 2 Name=\"never\"\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find(":3: the output differs"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--- expected\nName\nAda\nGrace\n--- got\nName\nAda\nGrace H\n---"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("never"), std::string::npos);
  // A second run on the folder finds what the first wrote.
  const stcRun again = Play(
      ".open Shop.zqvdb\n"
      ".expect-table Contacts Name\n"
      "Name\n"
      "Ada\n"
      "Grace H\n"
      ".end\n");
  EXPECT_EQ(again.code, 0) << again.err;
}

// Lines a script may not hold end the run with exit 2; a step that fails
// ends it with exit 1 and its line, unless "!" marks it as meant to fail.
// Either way the files close with their closing lines.
TEST_F(HostScenario, RefusesBadLinesAndFailsFailedSteps) {
  const struct {
    const char* script;
    int code;
    const char* text;  // in the output or the error output
  } cases[] = {
      {".nothing\n", 2, "unknown directive \".nothing\""},
      {".sample Shop\n", 2, "write .sample."},
      {".open Shop.zqvdb\n.rollback ID\n", 2, "FIELD=\"value\""},
      {".open Shop.zqvdb\n.log a b\n", 2, "write .log [PATH]."},
      {".open Shop.zqvdb\n.edit 1\n", 2, ":2: write .edit"},
      {".open Shop.zqvdb\n.edit 1 Name=Ada\n", 2, "FIELD=\"value\""},
      {".open Shop.zqvdb\n.new Name=\"x\n", 2, "a quote is not closed"},
      {".clock yesterday\n", 2, "write .clock"},
      {".step -5\n", 2, "write .step [SECONDS], with SECONDS 0 or more."},
      {".expect\nnothing\n", 2, ".expect has no .end"},
      {".end\n", 2, ".end without .expect"},
      {"!\n", 2, "write \"!\" before the step"},
      {"! .expect\n.end\n", 2, "\"!\" marks a step, not .expect."},
      // Steps that fail, unmarked and marked.
      {".open Shop.zqvdb\n.rollback ID=\"1\"\n", 1, ":2: this step failed: ? error"},
      {".log Missing.zqvdb\n", 1, ":1: this step failed: The file"},
      {".open Missing.zqvdb\n", 1, "does not exist"},
      {".open Shop.zqvdb\n.edit 9 Name=\"x\"\n", 1, "this step failed: Record 9 of \"Contacts\" is missing."},
      {".open Shop.zqvdb\n.edit 1 Nope=\"x\"\n", 1, "The field \"Nope\" is not in the table \"Contacts\"."},
      {".open Shop.zqvdb\n.edit Nowhere 1 Name=\"x\"\n", 1, "No table occurrence named \"Nowhere\""},
      {".open Shop.zqvdb\n.delete 99\n", 1, ":2: this step failed"},
      {".idle 3\n", 1, "No plug-in is loaded."},
      {".close\n", 1, "No file is open."},
      // A calculation is evaluated in a file: before one is open, and after
      // the last one closed.
      {"1 + 1\n", 1, ":1: this step failed: ? error 100: No file is open; a calculation needs an open file."},
      {".open Shop.zqvdb\n.close\nGet ( FileName )\n", 1,
       ":3: this step failed: ? error 100: No file is open; a calculation needs an open file."},
      {".open Shop.zqvdb\n1 +\n", 1, "? error 1203"},
      {".open Shop.zqvdb\nLeft(\"?\"; 1)\n", 1, ":2: this step failed: ?"},
      {".open Shop.zqvdb\nselect \"Nope\" from \"Contacts\"\n", 1, "? error 102"},
      {".open Shop.zqvdb\n.layout Nowhere\n", 1, ":2: this step failed"},
      {".create Nowhere/New.zqvdb\n", 1, "this step failed: The folder \""},
      {".create Shop.zqvdb/New.zqvdb\n", 1, "Shop.zqvdb\" is not a folder."},
      {".open Shop.zqvdb\n! .edit 9 Name=\"x\"\n.expect\nRecord 9 of \"Contacts\" is missing.\n.end\n", 0,
       "> ! .edit 9 Name=\"x\"\nRecord 9 of \"Contacts\" is missing.\n"},
      {".open Shop.zqvdb\n!.delete 99\n! Nope\n", 0, "> ! Nope\n? error 102"},
      {".open Shop.zqvdb\n! .edit 1 Name=\"x\"\n", 1, ":2: this step is marked to fail, but it did not."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const stcRun run = Play(c.script);
    EXPECT_EQ(run.code, c.code) << run.err << run.out;
    EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
    // The open file closed all the same, its closing lines printed.
    if (std::string(c.script).rfind(".open Shop.zqvdb\n", 0) == 0) {
      EXPECT_NE(run.out.find("OnClose: closing Shop\nFile \"Shop\" is closed.\n"), std::string::npos) << run.out;
    }
  }
  std::ostringstream out, err;
  std::istringstream in;
  EXPECT_EQ(RunHostScenario({"scenario", m_folder + "/none.txt"}, in, out, err), 2);
  EXPECT_EQ(RunHostScenario({"scenario", m_folder + "/none.txt", "--bogus"}, in, out, err), 2);
  EXPECT_EQ(RunHostScenario({"scenario", m_folder}, in, out, err), 2);
  EXPECT_NE(err.str().find("is a folder; name a script file."), std::string::npos) << err.str();
}

// Without --plugin a script plays with the shipped module beside the program
// (this test program has none on Linux: the run stops before it starts);
// "--plugin none" plays it without one.
TEST_F(HostScenario, PlaysWithTheModuleBesideTheProgramUnlessToldOtherwise) {
  const std::string path = m_folder + "/script.txt";
  std::ofstream(path, std::ios::binary) << ".open Shop.zqvdb\n";
  const struct {
    std::vector<std::string> options;
    int code;
    const char* text;
  } cases[] = {
      {{}, 1, "is not beside this program; name it with --plugin MODULE, or write --plugin none"},
      {{"--plugin", "none"}, 0, "File \"Shop\" is open."},
      {{"--plugin", ""}, 2, "write --plugin MODULE, or --plugin none"},
      {{"--plugin", "nope.so"}, 1, "The plug-in \"nope.so\" does not exist."},
  };
  std::string beside;
  const bool shipped = ShippedModuleBesideProgram(&beside);
  for (const auto& c : cases) {
    // A build that puts every module beside every program (Windows) plays
    // the first case with it: the e2e runs test that.
    if (c.options.empty() && shipped) continue;
    std::vector<std::string> args = {"scenario", path, "--dir", m_folder};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunHostScenario(args, in, out, err), c.code) << err.str();
    EXPECT_NE((out.str() + err.str()).find(c.text), std::string::npos) << out.str() << err.str();
  }
}

// The plug-in's answers of several lines (the file's opening and closing
// calculations' among them) are printed one line per line, as the console
// prints them; a table's cell keeps to one line.
TEST_F(HostScenario, AnswersOfSeveralLinesArePrintedLineByLine) {
  const stcRun run = Play(
      ".create Notes.zqvdb\n"
      ".add-table Notes\n"
      ".add-field Notes Text text\n"
      ".add-layout List Notes Text\n"
      ".on-open \"\"\"Notes loaded.\"\" & \xC2\xB6 & \"\"2 entries wait.\"\"\"\n"
      ".on-close \"\"\"a\"\" & \xC2\xB6 & \"\"b\"\"\"\n"
      ".new Text=\"x\"\n"
      ".set Text = \"one\" & \xC2\xB6 & \"two\"\n"
      "Text\n"
      ".expect\n"
      "one\n"
      "two\n"
      ".end\n"
      ".expect-table Notes Text\n"
      "Text\n"
      "one\xC2\xB6two\n"
      ".end\n"
      ".close\n"
      ".expect\n"
      "OnClose: a\n"
      "b\n"
      "File \"Notes\" is closed.\n"
      ".end\n"
      ".open Notes.zqvdb\n"
      ".expect\n"
      "File \"Notes\" is open.\n"
      "OnOpen: Notes loaded.\n"
      "2 entries wait.\n"
      ".end\n");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
}

// With a plug-in: idle messages, settling, pausing for input; HOME and
// XDG_CONFIG_HOME point at the folder during the run and are put back.
TEST_F(HostScenario, DrivesThePlugin) {
  const char* home = std::getenv("HOME");
  const std::string before = home ? home : "";
  const stcRun run = Play(
      ".open Shop.zqvdb\n"
      ".idle 2\n"
      "Fixture_Env(\"Get(LayoutName)\") & \" \" & Fixture_Status\n"
      ".settle\n"
      ".expect\n"
      "Settled.\n"
      ".end\n"
      ".pause\n"
      "Fixture_SQL(\"update \\\"Contacts\\\" set \\\"Name\\\" = 'x' where rowid = 2\")\n"
      ".expect-table Contacts Name By\n"
      "Name | By\n"
      "Ada | \n"
      "x | Test User on Contact Details\n"
      ".end\n",
      {"--plugin", ZQV_FIXTURE_PLUGIN}, "go on\n");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("Idle messages: 2.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Contact Details init=1 idle=2 levels=0,0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("> .pause\nPaused.\n"), std::string::npos);
  home = std::getenv("HOME");
  EXPECT_EQ(home ? home : "", before);

  // The plug-in saw the folder as its home and configuration folder.
  const stcRun seen = Play(".open Shop.zqvdb\nFixture_Home\n", {"--plugin", ZQV_FIXTURE_PLUGIN});
  EXPECT_EQ(seen.code, 0) << seen.err;
  EXPECT_NE(seen.out.find("> Fixture_Home\n" + m_folder + "|" + m_folder + "\n"), std::string::npos) << seen.out;
  const stcRun bad = Play(".open Shop.zqvdb\n", {"--plugin", m_folder + "/no-such-module.so"});
  EXPECT_EQ(bad.code, 1);
}

// .sample makes the solution once and opens it again on a later run; .log
// reads a closed file without running its OnOpen or OnClose.
TEST_F(HostScenario, TheSampleSolution) {
  const stcRun first = Play(
      ".sample\n"
      ".expect-table Contacts \"First Name\" Visits\n"
      "First Name | Visits\n"
      "Ada | 3\n"
      "Charles | 1\n"
      "Grace | 7\n"
      ".end\n"
      ".edit 1 Visits=\"4\"\n"
      ".expect-table \"Contact Cards\" \"Full Name\"\n"
      "Full Name\n"
      "Ada Lovelace\n"
      "Charles Babbage\n"
      "Grace Hopper\n"
      ".end\n"
      ".close\n");
  EXPECT_EQ(first.code, 0) << first.err << first.out;
  // Without the plug-in its functions are unknown to the host, which says so
  // once when the file opens, and names the one that the opening calls.
  EXPECT_NE(first.out.find("File \"Sample\" is open.\nNote: the calculations of \"Sample\" call "
                           "ZQVAudit_StartupFile, ZQVAudit_ShutdownFile, ZQVAudit_RecordDelete, ZQVAudit_Record, "
                           "but no plug-in is loaded: name it with --plugin PATH.\n"
                           "OnOpen: ? error 102: No field or function named ZQVAudit_StartupFile: is the plug-in "
                           "loaded?\n"),
            std::string::npos)
      << first.out;
  const stcRun again = Play(
      ".log Sample.zqvdb\n"
      ".sample\n"
      ".expect-table Contacts Visits\n"
      "Visits\n"
      "4\n"
      "1\n"
      "7\n"
      ".end\n");
  EXPECT_EQ(again.code, 0) << again.err << again.out;
  EXPECT_NE(again.out.find("> .log Sample.zqvdb\nZQV Audit Log\nZQV Audit Log: (no table)\n"), std::string::npos)
      << again.out;
  EXPECT_GT(again.out.find("OnOpen"), again.out.find("> .sample")) << again.out;
  EXPECT_GT(again.out.find("OnClose"), again.out.find("> .sample")) << again.out;
}

// A solution built from nothing: tables, fields of every kind, an occurrence,
// layouts with a portal, the calculations the host runs by itself; then used.
TEST_F(HostScenario, BuildsASolutionOfOnesOwn) {
  const stcRun run = Play(
      ".create Club.zqvdb\n"
      ".add-table Members\n"
      ".add-field Members Name text\n"
      ".add-field Members Fee number\n"
      ".add-field Members Joined timestamp creation-timestamp\n"
      ".add-field Members Changed timestamp modification-timestamp\n"
      ".add-field Members Tag text auto-enter=\"Upper(Name)\" replace\n"
      ".add-field Members Double number calculation=\"Fee * 2\"\n"
      ".add-field Members Live text calculation=\"Get(LayoutName) & \"\" on \"\" & Name\"\n"
      ".add-field Members Motto text global\n"
      ".add-table Payments\n"
      ".add-field Payments Amount number\n"
      ".add-occurrence \"Old Members\" Members\n"
      ".add-layout Roster Members Name Fee Payments::Amount\n"
      ".where\n"
      ".expect\n"
      "File \"Club\", layout \"Roster\", record 0.\n"
      ".end\n"
      ".add-layout Archive \"Old Members\" Name\n"
      ".before-delete Members \"Fee = 0\"\n"
      ".on-open \"\"\"Hello\"\"\"\n"
      ".on-close \"\"\"Bye\"\"\"\n"
      ".clock 2024-05-01 09:00:00\n"
      ".new Name=\"ada\" Fee=\"5\"\n"
      ".new Payments Amount=\"5\"\n"
      ".new Name=\"bob\" Fee=\"0\"\n"
      ".step\n"
      ".edit 1 Name=\"ada l\"\n"
      ".set Motto = \"Onwards\"\n"
      ".expect-table Members Name Fee Joined Changed Tag Double Motto\n"
      "Name | Fee | Joined | Changed | Tag | Double | Motto\n"
      "ada l | 5 | 2024-05-01 09:00:00 | 2024-05-01 09:01:00 | ADA L | 10 | Onwards\n"
      "bob | 0 | 2024-05-01 09:00:00 | 2024-05-01 09:00:00 | BOB | 0 | Onwards\n"
      ".end\n"
      "Live\n"
      ".expect\n"
      "Roster on ada l\n"
      ".end\n"
      ".delete 1\n"
      ".expect\n"
      "Record 1 kept: the deletion was denied (0).\n"
      ".end\n"
      ".delete 2\n"
      ".layout Archive\n"
      "Get(LayoutTableName) & \" \" & Name\n"
      ".expect\n"
      "Old Members ada l\n"
      ".end\n"
      ".close\n"
      ".open Club.zqvdb\n"
      ".expect\n"
      "File \"Club\" is open.\n"
      "OnOpen: Hello\n"
      ".end\n"
      ".on-open \"\"\n");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("OnClose: Bye\nFile \"Club\" is closed.\n"), std::string::npos) << run.out;

  // What cannot be built is a failed step with a reason.
  const struct {
    const char* line;
    const char* error;
  } refusals[] = {
      {".add-field Nowhere Name text", "No table named \"Nowhere\" in \"Shop\"."},
      {".add-field Contacts Name text", "Name"},
      {".add-field Contacts X colour", "A field type is text, number, date, time, timestamp or container"},
      {".add-field Contacts X text sometimes", "Unknown field option sometimes"},
      {".add-field Contacts X text replace", "replace goes with auto-enter"},
      {".add-field Contacts", "Write .add-field TABLE FIELD TYPE [OPTION...]."},
      {".add-table Contacts", "Contacts"},
      {".add-occurrence Again Nowhere", "No table occurrence named \"Nowhere\""},
      {".add-layout List Contacts Nope", "No field \"Nope\" for layout \"List\"."},
      {".add-layout List Nowhere", "No table occurrence \"Nowhere\"."},
      {".before-delete Nowhere \"1\"", "No table named \"Nowhere\""},
      {".on-open", "Write .on-open \"FORMULA\"."},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.line);
    const stcRun bad = Play(std::string(".open Shop.zqvdb\n") + c.line + "\n");
    EXPECT_EQ(bad.code, 1) << bad.err << bad.out;
    EXPECT_NE(bad.out.find(c.error), std::string::npos) << bad.out;
    EXPECT_NE(bad.err.find(":2: this step failed"), std::string::npos) << bad.err;
  }
  EXPECT_EQ(Play(".create Shop.zqvdb\n").code, 1);
}

TEST(HostDemo, MasksAuditIDs) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"ERROR: Undeleted Record.  UniqueID: 20240501090700.1A2B3C4D5E6.000123",
       "ERROR: Undeleted Record.  UniqueID: <ID>"},
      {"a 20240501090700.ABCDEF.4294967295 b 20240501090700.0.000001", "a <ID> b <ID>"},
      {"2024-05-01 09:00:00 | 12.5 | 20240501.1.000001", "2024-05-01 09:00:00 | 12.5 | 20240501.1.000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskAuditIDs(c.text), c.masked);
}

TEST(HostDemo, RefusesBadOptionsAndAMissingPlugin) {
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(RunHostDemo({"demo", "--bogus"}, in, out, err), 2);
  EXPECT_EQ(RunHostDemo({"demo", "--plugin", "/no/such/ZQV_Audit.so"}, in, out, err), 1);
  EXPECT_NE(err.str().find("does not exist"), std::string::npos) << err.str();
}

}  // namespace
