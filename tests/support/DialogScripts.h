// The dialog scripts every native back end plays: the system's own dialogs
// (every message dialog and its answers by button, Return, Escape and the close
// box, a dialog with its "Save Changes?" question, the progress window with its
// Cancel button and its position) and the sample dialog filled in, resized and
// saved, with screenshots. They are written once, over the neutral dialog
// driver (DWDialogDriver.h), and each back end's suite plays them through its
// binding.
//
// How a back end's suite plays them (the seam):
//   1. link the target zqv_dialog_scripts (an object library: its tests join
//      the program; in CMake: target_link_libraries(<suite> PRIVATE
//      zqv_dialog_scripts));
//   2. define, once in the program, DWMakeScriptBinding(), which answers that
//      back end's XDWScriptBinding (below): it chooses the back end for the
//      test, makes the driver bound to it, and knows what the window system
//      itself shows (a key pressed, a screenshot, where a window really is).
// The tests appear as DWDialogScripts.* and DWDialogScriptsStatus.*.
//
// The screen is the test command's Xvfb screen, 1280 x 1024, all of it usable.
#pragma once

#include <memory>
#include <string>

#include "tests/support/DWDialogDriver.h"

class clsDynamicWindow;

class XDWScriptBinding {
 public:
  // Chooses the back end; the destructor disposes of every window left open and
  // puts the back end chosen before back.
  virtual ~XDWScriptBinding() = default;

  // Whether the back end can show windows here (a display is there); the
  // scripts fail at once when not, naming the reason.
  virtual bool Ready(std::string& why) = 0;
  // A driver bound to the back end (its modal loops and pop-up menus).
  virtual std::unique_ptr<XDWDialogDriver> MakeDriver() = 0;
  // The user's side of a shown window, outside of a script (a drag).
  virtual std::unique_ptr<XDWUserSide> UserSide(clsDynamicWindow& window) = 0;

  // Lets the window system work for a while (painting, moving, mapping).
  virtual void Settle(int milliseconds) = 0;
  // Waits until the window is on the screen; false when it does not come.
  virtual bool WaitUntilShown(clsDynamicWindow& window) = 0;
  // Whether the window is on the screen now.
  virtual bool IsShown(clsDynamicWindow& window) = 0;
  // Saves what the window shows as <screenshot folder>/<name>.png.
  virtual bool SaveScreenshot(clsDynamicWindow& window, const std::string& name) = 0;
  // Presses a key (kDWKeyReturn, kDWKeyEscape) in the window, which hands it
  // to the control holding the focus, the way the keyboard does; answers once
  // the window has acted on it (a button the key presses has been clicked).
  virtual bool PressKey(clsDynamicWindow& window, unsigned short key) = 0;

  // What the window system says of a window and its controls.
  virtual bool HasCloseBox(clsDynamicWindow& window) = 0;
  virtual bool IsControlEnabled(clsDynamicWindow& window, long id) = 0;
  // Whether a progress bar shows the running indeterminate animation.
  virtual bool ShowsIndeterminateBar(clsDynamicWindow& window, long id) = 0;
  // The frame's top-left corner where the window system has put it.
  virtual bool FramePosition(clsDynamicWindow& window, int& left, int& top) = 0;
};

// Defined by each program that plays the scripts: its back end's binding.
std::unique_ptr<XDWScriptBinding> DWMakeScriptBinding();
