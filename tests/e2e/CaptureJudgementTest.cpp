// Which captured changes the mover keeps out of the log, through the emulated
// host and the test build: only those whose write the record never took,
// judged against the captures of the file's own queue; and the user is told
// how many were kept out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

const char kDropped[] = ") is not logged: its capture ";

class Judgement : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name, Qty) with one record and "Orders" (Item) with
  // one, both audited, each shown by a layout of its own.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).Field("Qty", kValueNumber).AuditFields();
      b.Record({{"Name", "one"}, {"Qty", "1"}});
      b.Table("Orders").Field("Item", kValueText).AuditFields();
      b.Record({{"Item", "first"}});
      b.Layout("Thing Detail", "Things", {"Name", "Qty"});
      b.Layout("Order Detail", "Orders", {"Item"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  }

 public:
  void Idle(int messages = 40) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  // A user's edit of a record of the occurrence's table, a minute after the
  // last write, through the occurrence's own layout.
  void Edit(const std::string& occurrence, int64_t record, const e2e::clsCommitFixture::tValues& values) {
    Show(occurrence);
    settings.StepClock(60);
    EXPECT_EQ(commit.Edit("Shop", occurrence, record, values), "");
  }
  // A new record, made the same way; its ID.
  int64_t Create(const std::string& occurrence, const e2e::clsCommitFixture::tValues& values) {
    Show(occurrence);
    settings.StepClock(60);
    int64_t record = 0;
    EXPECT_EQ(commit.Create("Shop", occurrence, values, &record), "");
    return record;
  }
  // A new record whose creation is undone after its capture answered, as a
  // host killed before it saved the record leaves it: the record never
  // exists, and the next new record gets its ID.
  void KilledCreation(const std::string& occurrence, const e2e::clsCommitFixture::tValues& values) {
    XSqliteDb::Transaction lost(files.Find("Shop")->Db());
    Create(occurrence, values);
  }
  // A write of the record without the plug-in: the values, and "?" in its
  // trigger field (a client without the plug-in answers the trigger's
  // calculation so).
  void WithoutThePlugIn(const std::string& occurrence, int64_t record, e2e::clsCommitFixture::tValues values) {
    values.emplace_back("ZQV Audit Trigger", "?");
    WriteRaw(occurrence, record, values);
  }
  // A new record made without the plug-in's calculation (an import that
  // performs no auto-enter options): its trigger field stays empty. Its ID.
  int64_t CreatedUncaptured(const std::string& occurrence, const std::string& name) {
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    int64_t record = 0;
    EXPECT_EQ(file->NewRecord(table->id, {{file->Catalogue().FindField(table->id, "Name")->id,
                                           clsHostValue::Text(name)}},
                              &record),
              "");
    return record;
  }
  // The record deleted where no deletion is captured.
  void DeletedUncaptured(const std::string& occurrence, int64_t record) {
    ASSERT_EQ(files.Find("Shop")->DeleteRecord(BaseTable("Shop", occurrence)->id, record), "");
  }
  // The record's fields as a file write puts them, no calculation run: an
  // import, a restore, another client.
  void WriteRaw(const std::string& occurrence, int64_t record, const e2e::clsCommitFixture::tValues& values) {
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    ASSERT_NE(table, nullptr);
    tFieldValues written;
    for (const auto& value : values)
      written.emplace_back(file->Catalogue().FindField(table->id, value.first)->id, clsHostValue::Text(value.second));
    ASSERT_EQ(file->SetFields(table->id, record, written), "");
  }
  // Init, with the log table made first (as an earlier Init would have).
  std::string Init() {
    EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    return Eval("ZQVAudit_Init");
  }
  // The record's trigger text as it stands.
  std::string Trigger(const std::string& occurrence, int64_t record) {
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    clsHostValue stored;
    EXPECT_EQ(file->ReadStored(table->id, record, file->Catalogue().FindField(table->id, "ZQV Audit Trigger")->id,
                               &stored),
              "");
    return stored.AsText();
  }

 protected:
  void Show(const std::string& occurrence) {
    ASSERT_EQ(files.GoToLayout("Shop", occurrence == "Orders" ? "Order Detail" : "Thing Detail"), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

// Two copies of one file (the same name and identity, in two folders) whose
// record 1 is edited in both from the same state before idle time: the
// copy's captures, waiting for the copy, decide nothing for the original.
// Here the copy's record took a second capture after the first, and a
// client without the plug-in wrote the original's record afterwards: its
// own change "ca", which the record holds, is logged.
TEST_F(Judgement, TheCapturesOfACopyOfTheFileDecideNothingForTheOriginal) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Edit("Things", 1, {{"Qty", "2"}});
  Idle();  // the log table, the file's identity, and record 1's capture line
  ASSERT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2"}));
  const std::string original = Folder() + "/Shop.zqvdb";
  const std::string copy = Folder() + "/copy/Shop.zqvdb";
  ASSERT_EQ(files.Close("Shop"), "");
  std::filesystem::create_directory(Folder() + "/copy");
  std::filesystem::copy_file(original, copy);

  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  Edit("Things", 1, {{"Name", "ca"}});
  ASSERT_EQ(files.Close("Shop"), "");

  ASSERT_EQ(files.Open(copy), "");
  Front("Shop");
  Edit("Things", 1, {{"Name", "cb"}});
  Edit("Things", 1, {{"Name", "cc"}});
  ASSERT_EQ(files.Close("Shop"), "");

  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  WithoutThePlugIn("Things", 1, {{"Qty", "5"}});
  EXPECT_EQ(Eval("ZQVAudit_StartupFile").substr(0, 13), "Shop loaded.\r");  // the copy's entries wait
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "ca"}))
      << DebugLog();
  EXPECT_EQ(DebugLog().find(kDropped), std::string::npos) << DebugLog();
}

// A new record's first capture: dropped only where the records show that its
// record never came to be (a record of its ID made since took a first
// capture of its own), never for want of a captured deletion. Each case is a
// sequence of writes, and the values the log holds once idle time has moved
// everything.
struct stcFirstCaptureCase {
  const char* name;
  std::function<void(Judgement&)> writes;
  std::vector<std::string> logged;  // "Field Value" in log order
  bool dropped;                     // a change was kept out as never written
};

void PrintTo(const stcFirstCaptureCase& c, std::ostream* out) { *out << c.name; }

class FirstCaptures : public Judgement, public ::testing::WithParamInterface<stcFirstCaptureCase> {};

TEST_P(FirstCaptures, AreDroppedOnlyWhereTheirRecordNeverCameToBe) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  GetParam().writes(*this);
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), GetParam().logged) << DebugLog();
  EXPECT_EQ(DebugLog().find(kDropped) != std::string::npos, GetParam().dropped) << DebugLog();
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
}

const stcFirstCaptureCase kFirstCaptureCases[] = {
    // The host died before it saved the new record; the next new record got
    // its ID and took its own first capture.
    {"AKilledCreationWhoseIDTheNextRecordTook",
     [](Judgement& t) {
       t.KilledCreation("Things", {{"Name", "never"}});
       ASSERT_EQ(t.Create("Things", {{"Name", "next"}}), 2);
     },
     {"next"}, true},
    // The same, the next record edited twice since: its first capture is
    // named by the one after it.
    {"AKilledCreationWhoseIDARecordEditedSinceTook",
     [](Judgement& t) {
       t.KilledCreation("Things", {{"Name", "never"}});
       ASSERT_EQ(t.Create("Things", {{"Name", "next"}}), 2);
       t.Edit("Things", 2, {{"Name", "then"}});
       t.Edit("Things", 2, {{"Name", "last"}});
     },
     {"next", "then", "last"}, true},
    // The record that got the ID took no capture of its own, and Init gave
    // it its first.
    {"AKilledCreationWhoseIDARecordInitAuditedTook",
     [](Judgement& t) {
       t.KilledCreation("Things", {{"Name", "never"}});
       ASSERT_EQ(t.CreatedUncaptured("Things", "imported"), 2);
       ASSERT_EQ(t.Init().substr(0, 17), "Shop Initialized.");
     },
     {"one", "1", "imported", "first"}, true},  // Init audits every record
    // No deletion is captured where the table's calculation does not call
    // RecordDelete: the record was made, and its values are logged.
    {"ARecordCreatedCapturedAndDeletedUncaptured",
     [](Judgement& t) {
       ASSERT_EQ(t.Create("Things", {{"Name", "gone"}}), 2);
       t.DeletedUncaptured("Things", 2);
       ASSERT_EQ(t.Create("Things", {{"Name", "after"}}), 3);
     },
     {"gone", "after"}, false},
    // A record that took its first capture, then a write without the
    // plug-in and a captured edit; another table's record of the same ID,
    // new and edited since, tells nothing of it.
    {"AnotherTablesRecordOfTheSameID",
     [](Judgement& t) {
       ASSERT_EQ(t.Create("Things", {{"Name", "mine"}}), 2);
       t.WithoutThePlugIn("Things", 2, {{"Qty", "4"}});
       t.Edit("Things", 2, {{"Name", "later"}});
       ASSERT_EQ(t.Create("Orders", {{"Item", "pen"}}), 2);
       t.Edit("Orders", 2, {{"Item", "ink"}});
     },
     {"mine", "later", "4", "pen", "ink"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FirstCaptures, ::testing::ValuesIn(kFirstCaptureCases),
                         [](const ::testing::TestParamInfo<stcFirstCaptureCase>& info) { return info.param.name; });

// An import that updates record 1 from an earlier export, the trigger field
// included, before idle time: the saved change looks never written and is
// dropped (and the return to the old value is a repeat). Init and
// ShutdownFile say after their first line how many captured changes were
// kept out of the log since the file was opened, table by table; the count
// starts again when the file is opened.
TEST_F(Judgement, ChangesKeptOutOfTheLogAreCountedAndTold) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  ASSERT_EQ(Eval("ZQVTest_SetupTable(\"prefs\";1)"), "1");  // ShutdownFile saves into it
  Edit("Things", 1, {{"Qty", "2"}});
  Edit("Orders", 1, {{"Item", "second"}});
  Idle();
  const std::string exported = Trigger("Things", 1);
  const std::string exportedOrder = Trigger("Orders", 1);
  auto importedBack = [&]() {
    Edit("Things", 1, {{"Name", "new"}});
    WriteRaw("Things", 1, {{"Name", "one"}, {"ZQV Audit Trigger", exported}});
  };

  importedBack();
  const std::string causes =
      "(a write refused or undone, the host stopped by a crash or a power cut before it saved the record, or an "
      "import or restore that wrote the trigger field): ";
  const std::string told =
      "captured change was not logged since the file was opened, as its record never took it " + causes;
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.\r1 " + told + "1 in \"Things\".");

  importedBack();
  Edit("Orders", 1, {{"Item", "third"}});
  WriteRaw("Orders", 1, {{"Item", "second"}, {"ZQV Audit Trigger", exportedOrder}});
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"),
            "Shop shut down.\r3 captured changes were not logged since the file was opened, as their records never "
            "took them " + causes + "2 in \"Things\", 1 in \"Orders\".");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "second"}));

  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.");
}

}  // namespace
