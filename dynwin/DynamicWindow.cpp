// clsDynamicWindow: life cycle, control operations, saving values and list boxes.
#include "dynwin/DynamicWindow.h"

#include <algorithm>
#include <new>

#include "core/DebugLog.h"
#include "dynwin/DWBackEnd.h"
#include "dynwin/DWMenu.h"

namespace {

// The largest content size a resizable window may be given by the user.
constexpr int kDWMaxWindowSize = 3000;

// Clears the native handles a copied tree may carry from another window.
void ClearNativeHandles(clsDWLayoutObject& object) {
  // The node's own handle is cleared before its children, so the whole subtree is walked
  // depth-first and every node ends with no native control attached.
  object.pNativeControl = nullptr;
  for (clsDWLayoutObject& child : object.Children()) ClearNativeHandles(child);
}

// Copies the items in their stored order. A null list gives an empty vector, so a spec built from
// an object without items carries no items.
std::vector<UniString> ItemVector(const UniStringList* list) {
  return list ? std::vector<UniString>(list->begin(), list->end()) : std::vector<UniString>();
}

// A multi-line edit's lines as the native control shows them.
UniString JoinedLines(const UniStringList* list) { return list ? list->Text(leCR) : UniString(); }

// A null item list counts as zero. Any index that passes `index < ItemCount(object)` therefore
// also proves that pItems is non-null, which the callers below rely on before calling At.
unsigned int ItemCount(const clsDWLayoutObject& object) { return object.pItems ? object.pItems->Count() : 0; }

// A single-line edit keeps its text in ustrCaption. When this holds, the text lives as lines in
// pItems instead, and every read and write of edit text below branches on it.
bool IsMultiLineEdit(const clsDWLayoutObject& object) {
  return object.udtType == DWLO_Edit && object.HasFeature(DWFeature::MultiLine);
}

// Limits a value to [low, high]; the low limit wins when they cross.
int Clamp(int value, int low, int high) {
  // Example: Clamp(5, 10, 3) first lowers 5 to 3, then raises it to 10, so 10 is returned.
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

// An index into a list of `count` items, as combo boxes and list boxes store it:
// -1 for a negative value, at most count - 1 when the list exists.
int ClampChoice(int value, bool hasItems, unsigned int count) {
  // Example with three items: -5 gives -1, 1 stays 1, and 7 gives 2. With hasItems false, any
  // non-negative value is kept. With an existing but empty list, a non-negative value gives count
  // - 1, which is -1.
  if (value < 0) return -1;
  if (hasItems && static_cast<unsigned int>(value) >= count) return static_cast<int>(count) - 1;
  return value;
}

// The same for radio groups and radio controllers, whose lowest value is 0.
int ClampRadio(int value, bool hasItems, unsigned int count) {
  // Example with three items: -2 and 0 give 0, and 9 gives 2. With an existing but empty list, a
  // positive value gives -1.
  if (value <= 0) return 0;
  if (hasItems && static_cast<unsigned int>(value) >= count) return static_cast<int>(count) - 1;
  return value;
}

}  // namespace

clsDynamicWindow::clsDynamicWindow() = default;

// Releases the native window through the same path as an explicit DestroyWindow call.
clsDynamicWindow::~clsDynamicWindow() { DestroyWindow(); }

// The type can change only while the window is not shown; a request made while it is shown is
// ignored. `this` is returned either way, so calls can be chained.
clsDynamicWindow* clsDynamicWindow::SetWindowType(int type) {
  if (!m_bolShown) m_intWindowType = type;
  return this;
}

// --- Finding objects ---------------------------------------------------------------------

clsDWLayoutObject* clsDynamicWindow::FindObject(long id) {
  // Success is judged by `found`, not by the returned pointer, so a failed search yields nullptr
  // whatever FindControlWithID handed back.
  bool found = false;
  clsDWLayoutObject* object = m_udtLayout.FindControlWithID(id, found);
  return found ? object : nullptr;
}

// An id that exists but belongs to another kind of object is treated the same as a missing id.
clsDWLayoutObject* clsDynamicWindow::FindObject(long id, enumDWLOType kind) {
  clsDWLayoutObject* object = FindObject(id);
  return object && object->udtType == kind ? object : nullptr;
}

// The item list is created lazily on first need. std::bad_alloc is caught and turned into nullptr,
// so each caller returns early instead of letting the exception escape.
UniStringList* clsDynamicWindow::EnsureItems(clsDWLayoutObject& object) {
  if (!object.pItems) {
    try {
      object.pItems = std::make_unique<UniStringList>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return object.pItems.get();
}

// Each field falls back to the requested value only when its actual value is zero, and the choice
// is made field by field. Example: intActualLeft 0 with intLeft 12 gives 12, while intActualLeft
// 40 gives 40 whatever intLeft is.
stcDWRect clsDynamicWindow::BoundsOf(const clsDWLayoutObject& object) {
  stcDWRect bounds;
  bounds.intLeft = object.intActualLeft ? object.intActualLeft : object.intLeft;
  bounds.intTop = object.intActualTop ? object.intActualTop : object.intTop;
  bounds.intWidth = object.intActualWidth ? object.intActualWidth : object.intWidth;
  bounds.intHeight = object.intActualHeight ? object.intActualHeight : object.intHeight;
  return bounds;
}

// --- Building ----------------------------------------------------------------------------

bool clsDynamicWindow::BuildWindow(const clsDWLayout& layout, int x, int y, int width, int height) {
  // Every build starts from scratch: an existing native window is torn down before the layout is
  // copied and laid out again.
  DestroyWindow();
  // Guards against self-assignment, since a caller may pass this window's own layout to rebuild it
  // in place.
  if (&layout != &m_udtLayout) m_udtLayout = layout;
  ClearNativeHandles(m_udtLayout.udtRoot);
  // The stored row orders described list boxes of the previous window. MakeSpec stores a fresh
  // order for each list box created below.
  m_mapListRows.clear();

  // RAII guard: m_bolBuilding stays true until this function returns by any path, including the
  // early failure returns. While it is set, the On* handlers ignore callbacks the back end raises
  // as controls are created.
  struct BuildingFlag {
    bool& flag;
    explicit BuildingFlag(bool& f) : flag(f) { flag = true; }
    ~BuildingFlag() { flag = false; }
  } building(m_bolBuilding);

  // Sizes and positions are computed before the native window exists. The content size in the
  // window spec and each control's bounds then come from this layout pass.
  m_udtLayout.LayoutWindow();

  // When there is no back end, or the window object cannot be made, the build fails. m_udtNative
  // was reset by DestroyWindow and stays empty, so later calls that check it do nothing.
  XDWBackEnd* backEnd = DWCurrentBackEnd();
  if (!backEnd) return false;
  std::unique_ptr<XDWNativeWindow> native;
  try {
    native = backEnd->NewWindow(*this);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!native) return false;

  stcDWWindowSpec spec;
  spec.intType = m_intWindowType;
  spec.bolCloseBox = HasCloseBox();
  spec.ustrTitle = m_udtLayout.ustrTitle;
  spec.intContentWidth = m_udtLayout.intWindowWidth;
  spec.intContentHeight = m_udtLayout.intWindowHeight;
  spec.bolResizableH = m_udtLayout.bolResizableH;
  spec.bolResizableV = m_udtLayout.bolResizableV;
  spec.bolLiveResize = m_udtLayout.bolLiveResize;
  // The root is handed over for outline drawing only when the layout asks for outlined boxes.
  spec.pOutlineRoot = m_udtLayout.bolOutlineBoxes ? &m_udtLayout.udtRoot : nullptr;
  // The laid-out size becomes the minimum. Each direction that may grow can reach
  // kDWMaxWindowSize; the other is fixed. Example: a 400 by 300 layout resizable only horizontally
  // gets a minimum of 400x300 and a maximum of 3000x300.
  if (m_udtLayout.IsResizable()) {
    spec.intMinWidth = spec.intContentWidth;
    spec.intMinHeight = spec.intContentHeight;
    spec.intMaxWidth = spec.bolResizableH ? kDWMaxWindowSize : spec.intContentWidth;
    spec.intMaxHeight = spec.bolResizableV ? kDWMaxWindowSize : spec.intContentHeight;
  }
  // Modal windows ask for alert placement; every other type gets the default placement.
  spec.udtPlacement = m_intWindowType == kDWModalWindow ? DWPLACE_Alert : DWPLACE_Default;
  // A half-made native window is destroyed here and never stored, so m_udtNative remains null
  // after a failed CreateWindow.
  if (native->CreateWindow(spec) != kDWDone) {
    native->DestroyWindow();
    return false;
  }
  // The window must be stored before CreateControls runs, because every control is created through
  // m_udtNative.
  m_udtNative = std::move(native);

  // Top-level controls have no enclosing container.
  CreateControls(m_udtLayout.udtRoot, nullptr);

  // The requested frame size can only enlarge the window, each side being raised to at least the
  // current frame. Example: 300x0 against a 500x400 frame gives 500x400 and no resize. A request
  // of 800x0 gives 800x400, and the layout is then refitted to the new content area.
  if (width != 0 || height != 0) {
    stcDWWindowGeometry geometry;
    if (m_udtNative->GetGeometry(geometry) == kDWDone) {
      const int frameWidth = std::max(width, geometry.udtFrame.intWidth);
      const int frameHeight = std::max(height, geometry.udtFrame.intHeight);
      if ((frameWidth > geometry.udtFrame.intWidth || frameHeight > geometry.udtFrame.intHeight) &&
          m_udtNative->SetFrameSize(frameWidth, frameHeight) == kDWDone &&
          m_udtNative->GetGeometry(geometry) == kDWDone) {
        m_udtLayout.ResizeLayout(geometry.udtContent.intWidth, geometry.udtContent.intHeight, this);
      }
    }
  }
  // 0,0 keeps the back end's placement. A -1 for either coordinate centers the window along that
  // axis in PositionWindow.
  if (x != 0 || y != 0) PositionWindow(x, y);
  return true;
}

void clsDynamicWindow::CreateControls(clsDWLayoutObject& object, const clsDWLayoutObject* container) {
  switch (object.udtType) {
    case DWLO_HBox:
    case DWLO_VBox: {
      // An empty box creates nothing, not even a group frame.
      if (!object.HasChildren()) return;
      const clsDWLayoutObject* inner = container;
      // A group box whose frame was created becomes the container for its children. A plain box,
      // or a group box whose creation failed, passes the outer container down instead.
      if (object.IsGroupBox() && CreateOneControl(object, container)) inner = &object;
      for (clsDWLayoutObject& child : object.Children()) CreateControls(child, inner);
      return;
    }
    case DWLO_TabControl: {
      // When the tab control itself cannot be created, none of its pages are. A page that fails is
      // skipped together with its children.
      if (!object.HasChildren() || !CreateOneControl(object, container)) return;
      for (clsDWLayoutObject& page : object.Children()) {
        if (!CreateOneControl(page, &object)) continue;
        for (clsDWLayoutObject& child : page.Children()) CreateControls(child, &page);
      }
      const int pages = static_cast<int>(object.ChildCount());
      // intValue is a one-based page number and the native index is zero-based. Example with 3
      // pages: intValue 2 selects index 1, while 0 or 4 fall back to index 0.
      const int shown = object.intValue >= 1 && object.intValue <= pages ? object.intValue - 1 : 0;
      m_udtNative->SetValue(object.lngID, shown);
      return;
    }
    // These kinds get no native control. A radio controller's state is shown only through its
    // buttons.
    case DWLO_None:
    case DWLO_Fill:
    case DWLO_Space:
    case DWLO_RadioController:
      return;
    case DWLO_Picture:
      // A picture gets a control only when it has the ShowPicture feature.
      if (object.HasFeature(DWFeature::ShowPicture)) CreateOneControl(object, container);
      return;
    default:
      CreateOneControl(object, container);
      return;
  }
}

bool clsDynamicWindow::CreateOneControl(clsDWLayoutObject& object, const clsDWLayoutObject* container) {
  stcDWControlSpec spec;
  // The spec is filled from the layout object, and the result only reports whether the back end
  // made the control.
  MakeSpec(object, container, spec);
  return m_udtNative->CreateControl(spec) == kDWDone;
}

void clsDynamicWindow::MakeSpec(const clsDWLayoutObject& object, const clsDWLayoutObject* container,
                                stcDWControlSpec& spec) {
  // The spec points at the layout object and its container rather than copying them.
  spec.pObject = &object;
  spec.pContainer = container;
  spec.udtBounds = BoundsOf(object);
  spec.bolEnabled = object.bolEnabled;
  spec.bolVisible = object.bolVisible;
  // Tab controls and web views are given no hint text.
  if (object.udtType != DWLO_TabControl && object.udtType != DWLO_WebView) spec.ustrHint = object.ustrHint;
  spec.ustrText = object.ustrCaption;
  spec.intValue = object.intValue;

  switch (object.udtType) {
    case DWLO_Edit:
      // A multi-line edit shows its joined lines rather than its caption.
      if (IsMultiLineEdit(object)) spec.ustrText = JoinedLines(object.pItems.get());
      break;
    case DWLO_CheckBox:
      // Any positive value shows as checked; zero or a negative value shows as unchecked.
      spec.intValue = object.intValue > 0 ? 1 : 0;
      break;
    case DWLO_RadioButton: {
      // On when the controller's value stands at this button's id in its items.
      spec.intValue = 0;
      // The controller's items are button ids as text. Example: with items "10", "11" and "12" and
      // a value of 1, only the button with id 11 starts on. A missing controller, or one of
      // another kind, leaves the button off.
      bool found = false;
      const clsDWLayoutObject* controller =
          object.lngAssociateID != 0 ? m_udtLayout.FindControlWithID(object.lngAssociateID, found) : nullptr;
      if (found && controller->udtType == DWLO_RadioController && controller->pItems &&
          controller->intValue >= 0 && static_cast<unsigned int>(controller->intValue) < ItemCount(*controller) &&
          controller->pItems->At(static_cast<unsigned int>(controller->intValue)) == UniString(object.lngID)) {
        spec.intValue = 1;
      }
      break;
    }
    case DWLO_RadioGroup:
    case DWLO_WebView:
      spec.vecItems = ItemVector(object.pItems.get());
      break;
    case DWLO_ComboBox:
      spec.vecItems = ItemVector(object.pItems.get());
      // An editable combo box starts with no item chosen, whatever intValue says, so its field
      // shows the caption.
      if (object.HasFeature(DWFeature::Editable)) spec.intValue = -1;
      break;
    case DWLO_ListBox: {
      // The native list shows items in row order. That order is stored under the control's id so
      // later row and item translations match what the control holds. With no item list the order
      // is empty, so pItems is never read.
      std::vector<unsigned int> order = RowOrder(object);
      for (unsigned int item : order) spec.vecItems.push_back(object.pItems->At(item));
      m_mapListRows[object.lngID] = std::move(order);
      break;
    }
    case DWLO_ProgressBar:
      // At creation the value is held to 0..100, whatever the object's own minimum and maximum
      // are.
      spec.intValue = Clamp(object.intValue, 0, 100);
      break;
    case DWLO_TabControl: {
      const int pages = static_cast<int>(object.ChildCount());
      // Uses the same one-based to zero-based conversion as CreateControls.
      spec.intValue = object.intValue >= 1 && object.intValue <= pages ? object.intValue - 1 : 0;
      break;
    }
    default:
      break;
  }
}

// --- Showing and closing -----------------------------------------------------------------

void clsDynamicWindow::MyShow() {
  // Nothing happens without a native window or when the window is already shown.
  if (!m_udtNative || m_bolShown) return;
  switch (m_intWindowType) {
    case kDWModelessWindow:
    case kDWFloatingWindow: {
      m_udtNative->ShowWindow();
      m_bolShown = true;
      // MyShow returns at once for these types. WindowShow is raised only when the native window
      // reports that it announces every show.
      if (m_pEvents && m_udtNative->AnnouncesEveryShow()) m_pEvents->WindowShow();
      return;
    }
    case kDWModalWindow: {
      // For a modal window, MyShow blocks until the loop ends.
      m_udtNative->ShowWindow();
      m_bolShown = true;
      // Cleared before WindowShow, so that a close asked for there is kept.
      m_bolModalLoopDone = false;
      if (m_pEvents) m_pEvents->WindowShow();
      // A close or destroy asked for inside WindowShow skips the loop entirely. m_bolInModalLoop
      // lets DestroyWindow defer the teardown rather than remove the native window under the
      // running loop.
      if (!m_bolModalLoopDone && m_udtNative) {
        m_bolInModalLoop = true;
        m_udtNative->RunModalLoop(m_bolModalLoopDone);
        m_bolInModalLoop = false;
      }
      // Once the loop has returned the window counts as hidden. A pending destroy wins over
      // saving, so no values are read from controls that are about to go.
      m_bolShown = false;
      if (m_bolDestroyPending) {
        m_bolDestroyPending = false;
        DestroyWindow();
        return;
      }
      // The native window may already have been destroyed from within WindowShow, before the loop
      // started.
      if (!m_udtNative) return;
      m_udtNative->HideWindow();
      // Values are saved after hiding, so the layout objects hold the final control state when
      // MyShow returns.
      SaveValues();
      return;
    }
    default:
      return;
  }
}

void clsDynamicWindow::MyClose() {
  // Only a shown window that has a native window can be closed.
  if (!m_bolShown || !m_udtNative) return;
  switch (m_intWindowType) {
    case kDWModelessWindow:
    case kDWFloatingWindow:
      // A modeless or floating window is hidden and its values saved at once.
      m_bolShown = false;
      m_udtNative->HideWindow();
      SaveValues();
      return;
    case kDWModalWindow:
      // A modal window only ends its loop here; hiding and saving happen in MyShow after
      // RunModalLoop returns. Setting the flag also covers a close asked for during WindowShow,
      // before the loop has started.
      m_bolModalLoopDone = true;
      m_udtNative->QuitModalLoop();
      return;
    default:
      return;
  }
}

void clsDynamicWindow::DestroyWindow() {
  // A second call finds no native window and does nothing.
  if (!m_udtNative) return;
  if (m_bolInModalLoop) {
    // The modal loop still runs on the native window: end it, and destroy the
    // window when MyShow gets control back.
    m_bolDestroyPending = true;
    m_bolModalLoopDone = true;
    m_udtNative->QuitModalLoop();
    return;
  }
  // The window's menu is cleared before its native window goes.
  ClearDWMenu(this);
  m_udtNative->DestroyWindow();
  m_udtNative.reset();
  m_bolShown = false;
  // The row orders described controls that no longer exist.
  m_mapListRows.clear();
}

void clsDynamicWindow::PositionWindow(int x, int y) {
  if (!m_udtNative) return;
  stcDWWindowGeometry geometry;
  if (m_udtNative->GetGeometry(geometry) != kDWDone) return;
  const int w = geometry.udtFrame.intWidth;
  const int h = geometry.udtFrame.intHeight;
  stcDWDisplay display;
  // When centering, the display is looked up at coordinate 100 on that axis, since the final
  // position is not yet known.
  if (m_udtNative->GetDisplay(x == -1 ? 100 : x, y == -1 ? 100 : y, display) != kDWDone) return;
  const stcDWRect& d = display.udtBounds;
  // Example: display bounds 0,0 1920x1080 and a 400x300 frame with x = -1 give x = 0 + 960 - 200 =
  // 760.
  if (x == -1) x = d.intLeft + d.intWidth / 2 - w / 2;
  if (y == -1) y = d.intTop + d.intHeight / 2 - h / 2;
  // Against the full display, only the right and bottom edges are limited.
  x = std::min(x, d.Right() - w);
  y = std::min(y, d.Bottom() - h);
  const stcDWRect& a = display.udtUsable;
  if (a.intWidth > 0 && a.intHeight > 0) {
    // A usable area with positive size also limits the left and top edges. The max is applied
    // last, so when the frame is larger than the area its left or top edge is kept inside.
    x = std::max(std::min(x, a.Right() - w), a.intLeft);
    y = std::max(std::min(y, a.Bottom() - h), a.intTop);
  }
  m_udtNative->MoveFrame(x, y);
}

void clsDynamicWindow::PositionControl(clsDWLayoutObject& object) {
  if (!m_udtNative) return;
  // Only objects whose type value is positive, tab controls, group boxes and tab pages are placed;
  // other objects are left alone.
  if (object.udtType > 0 || object.udtType == DWLO_TabControl || object.IsGroupBox() || object.IsTabPage())
    m_udtNative->PlaceControl(object.lngID, BoundsOf(object));
}

void clsDynamicWindow::SetWindowSize(int width, int height, bool relative) {
  if (!m_udtNative) return;
  stcDWWindowGeometry geometry;
  if (m_udtNative->GetGeometry(geometry) != kDWDone) return;
  // Sizes refer to the content area. Example: relative +50,0 on 400x300 content inside a 420x340
  // frame asks for 450x300 content, so the frame is set to 470x340.
  const int contentWidth = relative ? geometry.udtContent.intWidth + width : width;
  const int contentHeight = relative ? geometry.udtContent.intHeight + height : height;
  // Results that are not positive, and requests that would change nothing, are ignored.
  if (contentWidth <= 0 || contentHeight <= 0) return;
  if (contentWidth == geometry.udtContent.intWidth && contentHeight == geometry.udtContent.intHeight) return;
  // The frame changes by as much as the content area.
  if (m_udtNative->SetFrameSize(geometry.udtFrame.intWidth + contentWidth - geometry.udtContent.intWidth,
                                geometry.udtFrame.intHeight + contentHeight - geometry.udtContent.intHeight) !=
      kDWDone)
    return;
  // The layout is refitted only when it is resizable, and then to the content size actually
  // obtained, which may differ from the request.
  if (m_udtLayout.IsResizable() && m_udtNative->GetGeometry(geometry) == kDWDone)
    m_udtLayout.ResizeLayout(geometry.udtContent.intWidth, geometry.udtContent.intHeight, this);
}

// --- Collapsing and expanding boxes ------------------------------------------------------

void clsDynamicWindow::ShowBoxControls(clsDWLayoutObject& box, bool shown) {
  if (!m_udtNative) return;
  // A group box has its own native control, so toggling it, and recording that in bolVisible,
  // hides or shows everything inside. Plain boxes pass the request on to their children.
  if (box.IsGroupBox()) {
    box.bolVisible = shown;
    m_udtNative->SetVisible(box.lngID, shown);
    return;
  }
  for (clsDWLayoutObject& child : box.Children()) {
    if (child.IsBox() && !child.IsGroupBox()) {
      // A nested box that is collapsed stays hidden when its parent is shown.
      if (!child.bolCollapsed) ShowBoxControls(child, shown);
    } else if (m_udtNative->HasControl(child.lngID)) {
      // Showing respects each control's own bolVisible, so expanding a box does not reveal a
      // hidden control. Objects without a native control are skipped.
      m_udtNative->SetVisible(child.lngID, shown && child.bolVisible);
    }
  }
}

void clsDynamicWindow::CollapseBox(long id) {
  clsDWLayoutObject* box = FindObject(id);
  if (!box || !box->IsBox() || box->bolCollapsed) return;
  // A group box whose frame was never created is left as it is. Its controls are hidden before the
  // layout collapses the box.
  if (box->IsGroupBox() && !(m_udtNative && m_udtNative->HasControl(id))) return;
  ShowBoxControls(*box, false);
  m_udtLayout.CollapseBox(id, this);
}

void clsDynamicWindow::RefitLayout() {
  // The layout is redone only once a native window exists.
  if (m_udtNative) m_udtLayout.Relayout(this);
}

void clsDynamicWindow::ExpandBox(long id) {
  clsDWLayoutObject* box = FindObject(id);
  if (!box || !box->IsBox() || !box->bolCollapsed) return;
  // Unlike CollapseBox, the layout expands the box first, and only afterwards are its controls
  // shown, if the group frame exists.
  m_udtLayout.ExpandBox(id, this);
  if (box->IsGroupBox() && !(m_udtNative && m_udtNative->HasControl(id))) return;
  ShowBoxControls(*box, true);
}

// --- Saving control values ---------------------------------------------------------------

void clsDynamicWindow::SaveValues() { DoSaveValues(m_udtLayout.udtRoot); }

void clsDynamicWindow::DoSaveValues(clsDWLayoutObject& parent) {
  // An object with children is only descended into, never saved itself, so a tab control's page
  // choice is not read back here.
  for (clsDWLayoutObject& child : parent.Children()) {
    if (child.HasChildren())
      DoSaveValues(child);
    else
      SaveOne(child);
  }
}

// Each case reads from the native control. A failed read leaves the object's old value in place,
// and kinds not listed keep their stored values.
void clsDynamicWindow::SaveOne(clsDWLayoutObject& object) {
  if (!m_udtNative) return;
  const long id = object.lngID;
  UniString text;
  int value = 0;
  switch (object.udtType) {
    case DWLO_Edit:
      if (m_udtNative->GetText(id, text) != kDWDone) return;
      if (IsMultiLineEdit(object))
        SetEditLines(object, text);
      else
        object.ustrCaption = text;
      return;
    case DWLO_CheckBox:
    case DWLO_RadioGroup:
    case DWLO_Slider:
      // The read value is stored as it is, without clamping.
      if (m_udtNative->GetValue(id, value) == kDWDone) object.intValue = value;
      return;
    case DWLO_ComboBox:
      // An editable combo box stores nothing unless both its text and its value read. For a
      // non-editable one, the caption follows the chosen item only when the index is valid, so -1
      // leaves the caption unchanged.
      if (object.HasFeature(DWFeature::Editable)) {
        if (m_udtNative->GetText(id, text) != kDWDone || m_udtNative->GetValue(id, value) != kDWDone) return;
        object.ustrCaption = text;
        object.intValue = value;
      } else {
        if (m_udtNative->GetValue(id, value) != kDWDone) return;
        object.intValue = value;
        if (value >= 0 && static_cast<unsigned int>(value) < ItemCount(object))
          object.ustrCaption = object.pItems->At(static_cast<unsigned int>(value));
      }
      return;
    case DWLO_ListBox: {
      if (!m_udtNative->HasControl(id)) return;
      std::vector<int> items;
      // Stores the index of the first selected item, translated from its row, or -1 when nothing
      // is selected or the read fails.
      object.intValue = SelectedItems(object, items) == kDWDone && !items.empty() ? items.front() : -1;
      return;
    }
    default:
      return;
  }
}

void clsDynamicWindow::SetEditLines(clsDWLayoutObject& object, const UniString& text) {
  UniStringList* lines = EnsureItems(object);
  if (!lines) return;
  // The old lines are replaced. An empty text leaves the list with no lines.
  lines->Clear();
  if (!text.IsEmpty()) lines->AddText(&text);
}

// --- Control state -----------------------------------------------------------------------

void clsDynamicWindow::EnableControl(long id) {
  clsDWLayoutObject* object = FindObject(id);
  // Enabling and disabling change nothing when the state already matches. The object changes even
  // without a native window, so a later BuildWindow creates the control in that state.
  if (!object || object->bolEnabled) return;
  object->bolEnabled = true;
  if (m_udtNative) m_udtNative->SetEnabled(id, true);
}

void clsDynamicWindow::DisableControl(long id) {
  clsDWLayoutObject* object = FindObject(id);
  if (!object || !object->bolEnabled) return;
  object->bolEnabled = false;
  if (m_udtNative) m_udtNative->SetEnabled(id, false);
}

void clsDynamicWindow::UpdateFocus(long id) {
  // Focus is moved only to ids known to the layout.
  if (FindObject(id) && m_udtNative) m_udtNative->SetFocus(id);
}

bool clsDynamicWindow::GetControlBounds(long id, int* left, int* top, int* width, int* height, bool screen) {
  // Bounds come from the native control rather than the layout. With `screen` set they are offset
  // by the content area's origin. Any out pointer may be null, and all outputs stay untouched when
  // false is returned.
  if (!m_udtNative) return false;
  stcDWRect bounds;
  if (m_udtNative->GetControlBounds(id, bounds) != kDWDone) return false;
  if (screen) {
    stcDWWindowGeometry geometry;
    if (m_udtNative->GetGeometry(geometry) != kDWDone) return false;
    bounds.intLeft += geometry.udtContent.intLeft;
    bounds.intTop += geometry.udtContent.intTop;
  }
  if (left) *left = bounds.intLeft;
  if (top) *top = bounds.intTop;
  if (width) *width = bounds.intWidth;
  if (height) *height = bounds.intHeight;
  return true;
}

void clsDynamicWindow::UpdateButtonText(long id, const UniString& text) {
  clsDWLayoutObject* object = FindObject(id);
  // Only buttons and small buttons are updated. Unchanged text does not touch the native control.
  if (!object || (object->udtType != DWLO_Button && object->udtType != DWLO_SmallButton)) return;
  if (text == object->ustrCaption) return;
  object->ustrCaption = text;
  if (m_udtNative) m_udtNative->SetText(id, text);
}

void clsDynamicWindow::UpdateLabel(long id, const UniString& text) {
  clsDWLayoutObject* object = FindObject(id, DWLO_Label);
  // Labels follow the same rule: unchanged text does not touch the native control.
  if (!object || text == object->ustrCaption) return;
  object->ustrCaption = text;
  if (m_udtNative) m_udtNative->SetText(id, text);
}

// --- Values ------------------------------------------------------------------------------

int clsDynamicWindow::GetControlValue(long id) {
  clsDWLayoutObject* object = FindObject(id);
  if (!object) return 0;
  int value = 0;
  switch (object->udtType) {
    case DWLO_CheckBox:
    case DWLO_ProgressBar:
    case DWLO_Slider:
    case DWLO_RadioGroup:
    case DWLO_ComboBox:
      // These kinds are read live from the native control and cached in intValue. A failed read
      // returns 0 and leaves the cache unchanged.
      if (!m_udtNative || m_udtNative->GetValue(id, value) != kDWDone) return 0;
      object->intValue = value;
      return value;
    case DWLO_RadioButton:
      // A radio button's state is not cached on the button; its choice is held by its controller.
      if (!m_udtNative || m_udtNative->GetValue(id, value) != kDWDone) return 0;
      return value;
    case DWLO_ListBox: {
      if (!m_udtNative || !m_udtNative->HasControl(id)) return 0;
      std::vector<int> items;
      // Returns the first selected item index, mapped from its row, or -1 when nothing is selected
      // or the read fails.
      return SelectedItems(*object, items) == kDWDone && !items.empty() ? items.front() : -1;
    }
    default:
      return object->intValue;
  }
}

void clsDynamicWindow::UpdateControlValue(long id, int value) {
  clsDWLayoutObject* object = FindObject(id);
  if (!object) return;
  // The item state is read once, before the switch, for the clamping helpers.
  const bool hasItems = object->pItems != nullptr;
  const unsigned int count = ItemCount(*object);
  XDWNativeWindow* native = m_udtNative.get();
  switch (object->udtType) {
    case DWLO_CheckBox:
      // Every value is reduced to 0 or 1 before it is stored and sent.
      object->intValue = value > 0 ? 1 : 0;
      if (native) native->SetValue(id, object->intValue);
      return;
    case DWLO_RadioGroup:
      // Example with 4 items: 7 becomes 3, and -1 becomes 0.
      object->intValue = ClampRadio(value, hasItems, count);
      if (native) native->SetValue(id, object->intValue);
      return;
    case DWLO_ComboBox:
      // Example with 3 items: -4 becomes -1, so the native control shows no choice and an editable
      // field is emptied.
      object->intValue = ClampChoice(value, hasItems, count);
      if (!native) return;
      native->SetValue(id, object->intValue);
      if (object->HasFeature(DWFeature::Editable)) {
        // The edit field shows the chosen item; the object's text is not changed.
        native->SetText(id, object->intValue >= 0 && hasItems
                                ? object->pItems->At(static_cast<unsigned int>(object->intValue))
                                : UniString());
      }
      return;
    case DWLO_ListBox: {
      // Only the stored value changes; the row holding that item is scrolled into view, and the
      // native selection is not set. Example: with row order [2,0,1], item 0 is at row 1.
      object->intValue = ClampChoice(value, hasItems, count);
      if (!native || object->intValue < 0) return;
      const int row = RowOfItem(id, object->intValue);
      if (row >= 0) native->RevealListRow(id, row);
      return;
    }
    case DWLO_ProgressBar:
      // Only a bar that exists takes a value; a negative one makes it indeterminate.
      if (!native || !native->HasControl(id)) return;
      // Example with minimum 0 and maximum 50: 80 becomes 50, and -3 becomes -1.
      object->intValue = value < 0 ? -1 : Clamp(value, object->intMinimum, object->intMaximum);
      native->SetValue(id, object->intValue);
      return;
    case DWLO_Slider:
      object->intValue = Clamp(value, object->intMinimum, object->intMaximum);
      if (native) native->SetValue(id, object->intValue);
      return;
    case DWLO_RadioButton: {
      // Setting a button on chooses it through its controller; no event is raised.
      if (value == 0 || object->lngAssociateID == 0) return;
      clsDWLayoutObject* controller = FindObject(object->lngAssociateID);
      if (!controller || !controller->pItems) return;
      // The controller's value becomes the position of this button's id in its items. Buttons are
      // refreshed only when that position changes.
      const int index = controller->pItems->IndexOf(UniString(id), false);
      if (index != controller->intValue) {
        controller->intValue = index;
        SetRadioButtons(*controller);
      }
      return;
    }
    case DWLO_RadioController:
      // The controller has no native control, so its value shows only through its buttons.
      object->intValue = ClampRadio(value, hasItems, count);
      SetRadioButtons(*object);
      return;
    case DWLO_TabControl: {
      const int pages = static_cast<int>(object->ChildCount());
      // The value is a one-based page number. Example with 4 pages: 0 or -2 become 1, 9 becomes 4,
      // and the control gets value - 1. With no pages, a positive value becomes 0.
      object->intValue = value <= 0 ? 1 : std::min(value, pages);
      if (native) native->SetValue(id, object->intValue - 1);
      return;
    }
    default:
      // Other kinds store the value unchanged and send nothing to the native control.
      object->intValue = value;
      return;
  }
}

void clsDynamicWindow::SetRadioButtons(clsDWLayoutObject& controller) {
  if (!controller.pItems || !m_udtNative) return;
  const UniStringList& items = *controller.pItems;
  const int value = controller.intValue;
  // A value outside the items (a button missing from them, an empty list) chooses
  // no button at all.
  const bool chosen = value >= 0 && static_cast<unsigned int>(value) < items.Count();
  // chosenID is consulted only together with `chosen`, so its value of 0 never selects a button.
  const long chosenID = chosen ? items.At(static_cast<unsigned int>(value)).ToInt() : 0;
  for (const UniString& item : items) {
    const long buttonID = item.ToInt();
    // Items that do not name a radio button are skipped. Every other button is set, so the chosen
    // one is on and the rest are off.
    if (!FindObject(buttonID, DWLO_RadioButton)) continue;
    m_udtNative->SetValue(buttonID, chosen && buttonID == chosenID ? 1 : 0);
  }
}

// --- Combo box text ----------------------------------------------------------------------

UniString clsDynamicWindow::GetComboBoxText(long id) {
  clsDWLayoutObject* object = FindObject(id, DWLO_ComboBox);
  if (!object || !m_udtNative) return UniString();
  // An editable combo box returns its field's text. Either way the caption is refreshed from what
  // the control shows, and an empty string is returned on a failed read or when nothing is chosen.
  if (object->HasFeature(DWFeature::Editable)) {
    UniString text;
    if (m_udtNative->GetText(id, text) != kDWDone) return UniString();
    object->ustrCaption = text;
    return text;
  }
  int value = -1;
  if (m_udtNative->GetValue(id, value) != kDWDone || value < 0 ||
      static_cast<unsigned int>(value) >= ItemCount(*object))
    return UniString();
  object->ustrCaption = object->pItems->At(static_cast<unsigned int>(value));
  return object->ustrCaption;
}

void clsDynamicWindow::UpdateComboBoxText(long id, const UniString& text) {
  clsDWLayoutObject* object = FindObject(id, DWLO_ComboBox);
  if (!object) return;
  // For an editable combo box the text goes straight into the field, and the chosen index is left
  // untouched.
  if (object->HasFeature(DWFeature::Editable)) {
    object->ustrCaption = text;
    if (m_udtNative) m_udtNative->SetText(id, text);
    return;
  }
  if (!m_udtNative || !m_udtNative->HasControl(id)) return;
  UniStringList* items = object->pItems.get();
  // Without an item list the index stays -1, and the control's choice is cleared below.
  int index = items ? items->IndexOf(text, false) : -1;
  if (items && index < 0) {
    // A new text becomes an item of the object and of the native list alike, so
    // that the control, GetComboBoxText and the saved values agree.
    index = items->Add(text);
    // The back end receives the full list together with the new index. On failure the added item
    // is removed again.
    if (m_udtNative->SetComboItems(id, ItemVector(items), index) != kDWDone) {
      items->Delete(static_cast<unsigned int>(index));
      index = -1;
    }
  }
  // An index of -1 clears the control's choice and keeps the old caption.
  object->intValue = index;
  if (index >= 0) object->ustrCaption = items->At(static_cast<unsigned int>(index));
  m_udtNative->SetValue(id, index);
}

// --- Edit text ---------------------------------------------------------------------------

void clsDynamicWindow::WriteMultiLineText(clsDWLayoutObject& object, const UniString& text, const char* failure) {
  // kDWNoControl is not logged; any other failure is logged with the id, the caption and the
  // status. Callers must have checked m_udtNative first.
  const int status = m_udtNative->SetText(object.lngID, text);
  if (status != kDWDone && status != kDWNoControl) {
    DebugOutput(dlError, UniString(failure) + UniString(object.lngID) + UniString("; ") + object.ustrCaption +
                             UniString("; ") + UniString(static_cast<long>(status)));
  }
}

UniString clsDynamicWindow::GetEditText(long id) {
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  if (!object || !m_udtNative) return UniString();
  UniString text;
  if (m_udtNative->GetText(id, text) != kDWDone) return UniString();
  if (!IsMultiLineEdit(*object)) {
    object->ustrCaption = text;
    return text;
  }
  // The lines are rebuilt from the control's text, and the result is the lines joined again, not
  // the raw text that was read.
  UniStringList* lines = EnsureItems(*object);
  if (!lines) return UniString();
  lines->Clear();
  if (!text.IsEmpty()) lines->AddText(&text);
  return lines->Text(leCR);
}

void clsDynamicWindow::UpdateEditText(long id, const UniString& text) {
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  if (!object) return;
  if (!IsMultiLineEdit(*object)) {
    object->ustrCaption = text;
    if (m_udtNative) m_udtNative->SetText(id, text);
    return;
  }
  // The object's lines are updated even when no native control exists. After writing, the caret is
  // placed at the start.
  UniStringList* lines = EnsureItems(*object);
  if (!lines) return;
  lines->Clear();
  lines->AddText(&text);
  if (!m_udtNative || !m_udtNative->HasControl(id)) return;
  WriteMultiLineText(*object, text, "Could not Update Text Data of TXN Object for MultiLine Edit Control: ");
  m_udtNative->SetTextSelection(id, 0, 0);
}

void clsDynamicWindow::InsertEditText(long id, const UniString& text) {
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  if (!object || !m_udtNative) return;
  // A multi-line edit needs its native control; a single-line edit goes on and lets the reads
  // below fail.
  const bool multiLine = IsMultiLineEdit(*object);
  if (multiLine && !m_udtNative->HasControl(id)) return;

  UniString current;
  int start = 0;
  int end = 0;
  int status = m_udtNative->GetText(id, current);
  // A single-line caption is refreshed from the control before the edit, so it stays current even
  // if reading the selection fails.
  if (status == kDWDone && !multiLine) object->ustrCaption = current;
  if (status == kDWDone) status = m_udtNative->GetTextSelection(id, start, end);
  if (status == kDWDone) {
    // Both ends are held inside the text, and the end is never below the start, so an overlong
    // range is cut and a reversed one becomes empty.
    start = Clamp(start, 0, current.Length());
    end = Clamp(end, start, current.Length());
    // The selection is replaced with the new text. Example, with one-based SubString positions:
    // "abcdef" with selection 2..4 and text "XY" gives "ab" + "XY" + "ef" = "abXYef".
    const UniString updated = current.SubString(1, start) + text + current.SubString(end + 1, current.Length());
    if (!multiLine) object->ustrCaption = updated;
    status = m_udtNative->SetText(id, updated);
  }
  // Failures are logged only for multi-line edits.
  if (status != kDWDone) {
    if (multiLine) {
      DebugOutput(dlError, UniString("Could not Insert Text Data of TXN Object for MultiLine Edit Control: ") +
                               UniString(id) + UniString("; ") + object->ustrCaption + UniString("; ") +
                               UniString(static_cast<long>(status)));
    }
    return;
  }
  // The caret goes just after the inserted text, which is 4 in the example above.
  const int caret = start + text.Length();
  m_udtNative->SetTextSelection(id, caret, caret);
  // The lines are read back from the control, so the object matches what the control now holds.
  if (multiLine && m_udtNative->GetText(id, current) == kDWDone) SetEditLines(*object, current);
}

void clsDynamicWindow::GetMultiLineEditText(long id, UniStringList* lines) {
  // The caller's list is emptied first, so any early return leaves it empty.
  if (lines) lines->Clear();
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  if (!object || !IsMultiLineEdit(*object) || !m_udtNative) return;
  UniString text;
  if (m_udtNative->GetText(id, text) != kDWDone) return;
  UniStringList* items = EnsureItems(*object);
  if (!items) return;
  items->Clear();
  if (!text.IsEmpty()) items->AddText(&text);
  if (lines) lines->Assign(items);
}

void clsDynamicWindow::UpdateMultiLineEditText(long id, UniStringList* lines) {
  if (!lines) return;
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  // Unlike UpdateEditText, nothing changes unless the native control exists.
  if (!object || !IsMultiLineEdit(*object) || !m_udtNative || !m_udtNative->HasControl(id)) return;
  UniStringList* items = EnsureItems(*object);
  if (!items) return;
  items->Assign(lines);
  WriteMultiLineText(*object, items->Text(leCR),
                     "Could not Update Text Data of TXN Object for MultiLine Edit Control: ");
  m_udtNative->SetTextSelection(id, 0, 0);
}

void clsDynamicWindow::ClearMultiLineEdit(long id) {
  clsDWLayoutObject* object = FindObject(id, DWLO_Edit);
  if (!object || !IsMultiLineEdit(*object) || !m_udtNative || !m_udtNative->HasControl(id)) return;
  // The object's lines are emptied before the native text is cleared.
  UniStringList* items = EnsureItems(*object);
  if (!items) return;
  items->Clear();
  WriteMultiLineText(*object, UniString(), "Could not Clear Text Data of TXN Object for MultiLine Edit Control: ");
}

// --- List boxes --------------------------------------------------------------------------

std::vector<unsigned int> clsDynamicWindow::RowOrder(const clsDWLayoutObject& list) {
  const unsigned int count = ItemCount(list);
  // Row r shows item order[r]. Example: items "b", "a", "c" give [1,0,2] when sorted and [0,1,2]
  // when unsorted.
  std::vector<unsigned int> order(count);
  for (unsigned int i = 0; i < count; ++i) order[i] = i;
  // A sorted list box may still have no item list at all.
  if (count > 1 && list.HasFeature(DWFeature::SortedList)) {
    // UTF-16 unit order, a proper prefix first; equal texts keep their item order.
    const UniStringList& items = *list.pItems;
    // The texts are copied once, so the comparator indexes a vector rather than the list.
    std::vector<UniString> texts(items.begin(), items.end());
    std::stable_sort(order.begin(), order.end(),
                     [&texts](unsigned int a, unsigned int b) { return texts[a] < texts[b]; });
  }
  return order;
}

int clsDynamicWindow::ShowListRows(clsDWLayoutObject& list, const std::vector<int>& selectedItems) {
  std::vector<unsigned int> order = RowOrder(list);
  std::vector<UniString> rows;
  rows.reserve(order.size());
  // rowOfItem inverts the order. Example: order [1,0,2] gives rowOfItem [1,0,2], so selected item
  // 0 is restored at row 1.
  std::vector<int> rowOfItem(order.size(), -1);
  for (unsigned int row = 0; row < order.size(); ++row) {
    rows.push_back(list.pItems->At(order[row]));
    rowOfItem[order[row]] = static_cast<int>(row);
  }
  std::vector<int> selectedRows;
  for (int item : selectedItems) {
    // Selected items that no longer exist are dropped.
    if (item >= 0 && static_cast<unsigned int>(item) < rowOfItem.size()) selectedRows.push_back(rowOfItem[item]);
  }
  std::sort(selectedRows.begin(), selectedRows.end());
  const int status = m_udtNative->SetListRows(list.lngID, rows, selectedRows);
  // The stored order is replaced only on success, so after a failure it still matches the rows the
  // control shows.
  if (status == kDWDone) m_mapListRows[list.lngID] = std::move(order);
  return status;
}

int clsDynamicWindow::SelectedItems(const clsDWLayoutObject& list, std::vector<int>& items) {
  items.clear();
  std::vector<int> rows;
  // Requires a native window. Items come out in the order the rows are returned, and a row without
  // a stored order gives -1.
  const int status = m_udtNative->GetListSelection(list.lngID, rows);
  if (status != kDWDone) return status;
  for (int row : rows) items.push_back(ItemOfRow(list.lngID, row));
  return kDWDone;
}

int clsDynamicWindow::ItemOfRow(long id, int row) const {
  auto it = m_mapListRows.find(id);
  // Returns -1 when there is no order for the id or the row is out of range.
  if (it == m_mapListRows.end() || row < 0 || static_cast<std::size_t>(row) >= it->second.size()) return -1;
  return static_cast<int>(it->second[static_cast<std::size_t>(row)]);
}

// Inverts ItemOfRow by a linear search through the stored order.
int clsDynamicWindow::RowOfItem(long id, int item) const {
  auto it = m_mapListRows.find(id);
  if (it == m_mapListRows.end() || item < 0) return -1;
  const auto found = std::find(it->second.begin(), it->second.end(), static_cast<unsigned int>(item));
  return found == it->second.end() ? -1 : static_cast<int>(found - it->second.begin());
}

int clsDynamicWindow::AddListBoxItem(long id, const UniString& text) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return -1;
  UniStringList* items = EnsureItems(*list);
  if (!items) return -1;
  std::vector<int> selected;
  // The selection is read as item indices before adding, so ShowListRows can restore it after the
  // rows are sorted again.
  SelectedItems(*list, selected);
  const int position = items->Add(text);
  if (ShowListRows(*list, selected) != kDWDone) {
    // No row for it: the item goes again, so that items and rows stay in step.
    items->Delete(static_cast<unsigned int>(position));
    return -1;
  }
  // Returns the new item's index in the object's items, not its row.
  return position;
}

void clsDynamicWindow::AddListBoxItems(long id, UniStringList* lines) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return;
  UniStringList* items = EnsureItems(*list);
  if (!items || !lines || lines->Count() == 0) return;
  std::vector<int> selected;
  SelectedItems(*list, selected);
  // The old count marks where the rollback stops; on failure only the appended items are removed,
  // from the end.
  const unsigned int oldCount = items->Count();
  items->AddStrings(lines);
  if (ShowListRows(*list, selected) != kDWDone) {
    while (items->Count() > oldCount) items->Delete(items->Count() - 1);
  }
}

void clsDynamicWindow::RemoveListBoxItem(long id, unsigned int index) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return;
  if (index >= ItemCount(*list)) return;
  // Later items shift down by one. The rows are shown again with nothing selected.
  list->pItems->Delete(index);
  ShowListRows(*list, {});
}

void clsDynamicWindow::RemoveListBoxSelectedItem(long id, bool all) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !list->pItems || !m_udtNative || !m_udtNative->HasControl(id)) return;
  std::vector<int> selected;
  if (SelectedItems(*list, selected) != kDWDone || selected.empty()) return;
  UniStringList& items = *list->pItems;
  const unsigned int count = items.Count();
  if (all) {
    // Deleting from the highest index down keeps the indices still to delete valid. Duplicate and
    // out-of-range entries are ignored.
    std::vector<bool> marked(count, false);
    for (int item : selected) {
      if (item >= 0 && static_cast<unsigned int>(item) < count) marked[static_cast<unsigned int>(item)] = true;
    }
    for (unsigned int i = count; i-- > 0;) {
      if (marked[i]) items.Delete(i);
    }
  } else {
    // Otherwise only the first entry SelectedItems returns is removed.
    const int first = selected.front();
    if (first < 0 || static_cast<unsigned int>(first) >= count) return;
    items.Delete(static_cast<unsigned int>(first));
  }
  ShowListRows(*list, {});
}

void clsDynamicWindow::ClearListBox(long id) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return;
  // The rows are rebuilt even when there is no item list.
  if (list->pItems) list->pItems->Clear();
  ShowListRows(*list, {});
}

int clsDynamicWindow::GetListBoxItemCount(long id, bool selected) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list) return 0;
  // The total comes from the object, with no native window needed; the selected count comes from
  // the native selection.
  if (!selected) return static_cast<int>(ItemCount(*list));
  if (!m_udtNative || !m_udtNative->HasControl(id)) return 0;
  std::vector<int> rows;
  return m_udtNative->GetListSelection(id, rows) == kDWDone ? static_cast<int>(rows.size()) : 0;
}

UniString clsDynamicWindow::GetListBoxItemText(long id, unsigned int index) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  // The index is an item index, not a row, and is read from the object alone.
  return list && index < ItemCount(*list) ? list->pItems->At(index) : UniString();
}

UniString clsDynamicWindow::GetListBoxSelectedItemText(long id) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return UniString();
  std::vector<int> selected;
  if (SelectedItems(*list, selected) != kDWDone || selected.empty()) return UniString();
  const int first = selected.front();
  return first >= 0 && static_cast<unsigned int>(first) < ItemCount(*list)
             ? list->pItems->At(static_cast<unsigned int>(first))
             : UniString();
}

void clsDynamicWindow::UpdateListBoxSelectedItemText(long id, const UniString& text) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return;
  std::vector<int> selected;
  if (SelectedItems(*list, selected) != kDWDone || selected.empty()) return;
  const int first = selected.front();
  if (first < 0 || static_cast<unsigned int>(first) >= ItemCount(*list)) return;
  *list->pItems->IterAt(static_cast<unsigned int>(first)) = text;
  ShowListRows(*list, selected);
}

int clsDynamicWindow::GetListBoxSelection(long id, int after) {
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return -1;
  std::vector<int> selected;
  if (SelectedItems(*list, selected) != kDWDone || selected.empty()) return -1;
  // Steps through the selection in the order SelectedItems returns it. Example: for [4,1,7], after
  // -1 gives 4, after 4 gives 1, and after 7 or 5 gives -1.
  if (after == -1) return selected.front();
  const auto found = std::find(selected.begin(), selected.end(), after);
  if (found == selected.end() || found + 1 == selected.end()) return -1;
  return *(found + 1);
}

int clsDynamicWindow::GetListBoxItems(long id, UniStringList* lines, bool selected) {
  if (!lines) return 0;
  lines->Clear();
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list) return 0;
  if (!selected) {
    // Copies every item without touching the native control.
    if (list->pItems) lines->Assign(list->pItems.get());
    return static_cast<int>(lines->Count());
  }
  if (!m_udtNative || !m_udtNative->HasControl(id)) return 0;
  std::vector<int> items;
  if (SelectedItems(*list, items) != kDWDone) return 0;
  for (int item : items) {
    // A selected row with no matching item adds an empty line, so the lines keep the selection's
    // order.
    lines->Add(item >= 0 && static_cast<unsigned int>(item) < ItemCount(*list)
                   ? list->pItems->At(static_cast<unsigned int>(item))
                   : UniString());
  }
  return 0;
}

void clsDynamicWindow::ListBoxChange(long id) {
  if (!m_pEvents) return;
  clsDWLayoutObject* list = FindObject(id, DWLO_ListBox);
  if (!list || !m_udtNative || !m_udtNative->HasControl(id)) return;
  std::vector<int> items;
  const bool read = SelectedItems(*list, items) == kDWDone;
  // Reports the first selected item and whether more than one row is selected. A failed read
  // reports -1 and false.
  m_pEvents->ListBoxChange(id, read && !items.empty() ? items.front() : -1, read && items.size() > 1);
}

void clsDynamicWindow::ListBoxDoubleClick(long id, int index) {
  if (!m_pEvents) return;
  if (!FindObject(id, DWLO_ListBox) || !m_udtNative || !m_udtNative->HasControl(id)) return;
  std::vector<int> rows;
  // The index is passed on as given. "Several" comes from the native selection's row count.
  const bool several = m_udtNative->GetListSelection(id, rows) == kDWDone && rows.size() > 1;
  m_pEvents->ListBoxDoubleClick(id, index, several);
}

void clsDynamicWindow::OnListSelectionChanged(long id) {
  // Callbacks raised while the window is being built are dropped, so handlers never see a partly
  // made window.
  if (m_bolBuilding) return;
  ListBoxChange(id);
}

void clsDynamicWindow::OnListDoubleClick(long id, int row) {
  if (m_bolBuilding) return;
  // The native row is turned into an item index; a row without a mapping gives -1.
  ListBoxDoubleClick(id, ItemOfRow(id, row));
}

void clsDynamicWindow::SliderControlAction(long id) {
  clsDWLayoutObject* slider = FindObject(id, DWLO_Slider);
  // The slider's value is copied into its associated control only when that control is an edit.
  if (!slider || !m_udtNative || slider->lngAssociateID < 0) return;
  if (!FindObject(slider->lngAssociateID, DWLO_Edit)) return;
  int value = 0;
  if (m_udtNative->GetValue(id, value) != kDWDone) return;
  // The value is written as decimal text through UpdateEditText, which also stores it in the
  // edit's layout object.
  UpdateEditText(slider->lngAssociateID, UniString(static_cast<long>(value)));
}

void clsDynamicWindow::OnSliderMoved(long id) {
  // Applies the same build-time guard as the list box handlers.
  if (m_bolBuilding) return;
  SliderControlAction(id);
}
