// clsDynamicWindow: the dispatch of the user's actions to the dialog's events object.
//
// A back end reports facts (a control was activated, the focus left an edit, a key
// is about to be typed, the window was asked to close, ...) after it has brought
// its own native state up to date. The facts arrive here and become the window's
// handlers, which store the new value or text in the control's object of the
// window's layout copy first and then raise the matching clsDWEvents operation.
//
// Order of events: a button (also one pressed by Return or Escape) first takes the
// keyboard focus away, so that the edit that held it reports its EditChange before
// anything of the button is raised.
//
// The events object may change the window from inside a raise (rebuild it, close
// it, change its controls); nothing found before a raise is used after it.
#include <memory>
#include <new>

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "dynwin/DWMenu.h"
#include "dynwin/DynamicWindow.h"
#include "files/OSServices.h"

namespace {

constexpr unsigned short kTabCharacter = 9;

bool IsMultiLineEdit(const clsDWLayoutObject& object) {
  return object.udtType == DWLO_Edit && object.HasFeature(DWFeature::MultiLine);
}

bool IsEditableCombo(const clsDWLayoutObject& object) {
  return object.udtType == DWLO_ComboBox && object.HasFeature(DWFeature::Editable);
}

bool IsButton(const clsDWLayoutObject& object) {
  return object.udtType == DWLO_Button || object.udtType == DWLO_SmallButton;
}

// The first button with the cancel feature that can be pressed, depth first.
const clsDWLayoutObject* FindCancelButton(const clsDWLayoutObject& parent) {
  for (const clsDWLayoutObject& child : parent.Children()) {
    if (!child.bolEnabled || !child.bolVisible) continue;
    if (child.udtType == DWLO_Button && child.HasFeature(DWFeature::CancelButton)) return &child;
    if (const clsDWLayoutObject* inner = FindCancelButton(child)) return inner;
  }
  return nullptr;
}

// The fixed items of an edit's contextual menu, with the standard commands that the
// platform's text control carries out.
void AddEditCommands(XDWNativeMenu& menu, bool multiLine) {
  menu.AppendItem(UniString("Undo"), DWCMD_Undo);
  if (multiLine) menu.AppendItem(UniString("Redo"), DWCMD_Redo);
  menu.AppendSeparator();
  menu.AppendItem(UniString("Cut"), DWCMD_Cut);
  menu.AppendItem(UniString("Copy"), DWCMD_Copy);
  menu.AppendItem(UniString("Paste"), DWCMD_Paste);
  menu.AppendItem(UniString("Delete"), DWCMD_Clear);
  menu.AppendSeparator();
  menu.AppendItem(UniString("Select All"), DWCMD_SelectAll);
}

}  // namespace

bool clsDynamicWindow::HasCloseBox() const {
  const bool feature = HasFeature(1);
  switch (m_intWindowType) {
    case kDWModelessWindow:
      return !feature;
    case kDWModalWindow:
    case kDWFloatingWindow:
      return feature;
    default:
      return false;
  }
}

// --- The handlers ------------------------------------------------------------------------

void clsDynamicWindow::ButtonClick(long id) {
  const clsDWLayoutObject* button = FindObject(id);
  if (!button) return;
  bool close = button->HasFeature(DWFeature::ClosesWindow);
  if (m_pEvents) m_pEvents->ButtonClick(id, &close);
  if (close) MyClose();
}

void clsDynamicWindow::WindowCloseBoxClick() {
  bool close = true;
  if (m_pEvents) m_pEvents->WindowCloseBoxClick(&close);
  if (close) MyClose();
}

void clsDynamicWindow::HyperlinkClick(long id) {
  const clsDWLayoutObject* label = FindObject(id, DWLO_Label);
  if (!label || !label->HasFeature(DWFeature::Hyperlink)) return;
  UniString url = label->ustrCaption;
  if (m_pEvents) m_pEvents->HyperlinkClick(id, &url);
  // The address goes to the desktop's opener as one argument, never through a shell.
  if (!url.IsEmpty()) SendURLToBrowser(url);
}

void clsDynamicWindow::CheckBoxClick(long id) {
  clsDWLayoutObject* box = FindObject(id, DWLO_CheckBox);
  if (!box) return;
  int value = 0;
  if (m_udtNative && m_udtNative->GetValue(id, value) == kDWDone) box->intValue = value;
  if (m_pEvents) m_pEvents->CheckBoxChange(id);
}

void clsDynamicWindow::RadioGroupClick(long id) {
  clsDWLayoutObject* group = FindObject(id, DWLO_RadioGroup);
  if (!group) return;
  int value = 0;
  if (m_udtNative && m_udtNative->GetValue(id, value) == kDWDone) group->intValue = value;
  if (m_pEvents) m_pEvents->RadioGroupChange(id);
}

void clsDynamicWindow::RadioButtonClick(long id) {
  const clsDWLayoutObject* button = FindObject(id, DWLO_RadioButton);
  if (!button || button->lngAssociateID == 0) return;
  clsDWLayoutObject* controller = FindObject(button->lngAssociateID, DWLO_RadioController);
  if (!controller || !controller->pItems) return;
  const int index = controller->pItems->IndexOf(UniString(id), false);
  if (index == controller->intValue) return;
  controller->intValue = index;
  SetRadioButtons(*controller);
  if (m_pEvents) m_pEvents->RadioControllerChange(controller->lngID);
}

void clsDynamicWindow::ComboBoxClick(long id) {
  clsDWLayoutObject* combo = FindObject(id, DWLO_ComboBox);
  if (!combo || !m_udtNative || !m_udtNative->HasControl(id)) return;
  int value = -1;
  const bool valueRead = m_udtNative->GetValue(id, value) == kDWDone;
  if (IsEditableCombo(*combo)) {
    combo->ustrCaption = UniString();
    UniString text;
    if (m_udtNative->GetText(id, text) == kDWDone) combo->ustrCaption = text;
    if (valueRead) combo->intValue = value;
  } else if (valueRead) {
    combo->intValue = value;
    if (combo->pItems && value >= 0 && static_cast<unsigned int>(value) < combo->pItems->Count())
      combo->ustrCaption = combo->pItems->At(static_cast<unsigned int>(value));
  }
  if (m_pEvents) m_pEvents->ComboBoxChange(id);
}

void clsDynamicWindow::EditExit(long id) {
  clsDWLayoutObject* edit = FindObject(id, DWLO_Edit);
  if (!edit || !m_udtNative) return;
  UniString text;
  if (m_udtNative->GetText(id, text) != kDWDone) return;
  if (!IsMultiLineEdit(*edit)) {
    if (text == edit->ustrCaption) return;
    edit->ustrCaption = text;
  } else {
    if (!edit->pItems) {
      try {
        edit->pItems = std::make_unique<UniStringList>();
      } catch (const std::bad_alloc&) {
        return;
      }
    }
    if (edit->pItems->Text(leCR) == text) return;
    // Cut at CR, LF and CR LF alike: a typed line feed becomes a line break.
    edit->pItems->Clear();
    edit->pItems->AddText(&text);
  }
  if (m_pEvents) m_pEvents->EditChange(id);
}

void clsDynamicWindow::EditKeyPress(long id, unsigned short character, int modifiers, bool* accept) {
  bool ignored = true;
  if (!accept) accept = &ignored;
  const clsDWLayoutObject* edit = FindObject(id, DWLO_Edit);
  if (!edit) return;
  const bool tabIsFocusMove = character == kTabCharacter && !edit->HasFeature(DWFeature::TabInsertsTab);
  if (IsMultiLineEdit(*edit)) {
    if (tabIsFocusMove) {
      // A multi-line edit would take the Tab as text: move the focus on instead.
      if (m_udtNative) m_udtNative->AdvanceFocus((modifiers & 1) != 0);
      *accept = false;
      return;
    }
    if (m_pEvents) m_pEvents->EditKeyPress(id, character, modifiers, accept);
    return;
  }
  // A single-line edit leaves a focus-moving Tab to the platform.
  if (tabIsFocusMove) return;
  if (m_pEvents) m_pEvents->EditKeyPress(id, character, modifiers, accept);
  if (*accept && character == kTabCharacter) {
    // The platform would move the focus: the Tab goes into the text instead.
    InsertEditText(id, UniString(kTabCharacter));
    *accept = false;
  }
}

// --- The contextual menu -----------------------------------------------------------------

void clsDynamicWindow::ShowContextualMenu(long id, int x, int y) {
  const clsDWLayoutObject* object = FindObject(id);
  if (!object || !m_udtNative) return;
  const bool isEdit = object->udtType == DWLO_Edit;
  if (!isEdit && !IsButton(*object)) return;

  bool found = false;
  clsDWMenu* menu = m_udtMainDWMenu.FindMenu(id, this, &found);
  if (!found) {
    bool ok = false;
    menu = m_udtMainDWMenu.NewSubMenu(id, object->ustrCaption, this, &ok);
    if (!ok || !menu) return;
    if (isEdit) AddEditCommands(*menu->pNativeMenu, IsMultiLineEdit(*object));
    if (object->HasContextualMenu()) {
      if (isEdit) menu->pNativeMenu->AppendSeparator();
      menu->AddMenuItems(object->pContextMenuItems.get(), true);
    }
  }
  if (!menu->pNativeMenu) return;

  // An edit's menu opens at the mouse; a button's below the button.
  if (!isEdit) {
    stcDWRect bounds;
    if (m_udtNative->GetControlBounds(id, bounds) != kDWDone) return;
    x = bounds.intLeft;
    y = bounds.Bottom() + m_udtNative->ButtonMenuGap();
  }
  int chosenMenuID = 0;
  unsigned int chosenPosition = 0;
  if (m_udtNative->PopUpMenu(*menu->pNativeMenu, x, y, chosenMenuID, chosenPosition) != kDWDone) return;

  // The fixed edit items carry no menu item of ours and raise nothing.
  clsDWMenu* chosenMenu = m_udtMainDWMenu.FindMenu(chosenMenuID, &found);
  if (!found || !chosenMenu) return;
  const stcDWMenuItem* item = chosenMenu->FindMenuItem(static_cast<int>(chosenPosition), &found);
  if (!found || !item || !m_pEvents) return;
  const UniString text = item->ustrText;
  const UniString value = item->ustrValue;
  m_pEvents->ContextualMenuClick(id, text, value);
}

// --- Facts from the back end -------------------------------------------------------------

void clsDynamicWindow::OnControlActivated(long id) {
  if (m_bolBuilding) return;
  const clsDWLayoutObject* object = FindObject(id);
  if (!object) return;
  switch (object->udtType) {
    case DWLO_Button:
    case DWLO_SmallButton: {
      const bool hasMenu = object->HasContextualMenu();
      // The edit that holds the focus reports its change before the button acts.
      if (m_udtNative) m_udtNative->ClearFocus();
      if (hasMenu)
        ShowContextualMenu(id, 0, 0);
      else
        ButtonClick(id);
      return;
    }
    case DWLO_Label:
      if (object->HasFeature(DWFeature::Hyperlink)) HyperlinkClick(id);
      return;
    case DWLO_CheckBox:
      CheckBoxClick(id);
      return;
    case DWLO_RadioGroup:
      RadioGroupClick(id);
      return;
    case DWLO_RadioButton:
      if (object->lngAssociateID != 0) RadioButtonClick(id);
      return;
    case DWLO_ComboBox:
      if (!IsEditableCombo(*object)) ComboBoxClick(id);
      return;
    case DWLO_TabControl:
      // The back end has shown the chosen page; an edit on the page left behind
      // reports its change.
      if (m_udtNative) m_udtNative->ClearFocus();
      return;
    default:
      return;
  }
}

void clsDynamicWindow::OnFocusLeft(long id) {
  if (m_bolBuilding) return;
  const clsDWLayoutObject* object = FindObject(id);
  if (!object || !m_udtNative) return;
  if (object->udtType == DWLO_Edit) {
    EditExit(id);
    return;
  }
  if (IsEditableCombo(*object)) {
    UniString text;
    if (m_udtNative->GetText(id, text) == kDWDone && text != object->ustrCaption) ComboBoxClick(id);
  }
}

bool clsDynamicWindow::OnKeyTyped(long id, unsigned short character, int modifiers) {
  if (m_bolBuilding) return true;
  bool accept = true;
  EditKeyPress(id, character, modifiers, &accept);
  return accept;
}

void clsDynamicWindow::OnCloseRequested() {
  if (m_bolBuilding) return;
  if (HasCloseBox()) {
    WindowCloseBoxClick();
    return;
  }
  // A window without a close box cannot be closed by hand: the request counts as
  // its cancel button, and is ignored when it has none, so that no dialog ends
  // along a road it does not offer (and loses unsaved changes on the way).
  const clsDWLayoutObject* cancel = FindCancelButton(m_udtLayout.udtRoot);
  if (cancel) OnControlActivated(cancel->lngID);
}

void clsDynamicWindow::OnContentResized(int width, int height) {
  if (m_bolBuilding || !m_udtLayout.IsResizable()) return;
  m_udtLayout.ResizeLayout(width, height, this);
}

void clsDynamicWindow::OnComboChosen(long id) {
  if (m_bolBuilding) return;
  const clsDWLayoutObject* combo = FindObject(id, DWLO_ComboBox);
  if (!combo || !m_udtNative) return;
  if (!IsEditableCombo(*combo)) {
    ComboBoxClick(id);
    return;
  }
  // An editable box took the chosen item as its text: reported as when the focus
  // leaves it, only when the text differs from the stored one.
  UniString text;
  if (m_udtNative->GetText(id, text) == kDWDone && text != combo->ustrCaption) ComboBoxClick(id);
}

void clsDynamicWindow::OnContextMenuRequested(long id, int x, int y) {
  if (m_bolBuilding) return;
  const clsDWLayoutObject* object = FindObject(id);
  if (!object || !m_udtNative) return;
  if (object->udtType == DWLO_Edit) {
    // The edit commands act on the focused text: the click gives the edit the focus.
    long focused = 0;
    if (m_udtNative->GetFocus(focused) != kDWDone || focused != id) {
      if (m_udtNative->SetFocus(id) != kDWDone) return;
    }
    ShowContextualMenu(id, x, y);
    return;
  }
  if (IsButton(*object) && object->HasContextualMenu()) ShowContextualMenu(id, x, y);
}
