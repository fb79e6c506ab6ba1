// Configure and Version: reading and writing preferences and the debug
// level from calculations, the configuration dialog, and the host's
// preferences button.
//
// Changing the plug-in's settings is for Full Access users: setting a
// preference (also through Version) and every road to the configuration
// dialog need Full Access, and so does reading a preference whose name holds
// "password". Reading other preferences and the version stays open to all.
#pragma once

#include "core/NamedValues.h"
#include "sdk/FMXExprEnv.h"

class clsNewCfgDlg;

// The configuration dialog object while a dialog road shows it; null
// otherwise (a second road finds it set and does not open another).
extern clsNewCfgDlg* g_udtNewCfgDlg;

// The parameters "Option", "PrefName" and "PrefValue" (texts):
//   Option "Set": PrefName "DebugLevel" or "Debug Level" sets the debug level
//     (None or Off, Error, Warning, Result, Info, Full, any case); any other
//     name stores PrefValue under it (a value of several lines as a list, but
//     a password sealed whole as one text); then the preferences are saved.
//   Option "Get": the debug level, the stored value of the preference, else
//     PrefValue ("<BLANK>" for an empty answer), else an error; a stored
//     password that this user cannot open on this machine is an error.
//   Any other Option, none included: the configuration dialog, opened on the
//     tab the option names; afterwards the functions are registered anew as
//     the preferences "UseNewFunctions" and "AddHelp" changed.
// Errors are answers that begin "ERROR: Configure: ". *secretAnswer (when
// given) tells whether the answer may carry a password.
clsSingleVar DoConfigure(clsMultiVar* parameters, const fmx::ExprEnv& environment,
                         bool* secretAnswer = nullptr);

// The parameters "var0", "var1", ...: without an option the product and
// version, "ZQV Audit v.1.0.3"; "About" and "Configure" open the dialog (on
// its About or its first tab); "Auto Update" or "AutoUpdate" answer 1.0003;
// "Set" and "Get" act as Configure with var1 and var2 as PrefName and
// PrefValue.
clsSingleVar DoVersion(clsMultiVar* parameters, const fmx::ExprEnv& environment,
                       bool* secretAnswer = nullptr);

// The host's preferences button: for a Full Access user on a desktop host,
// the preferences are reloaded and the dialog opens on its first tab; other
// users get a message box saying why not.
void PluginAppPrefs();

// Whether a preference name holds "password" (any case): such a value is
// secret in the debug log.
bool NamesPasswordPref(const UniString& name);
