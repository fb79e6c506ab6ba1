// The host's commit: auto-enter calculations after every write, the
// before-delete calculation, the files' OnOpen and OnClose calculations, and
// the order in which a session closes files and shuts the plug-in down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/HostSession.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

stcFieldDef AutoEnter(const std::string& name, enumValueType type, const std::string& formula, bool replace) {
  stcFieldDef def;
  def.name = name;
  def.type = type;
  def.autoEnter = kAutoEnterCalculation;
  def.autoEnterFormula = formula;
  def.autoEnterReplace = replace;
  return def;
}

const char kWhere[] = "Get(LayoutName) & \"/\" & Get(LayoutTableName) & \"/\" & Get(RecordID) & \"/\" & ";

// "Shop": Contacts with auto-enter calculations of every sort, Invoices shown
// in a portal of "Contact Details", and Notes whose calculations fail.
void BuildShop(clsFileBuilder& b) {
  stcFieldDef stamp;
  stamp.name = "Stamp";
  stamp.type = kValueTimestamp;
  stamp.autoEnter = kAutoEnterModificationTimestamp;
  b.Table("Contacts")
      .Field("Name", kValueText)
      .Field(stamp)
      .Field(AutoEnter("Count", kValueNumber, "Count + 1", true))
      .Field(AutoEnter("Initial", kValueText, "Name", false))
      .Field(AutoEnter("Where", kValueText, std::string(kWhere) + "Name", true))
      .Field(AutoEnter("Trigger", kValueText, "\"seen:\" & Trigger & \"@\" & Stamp", true))
      .Record({{"Name", "Ada"}})
      .Record({{"Name", "Grace"}});
  b.Table("Invoices")
      .Field("Number", kValueNumber)
      .Field(AutoEnter("Where", kValueText, std::string(kWhere) + "Number", true))
      .Field(AutoEnter("Env", kValueText, "Fixture_Env(\"Get(LayoutName)\")", true))
      .Record({{"Number", "10"}})
      .Occurrence("Invoice Archive", "Invoices");
  b.Table("Notes")
      .Field("Text", kValueText)
      .Field(AutoEnter("Thrown", kValueText, "Fixture_Throw", true))
      .Field(AutoEnter("Broken", kValueText, "1 +", true))
      .Field(AutoEnter("Missing", kValueNumber, "NoSuchFunction(1)", true))
      .Record({{"Text", "first"}});
  b.Layout("Contact Details", "Contacts", {"Name", "Invoices::Number"})
      .Layout("Invoice List", "Invoices", {"Number"})
      .Layout("Note List", "Notes", {"Text"});
}

class HostCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = zqvtest::MakeTempDir("commit");
    m_session.reset(new clsHostSession());
    m_session->settings.SetClock(1714554000);  // 2024-05-01 09:00:00 UTC
  }

  // Makes a file with the builder and opens it in front; the OnOpen answer.
  std::string Open(const std::string& name, void (*build)(clsFileBuilder&), std::string* path = nullptr) {
    std::unique_ptr<clsDatabaseFile> file;
    const std::string at = m_folder + "/" + name + ".zqvdb";
    EXPECT_EQ(clsDatabaseFile::Create(at, &file), "");
    {
      clsFileBuilder builder(*file);
      build(builder);
      EXPECT_EQ(builder.Error(), "");
    }
    if (path) *path = at;
    std::string answer;
    EXPECT_EQ(m_session->Adopt(std::move(file), &answer), "");
    return answer;
  }

  void LoadPlugin() { ASSERT_EQ(m_session->LoadPlugin(ZQV_FIXTURE_PLUGIN), ""); }

  // A stored value of the front file as text ("(error)" when it cannot be read).
  std::string Value(const std::string& occurrence, int64_t record, const std::string& field) {
    clsDatabaseFile* file = m_session->Front();
    const stcOccurrence* occ = file->Catalogue().FindOccurrence(occurrence);
    const stcField* f = occ ? file->Catalogue().FindField(occ->baseTableId, field) : nullptr;
    clsHostValue value;
    if (!f || !file->ReadStored(occ->baseTableId, record, f->id, &value).empty()) return "(error)";
    return value.AsStorageText();
  }

  std::string Eval(const std::string& calculation) {
    clsHostValue value;
    const int code = m_session->calc.EvaluateInFront(calculation, &value);
    return code ? "? error " + std::to_string(code) : value.AsText();
  }

  const stcWindow& Window() { return *m_session->files.Window(m_session->Front()->Name()); }

  std::string m_folder;
  std::unique_ptr<clsHostSession> m_session;
};

// A user's new record and edits: every calculation that replaces runs after
// each write and sees the record as written; one that does not replace runs
// only while its field is empty; a result is stored once, without a second
// round of calculations or time stamps.
TEST_F(HostCommit, AutoEnterCalculationsRunAfterEveryWrite) {
  Open("Shop", &BuildShop);
  int64_t id = 0;
  ASSERT_EQ(m_session->New("", {{"Name", clsHostValue::Text("Lin")}}, &id), "");
  EXPECT_EQ(id, 3);
  EXPECT_EQ(Window().recordId, 3);  // the new record is the current one
  EXPECT_EQ(Value("Contacts", 3, "Count"), "1");
  EXPECT_EQ(Value("Contacts", 3, "Initial"), "Lin");
  EXPECT_EQ(Value("Contacts", 3, "Where"), "Contact Details/Contacts/3/Lin");
  EXPECT_EQ(Value("Contacts", 3, "Trigger"), "seen:@5/1/2024 9:00:00");

  m_session->settings.StepClock(60);
  ASSERT_EQ(m_session->Edit("", 1, {{"Name", clsHostValue::Text("Ada K")},
                                    {"Trigger", clsHostValue::Text("set by the write")}}),
            "");
  EXPECT_EQ(Window().recordId, 1);
  EXPECT_EQ(Value("Contacts", 1, "Count"), "1");
  EXPECT_EQ(Value("Contacts", 1, "Initial"), "Ada K");  // empty until now
  EXPECT_EQ(Value("Contacts", 1, "Where"), "Contact Details/Contacts/1/Ada K");
  EXPECT_EQ(Value("Contacts", 1, "Trigger"), "seen:set by the write@5/1/2024 9:01:00");
  EXPECT_EQ(Value("Contacts", 1, "Stamp"), "2024-05-01 09:01:00");

  ASSERT_EQ(m_session->Edit("", 1, {{"Name", clsHostValue::Text("Ada")}}), "");
  EXPECT_EQ(Value("Contacts", 1, "Count"), "2");          // once per write
  EXPECT_EQ(Value("Contacts", 1, "Initial"), "Ada K");    // kept: not empty
  EXPECT_EQ(Value("Contacts", 1, "Where"), "Contact Details/Contacts/1/Ada");
  EXPECT_EQ(Value("Contacts", 2, "Count"), "");           // other records untouched
}

// A portal row is written through its own occurrence, from the window's
// layout: its calculations read the row's fields and see the window's layout.
TEST_F(HostCommit, PortalRowsAreWrittenThroughTheirOccurrence) {
  Open("Shop", &BuildShop);
  ASSERT_EQ(m_session->Edit("Invoice Archive", 1, {{"Number", clsHostValue::Number(11)}}), "");
  EXPECT_EQ(Value("Invoices", 1, "Where"), "Contact Details/Contacts/1/11");
  EXPECT_EQ(Value("Invoices", 1, "Env"), "?");  // no plug-in: its function is unknown
  EXPECT_EQ(Window().recordId, 1);              // still on the contact
  int64_t id = 0;
  ASSERT_EQ(m_session->New("Invoices", {{"Number", clsHostValue::Number(12)}}, &id), "");
  EXPECT_EQ(Value("Invoices", id, "Where"), "Contact Details/Contacts/2/12");
  EXPECT_EQ(Window().recordId, 1);
  EXPECT_NE(m_session->Edit("Invoices", 9, {{"Number", clsHostValue::Number(1)}}), "");  // no such row
  EXPECT_NE(m_session->Edit("", 1, {{"No Such Field", clsHostValue::Number(1)}}), "");
}

// The plug-in's own SQL writes run the calculations inside its call, from its
// environment's layout, and those calculations reach the plug-in again.
TEST_F(HostCommit, PluginWritesReenterThePluginInItsCall) {
  LoadPlugin();
  Open("Shop", &BuildShop);
  ASSERT_EQ(m_session->files.GoToLayout("Shop", "Invoice List"), "");
  EXPECT_EQ(Eval("Fixture_SQL(\"update \\\"Invoices\\\" set \\\"Number\\\" = 20 where rowid = 1\")"), "");
  EXPECT_EQ(Value("Invoices", 1, "Number"), "20");
  EXPECT_EQ(Value("Invoices", 1, "Where"), "Invoice List/Invoices/1/20");
  EXPECT_EQ(Value("Invoices", 1, "Env"), "Invoice List");
  // An insert through another table's occurrence: its layout stays the
  // environment's, its fields are the written record's.
  EXPECT_EQ(Eval("Fixture_SQL(\"insert into \\\"Contacts\\\" (\\\"Name\\\") values ('Bo')\")"), "");
  EXPECT_EQ(Value("Contacts", 3, "Where"), "Invoice List/Invoices/3/Bo");
  EXPECT_EQ(Value("Contacts", 3, "Count"), "1");
  // A user's edit of the same table reaches the plug-in from the window.
  ASSERT_EQ(m_session->files.GoToLayout("Shop", "Contact Details"), "");
  ASSERT_EQ(m_session->Edit("Invoices", 1, {{"Number", clsHostValue::Number(21)}}), "");
  EXPECT_EQ(Value("Invoices", 1, "Env"), "Contact Details");
}

// A calculation that fails stores "?" (what fits of it in a number field:
// nothing) and the write stands, whoever wrote.
TEST_F(HostCommit, AFailingCalculationKeepsTheEdit) {
  LoadPlugin();
  Open("Shop", &BuildShop);
  ASSERT_EQ(m_session->files.GoToLayout("Shop", "Note List"), "");
  ASSERT_EQ(m_session->Edit("", 1, {{"Text", clsHostValue::Text("edited")}}), "");
  EXPECT_EQ(Value("Notes", 1, "Text"), "edited");
  EXPECT_EQ(Value("Notes", 1, "Thrown"), "?");
  EXPECT_EQ(Value("Notes", 1, "Broken"), "?");
  EXPECT_EQ(Value("Notes", 1, "Missing"), "");
  stcSqlResult result;
  ASSERT_FALSE(m_session->Sql("insert into \"Notes\" (\"Text\") values ('by SQL')", &result).Failed());
  EXPECT_EQ(Value("Notes", 2, "Text"), "by SQL");
  EXPECT_EQ(Value("Notes", 2, "Thrown"), "?");
}

// A calculation whose plug-in call writes its own record again would run
// without end: past the deepest nesting the calculations fail instead, and
// every write finishes.
TEST_F(HostCommit, WritesThatWriteAgainStop) {
  LoadPlugin();
  Open("Loop", [](clsFileBuilder& b) {
    b.Table("Loop")
        .Field("Name", kValueText)
        .Field("Runs", kValueNumber)
        .Field(AutoEnter("Again", kValueText,
                         "Fixture_SQL(\"update \\\"Loop\\\" set \\\"Runs\\\" = \" & (Runs + 1) & \" where rowid = 1\")",
                         true))
        .Record({{"Name", "start"}})
        .Layout("Loop", "Loop", {"Name"});
  });
  ASSERT_EQ(m_session->Edit("", 1, {{"Name", clsHostValue::Text("go")}}), "");
  EXPECT_EQ(Value("Loop", 1, "Name"), "go");
  EXPECT_EQ(Value("Loop", 1, "Runs"), std::to_string(kMaxCommitDepth));
  EXPECT_EQ(m_session->sql.Commit().Depth(), 0);
}

// The before-delete calculation runs in the record's window; only a
// non-zero number lets the deletion go on.
TEST_F(HostCommit, BeforeDeleteDecides) {
  Open("Items", [](clsFileBuilder& b) {
    b.Table("Items").Field("Name", kValueText);
    for (int i = 1; i <= 12; ++i) b.Record({{"Name", "item " + std::to_string(i)}});
    b.Layout("Items", "Items", {"Name"});
  });
  clsDatabaseFile& file = *m_session->Front();
  const long table = file.Catalogue().FindOccurrence("Items")->baseTableId;
  const struct {
    const char* formula;
    bool deleted;
  } cases[] = {
      {"", true},                      // none: nothing to ask
      {"1", true},
      {"-0.5", true},
      {"Get(RecordID) = 4", true},     // evaluated on the record being deleted
      {"Get(RecordID) = 99", false},
      {"0", false},
      {"\"1\"", false},                // a text is not a number
      {"\"\"", false},
      {"GetAsNumber(\"\")", false},    // an empty number
      {"NoSuchFunction(1)", false},    // an error denies
      {"1 +", false},
  };
  int64_t record = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    ASSERT_EQ(file.SetBeforeDelete(table, c.formula), "");
    ASSERT_EQ(m_session->files.GoToRecord("Items", record), "");
    bool deleted = false;
    std::string answer;
    ASSERT_EQ(m_session->Delete(0, &deleted, &answer), "");
    EXPECT_EQ(deleted, c.deleted) << answer;
    EXPECT_EQ(file.RecordExists(table, record), !c.deleted);
    if (c.deleted) {
      EXPECT_EQ(Window().recordId, record + 1);  // the next record is shown
      ++record;
    }
  }
  // The last record deleted: the window shows the one before it; then none.
  ASSERT_EQ(file.SetBeforeDelete(table, ""), "");
  bool deleted = false;
  std::string answer;
  ASSERT_EQ(m_session->Delete(12, &deleted, &answer), "");
  EXPECT_EQ(Window().recordId, 11);
  std::vector<int64_t> ids;
  ASSERT_EQ(file.RecordIds(table, &ids), "");
  for (int64_t id : ids) ASSERT_EQ(m_session->Delete(id, &deleted, &answer), "");
  EXPECT_EQ(Window().recordId, 0);
  EXPECT_NE(m_session->Delete(0, &deleted, &answer), "");  // nothing to delete
}

void BuildNotebook(clsFileBuilder& b) {
  b.Table("Pages").Field("Text", kValueText).Record({{"Text", "one"}}).Layout("Pages", "Pages", {"Text"});
  b.OnOpen("\"open \" & Get(FileName) & \"/\" & Get(LayoutName) & \"/\" & Get(RecordID)")
      .OnClose("\"close \" & Get(FileName) & \" \" & Fixture_Status");
}

// OnOpen runs in the new front window, OnClose in the closing file's window
// before it closes, and every OnClose before the plug-in shuts down.
TEST_F(HostCommit, OpenAndCloseRunTheFilesCalculations) {
  LoadPlugin();
  EXPECT_EQ(Open("Notebook", &BuildNotebook), "open Notebook/Pages/1");
  EXPECT_EQ(Open("Shop", &BuildShop), "");  // none of its own
  EXPECT_EQ(Open("Diary", [](clsFileBuilder& b) { BuildNotebook(b); }), "open Diary/Pages/1");
  std::string answer;
  ASSERT_EQ(m_session->Close("Notebook", &answer), "");
  EXPECT_EQ(answer.substr(0, 21), "close Notebook init=1");
  EXPECT_EQ(m_session->files.Find("Notebook"), nullptr);
  std::vector<std::string> answers;
  EXPECT_EQ(m_session->Shutdown(&answers), "");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].substr(0, 24), "Diary: close Diary init=");
  EXPECT_EQ(m_session->Front(), nullptr);
  EXPECT_FALSE(m_session->HasPlugin());
  EXPECT_EQ(m_session->Shutdown(&answers), "");  // once only
}

// A session that ends without a shutdown (a run stopped by an error) still
// closes its files, OnClose first, while the plug-in is loaded.
TEST_F(HostCommit, EndingASessionClosesFilesBeforeThePlugin) {
  LoadPlugin();
  std::string path;
  Open("Shop", [](clsFileBuilder& b) {
    BuildShop(b);
    b.OnClose("Fixture_SQL(\"update \\\"Notes\\\" set \\\"Text\\\" = 'closed' where rowid = 1\")");
  }, &path);
  m_session.reset();
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ(clsDatabaseFile::Open(path, &file), "");
  const long table = file->Catalogue().FindOccurrence("Notes")->baseTableId;
  clsHostValue text;
  ASSERT_EQ(file->ReadStored(table, 1, file->Catalogue().FindField(table, "Text")->id, &text), "");
  EXPECT_EQ(text.AsText(), "closed");
}

// The file keeps the host's calculations; a file without them has none, and
// a dropped table takes its own along.
TEST_F(HostCommit, TheCatalogueKeepsTheHostsCalculations) {
  const std::string path = m_folder + "/Kept.zqvdb";
  {
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ(clsDatabaseFile::Create(path, &file), "");
    EXPECT_EQ(file->Catalogue().OnOpen(), "");
    clsFileBuilder b(*file);
    b.Table("A").Field("X", kValueText).BeforeDelete("1").Table("B").BeforeDelete("0").OnOpen("2").OnClose("3");
    ASSERT_EQ(b.Error(), "");
    ASSERT_EQ(file->SetOnClose(""), "");  // removed again
  }
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ(clsDatabaseFile::Open(path, &file), "");
  const clsCatalogue& c = file->Catalogue();
  EXPECT_EQ(c.OnOpen(), "2");
  EXPECT_EQ(c.OnClose(), "");
  EXPECT_EQ(c.FindBaseTable("A")->beforeDelete, "1");
  EXPECT_EQ(c.FindBaseTable("B")->beforeDelete, "0");
  ASSERT_EQ(file->DropTable(c.FindBaseTable("A")->id), "");
  EXPECT_EQ(file->Catalogue().FindBaseTable("B")->beforeDelete, "0");
  EXPECT_NE(file->SetBeforeDelete(999, "1"), "");
  clsFileBuilder b(*file);
  b.BeforeDelete("1");  // no current table
  EXPECT_NE(b.Error(), "");
}

}  // namespace
