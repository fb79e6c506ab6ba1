// Queue rows of the cache that the mover cannot take as a capture wrote
// them: a value stored as a blob where the mover reads text (one bit of the
// record's header, which the opening's integrity check takes), a row whose
// claim or removal changes nothing at every try, a row that lacks what its log record
// needs, and such a row carried by a salvage. None of them stops the
// entries behind it: those are logged once; a row that cannot move is set
// aside and told, never carried as recovered.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

const char kNotEmptied[] =
    "ERROR: ShutdownFile: The Audit Trail Cache could not be emptied; 1 entries remain and will be processed later.";

class UnclaimableRows : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name) audited, with one record, and the plug-in's
  // preferences table; opened and its first edit moved (the log table
  // made), so that every later entry can move at once.
  void OpenShop() {
    Start({"DebugLevel=\"Warning\""});
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "one"}});
      b.Table("ZQV Audit Prefs");
      for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Custom Fields"}) b.Field(name, kValueText);
      b.Layout("Thing Detail", "Things", {"Name"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
    Edit("first");
    Idle();
    ASSERT_EQ(Logged()["first"], 1);
  }

  // A user's edit of the record, a minute after the last one.
  void Edit(const std::string& name) {
    settings.StepClock(60);
    ASSERT_EQ(commit.Edit("Shop", "Things", 1, {{"Name", name}}), "");
  }

  void Idle(int messages = 40) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  // How often each value is in the file's audit log.
  std::map<std::string, int> Logged() {
    std::map<std::string, int> logged;
    for (const std::string& value : Column("Shop", "ZQV Audit Log", "Field Value")) ++logged[value];
    return logged;
  }

  // The changes that still wait in the cache (a row kept once its record is
  // in the log waits for nothing).
  long Waiting() {
    const std::vector<std::string> rows =
        CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NULL");
    return rows.empty() ? -1 : std::stol(rows[0]);
  }

  // Changes the cached row of the change to `value` (a statement's SET part).
  void Craft(const std::string& value, const std::string& set) {
    CacheRows("UPDATE \"ZQV Audit Log\" SET " + set + " WHERE \"Field Value\"=" + e2e::SqlText(value));
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

// A value stored as a blob of the same bytes where the mover reads text: the
// claim compares what is stored, so the entry moves with its text, and so do
// the entries behind it; nothing waits and nothing is told. A claim ("Move
// ID") stored so in a row whose record is in the log already (its removal
// did not take): the removal names the row as it holds its claim, and the
// row goes.
struct stcBlob {
  const char* column;
  bool logged;  // the row's record reached the log under its claim
};

void PrintTo(const stcBlob& blob, std::ostream* out) { *out << blob.column << (blob.logged ? " (logged)" : ""); }

class BlobColumns : public UnclaimableRows, public ::testing::WithParamInterface<stcBlob> {};

TEST_P(BlobColumns, TheEntryAndThoseBehindItMoveOnce) {
  OpenShop();
  if (GetParam().logged) {
    // The plug-in's own connection ignores the removal of the row once.
    CacheRows("CREATE TEMP TRIGGER \"kept\" BEFORE DELETE ON main.\"ZQV Audit Log\" WHEN OLD.\"Field Value\"='odd' "
              "BEGIN SELECT RAISE(IGNORE); END");
    Edit("odd");
    Idle(1);
    CacheRows("DROP TRIGGER temp.\"kept\"");
    ASSERT_EQ(Logged()["odd"], 1);
    ASSERT_EQ(Waiting(), 1);
  } else {
    Edit("odd");
  }
  Edit("later");
  const std::string quoted = std::string("\"") + GetParam().column + "\"";
  // A column the capture left empty gets a text of its own.
  Craft("odd", quoted + "=CAST(coalesce(" + quoted + ", 'crafted') AS BLOB)");
  ASSERT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE typeof(" + quoted + ")='blob'"),
            std::vector<std::string>{"1"});

  Idle();
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"first", 1}, {"odd", 1}, {"later", 1}}));
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
}

// The columns that name the queue ("File Name", "File Path", "File ID") are
// compared by the reading itself, and the kept mark ("Move Kept") is looked
// at by the reading of kept rows: they are not among these.
INSTANTIATE_TEST_SUITE_P(ReadTextColumns, BlobColumns,
                         ::testing::Values(stcBlob{"Field Value", false}, stcBlob{"User Name", false},
                                           stcBlob{"Move ID", false}, stcBlob{"Move ID", true},
                                           stcBlob{"Move Run", false}, stcBlob{"Account Name", false},
                                           stcBlob{"Privilege Set", false}, stcBlob{"Action", false},
                                           stcBlob{"Field Name", false}, stcBlob{"Field Type", false},
                                           stcBlob{"Table Name", false}, stcBlob{"Layout Name", false},
                                           stcBlob{"Machine Address", false}, stcBlob{"Custom Fields", false},
                                           stcBlob{"Capture ID", false}, stcBlob{"Capture Before", false},
                                           stcBlob{"Capture Found", false}, stcBlob{"Capture Run", false}),
                         [](const ::testing::TestParamInfo<stcBlob>& info) {
                           std::string name;
                           for (const char* c = info.param.column; *c; ++c)
                             if (*c != ' ') name += *c;
                           return name + (info.param.logged ? "Logged" : "");
                         });

// A row that lacks what its log record needs is set aside at its first
// reading and told by the close, the debug log says what it lacks, and the
// entries behind it move at once. A new run tells it again, and logs
// nothing twice.
struct stcLacking {
  const char* name;
  const char* set;
  const char* lacks;
};

void PrintTo(const stcLacking& row, std::ostream* out) { *out << row.name; }

class LackingRows : public UnclaimableRows, public ::testing::WithParamInterface<stcLacking> {};

TEST_P(LackingRows, AreSetAsideAndToldAndTheEntriesBehindMove) {
  OpenShop();
  Edit("odd");
  Edit("later");
  Craft("odd", GetParam().set);

  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "2;1;0;");
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"first", 1}, {"later", 1}}));
  EXPECT_EQ(Waiting(), 1);
  EXPECT_NE(DebugLog().find(std::string("lacks ") + GetParam().lacks +
                            ", which its log record needs, and is set aside"),
            std::string::npos)
      << DebugLog();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), kNotEmptied);

  ASSERT_EQ(driver.Shutdown(), "");
  Start({"DebugLevel=\"Warning\""});
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Edit("after");
  Idle();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), kNotEmptied);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"first", 1}, {"later", 1}, {"after", 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LackingRows,
    ::testing::Values(stcLacking{"NoAction", "\"Action\"=NULL", "its action"},
                      stcLacking{"EmptyAction", "\"Action\"=''", "its action"},
                      stcLacking{"NoTable", "\"Table Name\"=NULL, \"Table ID\"=NULL", "its table"},
                      stcLacking{"NothingButItsFile",
                                 "\"Action\"=NULL, \"Table Name\"=NULL, \"Table ID\"=0, \"User Name\"=NULL, "
                                 "\"Field Name\"=NULL, \"Field ID\"=NULL, \"Field Value\"=NULL, \"Record ID\"=NULL",
                                 "its action and its table"}),
    [](const ::testing::TestParamInfo<stcLacking>& info) { return std::string(info.param.name); });

// A row whose claim changes nothing at every try (as a row that is not as
// the claim compares it), or whose removal, once its record is in the log,
// changes nothing at every try: met again on the same row, it is no other
// copy's doing (another copy's claim or removal would have shown when the
// row was read again) but the row's failure. A close's drain sets it aside
// and tells it, and the entries behind it move; so does idle time. Its
// record is never added twice.
struct stcStuck {
  const char* name;
  const char* statement;  // the statement the plug-in's connection ignores on that row
  bool logged;            // its record reaches the log
};

void PrintTo(const stcStuck& stuck, std::ostream* out) { *out << stuck.name; }

class StuckRows : public UnclaimableRows, public ::testing::WithParamInterface<stcStuck> {};

TEST_P(StuckRows, FailAndAreSetAside) {
  OpenShop();
  Edit("stuck");
  Edit("later");
  // The plug-in's own connection ignores every such change of that row.
  CacheRows(std::string("CREATE TEMP TRIGGER \"stuck\" BEFORE ") + GetParam().statement +
            " ON main.\"ZQV Audit Log\" WHEN OLD.\"Field Value\"='stuck' BEGIN SELECT RAISE(IGNORE); END");
  std::map<std::string, int> logged = {{"first", 1}, {"later", 1}};
  if (GetParam().logged) logged["stuck"] = 1;

  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), kNotEmptied);
  EXPECT_EQ(Logged(), logged);
  EXPECT_NE(DebugLog().find("failed 3 times and is set aside"), std::string::npos) << DebugLog();

  // Opened again, the row is tried again; idle time sets it aside within a
  // few calls and moves the entries behind it.
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Edit("again");
  Idle();
  logged["again"] = 1;
  EXPECT_EQ(Logged(), logged);
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;1;");
}

INSTANTIATE_TEST_SUITE_P(Statements, StuckRows,
                         ::testing::Values(stcStuck{"TheClaim", "UPDATE", false},
                                           stcStuck{"TheRemoval", "DELETE", true}),
                         [](const ::testing::TestParamInfo<stcStuck>& info) { return std::string(info.param.name); });

// A salvage of a damaged cache that holds a row whose every column is empty
// (a zeroed cell) beside an entry that waits: the empty row is not carried,
// and counts among the rows that could not be read; the entry moves once.
TEST_F(UnclaimableRows, ASalvageCountsAnEmptyRowAsNotRead) {
  OpenShop();
  Edit("later");
  CacheRows("INSERT INTO \"ZQV Audit Log\" DEFAULT VALUES");
  const std::vector<std::string> sizes =
      CacheRows("SELECT (SELECT page_size FROM pragma_page_size), (SELECT page_count FROM pragma_page_count)");
  ASSERT_EQ(sizes.size(), 1u);
  const long long pageSize = std::stoll(sizes[0]), pages = std::stoll(sizes[0].substr(sizes[0].find('|') + 1));
  EXPECT_EQ(CacheRows("PRAGMA wal_checkpoint(TRUNCATE)"), std::vector<std::string>{"0|0|0"});
  ASSERT_EQ(driver.Shutdown(), "");
  {
    // One page more that nothing uses, as the header counts it: the
    // integrity check finds it, and a rebuild of the indexes cures nothing.
    const std::string cache = SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')) + "/cache.db";
    std::fstream file(cache, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0, std::ios::end);
    file.write(std::string(std::size_t(pageSize), '\0').data(), std::streamsize(pageSize));
    const unsigned long long count = static_cast<unsigned long long>(pages) + 1;
    const char header[4] = {char(count >> 24), char(count >> 16), char(count >> 8), char(count)};
    file.seekp(28);
    file.write(header, 4);
  }

  Start({"DebugLevel=\"Warning\""});
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  const std::string loaded = Eval("ZQVAudit_StartupFile");
  EXPECT_NE(loaded.find("\rThe audit cache was damaged and has been made anew; 1 cached entry was recovered; 1 "
                        "cached entry was lost"),
            std::string::npos)
      << loaded;
  EXPECT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"File Name\" IS NULL"),
            std::vector<std::string>{"0"});
  Idle();
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"first", 1}, {"later", 1}}));
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
}

}  // namespace
