// The configuration dialog as the shell uses it: the Configure and Version
// functions and the host's preferences button make one dialog object, show
// it on a chosen tab and delete it again.
#pragma once

#include <functional>

#include "core/UniString.h"
#include "dynwin/DWEvents.h"

class clsNewCfgDlg : public clsDWEvents {
 public:
  clsNewCfgDlg() = default;
  // Also frees a window left open.
  ~clsNewCfgDlg() override = default;
  clsNewCfgDlg(const clsNewCfgDlg&) = delete;
  clsNewCfgDlg& operator=(const clsNewCfgDlg&) = delete;

  // Shows the dialog modally, opened on the tab that the trimmed, upper-cased
  // initial tab names, and stores its settings in the preferences when OK is
  // pressed. The answer is not an error report; the shell ignores it. In this
  // build there is no dialog to show: it shows nothing, changes nothing and
  // answers an empty text.
  virtual UniString Show(UniString initialTab);
};

// Makes a configuration dialog object; null when it cannot be made.
clsNewCfgDlg* NewConfigDialog() noexcept;

// Tests put a maker of their own in place (an empty function puts the real
// one back).
using NewCfgDlgMaker = std::function<clsNewCfgDlg*()>;
void SetNewCfgDlgMaker(NewCfgDlgMaker maker);
