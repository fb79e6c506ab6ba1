// Names the host allows that the plug-in's own "name=value" lists and
// statements must carry whole: "=" and the paragraph mark (the host refuses
// only control characters and "::"). Each case audits a record through the
// name from Init to a change and a deletion, and checks every log row's IDs.
// Names with a blank at either end cannot be audited (the plug-in trims
// every name): StartupFile and Init name them after their first line, and
// the rest of the table is audited as usual.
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

TEST_F(Names, HostileNamesAreAuditedOrNamedAsNotAudited) {
  Start();
  const std::string pilcrow = "\xC2\xB6";
  const struct {
    const char* label;
    std::string table, occurrence, field, layout;
    std::string logged;   // the rows logged: I first audits, C the change, D the deletion
    std::string leftOut;  // the line after StartupFile's and Init's first
    std::string padded = "";  // a field before the audited one, on its layout too, edited with it
  } cases[] = {
      {"field", "Plain", "Plain", "Eq=ual", "Plain Form", "ICD", ""},
      {"table", "Mid=dle", "Mid=dle", "Note", "Middle Form", "ICD", ""},
      {"occurrence", "Base", "Occ'\\ " + pilcrow + "=x", "Note", "Base Form", "ICD", ""},
      {"table with a paragraph mark", "Pil" + pilcrow + "T=able", "Pil" + pilcrow + "T=able", "Note", "Pil Form", "ICD",
       ""},
      {"layout", "Layered", "Layered", "Note", "Lay=out", "ICD", ""},
      // Not audited: the record's edits answer a new portal text, and its
      // deletion is refused, as for any table the search cannot find.
      {"table with a blank at its start", " Lead", " Lead", "Note", "Lead Form", "",
       "Table not audited: \" Lead\" (its name begins or ends with a blank)"},
      // The occurrence is not audited, but its records are its table's: the
      // first audit's trigger text names that table, whose own occurrence
      // then holds the record. An edit through it is not audited (the record
      // keeps Init's text); a deletion is logged.
      {"occurrence with a blank at its end", "Based", "Occ ", "Note", "Occ Form", "ID",
       "Table not audited: \"Occ \" (its name begins or ends with a blank)"},
      // The table is audited without its one field: only its deletion is
      // logged.
      {"field with blanks at both ends", "Tail", "Tail", " Fl ", "Tail Form", "D",
       "Fields not audited in table \"Tail\" (their names begin or end with a blank): \" Fl \""},
      // Beside a field with a blank at its end, the table's other field is
      // audited and logged, whether the host answers the layout's fields for
      // the table's name (the layout bears it) or the table's own.
      {"field with a blank at its end, on a layout named as its table", "T", "T", "G", "T", "ICD",
       "Fields not audited in table \"T\" (their names begin or end with a blank): \"F \"", "F "},
      {"field with a blank at its end, on a layout of another name", "T", "T", "G", "L", "ICD",
       "Fields not audited in table \"T\" (their names begin or end with a blank): \"F \"", "F "},
      // The table's IDs learnt from its other occurrence, which no layout
      // shadows: each occurrence names the field.
      {"field with a blank at its end, its table's name borne by a layout of another occurrence", "T", "T2", "G",
       "T", "ICD",
       "Fields not audited in table \"T2\" (their names begin or end with a blank): \"F \"\r"
       "Fields not audited in table \"T\" (their names begin or end with a blank): \"F \"",
       "F "},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = "Names" + std::to_string(++number);
    OpenFile(file, [&c](clsFileBuilder& b) {
      b.Table(c.table);
      if (!c.padded.empty()) b.Field(c.padded, kValueText);
      b.Field(c.field, kValueText).AuditFields().BeforeDelete("ZQVAudit_RecordDelete");
      b.Record({{c.field, "a"}}).Record({{c.field, "z"}});
      if (c.occurrence != c.table) b.Occurrence(c.occurrence, c.table);
      if (c.padded.empty()) {
        b.Layout(c.layout, c.occurrence, {c.field});
      } else {
        b.Layout(c.layout, c.occurrence, {c.padded, c.field});
      }
    });
    ASSERT_EQ(files.GoToLayout(file, c.layout), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    const std::string lines = c.leftOut.empty() ? "" : "\r" + c.leftOut;
    EXPECT_EQ(Eval("ZQVAudit_StartupFile"), file + " loaded." + lines);
    EXPECT_EQ(Eval("ZQVAudit_Init"), file + " Initialized." + lines);

    settings.StepClock(1);
    std::string trigger;
    if (c.padded.empty()) {
      ASSERT_EQ(commit.Edit(file, c.occurrence, 1, {{c.field, "b"}}, &trigger), "");
    } else {
      ASSERT_EQ(commit.Edit(file, c.occurrence, 1, {{c.padded, "p"}, {c.field, "b"}}, &trigger), "");
    }
    const std::string tableID = std::to_string(OccurrenceID(file, c.table));
    const std::string id = std::to_string(OccurrenceID(file, c.occurrence));
    if (c.logged.empty()) {
      EXPECT_EQ(trigger.rfind("New Portal Record\r", 0), 0u) << trigger;
    } else if (c.occurrence.back() == ' ') {
      EXPECT_EQ(trigger.rfind("Init Timestamp: ", 0), 0u) << trigger;
    } else {
      const bool named = trigger.find("\rTable ID: " + id + "\r") != std::string::npos ||
                         trigger.find("\rTable ID: " + tableID + "\r") != std::string::npos;
      EXPECT_TRUE(named) << trigger;
      EXPECT_NE(trigger.find("\rLayout Name: " + c.layout + "\r"), std::string::npos) << trigger;
      EXPECT_EQ(trigger.find("\rLayout ID: 0"), std::string::npos) << trigger;
    }
    std::string answer;
    ASSERT_EQ(commit.Delete(file, c.occurrence, 2, &answer), "");
    EXPECT_EQ(answer, c.logged.empty() ? "0" : "1");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");

    std::vector<std::string> expected;
    if (c.logged.find('I') != std::string::npos)
      expected = {"Init|1|" + c.field + "|a", "Init|2|" + c.field + "|z"};
    if (c.logged.find('C') != std::string::npos) expected.push_back("Change|1|" + c.field + "|b");
    if (c.logged.find('D') != std::string::npos) expected.push_back("Delete|2||");
    EXPECT_EQ(LogRows(file, "\"Action\", \"Record ID\", \"Field Name\", \"Field Value\""), expected);
    // Every row under its table's ID, every field row under its field's.
    for (const std::string& row : LogRows(file, "\"Table ID\", \"Field ID\", \"Action\"")) {
      EXPECT_TRUE(row.rfind(tableID + "|", 0) == 0 || row.rfind(id + "|", 0) == 0) << row;
      EXPECT_EQ(row.find("|0|"), std::string::npos) << row;
    }
  }
}

// A layout that bears the table's name but shows another table's fields
// teaches no field ID: the table is left out whole, and its line names each
// field as the host names it.
TEST_F(Names, ATableLeftOutWholeNamesItsFieldsUntrimmed) {
  Start();
  OpenFile("Whole", [](clsFileBuilder& b) {
    b.Table("Other").Field("X", kValueText);
    b.Table("T").Field("Fld ", kValueText).Field("H", kValueText).AuditFields();
    b.Layout("T", "Other", {"X"});
  });
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"),
            "Whole loaded.\rTable not audited: \"T\" (a layout bears the table's name, and the IDs of its fields "
            "could not be learnt): \"Fld \", \"H\"");
}

}  // namespace
