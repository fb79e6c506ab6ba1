// The File Setup dialog on the headless back end: what it offers and reads
// back, Save, Close and the table switch with their questions, the custom
// field buttons, a record gone from under it, and the errors of opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/dialogs/SetupDialogFixture.h"

namespace {

using namespace dialogstest;
using namespace SetupDlgID;

// The pop-up lists the TableIDs entries in their stored order but leaves out "ZQV Audit Log", its
// alias "Log Alias" and "ZQV Audit Prefs". The siblings box names the SiblingIDs of the chosen
// table's base table, joined by carriage returns.
TEST_F(SetupDialogTest, OffersEveryOccurrenceButThePluginsOwnAndShowsTheSiblings) {
  driver.Expect(FileSetup("offer")
                    .Do(
                        [](XDWScriptContext& c) {
                          EXPECT_EQ(Rows(c, Tables),
                                    (std::vector<std::string>{"Customers", "Orders", "Customers 2", "Items"}));
                          // The first row, Customers, is the one chosen at opening.
                          EXPECT_EQ(Value(c, Tables), 0);
                          // SiblingIDs 1001 and 1003 map back through TableIDs to "Customers" and
                          // "Customers 2", which gives this text.
                          EXPECT_EQ(Text(c, Siblings), "Customers\rCustomers 2");
                          EXPECT_EQ(Rows(c, Layouts), (std::vector<std::string>{"Customers", "Order Entry", "Items"}));
                          // The default record's Layout Name is empty, so no layout row is chosen
                          // and the value is -1.
                          EXPECT_EQ(Value(c, Layouts), -1);
                          // Save stays off until a control changes the shown record.
                          EXPECT_FALSE(Enabled(c, Save));
                        },
                        "check the offer")
                    // Another occurrence of the same base table shows the same record.
                    .ChooseCombo(Tables, U("Customers 2"))
                    .Do([](XDWScriptContext& c) { EXPECT_EQ(Text(c, Siblings), "Customers\rCustomers 2"); })
                    .ChooseCombo(Tables, U("Orders"))
                    .Do([](XDWScriptContext& c) { EXPECT_EQ(Text(c, Siblings), "Orders"); })
                    .Click(Close));
  // An empty result means the dialog opened and closed normally. Nothing was saved, so no file is
  // queued.
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(DirtyFiles(), "(none)");
}

// Stored values are matched ignoring case and surrounding spaces. Text that matches no choice
// falls back to the first one: "User-Defined" with a hyphen reads as Active Layout (0), and
// "never" reads as "do" (0).
TEST_F(SetupDialogTest, ReadsTheStoredRecordBack) {
  // One stored record per case: the keys written over the defaults, then the radio index and the
  // pop-up rows expected for them.
  struct stcCase {
    std::vector<std::pair<std::string, std::string>> stored;
    int auditType;
    int patternChoice;
    int patternType;
    std::vector<long> enabled;  // the companions enabled
  } cases[] = {
      {{{"Audit Type", " user defined "}}, 4, 0, 0, {Specify}},
      {{{"Audit Type", "User-Defined"}}, 0, 0, 0, {}},
      {{{"Audit Type", "specific LAYOUT"}}, 1, 0, 0, {Layouts}},
      {{{"Audit Type", "All Fields"}}, 2, 0, 0, {}},
      {{{"Audit Type", "PATTERN"}, {"Pattern Choice", " do not "}, {"Pattern Type", "BEGINS WITH"}},
       3, 1, 0, {PatternChoice, PatternType, PatternText}},
      {{{"Audit Type", "Pattern"}, {"Pattern Choice", "do"}, {"Pattern Type", "begin with"}}, 3, 0, 0,
       {PatternChoice, PatternType, PatternText}},
      {{{"Pattern Choice", "never"}, {"Pattern Type", "end with"}}, 0, 0, 1, {}},
      {{{"Pattern Type", "Match Regex"}}, 0, 0, 2, {}},
  };
  // These controls are enabled by the audit type alone. Layouts is on only for Specific Layout,
  // the three pattern controls only for Pattern, and Specify only for User Defined.
  const std::vector<long> companions = {Layouts, PatternChoice, PatternType, PatternText, Specify};
  for (const stcCase& t : cases) {
    // Each case is labelled by its first stored value, which differs in every case.
    SCOPED_TRACE(t.stored.front().second);
    // Resetting the whole record keeps the keys set in one case from leaking into the next.
    Prefs("Customers") = DefaultPrefs();
    for (const auto& [key, value] : t.stored) SetPref("Customers", key, value);
    driver.Expect(FileSetup("read back")
                      .Do(
                          [&](XDWScriptContext& c) {
                            EXPECT_EQ(Value(c, AuditType), t.auditType);
                            // This loop needs the five radio ids to be consecutive and in the
                            // order of the AuditType index, so that exactly the radio at that
                            // index is set.
                            for (long id = ActiveLayout; id <= UserDefined; ++id)
                              EXPECT_EQ(Value(c, id), id - ActiveLayout == t.auditType ? 1 : 0) << id;
                            EXPECT_EQ(Value(c, PatternChoice), t.patternChoice);
                            EXPECT_EQ(Value(c, PatternType), t.patternType);
                            for (long id : companions) {
                              const bool on = std::find(t.enabled.begin(), t.enabled.end(), id) != t.enabled.end();
                              EXPECT_EQ(Enabled(c, id), on) << id;
                            }
                          },
                          "check the controls")
                      .Click(Close));
    EXPECT_EQ(RunSetup(), "");
  }
}

TEST_F(SetupDialogTest, SaveWritesEveryKeyAndNamesTheFileAgainEachTime) {
  // The pattern and layout settings never touch these two lists, so they must come back unchanged
  // after both saves.
  SetPrefList("Customers", "User Fields", {"Name"});
  SetPrefList("Customers", "Custom Fields", {"Dept=Get(AccountName)"});
  driver.Expect(FileSetup("save")
                    .Click(Pattern)
                    .Do([](XDWScriptContext& c) {
                      // Choosing Pattern counts as a change, so Save turns on. PatternText follows
                      // the radio, and Specify goes off.
                      EXPECT_TRUE(Enabled(c, Save));
                      EXPECT_TRUE(Enabled(c, PatternText));
                      EXPECT_FALSE(Enabled(c, Specify));
                    })
                    .ChooseCombo(PatternChoice, 1)
                    .ChooseCombo(PatternType, 2)
                    .Type(PatternText, U("^Cust"))
                    .Focus(Tables)
                    .Click(Save)
                    .Do([](XDWScriptContext& c) { EXPECT_FALSE(Enabled(c, Save)); })
                    .Click(SpecificLayout)
                    .ChooseCombo(Layouts, U("Order Entry"))
                    .Click(Save)
                    .Click(Close));
  EXPECT_EQ(RunSetup(), "");
  // Audit Type and Pattern Type come back in their canonical spelling. The Pattern "^Cust" from
  // the first save survives the second. "_Dirty: 1" is added after the eight default keys.
  EXPECT_EQ(PrefsOf("Customers"), (std::vector<std::string>{
                                      "Audit Type: Specific Layout",
                                      "Layout Name: Order Entry",
                                      "Pattern Choice: do not",
                                      "Pattern Type: match regex",
                                      "Pattern: ^Cust",
                                      "User Fields: Name",
                                      "Custom Fields: Dept=Get(AccountName)",
                                      "Ignore Layout Name Conflicts: 0",
                                      "_Dirty: 1",
                                  }));
  // Two saves queue the file twice, because the list is not deduplicated.
  EXPECT_EQ(DirtyFiles(), "Shop, Shop");
}

// Each case changes the record to All Fields, then closes with either the Close button or the
// window's close box, and gives one answer to the save question.
TEST_F(SetupDialogTest, CloseAsksAboutUnsavedChangesAndACloseRequestAsksToo) {
  struct stcCase {
    const char* name;
    bool closeBox;
    long answer;
    const char* auditType;  // stored afterwards
    bool dirtyFile;
  } cases[] = {
      {"Yes", false, kMsgDlgYes, "All Fields", true},
      {"No", false, kMsgDlgNo, "Active Layout", false},
      {"close box, Yes", true, kMsgDlgYes, "All Fields", true},
  };
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.name);
    Prefs("Customers") = DefaultPrefs();
    // Each case starts with no queued files, so a Yes in one case cannot make the next case look
    // dirty.
    vars.m_ulstDirtyPrefsFiles = nullptr;
    XDWScript script = FileSetup(t.name);
    script.Click(AllFields);
    if (t.closeBox)
      script.CloseBox();
    else
      script.Click(Close);
    driver.Expect(std::move(script));
    // The question is scripted after the dialog, because it opens from within the dialog's Close
    // step.
    driver.Expect(SaveChanges(t.answer));
    EXPECT_EQ(RunSetup(), "");
    EXPECT_EQ(PrefValue("Customers", "Audit Type"), t.auditType);
    // Yes queues the file once. No leaves the list empty, which reads as "(none)".
    EXPECT_EQ(DirtyFiles() == "Shop", t.dirtyFile);
    // The list the save created is freed here and the pointer is cleared before the next case.
    delete vars.m_ulstDirtyPrefsFiles;
    vars.m_ulstDirtyPrefsFiles = nullptr;
  }

  // Cancel keeps the dialog and the changes; unchanged, Close asks nothing.
  Prefs("Customers") = DefaultPrefs();
  // Cancel on the question keeps the dialog open, with All Fields still shown and Save on. The
  // later Close comes after Save, so it asks nothing; that is why only one question is scripted.
  driver.Expect(FileSetup("cancel")
                    .Click(AllFields)
                    .Click(Close)
                    .Do([](XDWScriptContext& c) {
                      EXPECT_EQ(Value(c, AuditType), 2);
                      EXPECT_TRUE(Enabled(c, Save));
                    })
                    .Click(Save)
                    .Click(Close));
  driver.Expect(SaveChanges(kMsgDlgCancel));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(PrefValue("Customers", "Audit Type"), "All Fields");
}

TEST_F(SetupDialogTest, TheTableSwitchAsksAndCancelStaysOnTheTableWithItsChanges) {
  // Orders gets a Pattern record with a text, so its controls look different from Customers' once
  // the switch happens.
  SetPref("Orders", "Audit Type", "Pattern");
  SetPref("Orders", "Pattern", "x_");
  driver.Expect(FileSetup("switch")
                    .Click(AllFields)
                    .ChooseCombo(Tables, U("Orders"))
                    .Do(
                        [](XDWScriptContext& c) {
                          // The first switch was answered Cancel. The pop-up goes back to
                          // Customers, and its unsaved All Fields stays shown.
                          EXPECT_EQ(Value(c, Tables), 0);
                          EXPECT_EQ(Value(c, AuditType), 2);
                          EXPECT_TRUE(Enabled(c, Save));
                        },
                        "still Customers, changed")
                    .ChooseCombo(Tables, U("Orders"))
                    .Do(
                        [](XDWScriptContext& c) {
                          // The second switch was answered Yes. Customers is saved, then Orders is
                          // read from its record and shown clean.
                          EXPECT_EQ(Value(c, Tables), 1);
                          EXPECT_EQ(Value(c, AuditType), 3);
                          EXPECT_EQ(Text(c, PatternText), "x_");
                          EXPECT_TRUE(Enabled(c, PatternText));
                          EXPECT_FALSE(Enabled(c, Save));
                        },
                        "Orders shown")
                    .Click(ActiveLayout)
                    .ChooseCombo(Tables, U("Items"))
                    .Click(Close));
  // The questions come in this order: the first switch (Cancel), the second switch (Yes), and the
  // switch to Items after the Active Layout change (No). The Close that follows asks nothing,
  // since Items is untouched.
  driver.Expect(SaveChanges(kMsgDlgCancel));
  driver.Expect(SaveChanges(kMsgDlgYes));
  driver.Expect(SaveChanges(kMsgDlgNo));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(PrefValue("Customers", "Audit Type"), "All Fields");
  EXPECT_EQ(PrefValue("Orders", "Audit Type"), "Pattern");
  // Only the Yes saved, so the file is queued once.
  EXPECT_EQ(DirtyFiles(), "Shop");
}

// A stored layout name that is not among LayoutIDs is added to the pop-up as an extra row and
// chosen there, instead of being dropped.
TEST_F(SetupDialogTest, ALayoutNameNoLongerInTheFileStaysChosenAndSaved) {
  SetPref("Customers", "Layout Name", "Old Layout");
  SetPref("Orders", "Layout Name", "Gone Too");
  SetPref("Items", "Layout Name", " order entry ");
  driver.Expect(FileSetup("layout")
                    .Do(
                        [](XDWScriptContext& c) {
                          // "Old Layout" follows the file's three layouts.
                          EXPECT_EQ(Rows(c, Layouts),
                                    (std::vector<std::string>{"Customers", "Order Entry", "Items", "Old Layout"}));
                          EXPECT_EQ(Utf8(c.Window()->GetComboBoxText(Layouts)), "Old Layout");
                        },
                        "at opening")
                    .Click(AllFields)
                    .Click(Save)
                    .ChooseCombo(Tables, U("Orders"))
                    .Do([](XDWScriptContext& c) { EXPECT_EQ(Utf8(c.Window()->GetComboBoxText(Layouts)), "Gone Too"); },
                        "after a switch")
                    .ChooseCombo(Tables, U("Items"))
                    .Do([](XDWScriptContext& c) {
                      // " order entry " matches the existing row once case and spaces are ignored,
                      // so no row is added for it. The five rows are the three layouts plus "Old
                      // Layout" and "Gone Too", which stay after their tables are left.
                      EXPECT_EQ(Utf8(c.Window()->GetComboBoxText(Layouts)), "Order Entry");
                      EXPECT_EQ(Rows(c, Layouts).size(), 5u);
                    })
                    .Click(Close));
  EXPECT_EQ(RunSetup(), "");
  // The save with All Fields wrote the unknown layout name back unchanged.
  EXPECT_EQ(PrefValue("Customers", "Layout Name"), "Old Layout");
}

TEST_F(SetupDialogTest, ARecordGoneFromTheTreeKeepsTheChangesAndSaysSo) {
  // The record is removed after the dialog has read it, so each later write to it fails.
  const std::string cannotSave = "Could not save the Table's Audit Preferences; close and reopen the File Setup Dialog.";
  driver.Expect(FileSetup("gone")
                    .Click(AllFields)
                    .Do([this](XDWScriptContext&) { Table("Customers").RemoveVar(U("Prefs")); }, "drop the record")
                    .Click(Save)
                    .Do([](XDWScriptContext& c) { EXPECT_TRUE(Enabled(c, Save)); }, "still dirty")
                    // A switch to a table whose record is gone leaves the pop-up where it was.
                    .Do([this](XDWScriptContext&) { Table("Orders").RemoveVar(U("Prefs")); })
                    .ChooseCombo(Tables, U("Orders"))
                    .Do([](XDWScriptContext& c) {
                      // The switch was answered No, but Orders has no record. The pop-up therefore
                      // stays on Customers, and All Fields (2) is still shown.
                      EXPECT_EQ(Value(c, Tables), 0);
                      EXPECT_EQ(Value(c, AuditType), 2);
                    })
                    .Click(Close)
                    .Click(Close));
  // The windows appear in this order: the failed Save, the switch's question, then the first
  // Close. Its Yes fails again and leaves the dialog open. The second Close is answered No.
  driver.Expect(Message(cannotSave));
  driver.Expect(SaveChanges(kMsgDlgNo));  // the switch drops the changes...
  driver.Expect(SaveChanges(kMsgDlgYes));  // ...but they are still shown, and Yes cannot save them
  driver.Expect(Message(cannotSave));
  driver.Expect(SaveChanges(kMsgDlgNo));
  EXPECT_EQ(RunSetup(), "");
  // No save succeeded, so no file is queued.
  EXPECT_EQ(DirtyFiles(), "(none)");
}

// The list box sorts names, but the stored list is in a different order. Add appends to it, and
// each edit moves its entry to the end, even a cancelled one.
TEST_F(SetupDialogTest, CustomFieldsAreAddedEditedToTheEndRemovedAndCleared) {
  SetPrefList("Customers", "Custom Fields", {"Dept=Get(AccountName)", "Station=Get(SystemIPAddress)", "Zone=1"});
  // The row of a name in the sorted list.
  const auto row = [](const char* name) {
    return [name](XDWScriptContext& c) {
      const std::vector<std::string> rows = Rows(c, CustomFields);
      return static_cast<int>(std::find(rows.begin(), rows.end(), name) - rows.begin());
    };
  };
  XDWScript script = FileSetup("custom");
  script.SwitchTab(SetupDlgID::Tabs, 1)
      .Do([](XDWScriptContext& c) {
        // Only the part of each entry before "=" is shown.
        EXPECT_EQ(Rows(c, CustomFields), (std::vector<std::string>{"Dept", "Station", "Zone"}));
      })
      .Click(SetupDlgID::Edit)
      .Click(Add)
      .Do([row](XDWScriptContext& c) { c.Side().SelectRows(CustomFields, {row("Dept")(c)}); }, "select Dept")
      .Click(SetupDlgID::Edit)
      .Do([row](XDWScriptContext& c) { c.Side().SelectRows(CustomFields, {row("Station")(c)}); },
          "select Station")
      .Click(Remove)
      .Click(Remove)
      .Do([row](XDWScriptContext& c) { c.Side().DoubleClickRow(CustomFields, row("Zone")(c)); },
          "double-click Zone")
      .Do([](XDWScriptContext& c) {
        EXPECT_EQ(Rows(c, CustomFields), (std::vector<std::string>{"Area", "Department", "Zone"}));
        EXPECT_TRUE(Enabled(c, Save));
      })
      .Click(Save)
      .Click(Clear)
      .Click(Clear)
      .Do([](XDWScriptContext& c) { EXPECT_TRUE(Rows(c, CustomFields).empty()); })
      .Click(Remove)
      .Click(Close);
  driver.Expect(std::move(script));
  // This message answers the first Edit click, made while no row is selected.
  driver.Expect(Message("Please select a Custom Field to Edit."));
  driver.Expect(XDWScript("add")
                    .ExpectTitle(U("Specify Custom Field"))
                    .Type(CustomFieldDlgID::Name, U("Area"))
                    .Type(CustomFieldDlgID::Calculation, U("Get(LayoutName)"))
                    .Click(CustomFieldDlgID::Verify)
                    .Click(CustomFieldDlgID::OK));
  driver.Expect(XDWScript("edit")
                    .ExpectTitle(U("Specify Custom Field"))
                    .Do([](XDWScriptContext& c) {
                      EXPECT_EQ(Utf8(c.Window()->GetEditText(CustomFieldDlgID::Name)), "Dept");
                      EXPECT_EQ(Utf8(c.Window()->GetEditText(CustomFieldDlgID::Calculation)), "Get(AccountName)");
                    })
                    .SelectText(CustomFieldDlgID::Name, 0, 4)
                    .Type(CustomFieldDlgID::Name, U("Department"))
                    .Click(CustomFieldDlgID::OK));
  // Remove asks first. No keeps Station, so the second Remove asks again.
  driver.Expect(Message("Are you sure you want to Remove the Custom Field named \"Station\"?", kMsgDlgNo));
  driver.Expect(Message("Are you sure you want to Remove the Custom Field named \"Station\"?", kMsgDlgYes));
  // The double click edits Zone and is cancelled: the entry goes to the end unchanged.
  driver.Expect(XDWScript("edit cancelled").ExpectTitle(U("Specify Custom Field")).Click(CustomFieldDlgID::Cancel));
  driver.Expect(Message("Are you sure you want to Clear all Custom Fields?", kMsgDlgNo));
  driver.Expect(Message("Are you sure you want to Clear all Custom Fields?", kMsgDlgYes));
  // The Remove after the Clear finds an empty list.
  driver.Expect(Message("There are no Custom Fields defined."));
  // The Clear came after the save, so it is still unsaved at Close, and No drops it.
  driver.Expect(SaveChanges(kMsgDlgNo));
  EXPECT_EQ(RunSetup(), "");
  // Traced through the steps: Dept, Station, Zone; Add appends Area; the edit moves Department to
  // the end; Station goes; the cancelled edit moves Zone last. The result is Area, Department,
  // Zone at index 6, the seventh default key.
  EXPECT_EQ(PrefsOf("Customers")[6], "Custom Fields: Area=Get(LayoutName) | Department=Get(AccountName) | Zone=1");
  EXPECT_EQ(host.evaluated.size(), 1u);  // Department was verified; Area was not
}

// Each case damages the tree, the plug-in pointer or the file name, and expects the exact error
// text that RunSetup returns.
TEST_F(SetupDialogTest, OpeningErrorsNameWhatIsMissing) {
  struct stcCase {
    const char* name;
    std::function<void(SetupDialogTest&)> change;
    const char* file;
    const char* error;
  } cases[] = {
      {"no state object", [](SetupDialogTest&) { m_udtPluginVars = nullptr; }, "Shop",
       "Plug-in Variables Class is NULL."},
      {"blank file name", nullptr, "  ", "You must specify a File Name."},
      {"unknown file", nullptr, "Other", "Could not load File Variable."},
      {"file not an array", [](SetupDialogTest& t) { t.vars.m_udtVars.SetStringVar(U("Shop"), U("x")); }, "Shop",
       "File Variable is invalid."},
      {"no TableIDs", [](SetupDialogTest& t) { t.File().RemoveVar(U("TableIDs")); }, " shop ",
       "Could not load TableIDs Variable."},
      {"Tables not an array", [](SetupDialogTest& t) { t.File().SetStringVar(U("Tables"), U("x")); }, "Shop",
       "Tables Variable is invalid."},
      {"only the plug-in's tables",
       [](SetupDialogTest& t) {
         // Only the plug-in's own tables are left. The dialog never offers these, so there is
         // nothing to show.
         UniStringList own = Lines({"ZQV Audit Log=1004", "Log Alias=1005", "ZQV Audit Prefs=1006"});
         t.File().SetListVar(U("TableIDs"), &own, false);
       },
       "Shop", "No Tables Found."},
      {"alias without its table",
       [](SetupDialogTest& t) {
         // "Customers 2" resolves to Customers, which is then removed. The error for this lookup
         // through the alias carries the suffix "(2)".
         UniStringList ids = Lines({"Customers 2=1003"});
         t.File().SetListVar(U("TableIDs"), &ids, false);
         t.TablesOf().RemoveVar(U("Customers"));
       },
       "Shop", "Could not load Table Variable. (2)"},
      {"no SiblingIDs", [](SetupDialogTest& t) { t.Table("Customers").RemoveVar(U("SiblingIDs")); }, "Shop",
       "Could not load SiblingIDs Variable."},
      {"no Prefs", [](SetupDialogTest& t) { t.Table("Customers").RemoveVar(U("Prefs")); }, "Shop",
       "Could not load Prefs Variable."},
      {"Prefs not an array", [](SetupDialogTest& t) { t.Table("Customers").SetIntegerVar(U("Prefs"), 1L); },
       "Shop", "Prefs Variable is invalid."},
      {"no LayoutIDs", [](SetupDialogTest& t) { t.File().RemoveVar(U("LayoutIDs")); }, "Shop",
       "Could not load LayoutIDs Variable."},
  };
  // The tree is copied once and restored before each case, because every change edits it in place.
  clsMultiVar pristine = vars.m_udtVars;
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.name);
    vars.m_udtVars = pristine;
    if (t.change) t.change(*this);
    // " shop " still reaches the TableIDs check, so file names are matched ignoring case and
    // surrounding spaces.
    EXPECT_EQ(RunSetup(t.file), t.error);
    // This restores the state pointer that the first case cleared, so the later cases reach the
    // tree.
    m_udtPluginVars = &vars;
  }
  vars.m_udtVars = pristine;
  // The back end is made to fail when it creates the window. The error is both returned and
  // written to the log with the function's name.
  backEnd.Failures().bolNewWindow = true;
  EXPECT_EQ(RunSetup(), "Could not build File Setup Dialog.");
  EXPECT_NE(Log().find("ShowSetupDialog: Could not build File Setup Dialog."), std::string::npos);
}

TEST_F(SetupDialogTest, ASecondDialogWhileOneIsOpenIsRefusedAndIdleWaits) {
  std::string inner;
  driver.Expect(FileSetup("outer")
                    .Do(
                        [&](XDWScriptContext&) {
                          // Inside a script step, the open dialog's pump is running exactly once.
                          EXPECT_EQ(vars.PumpDepth(), 1);
                          // A call made from within the open dialog returns an error at once
                          // instead of showing a second window.
                          inner = RunSetup();
                        },
                        "open another")
                    .Click(Close));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(inner, "The File Setup Dialog is already open.");
  // Once the dialog closes, the depth is back to zero, and the reopen below shows that the refusal
  // lasted only while the dialog was open.
  EXPECT_EQ(vars.PumpDepth(), 0);
  // Once closed, it opens again.
  driver.Expect(FileSetup("again").Click(Close));
  EXPECT_EQ(RunSetup(), "");
}

}  // namespace
