// The look-ups of the per-file tree on a scripted model: occurrences by name
// or ID, aliases followed once, fields with and without calculations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/structure/ModelTree.h"
#include "tests/audit_structure/ScriptedHost.h"

namespace {

using namespace structuretest;

std::vector<std::string> Items(const UniStringList& list) {
  std::vector<std::string> items;
  for (const UniString& item : list) items.push_back(U8(item));
  return items;
}

class Lookups : public ::testing::Test {
 protected:
  Lookups() {
    ScriptOrders(host);
    EXPECT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), false)), "");
    // Two broken aliases, as no load makes them: one naming nothing, one
    // naming another alias.
    clsMultiVar* tables = nullptr;
    EXPECT_EQ(U8(FindTables(vars.m_udtVars, U("Shop"), nullptr, &tables)), "");
    tables->AddStringVar(U("Ghost"), U("Nowhere"), true);
    tables->AddStringVar(U("Echo"), U("12"), true);
  }

  XScriptedHost host;
  clsPluginVars vars;
  fmx::ExprEnv environment;
};

TEST_F(Lookups, SiblingIDs) {
  struct Case {
    const char* file;
    const char* table;
    std::string error;
  } cases[] = {
      {"Shop", "Orders", ""},
      {" shop ", "order copy", ""},
      {"Shop", "12", ""},
      {"Shop", "11", ""},
      {"Shop", "Nothing", "Could not load Table Variable."},
      {"Shop", "Ghost", "Could not load Table Variable. (2)"},
      {"Shop", "Echo", "Table Variable is invalid."},
      {"Elsewhere", "Orders", "Could not load File Variable."},
      {" ", "Orders", "You must specify the File Name that contains the Table Name or ID to retrieve the Sibling IDs of."},
      {"Shop", "", "You must specify the Table Name or ID to retreive the Sibling IDs of."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.table);
    UniStringList siblings;
    siblings.Add(U("stale"));
    EXPECT_EQ(U8(vars.GetSiblingIDs(U(c.file), U(c.table), &siblings)), c.error);
    const std::vector<std::string> expected =
        c.error.empty() ? std::vector<std::string>{"11", "12"} : std::vector<std::string>{"stale"};
    EXPECT_EQ(Items(siblings), expected);
    // Without an output list the call only checks.
    EXPECT_EQ(U8(vars.GetSiblingIDs(U(c.file), U(c.table), nullptr)), c.error);
  }
  // The answer is a copy: changing it leaves the tree alone.
  UniStringList siblings;
  vars.GetSiblingIDs(U("Shop"), U("Orders"), &siblings);
  siblings.Add(U("99"));
  vars.GetSiblingIDs(U("Shop"), U("Orders"), &siblings);
  EXPECT_EQ(Items(siblings), (std::vector<std::string>{"11", "12"}));
}

TEST_F(Lookups, TablesAndFields) {
  struct Case {
    const char* table;
    const char* field;
    bool tableFound;
    bool fieldFound;
  } cases[] = {
      {"Orders", "Name", true, true},
      {"order copy", " total ", true, true},  // through the further occurrence's alias
      {"12", "Sum", true, true},
      {"Orders", "Other::Link", true, false},  // related names are not fields of the table
      {"Orders", "Missing", true, false},
      {"Empty", "Anything", true, false},       // FieldCount 0: no field list
      {"Ghost", "Name", false, false},          // not an occurrence of the file
      {"Nothing", "Name", false, false},
      {"", "Name", false, false},
      {"Orders", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " / " + c.field);
    EXPECT_EQ(vars.CheckForTable(U("Shop"), U(c.table)), c.tableFound);
    EXPECT_EQ(vars.CheckForField(U("Shop"), U(c.table), U(c.field)), c.fieldFound);
  }
  EXPECT_FALSE(vars.CheckForTable(U("Elsewhere"), U("Orders")));

  UniStringList names;
  for (const char* name : {"Name", "Missing", "total", "Other::Link", "Sum"}) names.Add(U(name));
  vars.CheckForFields(U("Shop"), U("Order Copy"), &names);
  EXPECT_EQ(Items(names), (std::vector<std::string>{"Name", "total", "Sum"}));
  vars.CheckForFields(U("Shop"), U("Nothing"), &names);  // an unknown table changes nothing
  EXPECT_EQ(Items(names), (std::vector<std::string>{"Name", "total", "Sum"}));
}

TEST_F(Lookups, FieldLists) {
  struct Case {
    const char* table;
    bool skip;
    std::vector<std::string> fields;
  } cases[] = {
      {"Orders", false, {"Name", "Total", "Calc", "Sum"}},
      // Calculations, global or not, and summaries go; a global number stays.
      {"12", true, {"Name", "Total"}},
      {"Empty", false, {}},
      {"Nothing", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    UniStringList fields;
    fields.Add(U("stale"));
    vars.GetFieldList(U("Shop"), U(c.table), &fields, c.skip);
    EXPECT_EQ(Items(fields), c.fields);
  }
}

// The index answers what a walk over the list answers: trimmed names in any
// ASCII case, the first of two lines of one name, a name holding "=", a line
// without "=" (an empty name), and nothing for a name not there.
TEST(ModelIndex, AnswersAsTheWalk) {
  UniStringList list;
  for (const char* line : {" Name = 7", "total=8", "TOTAL=9", "a=b=10", "no delimiter", "Été=11", "Sum =12"})
    list.Add(U(line));
  const XModelIndex index(list);
  for (const char* name : {"Name", "name ", " NAME", "Total", "a=b", "A=B", "Été", "été", "sum", "", "Missing",
                           "no delimiter"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(index.IndexOfName(U(name)), ModelIndexOfName(list, U(name)));
    EXPECT_EQ(U8(index.ValueOf(U(name))), U8(ModelValueOf(list, U(name))));
  }
  EXPECT_EQ(U8(index.ValueOf(U("total"))), "8");
  EXPECT_EQ(index.IndexOfName(U("été")), -1);  // only ASCII letters fold
}

}  // namespace
