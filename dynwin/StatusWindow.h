// The progress window: a status line, a progress bar with a percent label beside
// it and a Cancel button.
//
// A floating, modeless window without a close box; it is its own events object.
// Long jobs show it, place it, feed it texts and percentages, let the window
// system process events between their steps (OSX_ProcessMessages), poll whether
// Cancel was pressed, read its position and hide it. Where the user left it is
// the caller's to keep: the window stores nothing of its own.
#pragma once

#include <memory>

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "dynwin/DWEvents.h"

class clsDynamicWindow;

// Layout ids of the window.
constexpr long kStatusRootID = 100;
constexpr long kStatusTextID = 101;
constexpr long kStatusBarID = 102;
constexpr long kStatusPercentID = 103;
constexpr long kStatusCancelID = 104;
constexpr long kStatusBarRowID = 200;
constexpr long kStatusButtonRowID = 201;
constexpr long kStatusFillID = 202;

class clsStatusWindow : public clsDWEvents {
 public:
  clsStatusWindow();
  ~clsStatusWindow() override;
  clsStatusWindow(const clsStatusWindow&) = delete;
  clsStatusWindow& operator=(const clsStatusWindow&) = delete;

  // Shows the window, building it on first use; does nothing while it is open.
  void Show();
  // Closes (hides) an open window; the window stays for the next Show.
  void Hide();
  bool IsOpen() const { return m_bolOpen; }
  bool HasBeenCancelled() const { return m_bolCancelled; }
  // Applies "Text" (the status line) and the integer "Progress" (bar and percent
  // label; negative: an indeterminate bar and no percent) while the window is open;
  // ignored otherwise.
  void UpdateStatus(clsMultiVar* values);
  // Clears the cancelled flag; the button reads "Cancel" and is enabled.
  void EnableCancelButton();
  // The button reads "Cancel" and is disabled; reset clears the cancelled flag.
  void DisableCancelButton(bool reset);
  // The global left and top of the open window's frame; 0, 0 when not open.
  void GetCoords(int* left, int* top);
  // Moves the open window's frame to (left, top), -1 centring it in that direction
  // on its display, kept inside the display's usable area.
  void Move(int left, int top);
  // Cancel: sets the cancelled flag, shows "Cancelling..." on the disabled button
  // and keeps the window open.
  void ButtonClick(long id, bool* close) override;

  // The window, null before the first Show or after a failed one.
  clsDynamicWindow* GetWindow() const { return m_udtWindow.get(); }

 private:
  // Builds the layout and the window (called by Show).
  void CreateStatusWindow();

  std::unique_ptr<clsDynamicWindow> m_udtWindow;
  bool m_bolOpen = false;
  bool m_bolCancelled = false;
  UniString m_ustrStatus;
  int m_intProgress = 0;
};

// The plug-in's one progress window.
extern clsStatusWindow g_udtPluginStatus;
