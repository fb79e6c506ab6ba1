// A file's model through the test build of the plug-in: the exact branches
// of the fixtures, base tables told apart by their full field lists, names
// that need escaping in the host's calculations, forced reloads and what
// they keep, and the machine's addresses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

class AuditModel : public e2e::AuditTestHost {};

TEST_F(AuditModel, BranchesOfTheFixtures) {
  struct Case {
    const char* name;
    enumFixture fixture;
    std::string branch;
  } cases[] = {
      {"Contacts", kFixtureOneTable,
       "TableIDs = [Contacts=1000001]\n"
       "Tables:\n"
       "  Contacts:\n"
       "    FieldHash = \"6First Name1Standard Text Indexed 1Amount3Standard Number Indexed 1ZQV Audit "
       "Trigger11Standard Text Indexed 1\"\n"
       "    SiblingIDs = [1000001]\n"
       "    FieldCount = 11\n"
       "    FieldIDs = [First Name=1 | Last Name=2 | Amount=3 | Born=4 | ZQV Audit Timestamp=10 | ZQV Audit "
       "Trigger=11]\n"
       "    FieldTypes = [First Name=Text | Last Name=Text | Amount=Number | Born=Date | ZQV Audit "
       "Timestamp=Timestamp | ZQV Audit Trigger=Text]\n"
       "  1000001 = \"Contacts\"\n"
       "LayoutIDs = [Contacts=2000001]\n"
       "SuspendRecord = 0\n"
       "SuspendAccessLog = 0\n"
       "LeftOut = [Fields not audited in table \"Contacts\" (a layout bears the table's name, and the IDs of "
       "these fields could not be learnt): \"Alarm\", \"Photo\", \"Full Name\", \"Total Amount\", \"Greeting\"]\n"},
      // One base table under two occurrences: the first one's array, the
      // alias of its ID, then the further occurrence's name and ID.
      {"Invoicing", kFixtureTwoOccurrences,
       "TableIDs = [Invoices=1000001 | Invoice Archive=1000002 | Notes=1000003]\n"
       "Tables:\n"
       "  Invoices:\n"
       "    FieldHash = \"5Number1Standard Number Indexed 1Customer2Standard Text Indexed 1ZQV Audit "
       "Trigger5Standard Text Indexed 1\"\n"
       "    SiblingIDs = [1000001 | 1000002]\n"
       "    FieldCount = 5\n"
       "    FieldIDs = [Number=1 | Customer=2 | Total=3 | ZQV Audit Timestamp=4 | ZQV Audit Trigger=5]\n"
       "    FieldTypes = [Number=Number | Customer=Text | Total=Number | ZQV Audit Timestamp=Timestamp | ZQV "
       "Audit Trigger=Text]\n"
       "    Sibling Relation = \"Undecided\"\n"
       "  1000001 = \"Invoices\"\n"
       "  Invoice Archive = \"Invoices\"\n"
       "  1000002 = \"Invoices\"\n"
       "  Notes:\n"
       "    FieldHash = \"1Note1Standard Text Indexed 1Note1Standard Text Indexed 1\"\n"
       "    SiblingIDs = [1000003]\n"
       "    FieldCount = 1\n"
       "    FieldIDs = [Note=1]\n"
       "    FieldTypes = [Note=Text]\n"
       "  1000003 = \"Notes\"\n"
       "LayoutIDs = [Invoice List=2000001 | Archive=2000002 | Note List=2000003]\n"
       "SuspendRecord = 0\n"
       "SuspendAccessLog = 0\n"},
      // The host answers the layout "Invoices" (on Contacts) for the
      // occurrence "Invoices": the table's fields come from the catalogue,
      // and since the layout is not on that table no field ID can be learnt,
      // so the table is left out and named.
      {"LayoutLike", kFixtureLayoutLikeOccurrence,
       "TableIDs = [Contacts=1000001 | Invoices=1000002]\n"
       "Tables:\n"
       "  Contacts:\n"
       "    FieldHash = \"6First Name1Standard Text Indexed 1Amount3Standard Number Indexed 1ZQV Audit "
       "Trigger11Standard Text Indexed 1\"\n"
       "    SiblingIDs = [1000001]\n"
       "    FieldCount = 11\n"
       "    FieldIDs = [First Name=1 | Last Name=2 | Amount=3 | Born=4 | ZQV Audit Timestamp=10 | ZQV Audit "
       "Trigger=11]\n"
       "    FieldTypes = [First Name=Text | Last Name=Text | Amount=Number | Born=Date | ZQV Audit "
       "Timestamp=Timestamp | ZQV Audit Trigger=Text]\n"
       "  1000001 = \"Contacts\"\n"
       "  Invoices:\n"
       "    FieldHash = \"3First Name1First Name1Amount3\"\n"
       "    SiblingIDs = [1000002]\n"
       "    FieldCount = 5\n"
       "    FieldIDs = []\n"
       "    FieldTypes = []\n"
       "  1000002 = \"Invoices\"\n"
       "LayoutIDs = [Contacts=2000001 | Invoices=2000002]\n"
       "SuspendRecord = 0\n"
       "SuspendAccessLog = 0\n"
       "LeftOut = [Fields not audited in table \"Contacts\" (a layout bears the table's name, and the IDs of "
       "these fields could not be learnt): \"Alarm\", \"Photo\", \"Full Name\", \"Total Amount\", \"Greeting\" | "
       "Table not audited: \"Invoices\" (a layout bears the table's name, and the IDs of its fields could not be "
       "learnt): \"Number\", \"Customer\", \"Total\"]\n"},
      // A table without fields: FieldCount 0 and no lists.
      {"NoFields", kFixtureTableWithoutFields,
       "TableIDs = [Contacts=1000001 | Empty=1000002]\n"
       "Tables:\n"
       "  Contacts:\n"
       "    FieldHash = \"6First Name1Standard Text Indexed 1Amount3Standard Number Indexed 1ZQV Audit "
       "Trigger11Standard Text Indexed 1\"\n"
       "    SiblingIDs = [1000001]\n"
       "    FieldCount = 11\n"
       "    FieldIDs = [First Name=1 | Last Name=2 | Amount=3 | Born=4 | ZQV Audit Timestamp=10 | ZQV Audit "
       "Trigger=11]\n"
       "    FieldTypes = [First Name=Text | Last Name=Text | Amount=Number | Born=Date | ZQV Audit "
       "Timestamp=Timestamp | ZQV Audit Trigger=Text]\n"
       "  1000001 = \"Contacts\"\n"
       "  Empty:\n"
       "    FieldHash = \"0\"\n"
       "    SiblingIDs = [1000002]\n"
       "    FieldCount = 0\n"
       "  1000002 = \"Empty\"\n"
       "LayoutIDs = [Contacts=2000001 | Empty=2000002]\n"
       "SuspendRecord = 0\n"
       "SuspendAccessLog = 0\n"
       "LeftOut = [Fields not audited in table \"Contacts\" (a layout bears the table's name, and the IDs of "
       "these fields could not be learnt): \"Alarm\", \"Photo\", \"Full Name\", \"Total Amount\", \"Greeting\"]\n"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "Contacts") OpenFixture(c.fixture, c.name);
    Front(c.name);
    EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
    EXPECT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Eval("ZQVTest_Branch"), c.branch);
  }
  // The look-ups on the two occurrences, through either name or ID.
  Front("Invoicing");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Invoice Archive\")"), "1000001\r1000002");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"1000002\")"), "1000001\r1000002");
  EXPECT_EQ(Eval("ZQVTest_CheckForTable(\"1000002\")"), "1");
  EXPECT_EQ(Eval("ZQVTest_CheckForField(\"Invoice Archive\";\"total\")"), "1");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Nothing\")"), "Could not load Table Variable.");
  Front("NoFields");
  EXPECT_EQ(Eval("ZQVTest_FieldList(\"Empty\";0)"), "");
  EXPECT_EQ(Eval("ZQVTest_CheckForField(\"Empty\";\"x\")"), "0");
}

// Tables whose field count and first, middle and last fields agree get the
// same host hash; their full field lists still tell them apart. Tables alike
// in every field's name, ID and type cannot be told apart and stay one.
TEST_F(AuditModel, TablesAlikeInTheirHashedFieldsAreToldApart) {
  // Five fields: the host hash reads the first, the second (5 / 2) and the last.
  struct Case {
    const char* name;
    const char* third;
    enumValueType fourthType;
    bool apart;
  } cases[] = {
      {"third field named apart", "Other", kValueText, true},
      {"fourth field typed apart", "F3", kValueNumber, true},
      {"exactly alike", "F3", kValueText, false},
  };
  Start();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Alike" + std::to_string(++round);
    OpenFile(name, [&](clsFileBuilder& b) {
      b.Table("A").Field("F1", kValueText).Field("F2", kValueText).Field("F3", kValueText).Field("F4", kValueText);
      b.Field("F5", kValueText);
      b.Table("B").Field("F1", kValueText).Field("F2", kValueText).Field(c.third, kValueText);
      b.Field("F4", c.fourthType).Field("F5", kValueText);
      b.Table("C").Field("F1", kValueText);
      b.Occurrence("B2", "B");
    });
    // A further occurrence of B joins B, whichever way B went.
    const std::string b = c.apart ? "1000002\r1000004" : "1000001\r1000002\r1000004";
    EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"B\")"), b);
    EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"B2\")"), b);
    EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"A\")"), c.apart ? "1000001" : b);
    EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"C\")"), "1000003");
  }
  // The base table that stands apart gets an array of its own with its own
  // fields; the host hash it shares with A is kept as it is.
  Front("Alike1");
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("  1000001 = \"A\"\n  B:\n    FieldHash = \"5F11Standard Text Indexed 1F22Standard Text "
                        "Indexed 1F55Standard Text Indexed 1\"\n    SiblingIDs = [1000002 | 1000004]\n    FieldCount = "
                        "5\n    FieldIDs = [F1=1 | F2=2 | Other=3 | F4=4 | F5=5]"),
            std::string::npos)
      << branch;
  EXPECT_EQ(Eval("ZQVTest_CheckForField(\"B2\";\"Other\")"), "1");
  EXPECT_EQ(Eval("ZQVTest_CheckForField(\"A\";\"Other\")"), "0");
}

// Quotes and backslashes in table and field names reach the host's nested
// calculations escaped: the file loads and its names come back whole.
TEST_F(AuditModel, NamesWithQuotesAndBackslashesLoad) {
  Start();
  OpenFile("Quoting", [](clsFileBuilder& b) {
    b.Table("Say \"hi\" \\ now").Field("Plain", kValueText).Field("A \"quoted\" \\ field", kValueNumber);
    b.Occurrence("Other \\\"", "Say \"hi\" \\ now");
    b.Table("Plain Table").Field("X", kValueDate);
  });
  EXPECT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Other \\\\\\\"\")"), "1000001\r1000002");
  EXPECT_EQ(Eval("ZQVTest_FieldList(\"Say \\\"hi\\\" \\\\ now\";0)"), "Plain\rA \"quoted\" \\ field");
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("FieldTypes = [Plain=Text | A \"quoted\" \\ field=Number]"), std::string::npos) << branch;
  EXPECT_NE(branch.find("FieldTypes = [X=Date]"), std::string::npos) << branch;
}

// A load without force keeps the branch; a forced one rebuilds it and keeps
// what the caller asks for: nothing, the preferences waiting to be saved, or
// those and the suspension flags.
TEST_F(AuditModel, ForcedReloadsKeepWhatTheyAreAskedTo) {
  struct Case {
    const char* load;
    const char* suspendRecord;
    bool prefsKept;
  } cases[] = {
      {"ZQVTest_LoadModel(0)", "1", true},
      {"ZQVTest_LoadModel(1)", "0", false},
      {"ZQVTest_LoadModel(1;1)", "0", true},
      {"ZQVTest_LoadModel(1;2)", "1", true},
  };
  Start();
  OpenFixture(kFixtureTwoOccurrences, "Invoicing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Invoice Archive\";\"Audit Type\";\"All Fields\")"), "OK");
    EXPECT_EQ(Eval(c.load), "OK");
    const std::string branch = Eval("ZQVTest_Branch");
    EXPECT_NE(branch.find(std::string("SuspendRecord = ") + c.suspendRecord), std::string::npos) << branch;
    EXPECT_EQ(branch.find("      Audit Type = \"All Fields\"\n      _Dirty = 1\n") != std::string::npos, c.prefsKept)
        << branch;
  }
}

// Every load takes the machine's addresses anew: the first card address tags
// the audit IDs, the rest is the machine address.
TEST_F(AuditModel, MachineAddressesAndTheAuditIDTag) {
  settings.nicAddresses = {"00:1b:63:84:45:E6", "00:1b:63:84:45:E7"};
  settings.ipAddresses = {"10.1.2.3"};
  Start();
  EXPECT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_MachineAddress"),
            "00:1b:63:84:45:E6\rIPs:\r10.1.2.3\rNICs:\r00:1b:63:84:45:E6\r00:1b:63:84:45:E7");
  const std::string id = Eval("ZQVTest_GenerateID");
  ASSERT_GE(id.size(), 14u + 1 + 12 + 1 + 6) << id;
  EXPECT_EQ(id.substr(14, 14), ".001b638445E6.") << id;
}

}  // namespace
