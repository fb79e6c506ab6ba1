// The File Setup dialog: opening, the table switch, Save and Close, and the
// custom field buttons. The sub-dialogs are in UserFieldsDialog.cpp and
// CustomFieldDialog.cpp.
#include "dialogs/SetupDialog.h"

#include <new>

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "core/ProductInfo.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/SetupDialogText.h"
#include "dynwin/DWLayout.h"
#include "dynwin/MessageDialog.h"

namespace {

using namespace SetupDlgID;

// The separator between a name and its ID or calculation. Pos looks it up, and UniString(kEquals)
// puts it back when Add and Edit rebuild an entry as "name=calculation" with no blanks around it.
constexpr unsigned short kEquals = '=';
constexpr unsigned short kReturn = 13;

// The audit types: the stored texts by choice, and the upper-case texts read
// back (blanks around them and letter case do not matter).
const char* const kAuditTypes[] = {"Active Layout", "Specific Layout", "All Fields", "Pattern", "User Defined"};
// Each key sits at the same index as its stored text in kAuditTypes. The index ChoiceOf finds is
// therefore both the radio controller's value and, when SavePrefs writes the choice back, the
// index into kAuditTypes.
const char* const kAuditTypeKeys[] = {"ACTIVE LAYOUT", "SPECIFIC LAYOUT", "ALL FIELDS", "PATTERN", "USER DEFINED"};
// Bounds the radio values SavePrefs accepts. A value outside 0 to 4, such as -1 for no selection,
// is stored as "Active Layout".
constexpr int kAuditTypeCount = 5;
// These are the radio controller's values. Its items are added one per id from ActiveLayout to
// UserDefined, in that order.
enum { atActiveLayout = 0, atSpecificLayout = 1, atAllFields = 2, atPattern = 3, atUserDefined = 4 };

// Pattern choice (pop-up 309) and type (pop-up 310): items, stored texts,
// upper-case texts read back. The stored "begin with" comes back through the
// default, as the reader compares with "BEGINS WITH".
const char* const kPatternChoiceItems[] = {"Fields that", "Fields that do not"};
// Indexed by the PatternChoice pop-up position. SavePrefs writes index 1 only when the pop-up
// shows 1, and index 0 otherwise.
const char* const kPatternChoices[] = {"do", "do not"};
// A stored "do not" upper-cases to "DO NOT" and selects item 1. A missing or unknown text selects
// item 0.
const char* const kPatternChoiceKeys[] = {"DO", "DO NOT"};
// Indexed by the PatternType pop-up position. SavePrefs keeps positions 1 and 2 and writes any
// other position as "begin with".
const char* const kPatternTypes[] = {"begin with", "end with", "match regex"};
const char* const kPatternTypeKeys[] = {"BEGINS WITH", "END WITH", "MATCH REGEX"};

// The companion controls of the audit types; each is enabled for one choice.
const struct {
  // The control that is enabled or disabled.
  long id;
  // The audit-type value for which the control is enabled. Every other value disables it.
  int choice;
} kCompanions[] = {
    {Layouts, atSpecificLayout}, {PatternChoice, atPattern}, {PatternType, atPattern},
    {PatternText, atPattern},    {Specify, atUserDefined},
};

// The choice a stored text names among the upper-case keys; 0 for any other.
template <std::size_t N>
int ChoiceOf(const UniString& stored, const char* const (&keys)[N]) {
  // Trimming and upper-casing let " pattern " match "PATTERN", which gives 3.
  const UniString key = stored.Trim().UpperCase();
  for (std::size_t i = 0; i < N; ++i)
    if (key == UniString(keys[i])) return static_cast<int>(i);
  // An empty, missing or unknown text shows the first item, so the dialog always has a valid
  // position to select.
  return 0;
}

// A variable of the record as text; the default when there is none.
UniString PrefText(clsMultiVar& prefs, const char* name, const UniString& missing = UniString()) {
  // GetVar finds the variable by name. A variable of any kind that is found is read back as its
  // text.
  clsMultiVar::iterator found;
  if (!prefs.GetVar(UniString(name), found)) return missing;
  return found->GetValue_AsString();
}

// Copies a list of the record into the output when it is a list.
void CopyPrefList(clsMultiVar& prefs, const char* name, UniStringList& out) {
  UniStringList* list = nullptr;
  // When the variable is missing or is no list, the output is left as it was. This is why
  // SwitchPrefs clears its lists before copying.
  if (FindList(prefs, UniString(name), &list) == tlFound) out.Assign(list);
}

// The name of an occurrence's line "name = ID" (a name may hold "=", an ID
// never does); the whole line when it has no "=".
UniString LineName(const UniString& line) {
  // A line with no "=" is taken whole as the name: "Contacts" gives "Contacts".
  return line.Pos(kEquals) > 0 ? ModelLineName(line) : line.Trim();
}

// The ID half of the line, trimmed so that it compares equal to trimmed sibling IDs.
UniString LineValue(const UniString& line) { return ModelLineValue(line).Trim(); }

// The name of a custom field's entry "name = calculation": up to the first
// "=", since the calculation may hold "=" itself; the whole entry without one.
UniString EntryName(const UniString& entry) {
  // Pos counts from 1 here, since Left(at - 1) keeps what comes before the "=". Example: "Total =
  // a = b" gives at 7, Left(6) gives "Total ", and trimming gives "Total".
  const int at = entry.Pos(kEquals);
  return (at > 0 ? entry.Left(at - 1) : entry).Trim();
}

// The occurrences the pop-up offers: every line of "TableIDs" whose ID is no
// occurrence of the plug-in's own tables, in order.
UniStringList OfferedTables(const UniStringList& tableIDs, clsMultiVar& tables) {
  // IDs of every occurrence of the plug-in's own tables. A table that does not resolve, or has no
  // SiblingIDs list, adds nothing; an empty ResolveTable answer means the table was found.
  UniStringList ownIDs;
  for (const char* own : kOwnTables) {
    clsMultiVar* array = nullptr;
    UniStringList* siblings = nullptr;
    if (ResolveTable(tables, UniString(own), &array).IsEmpty() &&
        FindList(*array, UniString("SiblingIDs"), &siblings) == tlFound) {
      for (const UniString& id : *siblings) ownIDs.Add(id.Trim());
    }
  }
  // The names kept follow the order of TableIDs, so item 0 is the table that the opening shows and
  // reads the preferences of.
  UniStringList offered;
  for (const UniString& line : tableIDs) {
    // The line's trimmed ID is looked up among the own IDs. A line whose ID is found is left out.
    if (ownIDs.IndexOf(LineValue(line), false) < 0) offered.Add(LineName(line));
  }
  return offered;
}

// One line per sibling ID: the name "TableIDs" pairs with it (IDs that it
// does not hold add no line).
UniStringList SiblingNames(const UniStringList& siblingIDs, const UniStringList& tableIDs) {
  // The output follows the order of the sibling IDs, not the order of TableIDs.
  UniStringList names;
  for (const UniString& id : siblingIDs) {
    for (const UniString& line : tableIDs) {
      // IDs are compared trimmed and ignoring case. The break stops a repeated ID in TableIDs from
      // adding a second line.
      if (LineValue(line).UpperCase() == id.Trim().UpperCase()) {
        names.Add(LineName(line));
        break;
      }
    }
  }
  return names;
}

// The first entry of the custom field list with that name (trimmed, any
// case); -1 for none.
int CustomEntryIndex(const UniStringList& entries, const UniString& name) {
  // Names are compared trimmed and ignoring case. Entries are found by name rather than by
  // position, since Edit puts its entry back at the end of the list while the list box item keeps
  // its place.
  const UniString key = name.Trim().UpperCase();
  for (unsigned int i = 0; i < entries.Count(); ++i)
    if (EntryName(entries.At(i)).UpperCase() == key) return static_cast<int>(i);
  // Edit reports an error on -1; Remove then deletes nothing.
  return -1;
}

// One File Setup dialog at a time: a calculation verified while one is open
// may call SetupFile again.
bool s_bolSetupDialogOpen = false;

// Sets the open flag while it lives and clears it when ShowSetupDialog leaves the block, even on
// an exception. Copying is barred so that no second object can clear the flag.
class XSetupOpenScope {
 public:
  XSetupOpenScope() { s_bolSetupDialogOpen = true; }
  ~XSetupOpenScope() { s_bolSetupDialogOpen = false; }
  XSetupOpenScope(const XSetupOpenScope&) = delete;
  XSetupOpenScope& operator=(const XSetupOpenScope&) = delete;
};

// What the opening reads of the tree, looked up in the order of the checks.
struct stcSetupSource {
  // These pointers point into the plug-in variable tree and own nothing. They stay usable only
  // while the tree is unchanged.
  UniStringList* tableIDs = nullptr;
  UniStringList* layoutIDs = nullptr;
  UniStringList* siblingIDs = nullptr;
  clsMultiVar* prefs = nullptr;
  // The table names the Tables pop-up offers. The first one is the table whose SiblingIDs and
  // Prefs the other fields hold.
  UniStringList offered;
};

// tlMissing gives "Could not load X Variable."; any other failed lookup gives "X Variable is
// invalid." Example: MissingOrInvalid(tlMissing, "Prefs") answers "Could not load Prefs Variable."
UniString MissingOrInvalid(enumTreeLookup result, const char* variable) {
  if (result == tlMissing) return UniString("Could not load ") + UniString(variable) + UniString(" Variable.");
  return UniString(variable) + UniString(" Variable is invalid.");
}

// Follows the file branch to TableIDs, then Tables, the first offered table, its SiblingIDs and
// Prefs, and finally the branch's LayoutIDs. It stops at the first failure with that failure's
// message. An empty answer means every field of the source is set.
UniString ReadSetupSource(const UniString& fileName, stcSetupSource& source) {
  if (!m_udtPluginVars) return UniString("Plug-in Variables Class is NULL.");
  if (fileName.IsEmpty()) return UniString("You must specify a File Name.");
  clsMultiVar* branch = nullptr;
  enumTreeLookup found = FindArray(m_udtPluginVars->m_udtVars, fileName, &branch);
  if (found != tlFound) return MissingOrInvalid(found, "File");
  found = FindList(*branch, UniString("TableIDs"), &source.tableIDs);
  if (found != tlFound) return MissingOrInvalid(found, "TableIDs");
  clsMultiVar* tables = nullptr;
  found = FindArray(*branch, UniString("Tables"), &tables);
  if (found != tlFound) return MissingOrInvalid(found, "Tables");
  source.offered = OfferedTables(*source.tableIDs, *tables);
  // Every listed occurrence belongs to the plug-in's own tables, so there is nothing to set up.
  if (source.offered.Count() == 0) return UniString("No Tables Found.");
  clsMultiVar* table = nullptr;
  // ResolveTable answers an error text, and an empty text on success.
  UniString error = ResolveTable(*tables, source.offered.At(0), &table);
  if (error.IsNotEmpty()) return error;
  found = FindList(*table, UniString("SiblingIDs"), &source.siblingIDs);
  if (found != tlFound) return MissingOrInvalid(found, "SiblingIDs");
  found = FindArray(*table, UniString("Prefs"), &source.prefs);
  if (found != tlFound) return MissingOrInvalid(found, "Prefs");
  found = FindList(*branch, UniString("LayoutIDs"), &source.layoutIDs);
  if (found != tlFound) return MissingOrInvalid(found, "LayoutIDs");
  return UniString();
}

// The layout tree of the dialog, showing the first offered table.
void BuildSetupLayout(const stcSetupSource& source, const clsSetupDialogHelper& helper, clsDWLayoutObject& root) {
  clsMultiVar& prefs = *source.prefs;
  // Worked out once. This value sets the radio controller and, through the lambda below, which
  // companion controls start enabled.
  const int choice = ChoiceOf(PrefText(prefs, "Audit Type", UniString(kAuditTypes[0])), kAuditTypeKeys);

  root.MakeMeAVBox(Root, UniString());
  clsDWLayoutObject* row = root.AddHBox(700, UniString());
  row->AddLabel(701, UniString("Table Name"), 100);
  clsDWLayoutObject* tables = row->AddComboBox(Tables, UniString(), 200);
  tables->AssignText(&source.offered);
  // Position 0 is the first offered table, which matches the table the helper starts on
  // (m_intTableIndex 0).
  tables->SetValue(0);

  row = root.AddHBox(702, UniString());
  row->AddLabel(703, UniString("Siblings"), 100);
  clsDWLayoutObject* siblings = row->AddEdit(Siblings, UniString(), 200, 50, /*password=*/false,
                                             /*readOnly=*/true, /*multiLine=*/true, /*selectAllOnEntry=*/true);
  // The siblings are shown by name. An ID with no line in TableIDs is left out of the list.
  const UniStringList siblingLines = SiblingNames(*source.siblingIDs, *source.tableIDs);
  siblings->AssignText(&siblingLines);

  clsDWLayoutObject* tabs = root.AddTabControl(SetupDlgID::Tabs);
  clsDWLayoutObject* page = tabs->AddTab(FieldsPage, UniString("Fields"), true);
  page->AddLabel(704, UniString("Fields to Audit:"));
  clsDWLayoutObject* controller = page->AddRadioController(AuditType);
  // One item per radio id, with the id's number as the item text.
  for (long id = ActiveLayout; id <= UserDefined; ++id) controller->AddItem(UniString(id));
  controller->SetValue(choice);
  // A control listed in kCompanions is enabled only when its choice equals the stored one; any
  // other control is enabled. Example: choice 3 (Pattern) enables PatternChoice, PatternType and
  // PatternText, and disables Layouts and Specify.
  const auto enabled = [choice](long id) {
    for (const auto& companion : kCompanions)
      if (companion.id == id) return companion.choice == choice;
    return true;
  };

  page->AddRadioButton(ActiveLayout, AuditType, UniString(kAuditTypes[atActiveLayout]))
      ->SetHint(UniString(kHintActiveLayout));
  row = page->AddHBox(705, UniString());
  row->AddRadioButton(SpecificLayout, AuditType, UniString("Specific Layout:"))->SetHint(UniString(kHintSpecificLayout));
  row->AddFill(706);
  clsDWLayoutObject* layouts = row->AddComboBox(Layouts, UniString());
  const UniString layoutName = PrefText(prefs, "Layout Name").Trim();
  // -1 while no layout line matches the stored "Layout Name", ignoring case.
  int chosenLayout = -1;
  for (const UniString& line : *source.layoutIDs) {
    const UniString name = LineName(line);
    if (chosenLayout < 0 && layoutName.IsNotEmpty() && name.UpperCase() == layoutName.UpperCase())
      chosenLayout = layouts->pItems ? static_cast<int>(layouts->pItems->Count()) : 0;
    layouts->AddItem(name);
  }
  // A layout that is no longer in the file stays chosen, so that Save keeps it.
  if (chosenLayout < 0 && layoutName.IsNotEmpty()) {
    // The missing name goes at the end, at the position equal to the current count.
    chosenLayout = layouts->pItems ? static_cast<int>(layouts->pItems->Count()) : 0;
    layouts->AddItem(layoutName);
  }
  // With no stored layout name, SetValue is not called for the pop-up.
  if (chosenLayout >= 0) layouts->SetValue(chosenLayout);
  layouts->SetHint(UniString(kHintLayouts));
  layouts->SetEnabled(enabled(Layouts));

  page->AddRadioButton(AllFields, AuditType, UniString(kAuditTypes[atAllFields]))->SetHint(UniString(kHintAllFields));
  row = page->AddHBox(707, UniString());
  row->AddRadioButton(Pattern, AuditType, UniString("Pattern:"))->SetHint(UniString(kHintPattern));
  row->AddFill(708);
  clsDWLayoutObject* combo = row->AddComboBox(PatternChoice, UniString(), 150);
  for (const char* item : kPatternChoiceItems) combo->AddItem(UniString(item));
  // The stored text is turned into a pop-up position through the upper-case keys; an unknown text
  // gives 0.
  combo->SetValue(ChoiceOf(PrefText(prefs, "Pattern Choice"), kPatternChoiceKeys));
  combo->SetEnabled(enabled(PatternChoice));
  combo = row->AddComboBox(PatternType, UniString(), 120);
  for (const char* item : kPatternTypes) combo->AddItem(UniString(item));
  combo->SetValue(ChoiceOf(PrefText(prefs, "Pattern Type"), kPatternTypeKeys));
  combo->SetEnabled(enabled(PatternType));
  clsDWLayoutObject* pattern = row->AddEdit(PatternText, PrefText(prefs, "Pattern"), 150, 0,
                                            /*password=*/false, /*readOnly=*/false, /*multiLine=*/false,
                                            /*selectAllOnEntry=*/true);
  pattern->SetHint(UniString(kHintPatternText));
  pattern->SetEnabled(enabled(PatternText));

  row = page->AddHBox(709, UniString());
  row->AddRadioButton(UserDefined, AuditType, UniString(kAuditTypes[atUserDefined]))->SetHint(UniString(kHintUserDefined));
  row->AddFill(710);
  row->AddButton(Specify, UniString("Specify..."))->SetEnabled(enabled(Specify));

  page = tabs->AddTab(CustomPage, UniString("Custom Log Fields"), true);
  page->AddLabel(711, UniString("Define Custom Fields to add with every Audit Record:"));
  row = page->AddHBox(712, UniString());
  row->AddButton(Add, UniString("Add"), 95);
  row->AddButton(SetupDlgID::Edit, UniString("Edit"), 95);
  row->AddButton(Remove, UniString("Remove"), 95);
  row->AddButton(Clear, UniString("Clear"), 95);
  row = page->AddHBox(713, UniString());
  clsDWLayoutObject* list = row->AddListBox(CustomFields, 0, 150, false, true);
  // The list box shows names only. The full "name=calculation" entries stay in the helper's list.
  for (const UniString& entry : helper.CustomFieldEntries()) list->AddItem(EntryName(entry));

  row = root.AddHBox(714, UniString());
  // Close does not close the window by itself. CloseClicked sets *close once the unsaved-changes
  // question allows it.
  row->AddButton(Close, UniString("Close"), 0, 0, /*isDefault=*/false, /*isCancel=*/true,
                 /*closesWindow=*/false);
  row->AddFill(715);
  // Save starts disabled: MarkDirty enables it and ClearDirty disables it again.
  row->AddButton(Save, UniString("Save"))->SetEnabled(false);
}

}  // namespace

// --- Opening -----------------------------------------------------------------------------

UniString ShowSetupDialog(const fmx::ExprEnv&, UniString fileName) {
  clsFuncDebug trace(UniString("ShowSetupDialog"), dlFull);
  UniString error;
  // A second call while the dialog is open answers an error and touches neither the tree nor the
  // flag.
  if (s_bolSetupDialogOpen) {
    error = UniString("The File Setup Dialog is already open.");
  } else {
    XSetupOpenScope open;
    // Idle time saves and moves nothing while the dialog holds the tree.
    clsPumpGuard pumping(m_udtPluginVars);
    // The trimmed name is the one used both for the lookup and as the helper's file name, which
    // SavePrefs later adds to the dirty list.
    fileName = fileName.Trim();
    stcSetupSource source;
    error = ReadSetupSource(fileName, source);
    if (error.IsEmpty()) {
      clsSetupDialogHelper helper(fileName);
      // The helper's lists start as copies of the first table's lists. A table without such a list
      // leaves the helper's list empty.
      CopyPrefList(*source.prefs, "User Fields", *helper.m_ulstUserFields);
      CopyPrefList(*source.prefs, "Custom Fields", *helper.m_ulstCustomFields);
      helper.m_ustrTableName = source.offered.At(0);
      // Kept equal to the pop-up's initial position so that SwitchPrefs and TableChosen can put
      // the pop-up back.
      helper.m_intTableIndex = 0;

      clsDWLayoutObject root;
      BuildSetupLayout(source, helper, root);
      clsDWLayout layout;
      layout.SetLayout(root);
      layout.SetTitle(UniString(kProductName) + UniString(" - File Setup"));
      layout.SetResizable(true, true);
      layout.SetLiveResize(true);

      std::unique_ptr<clsDynamicWindow> window;
      // Only an allocation failure is caught here. The window then stays null and the error is
      // reported.
      try {
        window = std::make_unique<clsDynamicWindow>();
      } catch (const std::bad_alloc&) {
        error = UniString("Could not create File Setup Dialog.");
      }
      if (window) {
        window->SetWindowType(kDWModalWindow);
        // Events reach the helper from here on. Handlers that check m_udtWindow do nothing until
        // the window is built and the pointer set.
        window->SetEventsObject(&helper);
        if (!window->BuildWindow(layout, 0, 0, 0, 0)) {
          error = UniString("Could not build File Setup Dialog.");
        } else {
          helper.m_udtWindow = window.get();
          window->MyShow();
        }
        // The helper's pointer is cleared and the window is detached from the helper before the
        // window is destroyed, so no event reaches the helper through a stale pointer.
        helper.m_udtWindow = nullptr;
        window->SetEventsObject(nullptr);
      }
    }
  }
  // An empty answer means the dialog was shown. Any error is traced at the error level and
  // returned.
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

// --- The helper --------------------------------------------------------------------------

clsSetupDialogHelper::clsSetupDialogHelper(const UniString& fileName)
    : m_ustrFileName(fileName),
      m_ulstUserFields(std::make_unique<UniStringList>()),
      m_ulstCustomFields(std::make_unique<UniStringList>()) {}

// The two lists are freed by their unique_ptr members.
clsSetupDialogHelper::~clsSetupDialogHelper() = default;

UniString clsSetupDialogHelper::FindTableArray(const UniString& table, clsMultiVar** array) {
  if (!m_udtPluginVars) return UniString("Plug-in Variables Class is NULL.");
  // The table is looked up again under the file's branch on every call, so each save or switch
  // sees the tree as it is now.
  return FindTable(m_udtPluginVars->m_udtVars, m_ustrFileName, table, array);
}

// m_bolDirty and the Save button's enabled state change together. The window check lets this run
// before the window is built.
void clsSetupDialogHelper::MarkDirty() {
  m_bolDirty = true;
  if (m_udtWindow) m_udtWindow->EnableControl(Save);
}

void clsSetupDialogHelper::ClearDirty() {
  m_bolDirty = false;
  if (m_udtWindow) m_udtWindow->DisableControl(Save);
}

// Each companion is enabled only for its own choice. A value that matches no entry, such as -1,
// disables all five.
void clsSetupDialogHelper::EnableCompanions(int choice) {
  for (const auto& companion : kCompanions) {
    if (companion.choice == choice)
      m_udtWindow->EnableControl(companion.id);
    else
      m_udtWindow->DisableControl(companion.id);
  }
}

// Shows a stored layout name. An empty name clears the selection with -1. A name among the items,
// ignoring case and blanks, is selected by position. Any other name is written as the combo box
// text, so Save reads it back unchanged.
void clsSetupDialogHelper::ShowLayoutName(const UniString& name) {
  const UniString wanted = name.Trim();
  if (wanted.IsEmpty()) {
    m_udtWindow->UpdateControlValue(Layouts, -1);
    return;
  }
  const clsDWLayoutObject* layouts = WindowObject(*m_udtWindow, Layouts);
  if (layouts && layouts->pItems) {
    for (unsigned int i = 0; i < layouts->pItems->Count(); ++i) {
      if (layouts->pItems->At(i).Trim().UpperCase() == wanted.UpperCase()) {
        m_udtWindow->UpdateControlValue(Layouts, static_cast<int>(i));
        return;
      }
    }
  }
  m_udtWindow->UpdateComboBoxText(Layouts, wanted);
}

// Writes the controls and both lists into the table's Prefs in the tree, sets "_Dirty" and names
// the file for the idle step. It answers false, having written nothing, when there is no window or
// the table or its Prefs cannot be found.
bool clsSetupDialogHelper::SavePrefs(const UniString& table) {
  if (!m_udtWindow) return false;
  clsMultiVar* tableArray = nullptr;
  clsMultiVar* prefs = nullptr;
  if (FindTableArray(table, &tableArray).IsNotEmpty() || FindArray(*tableArray, UniString("Prefs"), &prefs) != tlFound)
    return false;
  // An out-of-range value, such as -1, is stored as "Active Layout".
  const int choice = m_udtWindow->GetControlValue(AuditType);
  prefs->SetStringVar(UniString("Audit Type"),
                      UniString(kAuditTypes[choice >= 0 && choice < kAuditTypeCount ? choice : atActiveLayout]));
  // The combo box text is stored rather than its position, so a name missing from the file's
  // layouts is kept.
  prefs->SetStringVar(UniString("Layout Name"), m_udtWindow->GetComboBoxText(Layouts));
  prefs->SetStringVar(UniString("Pattern Choice"),
                      UniString(kPatternChoices[m_udtWindow->GetControlValue(PatternChoice) == 1 ? 1 : 0]));
  const int type = m_udtWindow->GetControlValue(PatternType);
  prefs->SetStringVar(UniString("Pattern Type"), UniString(kPatternTypes[type == 1 || type == 2 ? type : 0]));
  prefs->SetStringVar(UniString("Pattern"), m_udtWindow->GetEditText(PatternText));
  prefs->SetListVar(UniString("User Fields"), m_ulstUserFields.get(), false);
  prefs->SetListVar(UniString("Custom Fields"), m_ulstCustomFields.get(), false);
  prefs->SetIntegerVar(UniString("_Dirty"), 1L);
  // Named again at every save; the idle step takes the file off when saved.
  if (!m_udtPluginVars->m_ulstDirtyPrefsFiles) m_udtPluginVars->m_ulstDirtyPrefsFiles = new UniStringList();
  m_udtPluginVars->m_ulstDirtyPrefsFiles->Add(m_ustrFileName);
  return true;
}

// Loads a table's preferences into the controls. If the table or its lists can no longer be found,
// the pop-up is put back to the table the controls still show.
void clsSetupDialogHelper::SwitchPrefs(const UniString& table) {
  if (!m_udtWindow) return;
  clsMultiVar* tableArray = nullptr;
  clsMultiVar* prefs = nullptr;
  UniStringList* siblingIDs = nullptr;
  UniStringList* tableIDs = nullptr;
  clsMultiVar* branch = nullptr;
  if (!m_udtPluginVars || FindTableArray(table, &tableArray).IsNotEmpty() ||
      FindList(*tableArray, UniString("SiblingIDs"), &siblingIDs) != tlFound ||
      FindArray(*tableArray, UniString("Prefs"), &prefs) != tlFound ||
      FindArray(m_udtPluginVars->m_udtVars, m_ustrFileName, &branch) != tlFound ||
      FindList(*branch, UniString("TableIDs"), &tableIDs) != tlFound) {
    // The pop-up keeps showing the table whose settings the controls show.
    DebugOutput(dlWarning, UniString("File Setup: the preferences of \"") + table +
                               UniString("\" are no longer loaded; the table stays as it was."));
    m_udtWindow->UpdateControlValue(Tables, m_intTableIndex);
    return;
  }
  // The pop-up already shows the new table, so its position becomes the one to return to later.
  m_intTableIndex = m_udtWindow->GetControlValue(Tables);
  m_ustrTableName = table;

  UniStringList siblingLines = SiblingNames(*siblingIDs, *tableIDs);
  m_udtWindow->UpdateMultiLineEditText(Siblings, &siblingLines);

  // An unknown or missing "Audit Type" selects Active Layout and enables only the Active Layout
  // companions, which disables all five.
  const int choice = ChoiceOf(PrefText(*prefs, "Audit Type", UniString(kAuditTypes[0])), kAuditTypeKeys);
  EnableCompanions(choice);
  m_udtWindow->UpdateControlValue(AuditType, choice);
  ShowLayoutName(PrefText(*prefs, "Layout Name"));
  m_udtWindow->UpdateControlValue(PatternChoice, ChoiceOf(PrefText(*prefs, "Pattern Choice"), kPatternChoiceKeys));
  m_udtWindow->UpdateControlValue(PatternType, ChoiceOf(PrefText(*prefs, "Pattern Type"), kPatternTypeKeys));
  m_udtWindow->UpdateEditText(PatternText, PrefText(*prefs, "Pattern"));

  // The lists are cleared first, because CopyPrefList leaves a list unchanged when the new table
  // lacks it. Otherwise the old table's fields would carry over.
  m_ulstUserFields->Clear();
  CopyPrefList(*prefs, "User Fields", *m_ulstUserFields);
  m_ulstCustomFields->Clear();
  CopyPrefList(*prefs, "Custom Fields", *m_ulstCustomFields);
  // The list box is refilled from the new entries, name by name.
  m_udtWindow->ClearListBox(CustomFields);
  for (const UniString& entry : *m_ulstCustomFields) m_udtWindow->AddListBoxItem(CustomFields, EntryName(entry));
  // The controls now match the stored preferences, so there is nothing to save.
  ClearDirty();
}

// --- Events ------------------------------------------------------------------------------

void clsSetupDialogHelper::RadioControllerChange(long controllerID) {
  RunDialogHandler("clsSetupDialogHelper::RadioControllerChange", [this, controllerID] {
    // Only the audit-type controller counts. Its new value marks the dialog dirty and enables the
    // matching companions.
    if (controllerID != AuditType || !m_udtWindow) return;
    MarkDirty();
    EnableCompanions(m_udtWindow->GetControlValue(AuditType));
  });
}

void clsSetupDialogHelper::EditChange(long id) {
  RunDialogHandler("clsSetupDialogHelper::EditChange", [this, id] {
    // Only edits to the pattern text count as changes.
    if (id == PatternText) MarkDirty();
  });
}

void clsSetupDialogHelper::ComboBoxChange(long id) {
  RunDialogHandler("clsSetupDialogHelper::ComboBoxChange", [this, id] {
    // A table change goes through TableChosen, which may first ask whether to save. The other
    // three pop-ups only mark the dialog dirty.
    if (id == Tables)
      TableChosen();
    else if (id == Layouts || id == PatternChoice || id == PatternType)
      MarkDirty();
  });
}

void clsSetupDialogHelper::ListBoxDoubleClick(long id, int, bool) {
  RunDialogHandler("clsSetupDialogHelper::ListBoxDoubleClick", [this, id] {
    // A double-click on a custom field works like the Edit button.
    if (id == CustomFields) EditClicked();
  });
}

void clsSetupDialogHelper::ButtonClick(long id, bool* close) {
  RunDialogHandler("clsSetupDialogHelper::ButtonClick", [this, id, close] {
    // Clicks that arrive while no window is set are ignored.
    if (!m_udtWindow) return;
    switch (id) {
      case Save:
        SaveClicked();
        break;
      case Close:
        CloseClicked(close);
        break;
      case Specify:
        SpecifyClicked();
        break;
      case Add:
        AddClicked();
        break;
      case SetupDlgID::Edit:
        EditClicked();
        break;
      case Remove:
        RemoveClicked();
        break;
      case Clear:
        ClearClicked();
        break;
      default:
        break;
    }
  });
}

// Answers true when the caller may go on: after No, or after Yes with a successful save. Yes saves
// to m_ustrTableName, the table the controls show, even when the pop-up already shows another one.
bool clsSetupDialogHelper::SaveOrDropChanges() {
  const int answer = MessageDialog(UniString(kSaveChangesQuestion), MsgDlg_YesNoCancel, UniString("Save Changes?"),
                                   nullptr, UniString(), 0);
  if (answer == kMsgDlgNo) return true;
  if (answer != kMsgDlgYes) return false;  // Cancel, or no answer at all: the changes stay
  if (!SavePrefs(m_ustrTableName)) {
    ShowDialogError(UniString(kCouldNotSavePrefs));
    return false;
  }
  ClearDirty();
  return true;
}

// On failure the dialog stays dirty and Save stays enabled, so the user can try again.
void clsSetupDialogHelper::SaveClicked() {
  if (SavePrefs(m_ustrTableName))
    ClearDirty();
  else
    ShowDialogError(UniString(kCouldNotSavePrefs));
}

// The window closes when nothing is unsaved, or when the user saved or dropped the changes. Cancel
// or a failed save keeps it open.
void clsSetupDialogHelper::CloseClicked(bool* close) {
  *close = !m_bolDirty || SaveOrDropChanges();
}

// Runs after the pop-up has already changed. If the user keeps the changes, the pop-up goes back
// to m_intTableIndex and the controls stay as they are.
void clsSetupDialogHelper::TableChosen() {
  if (m_bolDirty && !SaveOrDropChanges()) {
    m_udtWindow->UpdateControlValue(Tables, m_intTableIndex);
    return;
  }
  SwitchPrefs(m_udtWindow->GetComboBoxText(Tables));
}

// Only a true answer from the user-fields sub-dialog marks the dialog dirty.
void clsSetupDialogHelper::SpecifyClicked() {
  if (ShowSpecifyUserFieldsDialog()) MarkDirty();
}

void clsSetupDialogHelper::AddClicked() {
  UniString name;
  UniString calculation;
  // The sub-dialog receives the current entries so that it can check the new name against the
  // names in use.
  if (!ShowSpecifyCustomFieldDialog(&name, &calculation, m_ulstCustomFields.get())) return;
  // The entry goes at the end of the list, and its name at the end of the list box.
  m_ulstCustomFields->Add(name + UniString(kEquals) + calculation);
  m_udtWindow->AddListBoxItem(CustomFields, name);
  MarkDirty();
}

void clsSetupDialogHelper::EditClicked() {
  // An empty list box reports that there are no custom fields, before the selection is checked.
  if (m_udtWindow->GetListBoxItemCount(CustomFields, false) == 0) {
    ShowDialogError(UniString(kNoCustomFields));
    return;
  }
  const int selected = m_udtWindow->GetListBoxSelection(CustomFields, -1);
  if (selected < 0) {
    ShowDialogError(UniString("Please select a Custom Field to Edit."));
    return;
  }
  // The selected item's text is both the starting name for the sub-dialog and the key that finds
  // the entry.
  UniString name = m_udtWindow->GetListBoxItemText(CustomFields, static_cast<unsigned int>(selected));
  const int index = CustomEntryIndex(*m_ulstCustomFields, name);
  if (index < 0) {
    ShowDialogError(UniString("Could not find Custom Field in List."));
    return;
  }
  // The entry leaves the list while it is edited, so that keeping its name
  // passes the check against the names in use; it comes back at the end.
  const UniString entry = m_ulstCustomFields->At(static_cast<unsigned int>(index));
  m_ulstCustomFields->Delete(static_cast<unsigned int>(index));
  const int equals = entry.Pos(kEquals);
  // Everything after the first "=" is the calculation, so any "=" inside the calculation survives.
  // An entry with no "=" gets an empty calculation.
  UniString calculation = equals > 0 ? entry.SubString(equals + 1, -1) : UniString();
  if (ShowSpecifyCustomFieldDialog(&name, &calculation, m_ulstCustomFields.get())) {
    // The edited entry goes at the end of the list while the list box item changes in place. This
    // is why entries are always found by name.
    m_ulstCustomFields->Add(name + UniString(kEquals) + calculation);
    m_udtWindow->UpdateListBoxSelectedItemText(CustomFields, name);
    MarkDirty();
  } else {
    // On cancel the original entry is added back unchanged, and the dialog is not marked dirty.
    m_ulstCustomFields->Add(entry);
  }
}

void clsSetupDialogHelper::RemoveClicked() {
  if (m_udtWindow->GetListBoxItemCount(CustomFields, false) == 0) {
    ShowDialogError(UniString(kNoCustomFields));
    return;
  }
  if (m_udtWindow->GetListBoxSelection(CustomFields, -1) < 0) {
    ShowDialogError(UniString("Please select a Custom Field to Remove."));
    return;
  }
  const UniString name = m_udtWindow->GetListBoxSelectedItemText(CustomFields);
  const UniString question = UniString("Are you sure you want to Remove the Custom Field named \"") + name +
                             UniString("\"?");
  // Only an explicit Yes removes the field. The dialog's default button is No.
  if (MessageDialog(question, MsgDlg_NoYesNoDefault, UniString(), nullptr, UniString(), 0) != kMsgDlgYes) return;
  m_udtWindow->RemoveListBoxSelectedItem(CustomFields, false);
  const int index = CustomEntryIndex(*m_ulstCustomFields, name);
  // Only the first entry with that name is deleted. The dialog is marked dirty even when no entry
  // matched.
  if (index >= 0) m_ulstCustomFields->Delete(static_cast<unsigned int>(index));
  MarkDirty();
}

void clsSetupDialogHelper::ClearClicked() {
  if (m_udtWindow->GetListBoxItemCount(CustomFields, false) == 0) {
    ShowDialogError(UniString(kNoCustomFields));
    return;
  }
  // Only an explicit Yes clears the fields. The list box and the entries are emptied together.
  if (MessageDialog(UniString("Are you sure you want to Clear all Custom Fields?"), MsgDlg_NoYesNoDefault, UniString(),
                    nullptr, UniString(), 0) != kMsgDlgYes)
    return;
  m_udtWindow->ClearListBox(CustomFields);
  m_ulstCustomFields->Clear();
  MarkDirty();
}
