/*
 * Carries out Configure and Version. DoConfigure reads Option, PrefName and PrefValue. It then
 * does one of three things: sets the debug level or a preference and saves, gets a value, or opens
 * the configuration dialog. DoVersion answers the product and version, or renames its positional
 * parameters and hands over to DoConfigure. Both dialog roads, DoConfigure and PluginAppPrefs,
 * share g_udtNewCfgDlg through XDialogHolder. After a dialog, ApplyReregistration compares the
 * UseNewFunctions and AddHelp preferences with their earlier values. Every error ends up as the
 * answer text.
 */
#include "shell/Configure.h"

#include <memory>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "core/OSVersion.h"
#include "core/ProductInfo.h"
#include "dialogs/NewCfgDlg.h"
#include "dynwin/MessageDialog.h"
#include "hostdata/Calculations.h"
#include "shell/Registration.h"
#include "prefs/Prefs.h"

// Set and cleared only through XDialogHolder. Non-null while a dialog road is running.
clsNewCfgDlg* g_udtNewCfgDlg = nullptr;

namespace {

// Application types above this one are servers and web publishing engines,
// which show no dialogs.
constexpr std::uint8_t kLastDesktopProduct = 2;

const char kFullAccessDialogMessage[] =
    "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to view the "
    "Configuration Dialog.";
const char kSetNeedsFullAccess[] =
    "ERROR: Configure: Could not Set Preference: Only Full Access users are allowed to change preferences.";
const char kGetPasswordNeedsFullAccess[] =
    "ERROR: Configure: Could not Get Preference: Only Full Access users are allowed to read password preferences.";
const char kDialogOpen[] = "ERROR: Configure: The Configuration Dialog is already open.";
const char kServerHost[] =
    "ERROR: Configure: You cannot open the Configuration Dialog with this FileMaker Product (Server, Web Publishing "
    "Engine).";
const char kNoDialogMemory[] = "Could not Show Configuration Dialog: Could not allocate memory.";
const char kNoButtonDialogMemory[] = "Error Showing Configuration Dialog: Could not allocate memory.";
const char kSetError[] = "ERROR: Configure: Could not Set Preference: ";
const char kDialogShown[] = "Configuration Dialog Shown.";
const char kNoDialogWindow[] = "Could not Show Configuration Dialog: its window could not be built (is there a display?).";

// The debug levels by number: the words accepted on input (upper case) and
// the name in answers.
const struct {
  const char* input;
  const char* alternative;
  const char* name;
} kDebugLevels[] = {
    {"NONE", "OFF", "None"}, {"ERROR", nullptr, "Error"}, {"WARNING", nullptr, "Warning"},
    {"RESULT", nullptr, "Result"}, {"INFO", nullptr, "Info"},  {"FULL", nullptr, "Full"},
};
// An entry's index is the level number stored in g_intDebugLevel.
constexpr int kDebugLevelCount = sizeof kDebugLevels / sizeof kDebugLevels[0];

// The level a word names (trimmed, upper case); -1 for none.
int DebugLevelOf(const UniString& word) {
  // Matches whole words, so the caller must trim and upper-case first. For example, "OFF" matches
  // entry 0's alternative and gives 0, while "off" gives -1.
  for (int level = 0; level < kDebugLevelCount; ++level) {
    if (word == UniString(kDebugLevels[level].input) ||
        (kDebugLevels[level].alternative && word == UniString(kDebugLevels[level].alternative))) {
      return level;
    }
  }
  return -1;
}

bool NamesDebugLevel(const UniString& upperName) {
  return upperName == UniString("DEBUGLEVEL") || upperName == UniString("DEBUG LEVEL");
}

// found, when given, tells a missing parameter apart from one holding empty text. DoConfigure
// needs that difference for PrefValue.
UniString ParameterText(const clsMultiVar& parameters, const char* name, bool* found = nullptr) {
  clsMultiVar::const_iterator it;
  const bool there = parameters.GetVar(UniString(name), it);
  if (found) *found = there;
  return there ? it->GetValue_AsString() : UniString();
}

UniString ProductAndVersion() { return UniString(kProductName) + UniString(" v.") + UniString(kProductVersion); }

// The version's parts: "1.0.3" gives "1", "0" and "3".
void VersionParts(UniString* major, UniString* minor, UniString* patch) {
  const UniString version(kProductVersion);
  const int first = version.Pos(static_cast<unsigned short>('.'));
  const int second = version.Pos(static_cast<unsigned short>('.'), false, first + 1);
  *major = version.SubString(1, first - 1);
  *minor = version.SubString(first + 1, second - first - 1);
  *patch = version.SubString(second + 1, version.Length() - second);
}

// The two preferences that decide what is registered.
struct stcRegistrationPrefs {
  bool useNewFunctions;
  bool addHelp;
};

// Both preferences default to true when they are not stored.
stcRegistrationPrefs ReadRegistrationPrefs() {
  return {g_udtPrefs.GetBooleanPref(UniString("UseNewFunctions"), true),
          g_udtPrefs.GetBooleanPref(UniString("AddHelp"), true)};
}

// After the dialog: registers, unregisters or registers anew as the two
// preferences changed. The registration's result is not looked at.
void ApplyReregistration(const stcRegistrationPrefs& before, clsFuncDebug* announceHelpChange) {
  const stcRegistrationPrefs now = ReadRegistrationPrefs();
  // Turning UseNewFunctions on registers and turning it off unregisters. While it stays on, a
  // changed AddHelp re-registers so the help changes. In every other case nothing happens.
  if (!before.useNewFunctions && now.useNewFunctions) {
    Internal_RegisterFunctions();
  } else if (before.useNewFunctions && !now.useNewFunctions) {
    Internal_UnregisterFunctions();
  } else if (now.useNewFunctions && now.addHelp != before.addHelp) {
    if (announceHelpChange) {
      announceHelpChange->Output(dlInfo,
                                 UniString("User changed the 'Add Help' setting; unregistering and reregistering functions"));
    }
    Internal_UnregisterFunctions();
    Internal_RegisterFunctions();
  }
}

// Holds the dialog object of one dialog road in g_udtNewCfgDlg and deletes
// it when the road ends, however it ends.
class XDialogHolder {
 public:
  // Stores the pointer even when it is null; callers check g_udtNewCfgDlg afterwards.
  explicit XDialogHolder(clsNewCfgDlg* dialog) noexcept { g_udtNewCfgDlg = dialog; }
  ~XDialogHolder() {
    // The global is cleared before the unique_ptr deletes the dialog at the end of this
    // destructor. Copying is deleted because two holders would delete the same dialog.
    std::unique_ptr<clsNewCfgDlg> dialog(g_udtNewCfgDlg);
    g_udtNewCfgDlg = nullptr;
  }
  XDialogHolder(const XDialogHolder&) = delete;
  XDialogHolder& operator=(const XDialogHolder&) = delete;
};

// Sets the debug level as Configure's Set does; answers the answer text, or
// sets *error. *save tells whether the preferences are to be written.
UniString SetDebugLevel(const UniString& value, const clsDateTime& now, UniString* error, bool* save) {
  // For example, " warning " becomes "WARNING", which gives level 2, and its title "Warning" is
  // used in the messages.
  const UniString word = value.Trim().UpperCase();
  const UniString title = word.TitleCase();
  const int level = DebugLevelOf(word);
  const UniString location = UniString("; File Location=");
  if (level < 0) {
    *error = UniString(kSetError) + UniString("Unknown Debug Level: ") + title;
    return UniString();
  }
  if (level == dlNone) {
    const UniString answer("Debug Level Set to \"None\"");
    // Setting None when the level is already None logs nothing, saves nothing and gives no file
    // location.
    if (g_intDebugLevel == dlNone) return answer;
    DebugOutput(dlError, UniString("File DateTime Stamp: ") + UniString(now.GetAsString()));
    DebugOutput(dlError, "Setting Debug Level to \"None\"");
    g_intDebugLevel = dlNone;
    *save = true;
    return answer + location + g_ustrDebugLogFileName;
  }
  // The level is changed before the header lines, so they are written under the new setting.
  g_intDebugLevel = level;
  DebugOutput(dlError, UniString("Setting Debug Level to \"") + title + UniString("\""));
  DebugOutput(dlError, UniString("*** ") + ProductAndVersion());
  DebugOutput(dlError, UniString("*** ") + UniString(GetOSVersionText(nullptr, nullptr, nullptr)));
  DebugOutput(dlError, UniString("*** FileMaker Version: ") + g_ustrFMVersionStr);
  DebugOutput(dlError, UniString("*** File DateTime Stamp: ") + UniString(now.GetAsString()));
  *save = true;
  return UniString("Debug Level Set to \"") + title + UniString("\"") + location + g_ustrDebugLogFileName;
}

// Configure's Set of any other preference.
UniString SetPreference(const UniString& name, const UniString& value, UniString* error, bool* save) {
  if (!clsPrefs::IsStorableName(name)) {
    *error = UniString(kSetError) + UniString("Invalid Preference Name: ") + name;
    return UniString();
  }
  // A return or a line feed between lines makes a list, but a password is
  // kept sealed whole, lines and all: a list would be a file in the clear.
  const bool lines =
      value.Pos(static_cast<unsigned short>('\r')) > 0 || value.Pos(static_cast<unsigned short>('\n')) > 0;
  // An empty text from the preferences means success.
  const UniString failed = lines && !NamesPasswordPref(name) ? g_udtPrefs.SetListPref(name, value)
                                                             : g_udtPrefs.SetStringPref(name, value);
  if (failed.IsNotEmpty()) {
    *error = UniString(kSetError) + failed;
    return UniString();
  }
  *save = true;
  return UniString("Preference Set.");
}

}  // namespace

// True when "password" appears anywhere in the name, checked with the true argument to Pos. For
// example, "SMTP Password" and "passwordHint" both count.
bool NamesPasswordPref(const UniString& name) { return name.Pos(UniString("password"), true) > 0; }

clsSingleVar DoConfigure(clsMultiVar* parameters, const fmx::ExprEnv& environment, bool* secretAnswer) {
  clsFuncDebug trace(UniString("DoConfigure"), dlFull);
  clsDateTime now;
  now.SetToNow();
  // Cleared first so every road that does not set it leaves false.
  if (secretAnswer) *secretAnswer = false;
  clsMultiVar none;
  // A null parameter set reads as an empty one, so every name comes back as empty text.
  const clsMultiVar& given = parameters ? *parameters : none;
  const UniString option = ParameterText(given, "Option").Trim();
  const UniString prefName = ParameterText(given, "PrefName").Trim();
  bool hasValue = false;
  // PrefValue is not trimmed, unlike Option and PrefName, so stored values keep their spaces.
  const UniString prefValue = ParameterText(given, "PrefValue", &hasValue);
  const UniString upperOption = option.UpperCase();
  const UniString upperName = prefName.UpperCase();
  const bool password = NamesPasswordPref(prefName);

  UniString error;
  clsSingleVar answer;
  answer.SetStringValue(UniString());

  if (upperOption == UniString("SET")) {
    bool save = false;
    UniString text;
    // Full Access is checked before the debug level, so even the level cannot be set without it.
    if (!RunningUnderFullAccess(environment)) {
      error = UniString(kSetNeedsFullAccess);
    } else if (NamesDebugLevel(upperName)) {
      text = SetDebugLevel(prefValue, now, &error, &save);
    } else {
      text = SetPreference(prefName, prefValue, &error, &save);
    }
    // Saves only after a successful set. A failed save turns the answer into an error, even though
    // the value has already changed in memory.
    if (save && error.IsEmpty()) {
      const UniString saveError = g_udtPrefs.SavePrefs();
      if (saveError.IsNotEmpty()) error = UniString(kSetError) + saveError;
    }
    answer.SetStringValue(text);
  } else if (upperOption == UniString("GET")) {
    // Reading the debug level needs no Full Access. A level outside the table answers without a
    // quoted name.
    if (NamesDebugLevel(upperName)) {
      UniString text("Debug Level Set to ");
      if (g_intDebugLevel >= 0 && g_intDebugLevel < kDebugLevelCount) {
        text = text + UniString("\"") + UniString(kDebugLevels[g_intDebugLevel].name) + UniString("\"");
      }
      answer.SetStringValue(text);
    } else if (password && !RunningUnderFullAccess(environment)) {
      error = UniString(kGetPasswordNeedsFullAccess);
    } else if (g_udtPrefs.PrefExists(prefName)) {
      // A stored password that cannot be opened here is an error, never its
      // value: not an empty text, not the default (the reason is in the log).
      UniString unreadable;
      // The secret flag set just below is cleared again by the error handling at the end when the
      // password was unreadable.
      answer = g_udtPrefs.GetPref(prefName, clsSingleVar(), &unreadable);
      if (unreadable.IsNotEmpty())
        error = UniString("ERROR: Configure: Could not Get Preference: The stored password ") + prefName +
                UniString(" cannot be read by this user on this machine; set it again.");
      if (secretAnswer) *secretAnswer = password;
    } else if (hasValue) {
      // PrefValue acts as the default for a preference that is not stored. "<BLANK>" in any case
      // answers empty text.
      answer.SetStringValue(prefValue.UpperCase() == UniString("<BLANK>") ? UniString() : prefValue);
      if (secretAnswer) *secretAnswer = password;
    } else {
      error = UniString("ERROR: Configure: Could not Get Preference: Unknown Preference Name: ") + prefName;
    }
  } else if (g_fudtFMProduct > kLastDesktopProduct) {
    error = UniString(kServerHost);
  } else if (!RunningUnderFullAccess(environment)) {
    error = UniString("ERROR: Configure: ") + UniString(kFullAccessDialogMessage);
  } else if (g_udtNewCfgDlg) {
    error = UniString(kDialogOpen);
  } else {
    // Captured before the dialog shows, so changes made in it are detected afterwards.
    const stcRegistrationPrefs before = ReadRegistrationPrefs();
    trace.Output(dlInfo, UniString("Creating Config Dialog"));
    // The holder deletes the dialog and clears the global however this block is left.
    XDialogHolder holder(NewConfigDialog());
    if (!g_udtNewCfgDlg) {
      MessageDialog(UniString(kNoDialogMemory), MsgDlg_OK, UniString(), nullptr, UniString(), 0);
      error = UniString("ERROR: Configure: ") + UniString(kNoDialogMemory);
    } else {
      // The dialog chooses its tab and saves its settings when OK is pressed;
      // what it answers is no error report.
      g_udtNewCfgDlg->Show(option);
      if (g_udtNewCfgDlg->WindowFailed()) {
        error = UniString("ERROR: Configure: ") + UniString(kNoDialogWindow);
      } else {
        answer.SetStringValue(UniString(kDialogShown));
        // Re-registration runs only when the dialog's window was built.
        ApplyReregistration(before, nullptr);
      }
    }
  }

  if (error.IsNotEmpty()) {
    // An error replaces any answer and clears the secret flag, since the error text carries no
    // stored value.
    answer.Clear(false);
    answer.SetStringValue(error);
    if (secretAnswer) *secretAnswer = false;
  }
  return answer;
}

clsSingleVar DoVersion(clsMultiVar* parameters, const fmx::ExprEnv& environment, bool* secretAnswer) {
  DebugOutput(dlFull, "Starting DoVersion Function");
  if (secretAnswer) *secretAnswer = false;
  clsSingleVar answer;
  answer.SetStringValue(ProductAndVersion());
  clsMultiVar none;
  clsMultiVar* given = parameters ? parameters : &none;
  const UniString option = ParameterText(*given, "var0").Trim().UpperCase();

  if (option == UniString("ABOUT") || option == UniString("CONFIGURE")) {
    // "ABOUT" is passed on as the Option so the dialog opens on its About tab, and Configure
    // passes empty text for the first tab. The value is added to the caller's own parameter set
    // when one was given.
    given->AddStringVar(UniString("Option"), option == UniString("CONFIGURE") ? UniString() : option, false);
    return DoConfigure(given, environment, secretAnswer);
  }
  if (option == UniString("AUTO UPDATE") || option == UniString("AUTOUPDATE")) {
    UniString major, minor, patch;
    VersionParts(&major, &minor, &patch);
    const UniString zeros("00");
    // The minor and patch parts are padded to two digits. For example, "1.0.3" gives "1" + "." +
    // "00" + "03" = "1.0003".
    answer.SetStringValue(major + UniString(".") + (zeros + minor).Right(2) + (zeros + patch).Right(2));
    return answer;
  }
  if (option == UniString("SET") || option == UniString("GET")) {
    // Renames the positional values to the names DoConfigure reads.
    given->RenameVar(UniString("var0"), UniString("Option"), false);
    given->RenameVar(UniString("var1"), UniString("PrefName"), false);
    given->RenameVar(UniString("var2"), UniString("PrefValue"), false);
    return DoConfigure(given, environment, secretAnswer);
  }
  return answer;
}

void PluginAppPrefs() {
  clsFuncDebug trace(UniString("PluginAppPrefs"), dlFull);
  if (g_fudtFMProduct > kLastDesktopProduct) return;
  // A dialog is open already (the button was pressed while a calculation
  // showed it): nothing happens.
  if (g_udtNewCfgDlg) return;

  fmx::ExprEnvAutoPtr environment;
  // The environment comes from the current host call's record. Without one Full Access cannot be
  // checked, and the user gets the same message as one without Full Access.
  const bool attached = gFMX_ExternCallPtr && gFMX_ExternCallPtr->currentEnv &&
                        gFMX_ExternCallPtr->currentEnv(environment.get()) == 0;
  if (!attached || !RunningUnderFullAccess(*environment)) {
    SimpleMessageDialog(UniString(kFullAccessDialogMessage), 400, MsgDlg_OK);
    return;
  }

  trace.Output(dlInfo, UniString("Load Prefs"));
  // Reloads so the dialog shows the stored values.
  g_udtPrefs.LoadPrefs();
  const stcRegistrationPrefs before = ReadRegistrationPrefs();
  trace.Output(dlInfo, UniString("Creating Config Dialog"));
  XDialogHolder holder(NewConfigDialog());
  if (!g_udtNewCfgDlg) {
    MessageDialog(UniString(kNoButtonDialogMemory), MsgDlg_OK, UniString(), nullptr, UniString(), 0);
    return;
  }
  trace.Output(dlInfo, UniString("Showing Config Dialog"));
  g_udtNewCfgDlg->Show(UniString());
  // Passing the trace makes this road log an AddHelp re-registration, which DoConfigure's road
  // does not.
  ApplyReregistration(before, &trace);
}
