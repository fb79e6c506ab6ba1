// A table's choice written by SQL, past File Setup's checks, that names
// custom log fields under the names of the log tables' own fields, or under
// no name: those are never made in either log table and their values never
// written, the choice's other custom fields are made and filled, and the
// file's opening, its closing and Init tell the user which table and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

// The answer's first line, and the lines after it.
std::string FirstLine(const std::string& answer) { return answer.substr(0, answer.find('\r')); }
using e2e::Notices;

const char kOwnAuditFields[] =
    "ID, Local Timestamp, Host Timestamp, User Name, Account Name, Privilege Set, Action, Field Name, Field ID, "
    "Field Type, Field Value, Record ID, File Name, Table Name, Table ID, Layout Name, Layout ID, Machine Address";
const char kOwnAccessFields[] =
    "ID, Local Timestamp, Host Timestamp, User Name, Account Name, Privilege Set, Action, Notes, Record ID, File "
    "Name, Table Name, Table ID, Layout Name, Layout ID, Machine Address";

// What the file's opening, closing and Init say of the choice of "Books".
const char kTold[] =
    "\"Books\" has the custom log fields \"Notes\" and \"user name\" chosen in File Setup, which are names of the "
    "log tables' own fields and are not made; their values are not logged: choose other names for these custom log "
    "fields in File Setup.\r"
    "\"Books\" has a custom log field with no name before its \"=\" chosen in File Setup, which is not made; its "
    "value is not logged: give this custom log field a name in File Setup.";

class TakenCustomFields : public e2e::AuditTestHost {
 protected:
  // "Library": "Books" (Title) audited with two records on "Book Detail",
  // and "Members" (Name), whose choice names nothing; the choice of "Books"
  // (no single quote in it) is written straight into "ZQV Audit Prefs".
  void OpenLibrary(const std::string& custom) {
    OpenFile("Library", [](clsFileBuilder& b) {
      b.Table("Books").Field("Title", kValueText).AuditFields();
      b.Record({{"Title", "b1"}}).Record({{"Title", "b2"}});
      b.Table("Members").Field("Name", kValueText).AuditFields();
      b.Table("ZQV Audit Prefs");
      for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Custom Fields"}) b.Field(name, kValueText);
      b.Layout("Book Detail", "Books", {"Title"});
    });
    settings.SetClock(1700000000);
    const std::string id = std::to_string(files.Find("Library")->Catalogue().FindOccurrence("Books")->id);
    Query("insert into \"ZQV Audit Prefs\" (\"Table Names\", \"Table IDs\", \"Audit Type\", \"Custom Fields\") "
          "values ('Books', '" + id + "', 'All Fields', '" + custom + "')");
    ASSERT_EQ(files.GoToLayout("Library", "Book Detail"), "");
  }

  void Query(const std::string& statement) {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find("Library"))->Execute(statement, result);
    EXPECT_FALSE(error.Failed()) << statement << ": " << error.message;
  }

  void Change(int64_t record, const std::string& title) {
    settings.StepClock(60);
    ASSERT_EQ(commit.Edit("Library", "Books", record, {{"Title", title}}), "");
  }

  void Idle() {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

// "Notes" (an own field of the access log only) and "user name" (of both,
// in another letter case) are taken; "Shelf" is made in both logs and
// filled, in changes and actions alike; a line with no name before its "=" makes
// nothing; a line without "=" names no field and is not told.
TEST_F(TakenCustomFields, AreNeitherMadeNorWrittenAndTheTableIsTold) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary("Notes=\"n\"\r user name =\"u\"\rShelf=\"s\" & 3\r=\"x\"\rNo Equals");
  const std::string opened = Eval("ZQVAudit_StartupFile");
  EXPECT_EQ(FirstLine(opened), "Library loaded.");
  EXPECT_EQ(Notices(opened), kTold);

  // The first Init has the audit log made (with "Shelf"), the second
  // initialises both records.
  EXPECT_EQ(FirstLine(Eval("ZQVAudit_Init")),
            "ERROR: Init: The ZQV Audit Log table did not exist but has now been created.  Please run the Init "
            "function again.");
  Idle();
  const std::string init = Eval("ZQVAudit_Init");
  EXPECT_EQ(FirstLine(init), "Library Initialized.");
  EXPECT_EQ(Notices(init), kTold);

  Change(1, "b1'");
  ASSERT_EQ(files.GoToRecord("Library", 1), "");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Viewed\"; \"by hand\")"), "Viewed Logged.");
  Idle();

  EXPECT_EQ(FieldsOf("Library", "ZQV Audit Log"), std::string(kOwnAuditFields) + ", Shelf");
  EXPECT_EQ(FieldsOf("Library", "ZQV Access Log"), std::string(kOwnAccessFields) + ", Shelf");
  // The log's own values, never the custom ones of the same name (Init rows
  // carry no custom values).
  EXPECT_EQ(LogRows("Library", "\"Action\", \"Field Value\", \"Shelf\""),
            (std::vector<std::string>{"Init|b1|", "Init|b2|", "Change|b1'|s3"}));
  for (const std::string& user : Column("Library", "ZQV Audit Log", "User Name")) EXPECT_NE(user, "u");
  EXPECT_EQ(Column("Library", "ZQV Access Log", "Notes"), std::vector<std::string>{"by hand"});
  EXPECT_EQ(Column("Library", "ZQV Access Log", "Shelf"), std::vector<std::string>{"s3"});
  EXPECT_NE(Column("Library", "ZQV Access Log", "User Name"), std::vector<std::string>{"u"});

  // A "Notes" field that an earlier version made in the audit log stays,
  // and no value is ever written into it.
  Query("alter table \"ZQV Audit Log\" add \"Notes\" varchar");
  Change(2, "b2'");
  Idle();
  const std::string closed = Eval("ZQVAudit_ShutdownFile( False )");
  EXPECT_EQ(FirstLine(closed), "Library shut down.");
  EXPECT_EQ(Notices(closed), kTold);
  EXPECT_EQ(LogRows("Library", "\"Field Value\", \"Shelf\", \"Notes\""),
            (std::vector<std::string>{"b1||", "b2||", "b1'|s3|", "b2'|s3|"}));
  EXPECT_EQ(DebugLog().find("Error adding record"), std::string::npos) << DebugLog();
}

}  // namespace
