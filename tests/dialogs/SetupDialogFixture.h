// The File Setup dialog's tests share one file's model, built by hand in a
// state object of their own, as the model loader and the preferences loader
// leave it: the file "Shop" with
//   Customers (1001) and its second occurrence "Customers 2" (1003),
//   Orders (1002), Items (1007, no fields),
//   the plug-in's own "ZQV Audit Log" (1004, and "Log Alias" 1005) and
//   "ZQV Audit Prefs" (1006),
// and the layouts "Customers", "Order Entry" and "Items".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/NamedValues.h"
#include "dialogs/SetupDialog.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace dialogstest {

inline UniString U(const std::string& text) { return UniString(text.c_str()); }

inline UniStringList Lines(const std::vector<std::string>& lines) {
  UniStringList list;
  for (const std::string& line : lines) list.Add(U(line));
  return list;
}

// The preference record the loader gives a table without stored preferences.
inline clsMultiVar DefaultPrefs() {
  clsMultiVar prefs;
  prefs.AddStringVar(U("Audit Type"), U("Active Layout"), true);
  prefs.AddStringVar(U("Layout Name"), UniString(), true);
  prefs.AddStringVar(U("Pattern Choice"), U("do"), true);
  prefs.AddStringVar(U("Pattern Type"), U("begin with"), true);
  prefs.AddStringVar(U("Pattern"), UniString(), true);
  UniStringList empty;
  prefs.AddListVar(U("User Fields"), &empty, true, false);
  prefs.AddListVar(U("Custom Fields"), &empty, true, false);
  prefs.AddIntegerVar(U("Ignore Layout Name Conflicts"), 0L, true);
  return prefs;
}

// The file's model in a state object of its own, which is the plug-in's one
// while this object lives, and its readers and writers.
class XShopModel {
 public:
  XShopModel() : m_pPrevious(m_udtPluginVars) {
    m_udtPluginVars = &vars;
    BuildShop();
  }
  ~XShopModel() { m_udtPluginVars = m_pPrevious; }
  XShopModel(const XShopModel&) = delete;
  XShopModel& operator=(const XShopModel&) = delete;

  clsPluginVars vars;

  // --- The tree --------------------------------------------------------------------
  clsMultiVar& File() {
    clsMultiVar* branch = nullptr;
    FindArray(vars.m_udtVars, U("Shop"), &branch);
    return *branch;
  }
  clsMultiVar& TablesOf() {
    clsMultiVar* tables = nullptr;
    FindArray(File(), U("Tables"), &tables);
    return *tables;
  }
  clsMultiVar& Table(const std::string& name) {
    clsMultiVar* table = nullptr;
    ResolveTable(TablesOf(), U(name), &table);
    return *table;
  }
  clsMultiVar& Prefs(const std::string& table) {
    clsMultiVar* prefs = nullptr;
    FindArray(Table(table), U("Prefs"), &prefs);
    return *prefs;
  }
  void SetPref(const std::string& table, const std::string& key, const std::string& value) {
    Prefs(table).SetStringVar(U(key), U(value));
  }
  void SetPrefList(const std::string& table, const std::string& key, const std::vector<std::string>& items) {
    UniStringList list = Lines(items);
    Prefs(table).SetListVar(U(key), &list, false);
  }
  // The record as "key: value" lines in order (lists joined by " | ").
  std::vector<std::string> PrefsOf(const std::string& table) {
    std::vector<std::string> lines;
    for (const clsSingleVar& v : Prefs(table)) {
      std::string value = v.GetType() == pvtList && v.GetListValue()
                              ? Utf8(v.GetListValue()->Text(leNone, U(" | ")))
                              : Utf8(v.GetValue_AsString());
      lines.push_back(Utf8(v.GetName()) + ": " + value);
    }
    return lines;
  }
  // One value of the record as text; "(none)" when it is not there.
  std::string PrefValue(const std::string& table, const std::string& key) {
    clsMultiVar::iterator found;
    if (!Prefs(table).GetVar(U(key), found)) return "(none)";
    return Utf8(found->GetValue_AsString());
  }
  // The files waiting to be saved, joined by ", ".
  std::string DirtyFiles() {
    if (!vars.m_ulstDirtyPrefsFiles) return "(none)";
    return Utf8(vars.m_ulstDirtyPrefsFiles->Text(leNone, U(", ")));
  }

  // Runs the File Setup dialog on a file.
  std::string RunSetup(const std::string& file = "Shop") {
    fmx::ExprEnv environment;
    return Utf8(ShowSetupDialog(environment, U(file)));
  }

 private:
  void AddTable(clsMultiVar& tables, const std::string& name, const std::vector<std::string>& siblings,
                const std::vector<std::string>& fieldTypes, bool prefs) {
    clsMultiVar table;
    UniStringList list = Lines(siblings);
    table.AddListVar(U("SiblingIDs"), &list, true, false);
    table.AddIntegerVar(U("FieldCount"), static_cast<long>(fieldTypes.size()), true);
    list = Lines(fieldTypes);
    if (!fieldTypes.empty()) table.AddListVar(U("FieldTypes"), &list, true, false);
    if (prefs) {
      clsMultiVar defaults = DefaultPrefs();
      table.AddArrayVar(U("Prefs"), &defaults, true, false);
    }
    tables.AddArrayVar(U(name), &table, true, false);
  }

  void BuildShop() {
    clsMultiVar tables;
    AddTable(tables, "Customers", {"1001", "1003"},
             {"ID=Number", "Name=Text", "Balance=Calculation (Number)", "Total=Summary", "Region=Text",
              "ZQV Audit Timestamp=Timestamp", "ZQV Audit Trigger=Text"},
             true);
    tables.AddStringVar(U("1001"), U("Customers"), true);
    tables.AddStringVar(U("Customers 2"), U("Customers"), true);
    tables.AddStringVar(U("1003"), U("Customers"), true);
    AddTable(tables, "Orders", {"1002"}, {"Number=Number", "Date=Date"}, true);
    tables.AddStringVar(U("1002"), U("Orders"), true);
    AddTable(tables, "ZQV Audit Log", {"1004", "1005"}, {"ID=Text"}, false);
    tables.AddStringVar(U("1004"), U("ZQV Audit Log"), true);
    tables.AddStringVar(U("Log Alias"), U("ZQV Audit Log"), true);
    tables.AddStringVar(U("1005"), U("ZQV Audit Log"), true);
    AddTable(tables, "ZQV Audit Prefs", {"1006"}, {"Prefs=Text"}, false);
    tables.AddStringVar(U("1006"), U("ZQV Audit Prefs"), true);
    AddTable(tables, "Items", {"1007"}, {}, true);
    tables.AddStringVar(U("1007"), U("Items"), true);

    clsMultiVar file;
    UniStringList list = Lines({"Customers=1001", "Orders=1002", "Customers 2=1003", "ZQV Audit Log=1004",
                                "Log Alias=1005", "ZQV Audit Prefs=1006", "Items=1007"});
    file.AddListVar(U("TableIDs"), &list, true, false);
    list = Lines({"Customers=1", "Order Entry=2", "Items=3"});
    file.AddListVar(U("LayoutIDs"), &list, true, false);
    file.AddIntegerVar(U("SuspendRecord"), 0L, true);
    file.AddIntegerVar(U("SuspendAccessLog"), 0L, true);
    file.AddArrayVar(U("Tables"), &tables, true, false);
    vars.m_udtVars.AddArrayVar(U("Shop"), &file, true, false);
  }

  clsPluginVars* m_pPrevious;
};

// The File Setup dialog's window titles and message boxes, for scripts on any
// back end.
inline XDWScript FileSetup(const std::string& name) {
  return std::move(XDWScript(name).ExpectTitle(U("ZQV Audit - File Setup")).ExpectControl(SetupDlgID::Tables));
}

// The headless fixture, with readers of the headless controls.
class SetupDialogTest : public DialogsTest, public XShopModel {
 protected:
  // A message box: checks its text and presses a button.
  static XDWScript Message(const std::string& text, long button = kMsgDlgOK) {
    return std::move(XDWScript("message \"" + text.substr(0, 30) + "\"")
                         .ExpectControl(kMsgDlgLabelID)
                         .Do(
                             [text](XDWScriptContext& c) {
                               EXPECT_EQ(Utf8(XDWMemWindow::Of(*c.Window())->Control(kMsgDlgLabelID)->ustrText),
                                         text);
                             },
                             "check the message")
                         .Click(button));
  }
  static XDWScript SaveChanges(long button) {
    return Message("You have made changes to this Table's Audit Preferences.\rDo you want to save these changes?",
                   button);
  }

  // --- Reading the shown window --------------------------------------------------------
  static const stcDWMemControl& Control(XDWScriptContext& c, long id) {
    static const stcDWMemControl none;
    const stcDWMemControl* control = XDWMemWindow::Of(*c.Window())->Control(id);
    EXPECT_NE(control, nullptr) << id;
    return control ? *control : none;
  }
  static std::vector<std::string> Texts(const std::vector<UniString>& items) {
    std::vector<std::string> texts;
    for (const UniString& item : items) texts.push_back(Utf8(item));
    return texts;
  }
  // The rows a list box or pop-up shows.
  static std::vector<std::string> Rows(XDWScriptContext& c, long id) { return Texts(Control(c, id).vecItems); }
  static std::string Text(XDWScriptContext& c, long id) { return Utf8(Control(c, id).ustrText); }
  static bool Enabled(XDWScriptContext& c, long id) { return Control(c, id).bolEnabled; }
  static int Value(XDWScriptContext& c, long id) { return c.Window()->GetControlValue(id); }
};

}  // namespace dialogstest
