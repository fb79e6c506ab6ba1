// The Specify User Defined Fields dialog: the table's fields that may be
// audited on the left, the chosen ones on the right, four buttons (and double
// clicks) moving names between them. OK hands the chosen names to the File
// Setup dialog.
#include <algorithm>
#include <new>
#include <vector>

#include "audit/structure/ModelTree.h"
#include "core/NamedValues.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/SetupDialogText.h"
#include "dynwin/DWLayout.h"

namespace {

using namespace UserFieldsDlgID;

// The events object of the sub-dialog's window.
class clsSUFDialogHelper : public clsDWEvents {
 public:
  // The helper does not own the window; it only keeps the address, so the window must outlive it.
  explicit clsSUFDialogHelper(clsDynamicWindow& window) : m_udtWindow(&window) {}

  void ButtonClick(long id, bool* close) override;
  void ListBoxChange(long id, int index, bool several) override;
  void ListBoxDoubleClick(long id, int index, bool several) override;

  bool Accepted() const { return m_bolOK; }

 private:
  // Moves every item, or the selected ones, of one list box to the other.
  void MoveAll(long from, long to);
  void MoveSelected(long from, long to);
  // The buttons after names moved to the chosen list, or back.
  void AfterChoosing();
  void AfterReturning();
  bool HasItems(long id) { return m_udtWindow->GetListBoxItemCount(id, false) > 0; }
  // A negative answer from the selection query counts as nothing selected.
  bool HasSelection(long id) { return m_udtWindow->GetListBoxSelection(id, -1) >= 0; }

  clsDynamicWindow* m_udtWindow;
  bool m_bolOK = false;
};

// Reads every item (false: not only the selected ones), empties the source and appends the names
// to the target in the order they were read.
void clsSUFDialogHelper::MoveAll(long from, long to) {
  UniStringList names;
  m_udtWindow->GetListBoxItems(from, &names, false);
  m_udtWindow->ClearListBox(from);
  m_udtWindow->AddListBoxItems(to, &names);
}

// The same as MoveAll, but only the selected items move and the rest stay in the source list.
void clsSUFDialogHelper::MoveSelected(long from, long to) {
  UniStringList names;
  m_udtWindow->GetListBoxItems(from, &names, true);
  m_udtWindow->RemoveListBoxSelectedItem(from, true);
  m_udtWindow->AddListBoxItems(to, &names);
}

// The selection has left the available list, so AddSelected goes off; the chosen list now has
// items, so RemoveAll goes on. RemoveSelected is left as it was.
void clsSUFDialogHelper::AfterChoosing() {
  if (!HasItems(Available)) m_udtWindow->DisableControl(AddAll);
  m_udtWindow->DisableControl(AddSelected);
  m_udtWindow->EnableControl(RemoveAll);
}

void clsSUFDialogHelper::AfterReturning() {
  if (!HasItems(Chosen)) m_udtWindow->DisableControl(RemoveAll);
  m_udtWindow->DisableControl(RemoveSelected);
  m_udtWindow->EnableControl(AddAll);
}

// OK and Cancel set *close themselves because both are built with closesWindow false; the caller
// reads Accepted() after the modal run ends.
void clsSUFDialogHelper::ButtonClick(long id, bool* close) {
  RunDialogHandler("clsSUFDialogHelper::ButtonClick", [this, id, close] {
    switch (id) {
      case OK:
        m_bolOK = true;
        *close = true;
        break;
      case Cancel:
        m_bolOK = false;
        *close = true;
        break;
      case AddAll:
        // Each move is skipped when there is nothing to move, so the button states are then left
        // unchanged.
        if (!HasItems(Available)) break;
        MoveAll(Available, Chosen);
        AfterChoosing();
        break;
      case AddSelected:
        if (!HasSelection(Available)) break;
        MoveSelected(Available, Chosen);
        AfterChoosing();
        break;
      case RemoveSelected:
        if (!HasSelection(Chosen)) break;
        MoveSelected(Chosen, Available);
        AfterReturning();
        break;
      case RemoveAll:
        if (!HasItems(Chosen)) break;
        MoveAll(Chosen, Available);
        AfterReturning();
        break;
      default:
        break;
    }
  });
}

void clsSUFDialogHelper::ListBoxChange(long id, int index, bool) {
  RunDialogHandler("clsSUFDialogHelper::ListBoxChange", [this, id, index] {
    // Maps each list to the button that moves its selection; events from any other list are
    // ignored.
    const long button = id == Available ? AddSelected : id == Chosen ? RemoveSelected : 0;
    if (button == 0) return;
    if (index >= 0)
      m_udtWindow->EnableControl(button);
    else
      m_udtWindow->DisableControl(button);
  });
}

void clsSUFDialogHelper::ListBoxDoubleClick(long id, int index, bool several) {
  RunDialogHandler("clsSUFDialogHelper::ListBoxDoubleClick", [this, id, index, several] {
    if (id != Available && id != Chosen) return;
    const long to = id == Available ? Chosen : Available;
    // With several items selected, all of them move; otherwise only the clicked item moves, and a
    // negative index moves nothing. The buttons are updated in every case.
    if (several) {
      MoveSelected(id, to);
    } else if (index >= 0) {
      const UniString name = m_udtWindow->GetListBoxItemText(id, static_cast<unsigned int>(index));
      m_udtWindow->RemoveListBoxItem(id, static_cast<unsigned int>(index));
      m_udtWindow->AddListBoxItem(to, name);
    }
    if (id == Available)
      AfterChoosing();
    else
      AfterReturning();
  });
}

// The error texts of the look-ups, each with the advice to reopen the dialog.
UniString Reopen(const UniString& error) {
  // Keeps a trailing " (2)" last, e.g. "Lookup failed. (2)" becomes "Lookup failed.  Try closing
  // and reopening the File Setup Dialog. (2)"; any other error simply has the advice appended.
  const UniString second(" (2)");
  if (error.Length() > second.Length() && error.Right(second.Length()) == second)
    return error.Left(error.Length() - second.Length()) + UniString(kTryReopening) + second;
  return error + UniString(kTryReopening);
}

// The fields of the table that may be chosen: neither the plug-in's two
// audit fields nor calculations nor summaries, nor a name already chosen.
UniStringList AvailableFields(const UniStringList& fieldTypes, const UniStringList& chosen) {
  // Names are compared in upper case, so the two audit fields are excluded in any spelling.
  static const UniString kTimestamp("ZQV AUDIT TIMESTAMP");
  static const UniString kTrigger("ZQV AUDIT TRIGGER");
  static const UniString kCalculation("CALCULATION");
  static const UniString kSummary("SUMMARY");
  UniStringList available;
  for (const UniString& line : fieldTypes) {
    // Each line is "name=type" with Pos counting from 1: for "Amount=Number", equals is 7, Left(6)
    // gives "Amount" and SubString(8, -1) gives "Number". Without "=", the whole trimmed line is
    // the name and the type is empty.
    const int equals = line.Pos(static_cast<unsigned short>('='));
    const UniString name = (equals > 0 ? line.Left(equals - 1) : line).Trim();
    const UniString type = equals > 0 ? line.SubString(equals + 1, -1).UpperCase() : UniString();
    const UniString upperName = name.UpperCase();
    if (upperName == kTimestamp || upperName == kTrigger) continue;
    // A type that merely contains CALCULATION is excluded, but a summary only when its type is
    // exactly SUMMARY.
    if (type.Pos(kCalculation) > 0 || type == kSummary) continue;
    if (chosen.IndexOf(name, false) >= 0) continue;
    available.Add(name);
  }
  return available;
}

}  // namespace

bool clsSetupDialogHelper::ShowSpecifyUserFieldsDialog() {
  UniString error;
  bool chosen = false;
  clsMultiVar* table = nullptr;
  long fieldCount = 0;
  UniStringList* fieldTypes = nullptr;
  error = FindTableArray(m_ustrTableName, &table);
  if (error.IsNotEmpty()) {
    error = Reopen(error);
  } else {
    // Both look-ups run first; the FieldCount checks come first, so a table with zero fields
    // reports that even when FieldTypes is missing. The no-fields message is the only one without
    // the reopening advice.
    const enumTreeLookup count = FindInteger(*table, UniString("FieldCount"), &fieldCount);
    const enumTreeLookup types = FindList(*table, UniString("FieldTypes"), &fieldTypes);
    if (count == tlMissing)
      error = Reopen(UniString("Could not load FieldCount Variable."));
    else if (count == tlInvalid)
      error = Reopen(UniString("FieldCount Variable is invalid."));
    else if (fieldCount == 0)
      error = UniString("This Table does not have any Fields.");
    else if (types == tlMissing)
      error = Reopen(UniString("Could not load FieldTypes Variable."));
    else if (types == tlInvalid)
      error = Reopen(UniString("FieldTypes Variable is invalid."));
  }

  if (error.IsEmpty()) {
    const UniStringList available = AvailableFields(*fieldTypes, *m_ulstUserFields);
    // Drops any window left from an earlier run before a new layout is built.
    m_udtUserFieldsWindow.reset();

    clsDWLayoutObject root;
    root.MakeMeAVBox(Root, UniString());
    clsDWLayoutObject* row = root.AddHBox(701, UniString());
    clsDWLayoutObject* left = row->AddListBox(Available, 200, 200, true, true);
    if (available.Count() > 0) left->AssignText(&available);
    clsDWLayoutObject* buttons = row->AddVBox(702, UniString());
    buttons->AddFill(703);
    // AddAll starts enabled only when there is something to add, RemoveAll only when names are
    // already chosen; the two selection moves start disabled because nothing is selected yet.
    const struct {
      long id;
      const char* caption;
      const char* hint;
      bool enabled;
    } kMoves[] = {
        {AddAll, ">>", "Add All Fields.", available.Count() > 0},
        {AddSelected, ">", "Add Selected Fields.", false},
        {RemoveSelected, "<", "Remove Selected Fields.", false},
        {RemoveAll, "<<", "Remove All Fields.", m_ulstUserFields->Count() > 0},
    };
    for (const auto& move : kMoves) {
      clsDWLayoutObject* button = buttons->AddSmallButton(move.id, UniString(move.caption), 50);
      button->SetHint(UniString(move.hint));
      button->SetEnabled(move.enabled);
    }
    buttons->AddFill(704);
    clsDWLayoutObject* right = row->AddListBox(Chosen, 200, 200, true, true);
    if (m_ulstUserFields->Count() > 0) right->AssignText(m_ulstUserFields.get());
    row = root.AddHBox(705, UniString());
    row->AddFill(706);
    row->AddButton(Cancel, UniString("Cancel"), 0, 0, /*isDefault=*/false, /*isCancel=*/true,
                   /*closesWindow=*/false);
    row->AddButton(OK, UniString("OK"), 0, 0, /*isDefault=*/true, /*isCancel=*/false, /*closesWindow=*/false);

    clsDWLayout layout;
    layout.SetLayout(root);
    layout.SetTitle(UniString("Specify User Defined Fields"));
    layout.SetResizable(true, true);
    layout.SetLiveResize(true);

    // A failed allocation becomes the error message and leaves the pointer null, so the window
    // block below is skipped.
    try {
      m_udtUserFieldsWindow = std::make_unique<clsDynamicWindow>();
    } catch (const std::bad_alloc&) {
      error = UniString("Could not create Specify User Fields Dialog.");
    }
    if (m_udtUserFieldsWindow) {
      // The events object lives on the stack for the modal run and is detached at the end of this
      // block, before it goes out of scope.
      clsSUFDialogHelper helper(*m_udtUserFieldsWindow);
      m_udtUserFieldsWindow->SetWindowType(kDWModalWindow);
      m_udtUserFieldsWindow->SetEventsObject(&helper);
      if (!m_udtUserFieldsWindow->BuildWindow(layout, 0, 0, 0, 0)) {
        error = UniString("Could not build Specify User Fields Dialog.");
      } else {
        m_udtUserFieldsWindow->MyShow();
        if (helper.Accepted()) {
          // The chosen names in the order the list shows them.
          const clsDWLayoutObject* list = WindowObject(*m_udtUserFieldsWindow, Chosen);
          std::vector<UniString> names;
          if (list && list->pItems) names.assign(list->pItems->begin(), list->pItems->end());
          std::stable_sort(names.begin(), names.end());
          // The stored names are replaced only on OK; Cancel or an error leaves them as they were.
          m_ulstUserFields->Clear();
          for (const UniString& name : names) m_ulstUserFields->Add(name);
          chosen = true;
        }
      }
      m_udtUserFieldsWindow->SetEventsObject(nullptr);
    }
  }

  // Every error, from the look-ups or the window, is reported once here, and the window is
  // released on every path.
  if (error.IsNotEmpty()) ShowDialogError(error);
  m_udtUserFieldsWindow.reset();
  return chosen;
}
