// The layout engine: measuring, stacking, distributing spare space, resizing.
#include <algorithm>
#include <new>
#include <vector>

#include "core/DebugLog.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DWMetrics.h"

namespace {

void ReadSpacing(enumControlSpaceType index, int& first, int& second) {
  first = 0;
  second = 0;
  GetControlSpacing(index, first, second);
}

// Insets of a box: the group-box insets for a group box, none for a plain box.
void BoxInsets(const clsDWLayoutObject& box, int& l, int& t, int& r, int& b) {
  l = t = r = b = 0;
  if (box.IsGroupBox()) {
    ReadSpacing(DWSPACE_GroupInsetLeftTop, l, t);
    ReadSpacing(DWSPACE_GroupInsetRightBottom, r, b);
  }
}

// Plain boxes have no native control and move their children with them. A tab
// page counts as plain here: its children share the tab control's coordinates.
bool IsPlainBox(const clsDWLayoutObject& object) { return object.IsBox() && !object.IsGroupBox(); }

// A collapsed box counts as absent from its parent: it takes no room, no gap is
// left beside it, and it takes no spare space.
bool IsAbsent(const clsDWLayoutObject& object) { return object.IsBox() && object.bolCollapsed; }

// Which children take spare space in ExpandControls: controls, Fills, group boxes,
// tab pages and tab controls; plain boxes (tab pages aside) and Spaces do not.
bool TakesPartInExpansion(const clsDWLayoutObject& object) {
  if (object.udtType == DWLO_Space || IsAbsent(object)) return false;
  if (object.IsBox() && !object.IsGroupBox() && !object.IsTabPage()) return false;
  return true;
}

bool TakesPartInResize(const clsDWLayoutObject& object) { return !IsAbsent(object); }

// Size and expand flag along a direction (horizontal: width) and across it.
int& Along(clsDWLayoutObject& o, bool horizontal) { return horizontal ? o.intWidth : o.intHeight; }
int& Across(clsDWLayoutObject& o, bool horizontal) { return horizontal ? o.intHeight : o.intWidth; }
bool ExpandsAlong(const clsDWLayoutObject& o, bool horizontal) { return horizontal ? o.bolExpandH : o.bolExpandV; }
bool ExpandsAcross(const clsDWLayoutObject& o, bool horizontal) {
  return horizontal ? o.bolExpandV : o.bolExpandH;
}

// The settling pass: while there are expanding children and space to share, the
// first unsettled expanding child that is at least as large as a share keeps its
// size and leaves the sharing; the walk then starts again.
template <typename Filter>
void SettleShares(clsDWLayoutObject& box, bool horizontal, int& count, int& pool, Filter takesPart) {
  while (count > 0 && pool > 0) {
    const int share = pool / count;
    bool settledOne = false;
    for (clsDWLayoutObject& child : box.Children()) {
      if (!takesPart(child) || !ExpandsAlong(child, horizontal) || child.bolSettled) continue;
      if (Along(child, horizontal) >= share) {
        child.bolSettled = true;
        --count;
        pool -= Along(child, horizontal);
        settledOne = true;
        break;
      }
    }
    if (!settledOne) break;
  }
}

// Raises a size to a positive minimum and lowers it to a positive maximum.
int Limit(int value, int minimum, int maximum) {
  if (minimum > 0) value = std::max(value, minimum);
  if (maximum > 0) value = std::min(value, maximum);
  return value;
}

// The debug-log text of a picture that cannot be measured, without its suffix.
const char* PictureFailureText(enumDWPictureStatus status) {
  switch (status) {
    case DWPIC_NoBundle:
      return "Could not get Bundle Ref for (Resource) Picture Control: ";
    case DWPIC_NoResource:
      return "Could not make URL for (Resource) Picture Control: ";
    case DWPIC_CannotOpen:
      return "Could not get Data Provider for (Resource) Picture Control: ";
    case DWPIC_NotImage:
      return "Could not load Image for (Resource) Picture Control: ";
    default:
      return nullptr;
  }
}

}  // namespace

// --- Measuring ---------------------------------------------------------------------

void clsDWLayoutObject::MeasureSelf() {
  intWidth = 0;
  intHeight = 0;
  stcDWControlMetrics metrics;
  GetControlTypeMetrics(udtType, metrics);

  switch (udtType) {
    case DWLO_Label:
      bolExpandH = HasFeature(DWFeature::ExpandsHorizontally);
      bolExpandV = HasFeature(DWFeature::ExpandsVertically);
      break;
    case DWLO_Edit:
      bolExpandH = intMaxWidth == 0;
      bolExpandV = HasFeature(DWFeature::MultiLine) && intMaxHeight == 0;
      break;
    case DWLO_Fill:
    case DWLO_Separator:
      bolExpandV = HasFeature(DWFeature::Vertical);
      bolExpandH = !bolExpandV;
      break;
    case DWLO_Space:
      bolExpandH = intMaxWidth == 0 || intMinWidth < intMaxWidth;
      bolExpandV = intMaxHeight == 0 || intMinHeight < intMaxHeight;
      break;
    default:  // boxes gain their children's flags later, in CalculateLayout
      bolExpandH = metrics.bolExpandH;
      bolExpandV = metrics.bolExpandV;
      break;
  }
  bolSettled = false;

  if (udtType <= 0) return;  // boxes, Fill, Space, tab control, radio controller

  switch (udtType) {
    case DWLO_RadioGroup: {
      if (!pItems) {
        try {
          pItems = std::make_unique<UniStringList>();
        } catch (const std::bad_alloc&) {
          return;
        }
        pItems->Add(UniString("No Items", 1, -1));
      }
      int l = 0, t = 0, r = 0, b = 0;
      ReadSpacing(DWSPACE_GroupInsetLeftTop, l, t);
      ReadSpacing(DWSPACE_GroupInsetRightBottom, r, b);
      const int wrapWidth = intMaxWidth > 0 ? intMaxWidth - r - l : 0;
      int widest = 0;
      int tallest = 0;
      const int count = static_cast<int>(pItems->Count());
      for (int i = 0; i < count; ++i) {
        int w = wrapWidth;
        int h = 0;
        GetControlTypeSize(DWLO_RadioGroup, pItems->At(static_cast<unsigned int>(i)), w, h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
      }
      intWidth = Limit(l + r + widest, intMinWidth, intMaxWidth);
      // An empty item list has no rows and so no gaps between them.
      const int gaps = count > 0 ? count - 1 : 0;
      intHeight = Limit(t + b + gaps * metrics.intRowGap + tallest * count, intMinHeight, intMaxHeight);
      break;
    }
    case DWLO_Separator:
      if (HasFeature(DWFeature::Vertical)) {
        intWidth = metrics.intHeight;
        intHeight = std::max(intMinHeight, metrics.intMinWidth / 2);
      } else {
        intWidth = std::max(intMinWidth, metrics.intMinWidth);
        intHeight = metrics.intHeight;
      }
      break;
    case DWLO_Slider:
      if (HasFeature(DWFeature::Vertical)) {
        intWidth = metrics.intHeight;
        intHeight = std::max(intMinHeight, metrics.intMinWidth);
      } else {
        intWidth = std::max(intMinWidth, metrics.intMinWidth);
        intHeight = metrics.intHeight;
      }
      break;
    case DWLO_Picture: {
      if (!HasFeature(DWFeature::ShowPicture)) break;
      int w = 0;
      int h = 0;
      const enumDWPictureStatus status = DWMetricsProvider().GetPictureSize(ustrCaption, intValue, w, h);
      if (status == DWPIC_OK) {
        intWidth = w;
        intHeight = h;
      } else if (const char* text = PictureFailureText(status)) {
        DebugOutput(dlError, UniString(text) + UniString(lngID) + UniString("; ") + ustrCaption);
      }
      break;
    }
    default: {
      int w = intMaxWidth;
      int h = intMaxHeight;
      GetControlTypeSize(udtType, ustrCaption, w, h);
      intWidth = Limit(w, intMinWidth, intMaxWidth);
      intHeight = Limit(h, intMinHeight, intMaxHeight);
      break;
    }
  }
}

void clsDWLayout::MeasureAllControls(clsDWLayoutObject& object) {
  for (clsDWLayoutObject& child : object.Children()) {
    if (child.HasChildren()) {
      MeasureAllControls(child);
    } else {
      child.MeasureSelf();
    }
  }
  object.MeasureSelf();
}

// --- Stacking ----------------------------------------------------------------------

int clsDWLayout::GetSpacingBetweenLayoutObjects(const clsDWLayoutObject& a, const clsDWLayoutObject& b,
                                                bool vertical) {
  auto pick = [vertical](enumControlSpaceType index) {
    int first = 0;
    int second = 0;
    GetControlSpacing(index, first, second);
    return vertical ? second : first;
  };
  const enumDWLOType ka = a.udtType;
  const enumDWLOType kb = b.udtType;
  if (ka == DWLO_Fill || ka == DWLO_Space || kb == DWLO_Fill || kb == DWLO_Space) return 0;
  if (a.IsBox() || b.IsBox()) return pick(DWSPACE_GapBox);
  if (ka != kb) return ka == DWLO_RadioController ? 0 : pick(DWSPACE_GapUnlike);
  switch (ka) {
    case DWLO_Button:
      return pick(DWSPACE_GapButtons);
    case DWLO_SmallButton:
      return pick(DWSPACE_GapSmallButtons);
    case DWLO_Edit:
      return pick(DWSPACE_GapEdits);
    case DWLO_CheckBox:
      return pick(DWSPACE_GapCheckBoxes);
    case DWLO_RadioGroup:
    case DWLO_RadioButton:
      return pick(DWSPACE_GapRadios);
    case DWLO_RadioController:
      return 0;
    default:
      return pick(DWSPACE_GapUnlike);
  }
}

void clsDWLayout::CalculateLayout(clsDWLayoutObject& object, bool measure, bool place) {
  if (!object.HasChildren()) return;
  if (object.udtType == DWLO_TabControl) {
    CalculateTabControl(object, measure, place);
    return;
  }
  if (!object.IsBox()) return;

  const bool horizontal = object.udtType == DWLO_HBox;
  // The children that take part: a collapsed box is left out, as if absent.
  std::vector<clsDWLayoutObject*> present;
  present.reserve(object.ChildCount());
  for (clsDWLayoutObject& child : object.Children()) {
    if (IsAbsent(child)) {
      child.intWidth = 0;
      child.intHeight = 0;
      child.bolExpandH = false;
      child.bolExpandV = false;
    } else {
      present.push_back(&child);
    }
  }
  const std::size_t count = present.size();
  auto at = [&present](std::size_t i) -> clsDWLayoutObject& { return *present[i]; };

  // First pass: inner boxes are finished first; leaves get their start size.
  for (std::size_t i = 0; i < count; ++i) {
    clsDWLayoutObject& child = at(i);
    if (child.HasChildren()) {
      CalculateLayout(child, measure, place);
    } else if (measure) {
      if (child.udtType == DWLO_Fill) {
        // A Fill is compared with the first and the last child by id.
        if (child == at(0) || child == at(count - 1)) {
          child.intWidth = 0;
          child.intHeight = 0;
        } else if (horizontal) {
          child.intWidth = GetSpacingBetweenLayoutObjects(at(i - 1), at(i + 1), false);
          child.intHeight = 0;
        } else {
          child.intWidth = 0;
          child.intHeight = GetSpacingBetweenLayoutObjects(at(i - 1), at(i + 1), true);
        }
      } else if (child.udtType == DWLO_Space) {
        child.intWidth = child.intMinWidth;
        child.intHeight = child.intMinHeight;
      } else {
        child.intLeft = 0;
        child.intTop = child.udtType == DWLO_Label ? DWMetricsProvider().LabelTopOffset() : 0;
      }
    }
  }

  int l, t, r, b;
  BoxInsets(object, l, t, r, b);

  if (measure) {
    int w = 0;
    int h = 0;
    for (std::size_t i = 0; i < count; ++i) {
      clsDWLayoutObject& child = at(i);
      if (horizontal) {
        w += child.intWidth;
        if (i > 0) w += GetSpacingBetweenLayoutObjects(at(i - 1), child, false);
        h = std::max(h, child.intHeight);
      } else {
        w = std::max(w, child.intWidth);
        h += child.intHeight;
        if (i > 0) h += GetSpacingBetweenLayoutObjects(at(i - 1), child, true);
      }
      if (child.bolExpandH) object.bolExpandH = true;
      if (child.bolExpandV) object.bolExpandV = true;
    }
    object.intWidth = w;
    object.intHeight = h;
    const int wanted = std::max(w, object.intMinWidth - r - l);
    const int wantedH = std::max(h, object.intMinHeight - b - t);
    if (wanted > w || wantedH > h) {
      ExpandControls(object, wanted, wantedH, false);
      object.intWidth = wanted;
      object.intHeight = wantedH;
    }
    object.intWidth += l + r;
    object.intHeight += t + b;
  }

  if (place) {
    const int innerWidth = object.intWidth - l - r;
    const int innerHeight = object.intHeight - t - b;
    for (clsDWLayoutObject* pChild : present) {
      clsDWLayoutObject& child = *pChild;
      if (!child.HasChildren()) continue;
      if (horizontal) {
        ExpandControls(child, child.intWidth, innerHeight, true);
      } else {
        ExpandControls(child, innerWidth, child.intHeight, true);
      }
    }
    int running = 0;
    for (std::size_t i = 0; i < count; ++i) {
      clsDWLayoutObject& child = at(i);
      if (i == 0) {
        const bool moved = l > 0 || t > 0;
        if (moved) MoveLayoutObject(child, l, t);
        running = horizontal ? child.intWidth + (moved ? l : 0) : child.intHeight + (moved ? t : 0);
        continue;
      }
      const int gap = GetSpacingBetweenLayoutObjects(at(i - 1), child, !horizontal);
      if (horizontal) {
        MoveLayoutObject(child, running + gap, t);
        running += gap + child.intWidth;
      } else {
        MoveLayoutObject(child, l, running + gap);
        running += gap + child.intHeight;
      }
    }
  }
}

void clsDWLayout::CalculateTabControl(clsDWLayoutObject& tab, bool measure, bool place) {
  int l = 0, t = 0, r = 0, b = 0;
  ReadSpacing(DWSPACE_TabInsetLeftTop, l, t);
  ReadSpacing(DWSPACE_TabInsetRightBottom, r, b);

  if (measure) {
    int w = 0;
    int h = 0;
    for (clsDWLayoutObject& page : tab.Children()) {
      CalculateLayout(page, true, false);
      w = std::max(w, page.intWidth);
      h = std::max(h, page.intHeight);
      if (page.bolExpandH) tab.bolExpandH = true;
      if (page.bolExpandV) tab.bolExpandV = true;
    }
    w = std::max(w, tab.intMinWidth);
    h = std::max(h, tab.intMinHeight);
    tab.intWidth = l + r + w;
    tab.intHeight = t + b + h;
  }

  if (place) {
    const int innerWidth = tab.intWidth - l - r;
    const int innerHeight = tab.intHeight - t - b;
    for (clsDWLayoutObject& page : tab.Children()) {
      ExpandControls(page, innerWidth, innerHeight, false);
      page.intWidth = innerWidth;
      page.intHeight = innerHeight;
      CalculateLayout(page, false, true);
    }
    // Pages sit at the left inset and at the top of the tab control; the back end
    // adds the top inset when it places a page's native pane.
    const int pageTop = DWMetricsProvider().TabPageTopOffset();
    for (clsDWLayoutObject& page : tab.Children()) MoveLayoutObject(page, l, pageTop);
  }
}

// --- Distributing spare space ----------------------------------------------------------

void clsDWLayout::ExpandControls(clsDWLayoutObject& box, int width, int height, bool moveFollowing) {
  if (!box.HasChildren() || !box.IsBox()) return;
  int l, t, r, b;
  BoxInsets(box, l, t, r, b);
  const bool horizontal = box.udtType == DWLO_HBox;
  const int size = horizontal ? width : height;
  const int crossSize = horizontal ? height - t - b : width - l - r;

  int pool = size - Along(box, horizontal);
  int count = 0;
  for (clsDWLayoutObject& child : box.Children()) {
    if (!TakesPartInExpansion(child)) continue;
    if (ExpandsAlong(child, horizontal)) {
      ++count;
      pool += Along(child, horizontal);
      child.bolSettled = false;
    }
    if (ExpandsAcross(child, horizontal)) Across(child, horizontal) = crossSize;
  }

  SettleShares(box, horizontal, count, pool, TakesPartInExpansion);

  if (count > 0 && pool > 0) {
    const int share = pool / count;  // what the division leaves over goes to no child
    const std::size_t children = box.ChildCount();
    for (std::size_t i = 0; i < children; ++i) {
      clsDWLayoutObject& child = box.Child(i);
      if (!TakesPartInExpansion(child) || !ExpandsAlong(child, horizontal) || child.bolSettled) continue;
      if (Along(child, horizontal) >= share) continue;
      const int gain = share - Along(child, horizontal);
      Along(child, horizontal) = share;
      if (!moveFollowing) continue;
      for (std::size_t j = i + 1; j < children; ++j) {
        MoveLayoutObject(box.Child(j), horizontal ? gain : 0, horizontal ? 0 : gain);
      }
    }
  }

  // A box never shrinks here.
  box.intWidth = std::max(box.intWidth, width);
  box.intHeight = std::max(box.intHeight, height);
}

void clsDWLayout::MoveLayoutObject(clsDWLayoutObject& object, int dx, int dy) {
  object.intLeft += dx;
  object.intTop += dy;
  // The children of a group box and the pages of a tab control have coordinates
  // relative to their parent and stay where they are.
  if (!IsPlainBox(object)) return;
  for (clsDWLayoutObject& child : object.Children()) {
    if (child.IsBox() && child.HasChildren()) {
      MoveLayoutObject(child, dx, dy);
    } else {
      child.intLeft += dx;
      child.intTop += dy;
    }
  }
}

// --- Whole windows -------------------------------------------------------------------

void clsDWLayout::SetLayout(const clsDWLayoutObject& root) { udtRoot = root; }

void clsDWLayout::ResetPositions(clsDWLayoutObject& object) {
  object.intLeft = 0;
  object.intTop = 0;
  object.intActualLeft = 0;
  object.intActualTop = 0;
  object.intActualWidth = 0;
  object.intActualHeight = 0;
  for (clsDWLayoutObject& child : object.Children()) ResetPositions(child);
}

void clsDWLayout::LayoutWindow() {
  // Positions are built by moves relative to 0, so every position starts at 0;
  // bounds given by an earlier resize no longer apply either.
  ResetPositions(udtRoot);
  MeasureAllControls(udtRoot);
  CalculateLayout(udtRoot, true, true);
  // Gives every child that expands across the root the root's full inner size.
  ExpandControls(udtRoot, udtRoot.intWidth, udtRoot.intHeight, true);
  int left, top, right, bottom;
  ReadSpacing(DWSPACE_WindowMarginLeftTop, left, top);
  ReadSpacing(DWSPACE_WindowMarginRightBottom, right, bottom);
  MoveLayoutObject(udtRoot, left, top);
  intWindowWidth = left + right + udtRoot.intWidth;
  intWindowHeight = top + bottom + udtRoot.intHeight;
}

void clsDWLayout::ResizeLayout(int width, int height, XDWControlPositioner* window) {
  int left, top, right, bottom;
  ReadSpacing(DWSPACE_WindowMarginLeftTop, left, top);
  ReadSpacing(DWSPACE_WindowMarginRightBottom, right, bottom);
  udtRoot.intActualLeft = left;
  udtRoot.intActualTop = top;
  udtRoot.intActualWidth = width - left - right;
  udtRoot.intActualHeight = height - top - bottom;
  ResizeControls(udtRoot, window);
}

void clsDWLayout::ResizeControls(clsDWLayoutObject& box, XDWControlPositioner* window) {
  if (!box.HasChildren()) return;

  if (box.udtType == DWLO_TabControl) {
    int l = 0, t = 0, r = 0, b = 0;
    ReadSpacing(DWSPACE_TabInsetLeftTop, l, t);
    ReadSpacing(DWSPACE_TabInsetRightBottom, r, b);
    const int pageTop = DWMetricsProvider().TabPageTopOffset();
    for (clsDWLayoutObject& page : box.Children()) {
      page.intActualLeft = l;
      page.intActualTop = pageTop;
      page.intActualWidth = box.intActualWidth - l - r;
      page.intActualHeight = box.intActualHeight - t - b;
      ResizeControls(page, window);
      if (window) window->PositionControl(page);
    }
    return;
  }
  if (!box.IsBox()) return;

  int l, t, r, b;
  BoxInsets(box, l, t, r, b);
  const bool horizontal = box.udtType == DWLO_HBox;
  const int actualAlong = horizontal ? box.intActualWidth : box.intActualHeight;

  int pool = actualAlong - Along(box, horizontal);
  int count = 0;
  for (clsDWLayoutObject& child : box.Children()) {
    if (IsAbsent(child) || !ExpandsAlong(child, horizontal)) continue;
    ++count;
    pool += Along(child, horizontal);
    child.bolSettled = false;
  }
  SettleShares(box, horizontal, count, pool, TakesPartInResize);
  const int share = count > 0 && pool > 0 ? pool / count : 0;

  // The children of a group box are placed relative to it. The children of a plain
  // box share its coordinate space, so they move by what the box itself moved,
  // besides what the earlier children of the box gained.
  const bool relative = box.IsGroupBox();
  const int displacement =
      relative ? 0 : (horizontal ? box.intActualLeft - box.intLeft : box.intActualTop - box.intTop);
  const int acrossBase = relative ? 0 : (horizontal ? box.intActualTop : box.intActualLeft);
  const int acrossSize = horizontal ? box.intActualHeight - t - b : box.intActualWidth - l - r;

  int shift = 0;
  for (clsDWLayoutObject& child : box.Children()) {
    if (IsAbsent(child)) continue;  // its controls are hidden; it keeps no place
    const bool grew = ExpandsAlong(child, horizontal) && !child.bolSettled;
    const int along = grew ? share : Along(child, horizontal);
    const int across = ExpandsAcross(child, horizontal) ? acrossSize : Across(child, horizontal);
    if (horizontal) {
      child.intActualLeft = child.intLeft + shift + displacement;
      child.intActualTop = acrossBase + t;
      child.intActualWidth = along;
      child.intActualHeight = across;
    } else {
      child.intActualLeft = acrossBase + l;
      child.intActualTop = child.intTop + shift + displacement;
      child.intActualWidth = across;
      child.intActualHeight = along;
    }
    if (child.HasChildren()) ResizeControls(child, window);
    if (window) window->PositionControl(child);
    if (grew) shift += share - Along(child, horizontal);
  }
}

// --- Collapsing and expanding boxes -----------------------------------------------------

void clsDWLayout::CollapseBox(long id, XDWControlPositioner* window) { SetBoxCollapsed(id, true, window); }

void clsDWLayout::ExpandBox(long id, XDWControlPositioner* window) { SetBoxCollapsed(id, false, window); }

void clsDWLayout::SetBoxCollapsed(long id, bool collapsed, XDWControlPositioner* window) {
  bool found = false;
  clsDWLayoutObject* box = FindControlWithID(id, found);
  if (!found || !box->IsBox() || box->bolCollapsed == collapsed) return;
  box->bolCollapsed = collapsed;
  Relayout(window);
}

void clsDWLayout::Relayout(XDWControlPositioner* window) {
  const int oldWidth = intWindowWidth;
  const int oldHeight = intWindowHeight;
  LayoutWindow();
  if (!window) return;
  PositionAll(udtRoot, *window);
  window->SetWindowSize(intWindowWidth - oldWidth, intWindowHeight - oldHeight, true);
}

void clsDWLayout::PositionAll(clsDWLayoutObject& object, XDWControlPositioner& window) {
  for (clsDWLayoutObject& child : object.Children()) {
    if (IsAbsent(child)) continue;
    window.PositionControl(child);
    PositionAll(child, window);
  }
}
