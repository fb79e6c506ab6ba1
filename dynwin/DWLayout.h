// A window's description and the layout engine.
//
// clsDWLayout holds the root of a dialog's layout tree, the window title and the
// resize flags. LayoutWindow measures every object, stacks the children of every
// box, hands spare space to the objects that may expand and adds the window
// margins; ResizeLayout fits the laid-out tree into a new window size and moves the
// native controls. The engine works in integer pixels and takes every figure it
// starts from through the control metrics (DWMetrics.h).
//
// Coordinates: a child's left and top are relative to its nearest native
// container, which is the window's content area, a group box or a tab control.
// Plain boxes (HBox and VBox without the group-box feature) have no native control;
// their children share the box's own coordinate space.
#pragma once

#include "core/UniString.h"
#include "dynwin/DWLayoutObject.h"

// What the engine needs of a window when it moves controls after a resize. The
// window class of each back end derives from it.
class XDWControlPositioner {
 public:
  // Moves the native control of `object` to the object's bounds (the actual
  // bounds where they are not 0, else the computed ones).
  virtual void PositionControl(clsDWLayoutObject& object) = 0;
  // Gives the window's content area a new size, or (relative) changes it by
  // width x height.
  virtual void SetWindowSize(int width, int height, bool relative) = 0;

 protected:
  ~XDWControlPositioner() = default;
};

class clsDWLayout {
 public:
  clsDWLayoutObject udtRoot;  // made a VBox by MakeMeAVBox, or copied in by SetLayout
  UniString ustrTitle;
  int intWindowWidth = 0;   // content size computed by LayoutWindow, margins included
  int intWindowHeight = 0;
  bool bolOutlineBoxes = false;  // a back end may outline the layout boxes
  bool bolResizableH = false;
  bool bolResizableV = false;
  bool bolLiveResize = false;  // controls follow the window while it is resized

  clsDWLayout() = default;
  clsDWLayout(const clsDWLayout& other) = default;
  // Deep copy of the root, then title, window size and every flag.
  clsDWLayout& operator=(const clsDWLayout& other) = default;

  void SetLayout(const clsDWLayoutObject& root);
  void SetTitle(const UniString& title) { ustrTitle = title; }
  void SetResizable(bool horizontally, bool vertically) {
    bolResizableH = horizontally;
    bolResizableV = vertically;
  }
  void SetLiveResize(bool live) { bolLiveResize = live; }
  bool IsResizable() const { return bolResizableH || bolResizableV; }
  // The root's search: the root itself is never found.
  clsDWLayoutObject* FindControlWithID(long id, bool& found) { return udtRoot.FindControlWithID(id, found); }

  // Lays the tree out from scratch and sets the window width and height. Every
  // position is computed anew, so a tree laid out before gives the same result.
  void LayoutWindow();
  // Fits the laid-out tree into a content area of width x height: gives every
  // object actual bounds and, when a window is given, moves its native controls.
  // The computed bounds stay as LayoutWindow left them.
  void ResizeLayout(int width, int height, XDWControlPositioner* window);
  // An HBox or VBox with that id is collapsed (laid out as if it were absent
  // from its parent: no size and no gaps beside it) or expanded again: the tree
  // is laid out anew, the window's controls are moved and the window shrinks or
  // grows by the difference. Nothing happens for another kind, an unknown id or
  // a box already so.
  void CollapseBox(long id, XDWControlPositioner* window);
  void ExpandBox(long id, XDWControlPositioner* window);
  // Lays the tree out anew (for texts changed since), moves the window's
  // controls to their new bounds and changes the window's size by the
  // difference.
  void Relayout(XDWControlPositioner* window);

  // --- Stages of the engine ------------------------------------------------------
  // Measures every object after its children.
  void MeasureAllControls(clsDWLayoutObject& object);
  // Sizes a box from its children (measure) and places the children in it (place).
  void CalculateLayout(clsDWLayoutObject& object, bool measure, bool place);
  // Gives the spare space of a box of width x height to the children that may
  // expand; with moveFollowing, later siblings move by what an earlier one gained.
  void ExpandControls(clsDWLayoutObject& box, int width, int height, bool moveFollowing);
  // Moves an object, and the children of a plain box with it.
  void MoveLayoutObject(clsDWLayoutObject& object, int dx, int dy);
  // The gap between the neighbours a (the earlier) and b.
  int GetSpacingBetweenLayoutObjects(const clsDWLayoutObject& a, const clsDWLayoutObject& b, bool vertical);
  // Gives the children of a box actual bounds from the box's actual bounds.
  void ResizeControls(clsDWLayoutObject& box, XDWControlPositioner* window);

 private:
  void ResetPositions(clsDWLayoutObject& object);
  void SetBoxCollapsed(long id, bool collapsed, XDWControlPositioner* window);
  void PositionAll(clsDWLayoutObject& object, XDWControlPositioner& window);
  void CalculateTabControl(clsDWLayoutObject& tab, bool measure, bool place);
};
