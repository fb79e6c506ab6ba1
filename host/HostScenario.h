// zqvhost scenario: plays a script of console lines and directives against
// the emulated host, with a plug-in loaded (the shipped module beside the
// program unless --plugin names another, or "none"), and checks what the
// host answers along the way. Answers of several lines are printed one line
// per line, as the console prints them.
//
// The run works in a folder of its own (--dir, made when missing; else a new
// folder under the temporary folder): files named by a relative path are
// found there, and HOME and XDG_CONFIG_HOME point there while the script
// runs, before the plug-in loads, so that the plug-in's own files stay out of
// the user's. A second run on the same folder finds what the first left.
//
// Every line that is not blank or a comment ("#" first) is echoed with "> "
// in front and then answered. Directives:
//   .create PATH               make a new, empty database file (refused when
//                              the path exists) and open it; the commands of
//                              HostBuild.h build a solution in it
//   .open PATH                 open a database file; its OnOpen calculation
//                              runs in the new front window
//   .close [NAME]              close a file (the front one); OnClose first
//   .user NAME [ACCOUNT [PRIVILEGE SET]]
//   .clock YYYY-MM-DD HH:MM:SS fix the clock (local time)
//   .step [SECONDS]            move the clock on (a minute; never back)
//   .new [OCCURRENCE] [FIELD="value"...]
//   .edit [OCCURRENCE] ID FIELD="value"...
//                              a user's new record or edit in the front
//                              window; an occurrence other than the layout's
//                              edits a portal row
//   .delete [ID]               delete the current record (or record ID) of
//                              the front window, when its table allows it
//   .idle N                    send N idle messages
//   .settle                    send idle messages until ten in a row change
//                              nothing in the open files and send the host
//                              no SQL (at most 10,000)
//   .log [PATH]                the audit log and access log of the front file
//                              (or of a closed file, read without its OnOpen
//                              and OnClose calculations)
//   .expect                    the lines up to ".end" must equal what the
//                              line before printed
//   .expect-table NAME [FIELD...]
//                              print the records of an occurrence (its fields,
//                              or those named) and compare with the lines up
//                              to ".end"
//   .pause                     print "Paused." and wait for a line of input
//   .disk-full, .disk-free     the front file's disk is full (a write that
//                              needs room fails), or has room again
//   .pause-at-sql N TEXT       pause so (then go on) when the plug-in sends
//                              the Nth SQL statement from here on that
//                              begins with TEXT (any case), before it runs
//   .sample                    make the file "Sample" in the run's folder
//                              (see SampleSolution.h) unless it is there,
//                              and open it
//   .rollback FIELD="value"... roll back the last row of the front file's
//                              audit log that holds these values, by its ID
// Words with blanks are written in double quotes ("" for a quote inside);
// values always are. Any other line is a console line (see HostConsole.h).
// At the end every file is closed (OnClose first), then the plug-in is shut
// down; so it is after a failure or a usage error too, and the closing lines
// are printed.
//
// A step fails when it cannot do what it names (an .edit of a missing table,
// record or field, a .delete of a missing record, an .open of a missing
// file, ...), when a .delete is denied because the calculation before it
// failed, when a .rollback answers an error, and when a console line answers
// an error or "?". A failed step ends the run with exit 1 and its line
// number, unless "!" stands before it ("! .delete 99"): the step is then
// meant to fail, and the run ends with exit 1 when it does not. The mark
// goes before the step, never before .expect, which checks what the step
// printed whether it failed or not.
//
// Exit codes: 0 the script ran, every expectation held and every step that
// failed was marked; 1 a mismatch (both texts are shown), a step that failed
// unmarked or did not fail marked, a plug-in that did not load or a run that
// did not settle; 2 a usage error or a line the script may not hold (the
// closing lines are printed all the same).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zqvhost {

// args: "scenario", SCRIPT, then --plugin MODULE, --dir FOLDER, --profile NAME,
// --no-file-sql (the host's file SQL call answers 1223, as in the console).
// Without --plugin the shipped module beside the program is loaded (exit 1
// when it is not there); "--plugin none" plays the script without a plug-in.
int RunHostScenario(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// Plays the text of a script (named `name` in messages) as the command does:
// `folder` empty makes a new one under the temporary folder; `plugin` and
// `profile` may be empty; fileSql false: a host without the file SQL call.
int PlayScenario(const std::string& name, const std::string& script, const std::string& plugin,
                 std::string folder, const std::string& profile, std::istream& in, std::ostream& out,
                 std::ostream& err, bool fileSql = true);

// The shipped module (kShippedModuleName) beside the running program: its
// path in *path, or false when it is not there.
bool ShippedModuleBesideProgram(std::string* path);

// Splits a directive's arguments into words: runs of characters without
// blanks, where double-quoted parts may hold blanks and "" stands for a quote.
// The words keep their quotes; false when a quote is not closed.
bool ScenarioWords(const std::string& text, std::vector<std::string>* words);
// A word without its quotes.
std::string ScenarioUnquote(const std::string& word);

}  // namespace zqvhost
