// The commands that build a solution in the front file, shared by the console
// and scenarios: tables, fields (with auto-enter time stamps and
// calculations, calculation fields, global storage), further occurrences,
// layouts (a field of another occurrence on a layout is a portal field), the
// calculation run before a record of a table is deleted, and the file's
// opening and closing calculations.
//
// Words with blanks are written in double quotes ("" for a quote inside), as
// in scenarios:
//   .add-table TABLE
//   .add-field TABLE FIELD TYPE [OPTION...]
//        TYPE: text, number, date, time, timestamp or container (for a
//        calculation field: its result type). OPTIONs:
//          global                    one value for the whole table
//          creation-timestamp        auto-enter: the time stamp of creation
//          modification-timestamp    auto-enter: the time stamp of every change
//          auto-enter="FORMULA"      auto-enter: the calculation's result
//          replace                   ... also over a value already there
//          calculation="FORMULA"     a calculation field, evaluated whenever
//                                    it is read
//   .add-occurrence NAME OCCURRENCE  a further occurrence of OCCURRENCE's table
//   .add-layout NAME OCCURRENCE [FIELD...]
//        FIELD: a field of OCCURRENCE, or OCCURRENCE::FIELD of another one
//        (shown in a portal). A window that shows no layout yet shows it.
//   .before-delete TABLE "FORMULA"   run before a record of TABLE is deleted:
//                                    a result other than 0 lets it go on
//   .on-open "FORMULA"               run in the new window when the file opens
//   .on-close "FORMULA"              run in its window before it closes
// An empty FORMULA ("") removes the calculation.
#pragma once

#include <ostream>
#include <string>

namespace zqvhost {

class clsHostSession;

// Whether a command (".add-table", ...) is one of the above.
bool IsBuildCommand(const std::string& command);

// Runs a build command with the rest of its line on the session's front file
// and writes what it did; answers the error text (also written), empty on
// success.
std::string RunBuildCommand(clsHostSession& session, const std::string& command, const std::string& rest,
                            std::ostream& out);

}  // namespace zqvhost
