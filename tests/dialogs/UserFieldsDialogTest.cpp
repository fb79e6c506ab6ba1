// The Specify User Defined Fields dialog, reached through the File Setup
// dialog's "Specify..." button: what it offers, the four moves and the double
// clicks, OK and Cancel, and the tree changed while it waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/SetupDialogFixture.h"

namespace {

using namespace dialogstest;
using namespace UserFieldsDlgID;

// Each test drives File Setup into Specify, then scripts the field dialog that opens inside that
// step.
class UserFieldsDialogTest : public SetupDialogTest {
 protected:
  // The File Setup dialog on the table: User Defined, "Specify...", the
  // steps after it, then Save unless the dialog is clean, and Close.
  void SetupWith(const std::string& table, std::function<void(XDWScript&)> afterSpecify) {
    XDWScript script = FileSetup("setup");
    // Customers is the first row and is already shown at opening, so only other tables need a
    // switch.
    if (table != "Customers") script.ChooseCombo(SetupDlgID::Tables, U(table));
    // The User Defined radio enables Specify. Specify opens the field dialog, whose script the
    // caller queues after this one.
    script.Click(SetupDlgID::UserDefined).Click(SetupDlgID::Specify);
    afterSpecify(script);
    script.Click(SetupDlgID::Save).Click(SetupDlgID::Close);
    driver.Expect(std::move(script));
  }

  static XDWScript Dialog(const std::string& name) {
    // Steps run only once the window has this title and its Chosen list box.
    return std::move(XDWScript(name).ExpectTitle(U("Specify User Defined Fields")).ExpectControl(Chosen));
  }
  // The rows shown and the four buttons' states, as one line.
  static std::string State(XDWScriptContext& c) {
    // For example, "ID,Kind,Owner,Region, | Gone,name, | 1001" lists the available rows, then the
    // chosen rows, then AddAll, AddSelected, RemoveSelected and RemoveAll as 1 when on. Here no
    // row is selected, so only the two all-buttons are on.
    std::string state;
    for (long id : {Available, Chosen}) {
      for (const std::string& row : Rows(c, id)) state += row + ",";
      state += " | ";
    }
    for (long id : {AddAll, AddSelected, RemoveSelected, RemoveAll}) state += Enabled(c, id) ? "1" : "0";
    return state;
  }
  static std::function<void(XDWScriptContext&)> Expect(const std::string& state) {
    return [state](XDWScriptContext& c) { EXPECT_EQ(State(c), state); };
  }
  // Selects the rows of the names in a list box.
  static std::function<void(XDWScriptContext&)> Select(long id, std::vector<std::string> names) {
    // A name that is not shown maps to one past the last row.
    return [id, names](XDWScriptContext& c) {
      const std::vector<std::string> rows = Rows(c, id);
      std::vector<int> selected;
      for (const std::string& name : names)
        selected.push_back(static_cast<int>(std::find(rows.begin(), rows.end(), name) - rows.begin()));
      EXPECT_TRUE(c.Side().SelectRows(id, selected));
    };
  }
};

// Name is not offered because "name" is chosen, case ignored. Both calculation types in either
// case, Total with "Summary" and the two "ZQV Audit" fields in any case are also left out, yet
// Kind with "Summary X" is offered. Both lists sort by byte order, so "name" sorts last.
TEST_F(UserFieldsDialogTest, OffersWhatMayBeAuditedAndMovesNamesBothWays) {
  UniStringList types = Lines({"ID=Number", "Name=Text", "Balance=Calculation (Number)", "Lower=calculation (Text)",
                               "Total=Summary", "Kind=Summary X", "Region=Text", "ZQV Audit Timestamp=Timestamp",
                               "zqv audit trigger=Text", "Owner=Text"});
  Table("Customers").SetListVar(U("FieldTypes"), &types, false);
  // "Gone" is no field of the table but stays chosen. Once removed, it moves to Available and is
  // never saved.
  SetPrefList("Customers", "User Fields", {"name", "Gone"});
  SetupWith("Customers", [](XDWScript&) {});
  driver.Expect(Dialog("moves")
                    // Chosen names are not offered, in any case; a name no longer
                    // in the table stays chosen.
                    .Do(Expect("ID,Kind,Owner,Region, | Gone,name, | 1001"), "at opening")
                    .Do(Select(Available, {"Region", "ID"}))
                    .Do(Expect("ID,Kind,Owner,Region, | Gone,name, | 1101"))
                    .Click(AddSelected)
                    .Do(Expect("Kind,Owner, | Gone,ID,Region,name, | 1001"))
                    .Do([](XDWScriptContext& c) { c.Side().DoubleClickRow(Available, 0); }, "double-click Kind")
                    .Do(Expect("Owner, | Gone,ID,Kind,Region,name, | 1001"))
                    .Click(AddAll)
                    .Do(Expect(" | Gone,ID,Kind,Owner,Region,name, | 0001"))
                    .Do(Select(Chosen, {"Gone", "Owner"}))
                    .Click(RemoveSelected)
                    .Do(Expect("Gone,Owner, | ID,Kind,Region,name, | 1001"))
                    .Do([](XDWScriptContext& c) { c.Side().DoubleClickRow(Chosen, 1); }, "double-click Kind")
                    .Do(Expect("Gone,Kind,Owner, | ID,Region,name, | 1001"))
                    .Click(RemoveAll)
                    .Do(Expect("Gone,ID,Kind,Owner,Region,name, |  | 1000"))
                    .Do([](XDWScriptContext& c) { c.Side().DoubleClickRow(Available, 1); }, "double-click ID")
                    .Do(Expect("Gone,Kind,Owner,Region,name, | ID, | 1001"))
                    .Do(Select(Available, {"Region", "name"}))
                    .Click(AddSelected)
                    .Do(Expect("Gone,Kind,Owner, | ID,Region,name, | 1001"))
                    .Click(OK));
  EXPECT_EQ(RunSetup(), "");
  // The chosen names are stored in their shown order, joined by carriage returns. "Gone" was left
  // in Available, so it is absent.
  EXPECT_EQ(PrefValue("Customers", "User Fields"), "ID\rRegion\rname");
  // The User Defined radio that SetupWith clicked was saved along with the list.
  EXPECT_EQ(PrefValue("Customers", "Audit Type"), "User Defined");
}

// Everything here is filtered out (a summary, a calculation and a plug-in field), so the dialog
// offers nothing. The stale choice survives OK.
TEST_F(UserFieldsDialogTest, NothingOfferableAndOKUnchangedStillCountsAsAChange) {
  UniStringList types = Lines({"Sum=Summary", "Calc=Calculation (Text)", "ZQV Audit Trigger=Text"});
  Table("Orders").SetListVar(U("FieldTypes"), &types, false);
  // Orders is already User Defined, so Specify is enabled without a radio click.
  SetPref("Orders", "Audit Type", "User Defined");
  SetPrefList("Orders", "User Fields", {"Stale"});
  XDWScript script = FileSetup("setup");
  script.ChooseCombo(SetupDlgID::Tables, U("Orders"))
      .Click(SetupDlgID::Specify)
      .Do([](XDWScriptContext& c) { EXPECT_TRUE(Enabled(c, SetupDlgID::Save)); }, "changed by OK")
      .Click(SetupDlgID::Save)
      .Click(SetupDlgID::Close);
  driver.Expect(std::move(script));
  // OK with no move still marks the record changed, as the Save check inside the File Setup script
  // shows.
  driver.Expect(Dialog("empty").Do(Expect(" | Stale, | 0001")).Click(OK));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(PrefValue("Orders", "User Fields"), "Stale");
}

TEST_F(UserFieldsDialogTest, CancelAndTheCloseBoxChangeNothing) {
  for (bool closeBox : {false, true}) {
    Prefs("Customers") = DefaultPrefs();
    SetPrefList("Customers", "User Fields", {"Name"});
    XDWScript script = FileSetup("setup");
    // The Save before Specify leaves the dialog clean. The later check then shows that Cancel or
    // the close box changed nothing.
    script.Click(SetupDlgID::UserDefined)
        .Click(SetupDlgID::Save)
        .Click(SetupDlgID::Specify)
        .Do([](XDWScriptContext& c) { EXPECT_FALSE(Enabled(c, SetupDlgID::Save)); }, "unchanged")
        .Click(SetupDlgID::Close);
    driver.Expect(std::move(script));
    XDWScript dialog = Dialog("cancel");
    dialog.Click(AddAll);
    if (closeBox)
      dialog.CloseBox();
    else
      dialog.Click(Cancel);
    driver.Expect(std::move(dialog));
    EXPECT_EQ(RunSetup(), "");
    // The AddAll inside the cancelled dialog was discarded.
    EXPECT_EQ(PrefValue("Customers", "User Fields"), "Name");
    driver.Finish();
  }
}

TEST_F(UserFieldsDialogTest, ATableWithoutFieldsOrRemovedWhileOpenIsReported) {
  const std::string reopen = "  Try closing and reopening the File Setup Dialog.";
  // Items has FieldCount 0 and is reported without the reopen hint. The other cases change the
  // tree after opening, and their message adds the hint, with "(2)" after it for the alias.
  struct stcCase {
    const char* name;
    const char* table;
    std::function<void(SetupDialogTest&)> change;  // made while the File Setup dialog is open
    std::string message;
  } cases[] = {
      {"no fields", "Items", nullptr, "This Table does not have any Fields."},
      {"no FieldCount", "Orders", [](SetupDialogTest& t) { t.Table("Orders").RemoveVar(U("FieldCount")); },
       "Could not load FieldCount Variable." + reopen},
      {"FieldCount not a number", "Orders",
       [](SetupDialogTest& t) { t.Table("Orders").SetStringVar(U("FieldCount"), U("2")); },
       "FieldCount Variable is invalid." + reopen},
      {"no FieldTypes", "Orders", [](SetupDialogTest& t) { t.Table("Orders").RemoveVar(U("FieldTypes")); },
       "Could not load FieldTypes Variable." + reopen},
      {"FieldTypes not a list", "Orders",
       [](SetupDialogTest& t) { t.Table("Orders").SetIntegerVar(U("FieldTypes"), 1L); },
       "FieldTypes Variable is invalid." + reopen},
      {"table gone", "Orders", [](SetupDialogTest& t) { t.TablesOf().RemoveVar(U("Orders")); },
       "Could not load Table Variable." + reopen},
      {"branch rebuilt without the table", "Customers 2",
       [](SetupDialogTest& t) { t.TablesOf().RemoveVar(U("Customers")); },
       "Could not load Table Variable." + reopen + " (2)"},
  };
  const clsMultiVar pristine = vars.m_udtVars;
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.name);
    vars.m_udtVars = pristine;
    XDWScript script = FileSetup(t.name);
    script.ChooseCombo(SetupDlgID::Tables, U(t.table)).Click(SetupDlgID::UserDefined);
    // The change runs while the File Setup dialog is already open, just before Specify reads the
    // table. The captured case stays alive, because RunSetup finishes within this iteration.
    if (t.change) script.Do([this, &t](XDWScriptContext&) { t.change(*this); }, "change the tree");
    script.Click(SetupDlgID::Specify)
        .Do([](XDWScriptContext& c) { EXPECT_TRUE(Enabled(c, SetupDlgID::Save)); }, "still the radio change")
        .Click(SetupDlgID::Close);
    driver.Expect(std::move(script));
    driver.Expect(Message(t.message));
    driver.Expect(SaveChanges(kMsgDlgNo));
    EXPECT_EQ(RunSetup(), "");
    driver.Finish();
  }
}

}  // namespace
