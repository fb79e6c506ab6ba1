// The custom log fields that the tables' choices in File Setup name, read
// across a file: every base table with its preferences, and the lines that
// tell of the choices' custom log fields that are never made.
#pragma once

#include "core/UniString.h"

class clsMultiVar;
class clsPluginVars;
namespace fmx {
class ExprEnv;
}

// The file's "Tables", every base table in it with its "Prefs": read from
// the file where they are not yet (all of them at once, with one look-up
// each); an error text.
UniString TablesWithPrefs(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                          clsMultiVar** tables);

// The lines after the first line of StartupFile, ShutdownFile and Init for
// the base tables whose choice names custom log fields that are never made
// (OwnNames.h): per table one line naming its taken names, and one for its
// lines with no name before their "=": that the field is not made, that its
// value is not logged, and what to do. Empty when there is none, or when
// the file's model is not loaded.
UniString DescribeTakenCustomFields(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName);
