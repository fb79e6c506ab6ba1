// Layout objects: the nodes of the tree in which a dialog describes its window.
//
// A dialog makes a root VBox (MakeMeAVBox), appends children with the Add
// operations and finishes each child (items, value, hint, enabled flag) through
// the pointer the Add operation returns. The layout engine (DWLayout.h) measures
// and places the tree; the back end turns every object into a native control,
// addressed by the object's id.
//
// Children are kept in stable storage: the pointer an Add operation returns stays
// valid, also after further children are added, until the box itself is destroyed
// (or assigned to).
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"

// The kind of a layout object. The codes are stored and compared as numbers.
enum enumDWLOType : int {
  DWLO_None = 0,
  DWLO_HBox = -1,             // row of children, left to right
  DWLO_VBox = -2,             // column of children, top to bottom
  DWLO_Fill = -3,             // empty stretch that takes spare space along its box
  DWLO_Space = -4,            // empty area with a minimum and a maximum size
  DWLO_TabControl = -5,       // tab control whose children are its pages
  DWLO_RadioController = -6,  // invisible object tying radio buttons into one choice
  DWLO_Button = 1,
  DWLO_SmallButton = 2,
  DWLO_Label = 3,
  DWLO_Edit = 4,
  DWLO_CheckBox = 5,
  DWLO_RadioGroup = 6,
  DWLO_ComboBox = 7,
  DWLO_ListBox = 8,
  DWLO_ProgressBar = 9,
  DWLO_Separator = 10,
  DWLO_Picture = 11,
  DWLO_Slider = 12,
  DWLO_WebView = 13,
  DWLO_RadioButton = 14
};

// Feature bits; their meaning depends on the kind of the object.
namespace DWFeature {
// HBox, VBox
constexpr int GroupBox = 0x1;  // framed box, captioned, its children inside it
constexpr int TabPage = 0x2;   // a page of a tab control (set by AddTab)
// Fill, Separator, Slider
constexpr int Vertical = 0x1;
// Button
constexpr int DefaultButton = 0x1;
constexpr int CancelButton = 0x2;
constexpr int ClosesWindow = 0x4;
// Label
constexpr int Hyperlink = 0x1;
constexpr int ExpandsHorizontally = 0x2;
constexpr int ExpandsVertically = 0x4;
constexpr int Centred = 0x8;
constexpr int RightAligned = 0x10;
// Edit
constexpr int MultiLine = 0x1;
constexpr int Password = 0x2;
constexpr int ReadOnly = 0x4;
constexpr int SelectAllOnEntry = 0x8;
constexpr int TabInsertsTab = 0x10;
// ComboBox
constexpr int Editable = 0x1;
constexpr int SortedCombo = 0x2;
// ListBox
constexpr int MultipleSelection = 0x1;
constexpr int SortedList = 0x2;
// Picture
constexpr int ShowPicture = 0x1;
}  // namespace DWFeature

class clsDWLayoutObject;

// Iteration over the children of a box, yielding clsDWLayoutObject&.
template <typename Object, typename BaseIterator>
class XDWChildIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Object;
  using difference_type = std::ptrdiff_t;
  using pointer = Object*;
  using reference = Object&;

  XDWChildIterator() = default;
  explicit XDWChildIterator(BaseIterator it) : m_it(it) {}
  reference operator*() const { return **m_it; }
  pointer operator->() const { return m_it->get(); }
  XDWChildIterator& operator++() {
    ++m_it;
    return *this;
  }
  XDWChildIterator operator++(int) {
    XDWChildIterator old = *this;
    ++m_it;
    return old;
  }
  bool operator==(const XDWChildIterator& other) const { return m_it == other.m_it; }
  bool operator!=(const XDWChildIterator& other) const { return m_it != other.m_it; }

 private:
  BaseIterator m_it{};
};

template <typename Iterator>
class XDWChildRange {
 public:
  XDWChildRange(Iterator first, Iterator last) : m_first(first), m_last(last) {}
  Iterator begin() const { return m_first; }
  Iterator end() const { return m_last; }

 private:
  Iterator m_first;
  Iterator m_last;
};

class clsDWLayoutObject {
 public:
  using ChildVector = std::vector<std::unique_ptr<clsDWLayoutObject>>;
  using iterator = XDWChildIterator<clsDWLayoutObject, ChildVector::iterator>;
  using const_iterator = XDWChildIterator<const clsDWLayoutObject, ChildVector::const_iterator>;

  // Fields, in the order the back ends and the engine know them. The engine and
  // the back ends read and write them directly.
  enumDWLOType udtType = DWLO_None;
  long lngID = -1;
  // Caption of buttons, check boxes, group boxes and tab pages; text of labels,
  // edits and editable combo boxes; resource name of a picture; URL of a web view.
  UniString ustrCaption;
  // Check box: 1 checked, 0 or -1 unchecked; radio group, combo box, list box and
  // radio controller: 0-based chosen item; progress bar 0..100; slider position;
  // tab control: 1-based page shown first; picture: source kind.
  int intValue = -1;
  int intMinimum = 0;    // lowest slider value
  int intMaximum = 100;  // highest slider value
  int intFeatures = 0;
  // Items of radio groups, combo boxes and list boxes, the button ids of a radio
  // controller (decimal text), the lines of a multi-line edit, the HTML lines of a
  // web view. Made on first use.
  std::unique_ptr<UniStringList> pItems;
  bool bolEnabled = true;
  bool bolVisible = true;
  // Bounds computed by the engine, relative to the nearest native container (the
  // window's content area, a group box or a tab control).
  int intLeft = 0;
  int intTop = 0;
  int intWidth = 0;
  int intHeight = 0;
  int intMinWidth = 0;   // 0: no minimum
  int intMinHeight = 0;
  int intMaxWidth = 0;   // 0: no maximum; measured text wraps to the maximum width
  int intMaxHeight = 0;
  bool bolExpandH = false;  // computed by the engine
  bool bolExpandV = false;
  bool bolSettled = false;  // scratch flag of the distribution of spare space
  // Bounds given after a window resize; 0 means that the computed value applies.
  int intActualLeft = 0;
  int intActualTop = 0;
  int intActualWidth = 0;
  int intActualHeight = 0;
  long lngAssociateID = -1;  // radio button: id of its radio controller (0: none)
  // Item strings of the control's contextual menu, in the menu item syntax.
  std::unique_ptr<UniStringList> pContextMenuItems;
  UniString ustrHint;           // help tag of the control
  // An HBox or VBox laid out as if it were absent from its parent (CollapseBox).
  bool bolCollapsed = false;
  void* pNativeControl = nullptr;  // remembered by the back end; copied unchanged

  clsDWLayoutObject() = default;
  clsDWLayoutObject(const clsDWLayoutObject& other);
  clsDWLayoutObject& operator=(const clsDWLayoutObject& other);
  ~clsDWLayoutObject();

  // --- Building the tree ---------------------------------------------------------
  // Turns this fresh object (kind none) into the root VBox; throws the int -1
  // when it already has a kind.
  void MakeMeAVBox(long id, const UniString& caption, int minHeight = 0, bool groupBox = false);
  // Each Add operation appends one child and answers it. Every one except AddTab
  // throws the int -1 unless this object is an HBox or a VBox; AddTab throws -1
  // unless this object is a tab control.
  clsDWLayoutObject* AddHBox(long id, const UniString& caption, int minWidth = 0, bool groupBox = false);
  clsDWLayoutObject* AddVBox(long id, const UniString& caption, int minHeight = 0, bool groupBox = false);
  clsDWLayoutObject* AddTabControl(long id, int minWidth = 0, int minHeight = 0);
  clsDWLayoutObject* AddTab(long id, const UniString& caption, bool vertical, int minWidth = 0,
                            int minHeight = 0);
  clsDWLayoutObject* AddFill(long id);
  clsDWLayoutObject* AddSeparator(long id, int length);
  clsDWLayoutObject* AddButton(long id, const UniString& caption, int minWidth = 0, int minHeight = 0,
                               bool isDefault = false, bool isCancel = false, bool closesWindow = false);
  clsDWLayoutObject* AddSmallButton(long id, const UniString& caption, int minWidth = 0, int minHeight = 0);
  clsDWLayoutObject* AddLabel(long id, const UniString& text, int minWidth = 0, int minHeight = 0,
                              int maxWidth = 0, int maxHeight = 0);
  clsDWLayoutObject* AddEdit(long id, const UniString& text, int minWidth = 0, int minHeight = 0,
                             bool password = false, bool readOnly = false, bool multiLine = false,
                             bool selectAllOnEntry = false);
  clsDWLayoutObject* AddCheckBox(long id, const UniString& caption, int minWidth = 0, int minHeight = 0,
                                 bool checked = false);
  clsDWLayoutObject* AddComboBox(long id, const UniString& text, int minWidth = 0, bool editable = false,
                                 bool sorted = false);
  clsDWLayoutObject* AddListBox(long id, int minWidth = 0, int minHeight = 0, bool multipleSelection = false,
                                bool sorted = false);
  clsDWLayoutObject* AddProgressBar(long id, int minWidth = 0);
  clsDWLayoutObject* AddPicture(long id, int sourceKind, int minWidth = 0, int minHeight = 0, int maxWidth = 0,
                                int maxHeight = 0);
  clsDWLayoutObject* AddRadioController(long id);
  clsDWLayoutObject* AddRadioButton(long id, long controllerID, const UniString& caption, int minWidth = 0);

  // --- Items, value, texts ---------------------------------------------------------
  // Appends one item, making the list on first use (nothing when it cannot be made).
  void AddItem(const UniString& item);
  // Makes the list when missing, empties it, copies every string of `list` into it.
  void AssignText(const UniStringList* list);
  // Copy of item i (0-based); empty when there is no list or i is out of range.
  UniString GetItem(unsigned int i) const;
  // Stores the value, adjusted by kind: check box 0/1; radio group, combo box, list
  // box and radio controller 0 when not positive, else at most count - 1 when an
  // item list exists; progress bar 0..100; other kinds unchanged.
  void SetValue(int value);
  int GetValue() const { return intValue; }
  void SetLabel(const UniString& caption) { ustrCaption = caption; }
  UniString GetLabel() const { return ustrCaption; }
  void SetHint(const UniString& hint) { ustrHint = hint; }
  // Decides how the control is created; later changes go through the window.
  void SetEnabled(bool enabled) { bolEnabled = enabled; }
  void SetFeatures(int features) { intFeatures = features; }
  bool HasFeature(int features) const { return (intFeatures & features) > 0; }
  bool HasContextualMenu() const;

  enumDWLOType GetType() const { return udtType; }
  long GetID() const { return lngID; }
  long GetAssociateID() const { return lngAssociateID; }

  // Searches the descendants (not this object) depth first, each child before its
  // own children; the first object with the id, or null with `found` false.
  clsDWLayoutObject* FindControlWithID(long id, bool& found);

  // Two objects are equal when their ids are equal; nothing else is compared.
  bool operator==(const clsDWLayoutObject& other) const { return lngID == other.lngID; }
  bool operator!=(const clsDWLayoutObject& other) const { return lngID != other.lngID; }

  // --- Children ------------------------------------------------------------------
  std::size_t ChildCount() const { return m_vecChildren.size(); }
  bool HasChildren() const { return !m_vecChildren.empty(); }
  clsDWLayoutObject& Child(std::size_t index) { return *m_vecChildren[index]; }
  const clsDWLayoutObject& Child(std::size_t index) const { return *m_vecChildren[index]; }
  XDWChildRange<iterator> Children() {
    return {iterator(m_vecChildren.begin()), iterator(m_vecChildren.end())};
  }
  XDWChildRange<const_iterator> Children() const {
    return {const_iterator(m_vecChildren.begin()), const_iterator(m_vecChildren.end())};
  }

  // Kind tests shared by the engine and the back ends.
  bool IsBox() const { return udtType == DWLO_HBox || udtType == DWLO_VBox; }
  bool IsGroupBox() const { return IsBox() && HasFeature(DWFeature::GroupBox); }
  bool IsTabPage() const { return IsBox() && HasFeature(DWFeature::TabPage); }

  // Sets the object's natural width, height and expand flags from the installed
  // control metrics (DWMetrics.h). Boxes get their size later, from the engine.
  void MeasureSelf();

 private:
  clsDWLayoutObject* AppendChild(enumDWLOType type, long id, const UniString& caption);
  void RequireBox() const;

  ChildVector m_vecChildren;
};
