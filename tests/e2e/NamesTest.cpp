// Names the host allows that the plug-in's own "name=value" lists and
// statements must carry whole: "=" and the paragraph mark (the host refuses
// only control characters and "::"). Each case audits a record through the
// name from Init to a change and a deletion, and checks every log row's IDs.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/Catalogue.h"
#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

class Names : public e2e::AuditTestHost {
 protected:
  // Init always shows its progress window: a scripted user who only watches.
  void SetUp() override {
    const std::string path = Folder() + "/user.txt";
    std::ofstream(path).flush();
    m_user.emplace("ZQV_TEST_USER", path.c_str());
  }

  long OccurrenceID(const std::string& file, const std::string& name) {
    const stcOccurrence* found = files.Find(file)->Catalogue().FindOccurrence(name);
    return found ? found->id : -1;
  }

  e2e::clsCommitFixture commit{files, calc, sql};

 private:
  std::optional<zqvtest::ScopedEnv> m_user;
};

TEST_F(Names, EqualsSignsAndParagraphMarksInNames) {
  Start();
  const std::string pilcrow = "\xC2\xB6";
  const struct {
    const char* label;
    std::string table, occurrence, field, layout;
  } cases[] = {
      {"field", "Plain", "Plain", "Eq=ual", "Plain Form"},
      {"table", "Mid=dle", "Mid=dle", "Note", "Middle Form"},
      {"occurrence", "Base", "Occ'\\ " + pilcrow + "=x", "Note", "Base Form"},
      {"table with a paragraph mark", "Pil" + pilcrow + "T=able", "Pil" + pilcrow + "T=able", "Note", "Pil Form"},
      {"layout", "Layered", "Layered", "Note", "Lay=out"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = "Names" + std::to_string(++number);
    OpenFile(file, [&c](clsFileBuilder& b) {
      b.Table(c.table).Field(c.field, kValueText).AuditFields().BeforeDelete("ZQVAudit_RecordDelete");
      b.Record({{c.field, "a"}}).Record({{c.field, "z"}});
      if (c.occurrence != c.table) b.Occurrence(c.occurrence, c.table);
      b.Layout(c.layout, c.occurrence, {c.field});
    });
    ASSERT_EQ(files.GoToLayout(file, c.layout), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    EXPECT_EQ(Eval("ZQVAudit_Init"), file + " Initialized.");

    settings.StepClock(1);
    std::string trigger;
    ASSERT_EQ(commit.Edit(file, c.occurrence, 1, {{c.field, "b"}}, &trigger), "");
    const std::string id = std::to_string(OccurrenceID(file, c.occurrence));
    EXPECT_NE(trigger.find("\rTable ID: " + id + "\r"), std::string::npos) << trigger;
    EXPECT_NE(trigger.find("\rLayout Name: " + c.layout + "\r"), std::string::npos) << trigger;
    EXPECT_EQ(trigger.find("\rLayout ID: 0"), std::string::npos) << trigger;
    std::string answer;
    ASSERT_EQ(commit.Delete(file, c.occurrence, 2, &answer), "");
    EXPECT_EQ(answer, "1");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");

    const std::string tableID = std::to_string(OccurrenceID(file, c.table));
    EXPECT_EQ(LogRows(file, "\"Action\", \"Record ID\", \"Field Name\", \"Field Value\""),
              (std::vector<std::string>{"Init|1|" + c.field + "|a", "Init|2|" + c.field + "|z",
                                        "Change|1|" + c.field + "|b", "Delete|2||"}));
    // Every row under its table's ID, every field row under its field's.
    for (const std::string& row : LogRows(file, "\"Table ID\", \"Field ID\", \"Action\"")) {
      EXPECT_TRUE(row.rfind(tableID + "|", 0) == 0 || row.rfind(id + "|", 0) == 0) << row;
      EXPECT_EQ(row.find("|0|"), std::string::npos) << row;
    }
  }
}

}  // namespace
