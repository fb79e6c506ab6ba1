// The Specify Custom Field dialog: a custom log field's name and the
// calculation that gives its value in every audit record. OK checks the
// name and the calculation, and, while "Verify Calculation" is checked, has
// the host evaluate the calculation.
//
// A custom field travels as one entry "name=calculation" with its line
// breaks written "<CR>", and its name becomes a column of both log tables:
// a name is stored trimmed, and one that would break that form (an "=", a
// double quote, a line break or "<CR>") or that one of the log tables' own
// fields bears (taken: OwnNames.h) is refused.
#include <new>

#include "audit/structure/OwnNames.h"
#include "core/DebugLog.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/SetupDialog.h"
#include "dialogs/SetupDialogText.h"
#include "dynwin/DWLayout.h"
#include "hostdata/Calculations.h"
#include "hostdata/FMError.h"
#include "sdk/FMXExprEnv.h"

namespace {

using namespace CustomFieldDlgID;

constexpr unsigned short kReturn = 13;
constexpr unsigned short kLineFeed = 10;
const UniString kLineBreakMark("<CR>");

// The four characters the calculation language uses that a keyboard may lack.
const struct {
  long id;
  unsigned short character;
} kInsertButtons[] = {
    {Pilcrow, 0x00B6},
    {NotEqual, 0x2260},
    {GreaterOrEqual, 0x2265},
    {LessOrEqual, 0x2264},
};

bool HasForbiddenCharacters(const UniString& name) {
  return name.Pos(static_cast<unsigned short>('=')) > 0 || name.Pos(static_cast<unsigned short>('"')) > 0 ||
         name.Pos(kReturn) > 0 || name.Pos(kLineFeed) > 0 || name.Pos(kLineBreakMark, true) > 0;
}

// Whether an entry of the list already has the name (trimmed, any case).
bool NameInUse(const UniStringList* entries, const UniString& name) {
  if (!entries) return false;
  const UniString key = name.Trim().UpperCase();
  for (const UniString& entry : *entries) {
    const int equals = entry.Pos(static_cast<unsigned short>('='));
    if ((equals > 0 ? entry.Left(equals - 1) : entry).Trim().UpperCase() == key) return true;
  }
  return false;
}

// The events object of the sub-dialog's window. It keeps what OK accepted.
class clsSCFDialogHelper : public clsDWEvents {
 public:
  clsSCFDialogHelper(clsDynamicWindow& window, const UniStringList* inUse) : m_udtWindow(&window), m_ulstInUse(inUse) {}

  void ButtonClick(long id, bool* close) override;

  bool Accepted() const { return m_bolOK; }
  const UniString& AcceptedName() const { return m_ustrName; }
  const UniString& AcceptedCalculation() const { return m_ustrCalculation; }

 private:
  // The reason the input cannot be taken; empty when it can.
  UniString CheckInput(UniString* name, UniStringList* lines);

  clsDynamicWindow* m_udtWindow;
  const UniStringList* m_ulstInUse;
  bool m_bolOK = false;
  UniString m_ustrName;
  UniString m_ustrCalculation;
};

UniString clsSCFDialogHelper::CheckInput(UniString* name, UniStringList* lines) {
  *name = m_udtWindow->GetEditText(Name).Trim();
  if (name->IsEmpty()) return UniString("You must specify a Name for the Custom Field.");
  if (IsTakenCustomFieldName(*name)) return UniString(kReservedNamesMessage);
  if (HasForbiddenCharacters(*name)) return UniString(kForbiddenNameCharacters);
  if (NameInUse(m_ulstInUse, *name)) {
    return UniString("The Custom Field name \"") + *name +
           UniString("\" is already in use.\r\rPlease choose a different name for the Custom Field.");
  }
  m_udtWindow->GetMultiLineEditText(Calculation, lines);
  const UniString calculation = lines->Text(leCR);
  if (calculation.Trim().IsEmpty()) return UniString("You must define a Calculation for the Custom Field.");
  if (m_udtWindow->GetControlValue(Verify) <= 0) return UniString();

  // The host evaluates the calculation as it will for every audit record,
  // its lines joined with carriage returns.
  fmx::ExprEnvAutoPtr environment;
  const fmx::errcode code = AttachCurrentEnvironment(*environment);
  if (code != 0) {
    return UniString("Could not get a Calculation Environment to Verify the Calculation; FMError: ") +
           FMError(static_cast<long>(code));
  }
  UniString result;
  const UniString error = DoEvaluate(*environment, calculation, &result, false);
  if (error.IsNotEmpty()) return UniString("There seems to be an error in the Calculation:\r\r") + error;
  return UniString();
}

void clsSCFDialogHelper::ButtonClick(long id, bool* close) {
  RunDialogHandler("clsSCFDialogHelper::ButtonClick", [this, id, close] {
    for (const auto& button : kInsertButtons) {
      if (button.id == id) {
        m_udtWindow->InsertEditText(Calculation, UniString(button.character));
        return;
      }
    }
    if (id != OK) return;
    UniString name;
    UniStringList lines;
    const UniString refusal = CheckInput(&name, &lines);
    if (refusal.IsNotEmpty()) {
      *close = false;
      ShowDialogError(refusal);
      return;
    }
    m_ustrName = name;
    m_ustrCalculation = lines.Text(leNone, kLineBreakMark);
    m_bolOK = true;
    *close = true;
  });
}

}  // namespace

bool clsSetupDialogHelper::ShowSpecifyCustomFieldDialog(UniString* name, UniString* calculation,
                                                        UniStringList* inUse) {
  UniString error;
  bool accepted = false;
  m_udtCustomFieldWindow.reset();

  clsDWLayoutObject root;
  root.MakeMeAVBox(Root, UniString());
  root.AddLabel(701, UniString("Define a new Custom Log Field and its Calculation:"));
  clsDWLayoutObject* row = root.AddHBox(702, UniString());
  row->AddLabel(703, UniString("Field Name"), 110);
  row->AddEdit(Name, *name, 0, 0, /*password=*/false, /*readOnly=*/false, /*multiLine=*/false,
               /*selectAllOnEntry=*/true)->SetHint(UniString(kHintFieldName));
  row = root.AddHBox(704, UniString());
  row->AddLabel(705, UniString("Field Calc"), 110);
  clsDWLayoutObject* calc = row->AddEdit(Calculation, UniString(), 250, 150, /*password=*/false,
                                         /*readOnly=*/false, /*multiLine=*/true, /*selectAllOnEntry=*/true);
  calc->SetHint(UniString(kHintFieldCalc));
  if (calculation->IsNotEmpty()) {
    // The marker may come in any letter case; the caller's text takes its
    // one form, and every piece between markers is a line.
    *calculation = calculation->StrSub(kLineBreakMark, kLineBreakMark, true);
    UniStringList lines;
    lines.BreakApart(*calculation, kLineBreakMark, false, batNone);
    calc->AssignText(&lines);
  }
  clsDWLayoutObject* characters = row->AddVBox(706, UniString());
  characters->AddFill(707);
  for (const auto& button : kInsertButtons) characters->AddSmallButton(button.id, UniString(button.character));
  characters->AddFill(708);
  row = root.AddHBox(709, UniString());
  row->AddCheckBox(Verify, UniString("Verify Calculation"), 0, 0, true);
  row->AddFill(710);
  row->AddButton(Cancel, UniString("Cancel"), 0, 0, /*isDefault=*/false, /*isCancel=*/true,
                 /*closesWindow=*/true);
  row->AddButton(OK, UniString("OK"), 0, 0, /*isDefault=*/true, /*isCancel=*/false, /*closesWindow=*/false);

  clsDWLayout layout;
  layout.SetLayout(root);
  layout.SetTitle(UniString("Specify Custom Field"));
  layout.SetResizable(true, true);
  layout.SetLiveResize(true);

  try {
    m_udtCustomFieldWindow = std::make_unique<clsDynamicWindow>();
  } catch (const std::bad_alloc&) {
    error = UniString("Could not create Specify Custom Field Dialog.");
  }
  if (m_udtCustomFieldWindow) {
    clsSCFDialogHelper helper(*m_udtCustomFieldWindow, inUse);
    m_udtCustomFieldWindow->SetWindowType(kDWModalWindow);
    m_udtCustomFieldWindow->SetEventsObject(&helper);
    if (!m_udtCustomFieldWindow->BuildWindow(layout, 0, 0, 0, 0)) {
      error = UniString("Could not build Specify Custom Field Dialog.");
    } else {
      m_udtCustomFieldWindow->MyShow();
      if (helper.Accepted()) {
        *name = helper.AcceptedName();
        *calculation = helper.AcceptedCalculation();
        accepted = true;
      }
    }
    m_udtCustomFieldWindow->SetEventsObject(nullptr);
  }

  if (error.IsNotEmpty()) ShowDialogError(error);
  m_udtCustomFieldWindow.reset();
  return accepted;
}
