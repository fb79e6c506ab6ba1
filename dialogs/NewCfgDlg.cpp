// The configuration dialog.
#include "dialogs/NewCfgDlg.h"

#include <new>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "core/OSVersion.h"
#include "core/ProductInfo.h"
#include "dialogs/DialogSupport.h"
#include "dynwin/DWLayout.h"
#include "dynwin/MessageDialog.h"
#include "files/OSServices.h"
#include "hostdata/Calculations.h"
#include "sdk/FMXExprEnv.h"
#include "prefs/Prefs.h"

namespace {

using namespace CfgDlgID;

// Application types above this one are servers and web publishing engines.
constexpr std::uint8_t kLastDesktopProduct = 2;

const char kTitleSuffix[] = " - A FileMaker Pro Plug-in";
const char kDescription[] = "An Audit Trail Plug-in for FileMaker Pro.";
const char kLogoPicture[] = "Plugin_Logo.png";
// Widths handed to the About name label and to the Debug tab's label, pop-up and path field.
constexpr int kAboutNameMaxWidth = 225;
constexpr int kDebugLabelWidth = 100;
constexpr int kDebugControlWidth = 300;

// The check boxes and the preferences they show, with their defaults.
struct stcPrefBox {
  long lngID;
  const char* pszPref;
  bool bolDefault;
};
// Each entry ties a check box's control id to its preference name. The tab builders read the
// initial states from here, and SaveThePrefs writes back every box the window actually holds.
const stcPrefBox kPrefBoxes[] = {
    {NoFullAccessAudit, "NoFullAccessAudit", false},
    {AddHelp, "AddHelp", true},
    {ExtraDebugInfo, "ExtraDebugInfo", false},
};

// The debug levels by number: the pop-up's items and the names the log
// writes when a level is chosen.
const struct {
  const char* item;
  const char* name;
} kDebugLevels[] = {
    {"None (Off)", "None"}, {"Error", "Error"}, {"Warning", "Warning"},
    {"Result", "Result"},   {"Info", "Info"},   {"Full", "Full"},
};
// Six levels; ComboBoxChange refuses any pop-up index outside 0..count-1 before indexing the table
// with it.
constexpr int kDebugLevelCount = sizeof kDebugLevels / sizeof kDebugLevels[0];

// The tab keys and the 1-based page each shows first.
const UniString kBasicsKey("BASICS");
// Like kBasicsKey, compared with the trimmed, upper-cased tab name that Show receives, so " about
// " selects the About tab.
const UniString kAboutKey("ABOUT");
const UniString kDebugKey("DEBUG");

bool PrefBoxChecked(const stcPrefBox& box) {
  return g_udtPrefs.GetBooleanPref(UniString(box.pszPref), box.bolDefault);
}

// An id missing from the table falls back to the first entry instead of failing.
const stcPrefBox& PrefBox(long id) {
  for (const stcPrefBox& box : kPrefBoxes)
    if (box.lngID == id) return box;
  return kPrefBoxes[0];
}

void AddBasicsTab(clsDWLayoutObject& tabs) {
  clsDWLayoutObject* page = tabs.AddTab(BasicsPage, UniString("Basics"), true);
  page->AddLabel(DefaultSettingsLabel, UniString("Default Settings"));
  clsDWLayoutObject* box = page->AddCheckBox(NoFullAccessAudit, UniString("Disable Auditing for [Full Access] Users."),
                                             0, 0, PrefBoxChecked(PrefBox(NoFullAccessAudit)));
  box->SetHint(UniString(
      "If Checked, the plug-in will not perform any Audits if the current user has [Full Access] privileges."));
  page->AddSeparator(Separator, 0);
  box = page->AddCheckBox(AddHelp, UniString("Add Help Comments to External Functions"), 0, 0,
                          PrefBoxChecked(PrefBox(AddHelp)));
  box->SetHint(UniString(
      "If Checked, Function specific Help will be added to Calculations when inserting the Plug-in's Functions."));
}

void AddAboutTab(clsDWLayoutObject& tabs) {
  clsDWLayoutObject* page = tabs.AddTab(AboutPage, UniString("About"), true);
  clsDWLayoutObject* row = page->AddHBox(AboutRow, UniString());
  row->AddFill(AboutLeftFill);
  clsDWLayoutObject* column = row->AddVBox(AboutColumn, UniString());
  column->AddFill(AboutTopFill);
  // Feature flags shared by the two About labels.
  const int centredLabel = DWFeature::ExpandsHorizontally | DWFeature::Centred;
  column->AddLabel(AboutName, UniString(kProductName) + UniString(" - ") + UniString(kDescription), 0, 0,
                   kAboutNameMaxWidth)
      ->SetFeatures(centredLabel);
  column->AddLabel(AboutVersion, UniString("Version ") + UniString(kProductVersion))->SetFeatures(centredLabel);
  column->AddFill(AboutBottomFill);
  row->AddFill(AboutRightFill);
  clsDWLayoutObject* logo = row->AddPicture(Logo, 0);
  logo->SetLabel(UniString(kLogoPicture));
  logo->SetFeatures(DWFeature::ShowPicture);
  page->AddFill(AboutPageFill);
}

void AddDebugTab(clsDWLayoutObject& tabs) {
  clsDWLayoutObject* page = tabs.AddTab(DebugPage, UniString("Debug"), true);
  clsDWLayoutObject* row = page->AddHBox(DebugRow, UniString());
  row->AddLabel(DebugLevelLabel, UniString("Debug Level:"), kDebugLabelWidth);
  clsDWLayoutObject* levels = row->AddComboBox(DebugLevel, UniString("DebugLevel"), kDebugControlWidth);
  for (const auto& level : kDebugLevels) levels->AddItem(UniString(level.item));
  // The pop-up's item index is the level number itself, because ComboBoxChange stores it directly.
  // The current level is therefore clamped into dlNone..dlFull before it selects an item.
  const int current = g_intDebugLevel < dlNone ? dlNone : g_intDebugLevel > dlFull ? dlFull : g_intDebugLevel;
  levels->SetValue(current);
  levels->SetHint(UniString("Set the Debug Level for the Plug-in."));
  clsDWLayoutObject* path = page->AddEdit(DebugLogPath, g_ustrDebugLogFileName, kDebugControlWidth, 0,
                                          /*password=*/false, /*readOnly=*/false, /*multiLine=*/false,
                                          /*selectAllOnEntry=*/true);
  path->SetHint(UniString("This is the location of the Debug Log Text File on your Hard Drive."));
  page->AddCheckBox(ExtraDebugInfo, UniString("Include Extra Info"), 0, 0, PrefBoxChecked(PrefBox(ExtraDebugInfo)));
}

// Whether the user of the host's current state has Full Access; false when
// no state can be attached or the host cannot tell.
bool CurrentUserHasFullAccess() {
  // Anything thrown while attaching or asking counts as no Full Access. RunningUnderFullAccess is
  // asked only once attaching answered 0.
  try {
    fmx::ExprEnvAutoPtr environment;
    return AttachCurrentEnvironment(*environment) == 0 && RunningUnderFullAccess(*environment);
  } catch (...) {
    return false;
  }
}

}  // namespace

clsNewCfgDlg::~clsNewCfgDlg() = default;

// Only a desktop host and a Full Access user get the dialog; otherwise a warning is logged,
// nothing is shown and the result stays empty. The answer is the tab name that CreateConfigDialog
// matched.
UniString clsNewCfgDlg::Show(UniString initialTab) {
  clsFuncDebug trace(UniString("ShowConfigDialog"), dlFull);
  UniString result;
  m_bolWindowFailed = false;
  if (g_fudtFMProduct > kLastDesktopProduct) {
    trace.Output(dlWarning, UniString("Er.. we are running under server or wpe or something.."));
  } else if (!CurrentUserHasFullAccess()) {
    trace.Output(dlWarning, UniString("Only Full Access users may view the Configuration Dialog."));
  } else {
    // A window left from an earlier call is reused without rebuilding, and the result then stays
    // empty.
    if (!m_udtWindow) result = CreateConfigDialog(initialTab);
    // m_bolWindowFailed is set only here, when building failed, and not when a guard above refused
    // the dialog.
    if (!m_udtWindow) {
      m_bolWindowFailed = true;
      trace.Output(dlWarning, UniString("CreateConfigDialog failed."));
    } else {
      // Reset before showing, so that Cancel or closing the window leaves it false and nothing is
      // saved.
      m_bolOK = false;
      m_udtWindow->MyShow();
      // SaveThePrefs reads the controls of the window that MyShow just closed, so it must run
      // before the reset below.
      if (m_bolOK) SaveThePrefs();
    }
  }
  // Discarded on every path, so each Show builds its layout, and with it the Debug tab choice,
  // anew.
  m_udtWindow.reset();
  return result;
}

// Builds the tabs and the button row, picks the first tab from initialTab, and makes the modal
// window with this object handling its events. Answers initialTab as given when it named a shown
// tab, else empty. For example, " debug " gives the key "DEBUG", adds the Debug tab, selects page
// 3 and answers " debug ".
UniString clsNewCfgDlg::CreateConfigDialog(UniString initialTab) {
  clsFuncDebug trace(UniString("CreateConfigDialog"), dlFull);
  UniString result;
  const UniString key = initialTab.Trim().UpperCase();
  int firstTab = 0;  // 0: the key named no tab (the tab control shows its first page)

  clsDWLayoutObject root;
  root.MakeMeAVBox(Root, UniString());
  clsDWLayoutObject* tabs = root.AddTabControl(Tabs);
  AddBasicsTab(*tabs);
  // An empty name means Basics too.
  if (key.IsEmpty() || key == kBasicsKey) {
    result = initialTab;
    firstTab = 1;
  }
  AddAboutTab(*tabs);
  if (key == kAboutKey) {
    result = initialTab;
    firstTab = 2;
  }
  // The Debug tab is for whoever asks for it, by name or with Shift and
  // Control held down while the dialog opens.
  KeyMap keys;
  GetKeys(keys);
  // Read once while the layout is built; holding the keys later changes nothing.
  const bool debugTab = key == kDebugKey || (IsKeyDown(keys, kKeyCodeShift) && IsKeyDown(keys, kKeyCodeControl));
  if (debugTab) AddDebugTab(*tabs);
  if (key == kDebugKey) {
    result = initialTab;
    firstTab = 3;
  }
  tabs->SetValue(firstTab);

  // The button row's id differs when the Debug tab is present, and its fill takes the row's id
  // plus one.
  const long rowID = debugTab ? ButtonRowWithDebug : ButtonRow;
  clsDWLayoutObject* row = root.AddHBox(rowID, UniString());
  row->AddFill(rowID + 1);
  row->AddButton(Cancel, UniString("Cancel"), 0, 0, /*isDefault=*/false, /*isCancel=*/true,
                 /*closesWindow=*/true);
  // OK closes the window itself; ButtonClick only records that it was pressed, and no checks run
  // before closing.
  row->AddButton(OK, UniString("OK"), 0, 0, /*isDefault=*/true, /*isCancel=*/false, /*closesWindow=*/true);

  clsDWLayout layout;
  layout.SetLayout(root);
  layout.SetTitle(UniString(kProductName) + UniString(kTitleSuffix));
  layout.SetResizable(true, true);
  layout.SetLiveResize(true);

  try {
    m_udtWindow = std::make_unique<clsDynamicWindow>();
  } catch (const std::bad_alloc&) {
    MessageDialog(UniString("Could not create configuration dialog!"), MsgDlg_OK, UniString(), nullptr, UniString(), 0);
    return result;
  }
  m_udtWindow->SetWindowType(kDWModalWindow);
  m_udtWindow->SetEventsObject(this);
  // On a failed build the window is dropped, which Show then reports as CreateConfigDialog failed.
  if (!m_udtWindow->BuildWindow(layout, 0, 0, 0, 0)) {
    m_udtWindow.reset();
    MessageDialog(UniString("Could not build configuration dialog!"), MsgDlg_OK, UniString(), nullptr, UniString(), 0);
  }
  return result;
}

void clsNewCfgDlg::SaveThePrefs() {
  clsFuncDebug trace(UniString("clsNewCfgDlg::SaveThePrefs"), dlFull);
  if (!m_udtWindow) return;
  trace.Output(dlInfo, UniString("Grabbing 'Basics' Tab Settings"));
  // A box that was not shown (the Debug tab's) leaves its preference alone.
  for (const stcPrefBox& box : kPrefBoxes) {
    // WindowObject answers null for a box that is not in the layout, for example ExtraDebugInfo
    // when the Debug tab was not added. A value above 0 counts as checked.
    if (const clsDWLayoutObject* object = WindowObject(*m_udtWindow, box.lngID)) {
      g_udtPrefs.SetBooleanPref(UniString(box.pszPref), object->intValue > 0);
    }
  }
  trace.Output(dlInfo, UniString("Saving Prefs to HD"));
  const UniString error = g_udtPrefs.SavePrefs();
  if (error.IsNotEmpty()) {
    // The settings hold for this session; the user learns that they were
    // not kept for the next.
    trace.Output(dlError, UniString("Could not save the preferences: ") + error);
    ShowDialogError(UniString("Could not save the preferences: ") + error);
  }
}

// close is left as the button set it, since both buttons close the window.
void clsNewCfgDlg::ButtonClick(long id, bool* close) {
  (void)close;
  if (id == OK) m_bolOK = true;
}

void clsNewCfgDlg::ComboBoxChange(long id) {
  RunDialogHandler("clsNewCfgDlg::ComboBoxChange", [this, id] {
    // Acts only for the Debug Level pop-up, and only while the window is up and holds that
    // control.
    if (id != DebugLevel || !m_udtWindow || !WindowObject(*m_udtWindow, DebugLevel)) return;
    const int level = m_udtWindow->GetControlValue(DebugLevel);
    if (level < 0 || level >= kDebugLevelCount) return;
    const int previous = g_intDebugLevel;
    g_intDebugLevel = level;
    // The level is stored before this check; picking the current level again writes no log lines.
    if (level == previous) return;

    clsDateTime now;
    now.SetToNow();
    const UniString stamp(now.GetAsString());
    // The banner lines use dlError so that they pass any level other than None.
    if (level != dlNone) {
      DebugOutput(dlError, UniString("Debug Level Set to \"") + UniString(kDebugLevels[level].name) + UniString("\""));
      DebugOutput(dlError, UniString("*** ") + UniString(kProductName) + UniString(" v.") + UniString(kProductVersion));
      DebugOutput(dlError, UniString("*** ") + UniString(GetOSVersionText(nullptr, nullptr, nullptr)));
      DebugOutput(dlError, UniString("*** FileMaker Version: ") + g_ustrFMVersionStr);
      DebugOutput(dlError, UniString("*** File DateTime Stamp: ") + stamp);
    } else {
      // Written after the level is None, so the log drops both lines.
      DebugOutput(dlError, UniString("File DateTime Stamp: ") + stamp);
      DebugOutput(dlError, "Debug Level Set to \"None\"");
    }
    // The path field is refreshed from g_ustrDebugLogFileName after the lines are written.
    m_udtWindow->UpdateEditText(DebugLogPath, g_ustrDebugLogFileName);
  });
}

// --- The dialog object the shell makes ---------------------------------------------

namespace {

// A function-local static, made on the first call, holds the maker that SetNewCfgDlgMaker sets.
NewCfgDlgMaker& Maker() {
  static NewCfgDlgMaker maker;
  return maker;
}

}  // namespace

// Uses the set maker when it tests true, else a plain clsNewCfgDlg. Anything thrown, such as
// bad_alloc, answers null, so the caller must check for it.
clsNewCfgDlg* NewConfigDialog() noexcept {
  try {
    if (Maker()) return Maker()();
    return new clsNewCfgDlg();
  } catch (...) {
    return nullptr;
  }
}

// Replaces any earlier maker; one that tests false makes NewConfigDialog build the plain dialog
// again.
void SetNewCfgDlgMaker(NewCfgDlgMaker maker) { Maker() = std::move(maker); }
