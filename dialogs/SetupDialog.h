// The File Setup dialog: table by table, which fields of a database file are
// audited and which custom log fields go with every audit record, and its two
// sub-dialogs, Specify User Defined Fields and Specify Custom Field.
//
// The dialog works on the plug-in's model of the file (the per-file tree of
// the state object, audit/structure/PluginVars.h): it shows the "Prefs" of one
// base table at a time and Save writes the shown settings back into that
// record, marks it "_Dirty" and names the file in the list of files whose
// table preferences wait to be saved; the idle step writes them into the
// file's "ZQV Audit Prefs" table. The dialog itself never touches the
// database.
//
// The table preference record ("Prefs" of a base table):
//   "Audit Type"     text  "Active Layout", "Specific Layout", "All Fields",
//                          "Pattern" or "User Defined"
//   "Layout Name"    text  the chosen layout ("" for none)
//   "Pattern Choice" text  "do" or "do not"
//   "Pattern Type"   text  "begin with", "end with" or "match regex"
//   "Pattern"        text  as typed
//   "User Fields"    list  field names
//   "Custom Fields"  list  name "=" calculation, line breaks written "<CR>"
//   "_Dirty"         integer 1 once saved by the dialog
//
// The tree may be rebuilt while the dialog waits for its user (a calculation
// verified in the host may reload the file's model), so the dialog keeps the
// file's name and looks the tree up again at every use; while it is open the
// state object's pump counter is held, so that idle time neither saves nor
// moves anything under it.
#pragma once

#include <memory>

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "dynwin/DWEvents.h"
#include "dynwin/DynamicWindow.h"
#include "sdk/FMXExprEnv.h"

class clsMultiVar;

// Layout ids of the File Setup dialog.
namespace SetupDlgID {
constexpr long Root = 100;
constexpr long Tabs = 101;
constexpr long FieldsPage = 102;
constexpr long CustomPage = 103;
constexpr long Save = 200;
constexpr long Close = 201;
constexpr long Specify = 202;
constexpr long Add = 209;
constexpr long Edit = 210;
constexpr long Remove = 211;
constexpr long Clear = 212;
constexpr long Tables = 300;
constexpr long Siblings = 301;
constexpr long AuditType = 302;  // radio controller of 303 to 307
constexpr long ActiveLayout = 303;
constexpr long SpecificLayout = 304;
constexpr long AllFields = 305;
constexpr long Pattern = 306;
constexpr long UserDefined = 307;
constexpr long Layouts = 308;
constexpr long PatternChoice = 309;
constexpr long PatternType = 310;
constexpr long PatternText = 311;
constexpr long CustomFields = 314;
}  // namespace SetupDlgID

// Layout ids of the Specify User Defined Fields dialog.
namespace UserFieldsDlgID {
constexpr long Root = 700;
constexpr long OK = 203;
constexpr long Cancel = 204;
constexpr long AddAll = 205;
constexpr long AddSelected = 206;
constexpr long RemoveSelected = 207;
constexpr long RemoveAll = 208;
constexpr long Available = 312;
constexpr long Chosen = 313;
}  // namespace UserFieldsDlgID

// Layout ids of the Specify Custom Field dialog.
namespace CustomFieldDlgID {
constexpr long Root = 700;
constexpr long OK = 203;
constexpr long Cancel = 204;
constexpr long Pilcrow = 213;
constexpr long NotEqual = 214;
constexpr long GreaterOrEqual = 215;
constexpr long LessOrEqual = 216;
constexpr long Name = 315;
constexpr long Calculation = 316;
constexpr long Verify = 317;
}  // namespace CustomFieldDlgID

// The File Setup dialog's events object and state.
class clsSetupDialogHelper : public clsDWEvents {
 public:
  explicit clsSetupDialogHelper(const UniString& fileName);
  ~clsSetupDialogHelper() override;
  clsSetupDialogHelper(const clsSetupDialogHelper&) = delete;
  clsSetupDialogHelper& operator=(const clsSetupDialogHelper&) = delete;

  void RadioControllerChange(long controllerID) override;
  void ButtonClick(long id, bool* close) override;
  void EditChange(long id) override;
  void ComboBoxChange(long id) override;
  // A double click in the custom field list edits that field.
  void ListBoxDoubleClick(long id, int index, bool several) override;

  // Copies the controls into the table's preference record, marks it and
  // names the file for saving. False, writing nothing, when the table or its
  // record is no longer in the tree.
  bool SavePrefs(const UniString& table);
  // Shows the table's preference record in the controls and clears the dirty
  // flag. When the table or its record is no longer in the tree the pop-up
  // goes back to the table shown so far and nothing changes.
  void SwitchPrefs(const UniString& table);
  // The Specify User Defined Fields dialog: true when OK closed it, and then
  // the user-defined fields are the names it chose.
  bool ShowSpecifyUserFieldsDialog();
  // The Specify Custom Field dialog. In: the name and calculation to show
  // (line breaks written "<CR>", in any case, which the calculation is
  // brought to); out, when it answers true: the accepted name (trimmed) and
  // calculation. inUse: the entries whose names the new one must not repeat.
  bool ShowSpecifyCustomFieldDialog(UniString* name, UniString* calculation, UniStringList* inUse);

  // --- The dialog's state, as the opening and the handlers leave it ------------
  bool IsDirty() const { return m_bolDirty; }
  const UniString& TableName() const { return m_ustrTableName; }
  const UniStringList& UserFieldNames() const { return *m_ulstUserFields; }
  const UniStringList& CustomFieldEntries() const { return *m_ulstCustomFields; }

 private:
  friend UniString ShowSetupDialog(const fmx::ExprEnv& environment, UniString fileName);

  // The base table's array of an occurrence name (or ID) of the file; the
  // error text of the look-up, empty when found.
  UniString FindTableArray(const UniString& table, clsMultiVar** array);
  void MarkDirty();
  void ClearDirty();
  // Enables the controls that go with the audit type and disables the others.
  void EnableCompanions(int choice);
  // Chooses the layout of that name in pop-up 308 (trimmed, any case); a
  // name that names no layout is appended to the pop-up and chosen; an empty
  // name chooses none.
  void ShowLayoutName(const UniString& name);
  // Asks whether to save the shown table's changes: Yes saves (a failed save
  // is reported and counts as Cancel). True when the caller may go on.
  bool SaveOrDropChanges();

  void SaveClicked();
  void CloseClicked(bool* close);
  void SpecifyClicked();
  void AddClicked();
  void EditClicked();
  void RemoveClicked();
  void ClearClicked();
  void TableChosen();

  clsDynamicWindow* m_udtWindow = nullptr;  // the File Setup window while shown
  std::unique_ptr<clsDynamicWindow> m_udtUserFieldsWindow;
  std::unique_ptr<clsDynamicWindow> m_udtCustomFieldWindow;
  int m_intTableIndex = 0;
  UniString m_ustrTableName;
  UniString m_ustrFileName;
  std::unique_ptr<UniStringList> m_ulstUserFields;
  std::unique_ptr<UniStringList> m_ulstCustomFields;
  bool m_bolDirty = false;
};

// Builds the File Setup dialog for the file (its name as "Get(FileName)"
// answers it) and runs it modally; answers when it has closed. The
// environment is not used. Answers the error text that kept the dialog from
// opening, empty otherwise; "The File Setup Dialog is already open." while
// another is.
UniString ShowSetupDialog(const fmx::ExprEnv& environment, UniString fileName);
