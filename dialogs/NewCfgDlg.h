// The configuration dialog: the plug-in's global preferences on a Basics tab
// ("NoFullAccessAudit", "AddHelp"), the product and version on an About tab,
// and, on a Debug tab shown only when asked for by name or with Shift and
// Control held down, the debug level and "ExtraDebugInfo".
//
// The Configure and Version functions and the host's preferences button make
// one dialog object, show it on a chosen tab and delete it again. The debug
// level takes effect the moment it is chosen; the check boxes reach the
// preferences store, and the store its files, only when OK closes the dialog.
// The dialog touches no other preference, so no stored secret ever reaches a
// control, a trace or a screenshot.
#pragma once

#include <functional>
#include <memory>

#include "core/UniString.h"
#include "dynwin/DWEvents.h"
#include "dynwin/DynamicWindow.h"

// Layout ids of the configuration dialog.
namespace CfgDlgID {
constexpr long Root = 100;
constexpr long Tabs = 101;
constexpr long BasicsPage = 102;
constexpr long AboutPage = 104;
constexpr long DebugPage = 105;
constexpr long OK = 200;
constexpr long Cancel = 201;
constexpr long AddHelp = 304;
constexpr long DebugLevel = 305;
constexpr long DebugLogPath = 306;
constexpr long NoFullAccessAudit = 308;
constexpr long ExtraDebugInfo = 310;
constexpr long DefaultSettingsLabel = 700;
constexpr long Separator = 701;
constexpr long AboutRow = 702;
constexpr long AboutLeftFill = 703;
constexpr long AboutColumn = 704;
constexpr long AboutTopFill = 705;
constexpr long AboutName = 706;
constexpr long AboutVersion = 707;
constexpr long AboutBottomFill = 708;
constexpr long AboutRightFill = 709;
constexpr long Logo = 710;
constexpr long AboutPageFill = 711;
constexpr long DebugRow = 715;
constexpr long DebugLevelLabel = 716;
// The bottom row and its fill: 715 and 716 without the Debug tab, 717 and 718
// with it (its own row takes 715 and 716).
constexpr long ButtonRow = 715;
constexpr long ButtonRowFill = 716;
constexpr long ButtonRowWithDebug = 717;
constexpr long ButtonRowFillWithDebug = 718;
}  // namespace CfgDlgID

class clsNewCfgDlg : public clsDWEvents {
 public:
  clsNewCfgDlg() = default;
  // Frees a window left open.
  ~clsNewCfgDlg() override;
  clsNewCfgDlg(const clsNewCfgDlg&) = delete;
  clsNewCfgDlg& operator=(const clsNewCfgDlg&) = delete;

  // Shows the dialog modally on the tab that the trimmed, upper-cased initial
  // tab names ("BASICS" or empty, "ABOUT", "DEBUG"), and stores the check
  // boxes in the preferences and saves them when OK is pressed. Answers the
  // initial tab text when it named a tab, else an empty text; the answer is no
  // error report.
  //
  // Nothing is shown, saved or changed, and the answer is empty, on a server
  // or web publishing host and when the user of the host's current state
  // (attached through the call record in progress) has no Full Access or no
  // state can be attached: the callers check that first; this is the guard.
  virtual UniString Show(UniString initialTab);
  // Whether the last Show could not build its window (no display, no
  // memory), so that nothing was shown.
  bool WindowFailed() const { return m_bolWindowFailed; }

  // Builds the layout and the window; the window stays null when either
  // fails (the user is told in a message box). Answers as Show does.
  UniString CreateConfigDialog(UniString initialTab);
  // Copies the check boxes of the closed window into the preferences store
  // and writes the preference files (the debug level with them).
  void SaveThePrefs();

  // OK notes that the dialog ends with OK; both buttons close the window
  // through their own feature.
  void ButtonClick(long id, bool* close) override;
  // The debug-level pop-up applies the chosen level at once.
  void ComboBoxChange(long id) override;

 private:
  bool m_bolOK = false;
  bool m_bolWindowFailed = false;
  std::unique_ptr<clsDynamicWindow> m_udtWindow;  // while the dialog runs
};

// Makes a configuration dialog object; null when it cannot be made.
clsNewCfgDlg* NewConfigDialog() noexcept;

// Tests put a maker of their own in place (an empty function puts the real
// one back).
using NewCfgDlgMaker = std::function<clsNewCfgDlg*()>;
void SetNewCfgDlgMaker(NewCfgDlgMaker maker);
