// The progress window.
#include "dynwin/StatusWindow.h"

#include <algorithm>
#include <new>

#include "core/DebugLog.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DWMetrics.h"
#include "dynwin/DWNativeWindow.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"

// The single status window object. Its window is built only on the first Show.
clsStatusWindow g_udtPluginStatus;

namespace {

// Shown on the Cancel button after a click, and also used to measure that button's width.
constexpr char kCancellingCaption[] = "Cancelling...";

// For example, 42 becomes "42%".
UniString PercentText(int progress) { return UniString(static_cast<long>(progress)) + UniString("%"); }

// Reports a construction failure in a modal OK box without a title.
void ShowFailure(const char* text) { MessageDialog(UniString(text), MsgDlg_OK, UniString(), nullptr, UniString(), 0); }

}  // namespace

// The status text starts as "Idle." and is shown in the label when the window is first built.
clsStatusWindow::clsStatusWindow() : m_ustrStatus("Idle.") {}

clsStatusWindow::~clsStatusWindow() = default;

void clsStatusWindow::Show() {
  if (m_bolOpen) return;
  // A failed build leaves m_udtWindow null, so Show returns without marking the window open, and
  // the next Show tries the build again.
  if (!m_udtWindow) CreateStatusWindow();
  if (!m_udtWindow) return;
  m_udtWindow->MyShow();
  m_bolOpen = true;
}

void clsStatusWindow::Hide() {
  if (!m_bolOpen) return;
  m_bolOpen = false;
  // The job that showed the window is over: the window waits for the next one
  // without its progress and without "Cancelling...", so that it does not
  // show them again when it is reused.
  m_intProgress = 0;
  if (!m_udtWindow) return;
  m_udtWindow->MyClose();
  m_udtWindow->UpdateControlValue(kStatusBarID, m_intProgress);
  m_udtWindow->UpdateLabel(kStatusPercentID, PercentText(m_intProgress));
  m_udtWindow->UpdateButtonText(kStatusCancelID, UniString("Cancel"));
}

void clsStatusWindow::CreateStatusWindow() {
  clsDWLayoutObject root;
  root.MakeMeAVBox(kStatusRootID, UniString());
  clsDWLayoutObject* status = root.AddLabel(kStatusTextID, m_ustrStatus, 250, 0, 0, 0);
  status->SetFeatures(DWFeature::ExpandsHorizontally);
  clsDWLayoutObject* barRow = root.AddHBox(kStatusBarRowID, UniString());
  barRow->AddProgressBar(kStatusBarID, 150)->SetValue(m_intProgress);
  barRow->AddLabel(kStatusPercentID, PercentText(m_intProgress), 30, 0, 0, 0);
  clsDWLayoutObject* buttonRow = root.AddHBox(kStatusButtonRowID, UniString());
  buttonRow->AddFill(kStatusFillID);
  // As wide as its longer caption needs: "Cancelling..." replaces "Cancel"
  // while the window is open, and would not fit a button sized for "Cancel".
  int cancelWidth = 0;
  int cancelHeight = 0;
  // The button width is the measured width for "Cancelling...", but at least 100; for a measured
  // 85 the button is 100 wide.
  GetControlTypeSize(DWLO_Button, UniString(kCancellingCaption), cancelWidth, cancelHeight);
  buttonRow->AddButton(kStatusCancelID, UniString("Cancel"), std::max(100, cancelWidth), 0,
                       /*isDefault=*/false, /*isCancel=*/false, /*closesWindow=*/false)
      ->SetEnabled(false);

  clsDWLayout layout;
  layout.SetLayout(root);
  layout.SetTitle(UniString("ZQV Audit"));
  layout.SetResizable(true, false);
  layout.SetLiveResize(true);

  try {
    m_udtWindow = std::make_unique<clsDynamicWindow>();
  } catch (const std::bad_alloc&) {
    ShowFailure("Could not create status window!");
    return;
  }
  m_udtWindow->SetWindowType(kDWFloatingWindow);
  // The window reports its button clicks to this object's ButtonClick.
  m_udtWindow->SetEventsObject(this);
  if (!m_udtWindow->BuildWindow(layout, 0, 0, 0, 0)) {
    ShowFailure("Could not build status window!");
    // Dropping the unbuilt window lets the next Show retry the build.
    m_udtWindow.reset();
  }
}

void clsStatusWindow::UpdateStatus(clsMultiVar* values) {
  UniString log;
  // Values are ignored, and nothing is logged, unless the window exists and is open.
  if (values && m_bolOpen && m_udtWindow) {
    clsMultiVar::const_iterator found;
    const clsMultiVar& vars = *values;
    if (vars.GetVar(UniString("Text"), found)) {
      m_ustrStatus = found->GetValue_AsString();
      m_udtWindow->UpdateLabel(kStatusTextID, m_ustrStatus);
      // A longer text widens the window rather than being cut.
      m_udtWindow->RefitLayout();
      log += UniString("Text: ") + m_ustrStatus;
    }
    if (vars.GetVar(UniString("Progress"), found)) {
      // The integer is truncated to int before it is stored and shown.
      m_intProgress = static_cast<int>(found->GetIntegerValue());
      m_udtWindow->UpdateControlValue(kStatusBarID, m_intProgress);
      UniString progressLog;
      if (m_intProgress < 0) {
        m_udtWindow->UpdateLabel(kStatusPercentID, UniString());
        progressLog = UniString("Progress: indeterminate");
      } else {
        m_udtWindow->UpdateLabel(kStatusPercentID, PercentText(m_intProgress));
        // A progress of 0 still shows "0%" but is not logged. For Text "Scanning" with Progress 40
        // the log reads "StatusWindow: Text: Scanning; Progress: 40%".
        if (m_intProgress != 0) progressLog = UniString("Progress: ") + PercentText(m_intProgress);
      }
      if (!progressLog.IsEmpty()) {
        if (!log.IsEmpty()) log += UniString("; ");
        log += progressLog;
      }
    }
  }
  if (!log.IsEmpty()) DebugOutput(dlFull, UniString("StatusWindow: ") + log);
}

void clsStatusWindow::EnableCancelButton() {
  // The flag is cleared even before the window exists.
  m_bolCancelled = false;
  if (!m_udtWindow) return;
  m_udtWindow->UpdateButtonText(kStatusCancelID, UniString("Cancel"));
  m_udtWindow->EnableControl(kStatusCancelID);
}

void clsStatusWindow::DisableCancelButton(bool reset) {
  if (reset) m_bolCancelled = false;
  if (!m_udtWindow) return;
  m_udtWindow->UpdateButtonText(kStatusCancelID, UniString("Cancel"));
  m_udtWindow->DisableControl(kStatusCancelID);
}

void clsStatusWindow::ButtonClick(long id, bool* close) {
  if (id != kStatusCancelID) return;
  m_bolCancelled = true;
  if (m_udtWindow) {
    m_udtWindow->UpdateButtonText(kStatusCancelID, UniString(kCancellingCaption));
    m_udtWindow->DisableControl(kStatusCancelID);
  }
  // The button was built with closesWindow false; clearing close also keeps the window open for
  // this click.
  if (close) *close = false;
}

void clsStatusWindow::GetCoords(int* left, int* top) {
  // The outputs are set to 0 first, so every early return leaves 0, 0.
  if (left) *left = 0;
  if (top) *top = 0;
  if (!m_bolOpen || !m_udtWindow || !m_udtWindow->GetNativeWindow()) return;
  stcDWWindowGeometry geometry;
  if (m_udtWindow->GetNativeWindow()->GetGeometry(geometry) != kDWDone) return;
  if (left) *left = geometry.udtFrame.intLeft;
  if (top) *top = geometry.udtFrame.intTop;
}

void clsStatusWindow::Move(int left, int top) {
  if (!m_bolOpen || !m_udtWindow) return;
  XDWNativeWindow* native = m_udtWindow->GetNativeWindow();
  if (!native) return;
  stcDWWindowGeometry geometry;
  if (native->GetGeometry(geometry) != kDWDone) return;
  const int w = geometry.udtFrame.intWidth;
  const int h = geometry.udtFrame.intHeight;
  stcDWDisplay display;
  // A -1 coordinate is not a position on screen, so 100 stands in for it when choosing which
  // display the window is on.
  if (native->GetDisplay(left == -1 ? 100 : left, top == -1 ? 100 : top, display) != kDWDone) return;
  const stcDWRect& d = display.udtBounds;
  // Centring example: on a display at 0,0 sized 1920x1080, a 300x120 window gets left 960-150=810
  // and top 540-60=480.
  if (left == -1) left = d.intLeft + d.intWidth / 2 - w / 2;
  if (top == -1) top = d.intTop + d.intHeight / 2 - h / 2;
  // The frame is first kept from running past the display's right and bottom edges.
  left = std::min(left, d.Right() - w);
  top = std::min(top, d.Bottom() - h);
  const stcDWRect& a = display.udtUsable;
  // The usable area is applied only when it has a size; an empty area leaves the display-only
  // clamping in place.
  if (a.intWidth > 0 && a.intHeight > 0) {
    // Left and top first, then the right and bottom edges: a window larger than
    // the area keeps its bottom-right corner inside it.
    left = std::max(left, a.intLeft);
    top = std::max(top, a.intTop);
    if (left + w > a.Right()) left = a.Right() - w;
    if (top + h > a.Bottom()) top = a.Bottom() - h;
  }
  native->MoveFrame(left, top);
}
