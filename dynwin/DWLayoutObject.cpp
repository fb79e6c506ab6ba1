// Layout objects: construction of the tree, items and values, search, copying.
#include "dynwin/DWLayoutObject.h"

#include <new>
#include <utility>

namespace {

// Makes the owned list when it is missing. A list that cannot be made (no memory)
// leaves the pointer null and answers false; the caller then does nothing.
bool EnsureList(std::unique_ptr<UniStringList>& list) {
  // An existing list is kept as it is, with its items; only a missing one is made, so AddItem and
  // AssignText can call this every time.
  if (list) return true;
  try {
    // bad_alloc is turned into the false answer, so no exception leaves the item calls.
    list = std::make_unique<UniStringList>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A new copy of a list, or null when there is none or it cannot be made.
std::unique_ptr<UniStringList> CopyList(const std::unique_ptr<UniStringList>& source) {
  // No source list gives no copy, so a copied object without items keeps pItems null just as the
  // source did.
  if (!source) return nullptr;
  try {
    // The new list is built from *source by its copy constructor, so the two objects never share
    // one list object; when memory runs out the copy gets no list at all.
    return std::make_unique<UniStringList>(*source);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Deep copy: scalars and strings are copied member by member, both string lists through CopyList,
// and the children recursively below. pNativeControl is copied as the pointer it is, so copy and
// source name the same native control.
clsDWLayoutObject::clsDWLayoutObject(const clsDWLayoutObject& other)
    : udtType(other.udtType),
      lngID(other.lngID),
      ustrCaption(other.ustrCaption),
      intValue(other.intValue),
      intMinimum(other.intMinimum),
      intMaximum(other.intMaximum),
      intFeatures(other.intFeatures),
      pItems(CopyList(other.pItems)),
      bolEnabled(other.bolEnabled),
      bolVisible(other.bolVisible),
      intLeft(other.intLeft),
      intTop(other.intTop),
      intWidth(other.intWidth),
      intHeight(other.intHeight),
      intMinWidth(other.intMinWidth),
      intMinHeight(other.intMinHeight),
      intMaxWidth(other.intMaxWidth),
      intMaxHeight(other.intMaxHeight),
      bolExpandH(other.bolExpandH),
      bolExpandV(other.bolExpandV),
      bolSettled(other.bolSettled),
      intActualLeft(other.intActualLeft),
      intActualTop(other.intActualTop),
      intActualWidth(other.intActualWidth),
      intActualHeight(other.intActualHeight),
      lngAssociateID(other.lngAssociateID),
      pContextMenuItems(CopyList(other.pContextMenuItems)),
      ustrHint(other.ustrHint),
      bolCollapsed(other.bolCollapsed),
      pNativeControl(other.pNativeControl) {
  // Reserving first keeps push_back from reallocating in the loop. Each child is copied by this
  // same constructor, so the whole subtree is duplicated, one recursion level per tree level.
  m_vecChildren.reserve(other.m_vecChildren.size());
  for (const auto& child : other.m_vecChildren) {
    m_vecChildren.push_back(std::make_unique<clsDWLayoutObject>(*child));
  }
}

clsDWLayoutObject& clsDWLayoutObject::operator=(const clsDWLayoutObject& other) {
  // Self-assignment returns at once, sparing a full copy of the subtree.
  if (this == &other) return *this;
  // Copy first, then swap in: an object never ends up half assigned, and
  // assigning a descendant of this object to it works as well.
  clsDWLayoutObject copy(other);
  udtType = copy.udtType;
  lngID = copy.lngID;
  ustrCaption = copy.ustrCaption;
  intValue = copy.intValue;
  intMinimum = copy.intMinimum;
  intMaximum = copy.intMaximum;
  intFeatures = copy.intFeatures;
  // The lists are moved out of the temporary rather than copied a second time; the old lists end
  // up in `copy` and are freed when it goes out of scope.
  pItems = std::move(copy.pItems);
  bolEnabled = copy.bolEnabled;
  bolVisible = copy.bolVisible;
  intLeft = copy.intLeft;
  intTop = copy.intTop;
  intWidth = copy.intWidth;
  intHeight = copy.intHeight;
  intMinWidth = copy.intMinWidth;
  intMinHeight = copy.intMinHeight;
  intMaxWidth = copy.intMaxWidth;
  intMaxHeight = copy.intMaxHeight;
  bolExpandH = copy.bolExpandH;
  bolExpandV = copy.bolExpandV;
  bolSettled = copy.bolSettled;
  intActualLeft = copy.intActualLeft;
  intActualTop = copy.intActualTop;
  intActualWidth = copy.intActualWidth;
  intActualHeight = copy.intActualHeight;
  lngAssociateID = copy.lngAssociateID;
  pContextMenuItems = std::move(copy.pContextMenuItems);
  ustrHint = copy.ustrHint;
  bolCollapsed = copy.bolCollapsed;
  pNativeControl = copy.pNativeControl;
  // After the swap, `copy` holds this object's former children, so the old subtree is destroyed at
  // the return, only after the new one is already in place.
  m_vecChildren.swap(copy.m_vecChildren);
  return *this;
}

// The string lists go first, then the children.
clsDWLayoutObject::~clsDWLayoutObject() {
  // Each child's destructor does the same for its own subtree, so a tree is torn down from the
  // root downward.
  pItems.reset();
  pContextMenuItems.reset();
  m_vecChildren.clear();
}

void clsDWLayoutObject::RequireBox() const {
  // The thrown value is the plain int -1, not an exception class; a caller must catch int, or
  // catch everything, to handle it.
  if (!IsBox()) throw -1;
}

// The child starts from the default constructor (id -1, value -1, enabled and visible, no minimum
// or maximum); each Add operation then sets only what its kind needs.
clsDWLayoutObject* clsDWLayoutObject::AppendChild(enumDWLOType type, long id, const UniString& caption) {
  auto child = std::make_unique<clsDWLayoutObject>();
  child->udtType = type;
  child->lngID = id;
  child->ustrCaption = caption;
  // The vector takes ownership of the unique_ptr; the object itself never moves, so the raw
  // pointer returned below stays valid when the vector grows.
  m_vecChildren.push_back(std::move(child));
  return m_vecChildren.back().get();
}

void clsDWLayoutObject::MakeMeAVBox(long id, const UniString& caption, int minHeight, bool groupBox) {
  // Only a fresh object of kind DWLO_None can become the root; a second call, or a call on a box
  // made by AddVBox, throws -1 and leaves the object untouched.
  if (udtType != DWLO_None) throw -1;
  udtType = DWLO_VBox;
  lngID = id;
  ustrCaption = caption;
  intMinHeight = minHeight;
  // |= keeps any feature bits the object already has, unlike the Add operations, which start each
  // child at 0.
  if (groupBox) intFeatures |= DWFeature::GroupBox;
}

clsDWLayoutObject* clsDWLayoutObject::AddHBox(long id, const UniString& caption, int minWidth, bool groupBox) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_HBox, id, caption);
  child->intMinWidth = minWidth;
  // Plain assignment is enough here because a fresh child has no features yet.
  if (groupBox) child->intFeatures = DWFeature::GroupBox;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddVBox(long id, const UniString& caption, int minHeight, bool groupBox) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_VBox, id, caption);
  child->intMinHeight = minHeight;
  if (groupBox) child->intFeatures = DWFeature::GroupBox;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddTabControl(long id, int minWidth, int minHeight) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_TabControl, id, UniString());
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddTab(long id, const UniString& caption, bool vertical, int minWidth,
                                             int minHeight) {
  // Tabs belong to a tab control, not to a box, so RequireBox is not used. The page itself is an
  // HBox or VBox marked TabPage, so it takes children through the other Add operations.
  if (udtType != DWLO_TabControl) throw -1;
  clsDWLayoutObject* child = AppendChild(vertical ? DWLO_VBox : DWLO_HBox, id, caption);
  child->intFeatures = DWFeature::TabPage;
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddFill(long id) {
  RequireBox();
  // The orientation comes from the parent: a fill in a VBox is marked Vertical, while one in an
  // HBox keeps features 0.
  const bool vertical = udtType == DWLO_VBox;
  clsDWLayoutObject* child = AppendChild(DWLO_Fill, id, UniString());
  if (vertical) child->intFeatures = DWFeature::Vertical;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddSeparator(long id, int length) {
  RequireBox();
  // A separator runs across its box: in an HBox it is marked Vertical and its length is a minimum
  // height, in a VBox its length is a minimum width. AddSeparator(7, 40) in an HBox gives features
  // Vertical and intMinHeight 40.
  const bool inRow = udtType == DWLO_HBox;
  clsDWLayoutObject* child = AppendChild(DWLO_Separator, id, UniString());
  if (inRow) {
    child->intFeatures = DWFeature::Vertical;
    child->intMinHeight = length;
  } else {
    child->intMinWidth = length;
  }
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddButton(long id, const UniString& caption, int minWidth, int minHeight,
                                                bool isDefault, bool isCancel, bool closesWindow) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_Button, id, caption);
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  // The three flags are separate bits, so they combine: isDefault and closesWindow give features
  // 0x1 | 0x4 = 0x5.
  if (isDefault) child->intFeatures |= DWFeature::DefaultButton;
  if (isCancel) child->intFeatures |= DWFeature::CancelButton;
  if (closesWindow) child->intFeatures |= DWFeature::ClosesWindow;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddSmallButton(long id, const UniString& caption, int minWidth,
                                                     int minHeight) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_SmallButton, id, caption);
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddLabel(long id, const UniString& text, int minWidth, int minHeight,
                                               int maxWidth, int maxHeight) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_Label, id, text);
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  child->intMaxWidth = maxWidth;
  child->intMaxHeight = maxHeight;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddEdit(long id, const UniString& text, int minWidth, int minHeight,
                                              bool password, bool readOnly, bool multiLine,
                                              bool selectAllOnEntry) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_Edit, id, text);
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  if (multiLine) child->intFeatures |= DWFeature::MultiLine;
  if (password) child->intFeatures |= DWFeature::Password;
  if (readOnly) child->intFeatures |= DWFeature::ReadOnly;
  if (selectAllOnEntry) child->intFeatures |= DWFeature::SelectAllOnEntry;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddCheckBox(long id, const UniString& caption, int minWidth, int minHeight,
                                                  bool checked) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_CheckBox, id, caption);
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  // Unchecked leaves the default -1, which the field's description counts as unchecked; checked
  // stores 1.
  if (checked) child->intValue = 1;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddComboBox(long id, const UniString& text, int minWidth, bool editable,
                                                  bool sorted) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_ComboBox, id, text);
  child->intMinWidth = minWidth;
  if (editable) child->intFeatures |= DWFeature::Editable;
  if (sorted) child->intFeatures |= DWFeature::SortedCombo;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddListBox(long id, int minWidth, int minHeight, bool multipleSelection,
                                                 bool sorted) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_ListBox, id, UniString());
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  if (multipleSelection) child->intFeatures |= DWFeature::MultipleSelection;
  if (sorted) child->intFeatures |= DWFeature::SortedList;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddProgressBar(long id, int minWidth) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_ProgressBar, id, UniString());
  child->intMinWidth = minWidth;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddPicture(long id, int sourceKind, int minWidth, int minHeight,
                                                 int maxWidth, int maxHeight) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_Picture, id, UniString());
  // The source kind is kept in intValue, not a field of its own, so SetValue on a picture replaces
  // it; the default case there stores any value.
  child->intValue = sourceKind;
  child->intMinWidth = minWidth;
  child->intMinHeight = minHeight;
  child->intMaxWidth = maxWidth;
  child->intMaxHeight = maxHeight;
  return child;
}

clsDWLayoutObject* clsDWLayoutObject::AddRadioController(long id) {
  RequireBox();
  return AppendChild(DWLO_RadioController, id, UniString());
}

clsDWLayoutObject* clsDWLayoutObject::AddRadioButton(long id, long controllerID, const UniString& caption,
                                                     int minWidth) {
  RequireBox();
  clsDWLayoutObject* child = AppendChild(DWLO_RadioButton, id, caption);
  // The button is tied to its controller only by id; no check is made here that controllerID names
  // a radio controller.
  child->lngAssociateID = controllerID;
  child->intMinWidth = minWidth;
  return child;
}

void clsDWLayoutObject::AddItem(const UniString& item) {
  if (!EnsureList(pItems)) return;
  pItems->Add(item);
}

void clsDWLayoutObject::AssignText(const UniStringList* list) {
  if (!EnsureList(pItems)) return;
  if (list == pItems.get()) return;  // its own list: emptying it first would lose it
  // Clear runs before the null test, so AssignText(nullptr) empties the items rather than leaving
  // them.
  pItems->Clear();
  if (!list) return;
  for (const UniString& line : *list) pItems->Add(line);
}

UniString clsDWLayoutObject::GetItem(unsigned int i) const {
  // The index is unsigned, so there is no negative case; with 3 items, GetItem(3) answers an empty
  // string.
  if (!pItems || i >= pItems->Count()) return UniString();
  return pItems->At(i);
}

void clsDWLayoutObject::SetValue(int value) {
  switch (udtType) {
    case DWLO_CheckBox:
      // Any positive value checks the box: SetValue(5) stores 1, SetValue(-1) stores 0.
      value = value > 0 ? 1 : 0;
      break;
    case DWLO_RadioGroup:
    case DWLO_ComboBox:
    case DWLO_ListBox:
    case DWLO_RadioController:
      // A chosen index is clamped to the items: with 3 items, 7 becomes 2 and -4 becomes 0.
      // Without an item list only the lower bound applies, so 7 is kept.
      if (value <= 0) {
        value = 0;
      } else if (pItems && static_cast<unsigned int>(value) >= pItems->Count()) {
        value = static_cast<int>(pItems->Count()) - 1;
      }
      break;
    case DWLO_ProgressBar:
      // Progress is a percentage: 150 becomes 100, -3 becomes 0.
      if (value < 0) value = 0;
      if (value > 100) value = 100;
      break;
    default:
      break;
  }
  intValue = value;
}

bool clsDWLayoutObject::HasContextualMenu() const {
  // A list that exists but is empty counts as no menu, the same as a missing list.
  return pContextMenuItems && pContextMenuItems->Count() > 0;
}

// `found` is written on every path, so callers need not set it first; it also carries the result
// up through the recursion.
clsDWLayoutObject* clsDWLayoutObject::FindControlWithID(long id, bool& found) {
  for (auto& child : m_vecChildren) {
    if (child->lngID == id) {
      found = true;
      return child.get();
    }
    // The child's own id is tested before its subtree, so the search is depth first in tree order;
    // when ids repeat, the first match in that order wins.
    clsDWLayoutObject* inner = child->FindControlWithID(id, found);
    if (found) return inner;
  }
  // Reached only when no child or descendant matched.
  found = false;
  return nullptr;
}
