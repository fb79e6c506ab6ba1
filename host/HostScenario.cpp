/*
 * Plays a scenario script against an emulated host session. RunHostScenario reads the options and
 * the script, and PlayScenario prepares the run's folder, points HOME and XDG_CONFIG_HOME there,
 * applies a profile, loads the plug-in and hands the script's lines to clsScenario. Steps walks
 * the lines in order, sending each .expect block to Expectation and every other line to Step. Step
 * echoes the line, runs it as a directive or a console line into a buffer, and keeps that buffer's
 * lines for the next .expect to compare. A step's failure is gathered in m_failure and weighed
 * against its "!" mark, and whatever the steps end with, Finish closes every open file and shuts
 * the plug-in down.
 */
#include "host/HostScenario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/HostBuild.h"
#include "host/HostConsole.h"
#include "host/HostPlatform.h"
#include "host/HostSession.h"
#include "host/HostTextCase.h"
#include "host/SampleSolution.h"
#include "sdk/Calendar.h"

namespace zqvhost {

namespace {

// Printed to the error stream when the script argument is missing or begins with "-", and after an
// unknown option.
const char kScenarioUsage[] =
    "Usage:\n"
    "  zqvhost scenario SCRIPT [--plugin MODULE|none] [--dir FOLDER] [--profile NAME]\n"
    "                          [--no-file-sql]\n"
    "Plays SCRIPT with the plug-in beside zqvhost, the MODULE named, or none:\n"
    "console lines (calculations, SQL, and the console's commands, those that\n"
    "build a solution among them) and the directives .create, .sample, .open,\n"
    ".close, .user, .clock, .step, .new, .edit, .delete, .rollback, .idle,\n"
    ".settle, .log, .expect ... .end, .expect-table NAME ... .end, .pause,\n"
    ".pause-at-sql N TEXT, .disk-full, .disk-free and .quit. Exit 1 at the\n"
    "first mismatch or failed step; \"!\" before a step marks it as meant to fail.\n"
    "Relative paths are in FOLDER (default: a new folder under the temporary\n"
    "folder), where HOME and XDG_CONFIG_HOME point while the script runs.\n"
    "--no-file-sql: the file SQL call answers 1223, as a host without it.\n";

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // std::getline already drops the "\n"; a "\r" left at the end is removed too, so a script with
    // CRLF line ends reads the same. A final line end adds no empty entry, while an empty line
    // inside the text stays as an empty entry.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Counts the calendar fields as if they were UTC, with no zone offset: Calendar::DaysFromCivil's
// day count times 86400, plus the time of day. Subtracting the moment that produced the fields
// then gives the zone's offset at that moment.
int64_t SecondsAsIfUtc(const stcLocalTime& t) {
  return Calendar::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The moment whose local time is `local`: the zone's offset is found at a
// first guess and checked once more, for a date near a change of the rule.
bool UnixSecondsOfLocal(const stcLocalTime& local, int64_t* out) {
  // The first guess takes the wanted local fields as if they were UTC. Example in a zone one hour
  // ahead: wanted 09:00 read as UTC shows as 10:00 local, so the offset is 3600 and the next guess
  // is 08:00 UTC, which shows as 09:00; later passes keep that guess.
  const int64_t wanted = SecondsAsIfUtc(local);
  int64_t guess = wanted;
  // Three passes let a guess that landed on the other side of a change in the zone's offset be
  // moved again with the offset found there.
  for (int i = 0; i < 3; ++i) {
    stcLocalTime seen;
    if (!LocalTimeOf(guess, &seen)) return false;
    const int64_t offset = SecondsAsIfUtc(seen) - guess;
    guess = wanted - offset;
  }
  *out = guess;
  return true;
}

// "YYYY-MM-DD HH:MM:SS" (seconds optional).
bool ParseLocalTime(const std::string& text, stcLocalTime* out) {
  stcLocalTime t;
  char tail = 0;
  // The %c after the seconds catches trailing text. A count of 6 is a full time and 5 a time
  // without seconds, which then stay 0. A count of 7 means text followed the seconds and is
  // refused.
  const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                               &t.second, &tail);
  if (read != 5 && read != 6) return false;
  // Each field is checked only against its own range, not against the length of the month.
  if (t.year < 1 || t.year > 4000 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 ||
      t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return false;
  *out = t;
  return true;
}

// Sets HOME and XDG_CONFIG_HOME for the run and puts back what was there.
class clsHomeGuard {
 public:
  explicit clsHomeGuard(const std::string& folder) {
    for (const char* name : kNames) {
      // Records for each name whether it was set and what it held, before overwriting it with the
      // run's folder.
      stcSaved saved{name, std::string(), false};
      saved.set = GetEnvironmentText(name, &saved.value);
      m_saved.push_back(saved);
      SetEnvironmentText(name, folder);
    }
  }
  ~clsHomeGuard() {
    // Passing saved.set restores the value that was there, and removes a variable that had no
    // value before the run instead of leaving it empty.
    for (const stcSaved& saved : m_saved) SetEnvironmentText(saved.name, saved.value, saved.set);
  }
  // Copying is deleted so that only one object puts the saved values back.
  clsHomeGuard(const clsHomeGuard&) = delete;
  clsHomeGuard& operator=(const clsHomeGuard&) = delete;

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME"};
  struct stcSaved {
    std::string name;
    std::string value;
    bool set;
  };
  // One entry per name in kNames, in the same order, filled by the constructor.
  std::vector<stcSaved> m_saved;
};

// A new folder under the temporary folder.
std::string NewTempFolder(std::string* error) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    *error = "No temporary folder: " + ec.message();
    return std::string();
  }
  // Tries zqv-scenario-1, zqv-scenario-2 and so on. create_directory answers false without an
  // error when the folder already exists, so the loop moves to the next number. Any real error
  // stops the loop.
  for (int n = 1; n < 100000; ++n) {
    const std::filesystem::path folder = base / ("zqv-scenario-" + std::to_string(n));
    if (std::filesystem::create_directory(folder, ec)) return folder.u8string();
    if (ec) break;
  }
  *error = "Could not make a folder under " + base.u8string() + ".";
  return std::string();
}

// An SQL identifier in double quotes, with each quote inside doubled: a"b becomes "a""b".
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A text as a calculation's text literal.
std::string CalcText(const std::string& text) {
  // Each quote and backslash gets a backslash before it, so a"b becomes "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A value on one line, as a table's cell: a return shows as the host's
// paragraph mark. (An answer of several lines is printed one line per line,
// as the console prints it: ConsolePrintable.)
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A return and a line feed each become a mark of their own, so a CRLF pair shows as two marks.
    if (c == '\r' || c == '\n')
      out += "\xC2\xB6";
    else
      out += c;
  }
  return out;
}

// Plays one script's lines against a session it does not own, so the session and the streams must
// outlive it. m_lineNumber is the line Fail reports. m_failure is cleared at the start of each
// Step and set by a directive that fails, so Step can weigh it against the "!" mark.
class clsScenario {
 public:
  clsScenario(clsHostSession& session, const std::string& folder, std::istream& in, std::ostream& out,
              std::ostream& err, const std::string& script)
      : m_session(session), m_folder(folder), m_in(in), m_out(out), m_err(err), m_script(script) {}

  // Plays the steps and then always runs Finish. The steps' exit code wins, else Finish's code (0
  // or 1) is answered.
  int Run(const std::vector<std::string>& lines);

 private:
  // Runs one directive; answers -1 to go on, -2 when the command is none, or
  // an exit code. A step that fails sets m_failure.
  int Directive(const std::string& command, const std::string& rest, std::ostream& out);
  // The directives with longer bodies; each answers -1 to go on (a failed
  // step's text in *error) or an exit code.
  int RecordDirective(bool edit, const std::vector<std::string>& words, std::ostream& out, std::string* error);
  int DeleteDirective(const std::vector<std::string>& words, std::ostream& out, std::string* error);
  // Arms the SQL observer for .pause-at-sql; answers -1, or 2 on misuse.
  int PauseAtSql(const std::vector<std::string>& words);
  // The script's lines up to its end, a .quit, or the first line that stops
  // the run; answers -1 or the exit code.
  int Steps(const std::vector<std::string>& lines);
  // One step (a directive or a console line); answers -1 or an exit code.
  int Step(const std::string& text, bool expectFailure, std::vector<std::string>* last, bool* quit);
  // An .expect or .expect-table block; answers -1 or an exit code.
  int Expectation(const std::string& command, const std::string& rest, const std::string& text,
                  const std::vector<std::string>& lines, size_t* index, std::vector<std::string>* last);
  // Closes every file (OnClose first) and shuts the plug-in down.
  int Finish();
  // Writes the message to the error stream with the script's name and the current line, and passes
  // the code through, so a caller can return Fail(...) directly.
  int Fail(int code, const std::string& message) {
    m_err << "zqvhost: " << m_script << ":" << m_lineNumber << ": " << message << "\n";
    return code;
  }
  // The lines of an .expect block (the index moves past its ".end").
  bool Block(const std::vector<std::string>& lines, size_t* index, std::vector<std::string>* block);
  // Answers -1 when the lines match exactly, else reports both versions at the .expect line and
  // answers 1.
  int Compare(const std::vector<std::string>& expected, const std::vector<std::string>& got, size_t expectLine);
  // Prints an occurrence of the front file as a table: a header of field names, then one row per
  // record in ROWID order.
  void Table(const std::string& occurrence, const std::vector<std::string>& fields, std::ostream& out);
  // Answers an error text, or empty once the file is closed.
  std::string CloseFile(const std::string& name, std::ostream& out);
  // Parses the FIELD="value" words from `from` on and appends them to *values; answers the first
  // error text, or empty.
  std::string Assignments(const std::vector<std::string>& words, size_t from, tNamedValues* values);
  std::string ClockText() const;
  void Log(std::ostream& out);
  // Opens the file at path, or adopts `made` when it was just created, and prints the open
  // message.
  std::string OpenPath(const std::string& path, std::unique_ptr<clsDatabaseFile> made, std::ostream& out);
  std::string RollBack(const std::vector<std::string>& words, std::ostream& out);

  clsHostSession& m_session;
  std::string m_folder;
  std::istream& m_in;
  std::ostream& m_out;
  std::ostream& m_err;
  std::string m_script;
  size_t m_lineNumber = 0;
  std::string m_failure;  // why the current step failed; empty: it did not
  // .pause-at-sql: the statements that count (their lower-case beginning),
  // the one that pauses, and how many have been seen.
  std::string m_pausePrefix;
  long long m_pauseAt = 0;
  long long m_pauseSeen = 0;
  // The flush makes "Paused." visible before the read blocks. One line of input ends the pause; at
  // the end of input getline returns at once.
  void Pause() {
    m_out << "Paused.\n";
    m_out.flush();
    std::string line;
    std::getline(m_in, line);
  }
};

// A step marked to fail: "!" before it.
const char kFailureMark = '!';

bool clsScenario::Block(const std::vector<std::string>& lines, size_t* index, std::vector<std::string>* block) {
  // Collects the lines after the opening line up to the first line that trims to .end. These lines
  // are kept untrimmed, since they are compared with the output exactly.
  for (++*index; *index < lines.size(); ++*index) {
    // *index stops on the .end line, so the caller's loop steps past it. Running out of lines
    // answers false, with *index at lines.size().
    if (ConsoleTrim(lines[*index]) == ".end") return true;
    block->push_back(lines[*index]);
  }
  return false;
}

int clsScenario::Compare(const std::vector<std::string>& expected, const std::vector<std::string>& got,
                         size_t expectLine) {
  if (expected == got) return -1;
  // The mismatch is reported at the line of the .expect directive.
  m_lineNumber = expectLine;
  std::ostringstream both;
  both << "the output differs from what the script expects.\n--- expected\n";
  for (const std::string& line : expected) both << line << "\n";
  both << "--- got\n";
  for (const std::string& line : got) both << line << "\n";
  both << "---";
  return Fail(1, both.str());
}

void clsScenario::Table(const std::string& name, const std::vector<std::string>& wanted, std::ostream& out) {
  clsDatabaseFile* file = m_session.Front();
  const stcOccurrence* occurrence = file ? file->Catalogue().FindOccurrence(name) : nullptr;
  // A missing front file or occurrence prints a note instead of an error, so an .expect-table can
  // expect that absence.
  if (!occurrence) {
    out << name << ": (no table)\n";
    return;
  }
  std::vector<std::string> fields = wanted;
  if (fields.empty()) {
    // With no columns named, every field of the occurrence's base table is shown, in the order of
    // its fields.
    for (const stcField& field : file->Catalogue().BaseTableOf(*occurrence)->fields) fields.push_back(field.name);
  }
  std::string header, select;
  for (const std::string& field : fields) {
    // The header shows each name as given, joined by " | ". The SELECT quotes each name, so one
    // with a blank works: Local Timestamp becomes "Local Timestamp".
    header += (header.empty() ? "" : " | ") + field;
    select += (select.empty() ? "" : ", ") + Quoted(field);
  }
  stcSqlResult result;
  const stcSqlError error =
      m_session.Sql("SELECT " + select + " FROM " + Quoted(occurrence->name) + " ORDER BY ROWID", &result);
  // An SQL error becomes part of the printed table, so it is compared like any other output rather
  // than ending the run.
  if (error.Failed()) {
    out << "? error " << error.code << ": " << error.message << "\n";
    return;
  }
  out << header << "\n";
  for (const auto& row : result.rows) {
    // Each cell goes through OneLine, so a value of several lines keeps its row on one output
    // line.
    for (size_t c = 0; c < row.size(); ++c) out << (c ? " | " : "") << OneLine(row[c].text);
    out << "\n";
  }
}

std::string clsScenario::CloseFile(const std::string& name, std::ostream& out) {
  clsDatabaseFile* file = m_session.files.Find(name);
  if (!file) return "No file named \"" + name + "\" is open.";
  // The file's own name is taken from the match, and the messages below use it rather than the
  // name typed.
  const std::string fileName = file->Name();
  // Whether the file has an OnClose is read before Close, while `file` still points at the open
  // file. The OnClose answer is printed even when the close then reports an error.
  const bool hasOnClose = !file->Catalogue().OnClose().empty();
  std::string answer;
  const std::string error = m_session.Close(fileName, &answer);
  if (hasOnClose) out << "OnClose: " << ConsolePrintable(answer) << "\n";
  if (!error.empty()) return error;
  out << "File \"" << fileName << "\" is closed.\n";
  return "";
}

std::string clsScenario::Assignments(const std::vector<std::string>& words, size_t from, tNamedValues* values) {
  for (size_t i = from; i < words.size(); ++i) {
    // The first "=" outside quotes.
    bool quoted = false;
    size_t equals = std::string::npos;
    // A quote toggles the quoted state, so an "=" inside a quoted field name such as "a=b"="x" is
    // skipped, and the first "=" after it splits the word.
    for (size_t k = 0; k < words[i].size() && equals == std::string::npos; ++k) {
      if (words[i][k] == '"') quoted = !quoted;
      if (words[i][k] == '=' && !quoted) equals = k;
    }
    const std::string value = equals == std::string::npos ? std::string() : words[i].substr(equals + 1);
    // Refused: no "=", nothing before it, or a value that is not one quoted text. Otherwise both
    // parts are unquoted: Name="Ann" gives the field Name and the text Ann.
    if (equals == 0 || equals == std::string::npos || value.size() < 2 || value.front() != '"' || value.back() != '"')
      return "Write each value as FIELD=\"value\", not " + words[i] + ".";
    values->emplace_back(ScenarioUnquote(words[i].substr(0, equals)), clsHostValue::Text(ScenarioUnquote(value)));
  }
  return "";
}

std::string clsScenario::OpenPath(const std::string& path, std::unique_ptr<clsDatabaseFile> made,
                                  std::ostream& out) {
  std::string answer;
  // A file made by .create or .sample is handed to the session as it is; any other file is opened
  // by the session from the path.
  const std::string error = made ? m_session.Adopt(std::move(made), &answer) : m_session.Open(path, &answer);
  if (!error.empty()) return error;
  // The message names the session's front file, which is taken to be the one just opened.
  clsDatabaseFile* file = m_session.Front();
  out << "File \"" << file->Name() << "\" is open.\n";
  const std::string note = m_session.MissingPluginNote();
  if (!note.empty()) out << note << "\n";
  // The OnOpen answer is printed only when the file has an OnOpen calculation.
  if (!file->Catalogue().OnOpen().empty()) out << "OnOpen: " << ConsolePrintable(answer) << "\n";
  return "";
}

// The last row of the front file's audit log whose fields hold the values
// given is rolled back, as a user's script would: ZQVAudit_RollBack with
// the row's ID, evaluated in the front window.
std::string clsScenario::RollBack(const std::vector<std::string>& words, std::ostream& out) {
  tNamedValues conditions;
  // Any malformed condition is reported as the word "usage", which Directive turns into exit 2.
  if (!Assignments(words, 0, &conditions).empty()) return "usage";
  // The ID comes first, then one column per condition, so row[c + 1] lines up with conditions[c].
  std::string select = "\"ID\"";
  for (const auto& condition : conditions) select += ", " + Quoted(condition.first);
  stcSqlResult result;
  const stcSqlError sqlError = m_session.Sql("SELECT " + select + " FROM \"ZQV Audit Log\" ORDER BY ROWID", &result);
  if (sqlError.Failed()) return "? error " + std::to_string(sqlError.code) + ": " + sqlError.message;
  std::string id;
  // Every row is checked and the last match wins, so the latest matching entry in ROWID order is
  // the one rolled back.
  for (const auto& row : result.rows) {
    bool match = row.size() == conditions.size() + 1;
    for (size_t c = 0; match && c < conditions.size(); ++c) match = row[c + 1].text == conditions[c].second.AsText();
    if (match) id = row[0].text;
  }
  if (id.empty()) return "No row of the audit log matches.";
  clsDatabaseFile* file = m_session.Front();
  const stcWindow* window = m_session.files.Window(file->Name());
  // The calculation is evaluated with the front file's window as its context.
  const std::string answer = m_session.RunFileCalculation("ZQVAudit_RollBack(" + CalcText(id) + ")", *window);
  out << "RollBack: " << ConsolePrintable(answer) << "\n";
  // The plug-in's error answers begin with "ERROR", the host's with "?".
  if (answer.compare(0, 5, "ERROR") == 0 || answer.compare(0, 1, "?") == 0)
    m_failure = "the roll-back answered an error.";
  return "";
}

// Prints both logs of the front file with fixed columns, each under its title.
void clsScenario::Log(std::ostream& out) {
  out << "ZQV Audit Log\n";
  Table("ZQV Audit Log",
        {"Local Timestamp", "User Name", "Action", "Table Name", "Record ID", "Field Name", "Field Value"}, out);
  out << "ZQV Access Log\n";
  Table("ZQV Access Log", {"Local Timestamp", "User Name", "Action", "Notes", "Table Name", "Record ID"}, out);
}

std::string clsScenario::ClockText() const {
  const int64_t micros = m_session.settings.NowUnixMicros();
  // Integer division rounds toward zero, so a negative value is rounded down here to the whole
  // second at or before it: -1 microsecond becomes -1 second, not 0.
  return HostLocalTimestamp(micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000)).AsStorageText();
}

// A whole number, or false.
bool ToInteger(const std::string& text, long long min, long long max, long long* out) {
  // Empty text is refused first, since strtoll would read it as 0. *end must be the terminator, so
  // "12x" or "1.5" is refused.
  if (text.empty()) return false;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end || value < min || value > max) return false;
  *out = value;
  return true;
}

// .new [OCCURRENCE] FIELD="value"... and .edit [OCCURRENCE] ID FIELD="value"...
int clsScenario::RecordDirective(bool edit, const std::vector<std::string>& words, std::ostream& out,
                                 std::string* error) {
  // Leading words without "=": [OCCURRENCE] for .new, [OCCURRENCE] ID for .edit.
  size_t lead = 0;
  while (lead < words.size() && words[lead].find('=') == std::string::npos) ++lead;
  // An .edit needs an ID and at least one assignment, so a lead of 0, or a lead that takes every
  // word, is refused. A .new may have no assignment at all.
  if (lead > (edit ? 2u : 1u) || (edit && (lead == 0 || lead == words.size())))
    return Fail(2, edit ? "write .edit [OCCURRENCE] ID FIELD=\"value\"..." : "write .new [OCCURRENCE] FIELD=\"value\"...");
  tNamedValues values;
  *error = Assignments(words, lead, &values);
  if (!error->empty()) return Fail(2, *error);
  // An occurrence is named only when the lead is full; otherwise the session gets an empty name.
  const std::string occurrence = lead == (edit ? 2u : 1u) ? ScenarioUnquote(words[0]) : std::string();
  if (edit) {
    long long id = 0;
    if (!ToInteger(words[lead - 1], 1, INT64_MAX, &id)) return Fail(2, "a record id is a whole number above 0.");
    *error = m_session.Edit(occurrence, id, values);
    if (error->empty()) out << "Record " << id << " saved.\n";
  } else {
    int64_t id = 0;
    *error = m_session.New(occurrence, values, &id);
    if (error->empty()) out << "Record " << id << " created.\n";
  }
  // A session error comes back through *error for Directive to print and record. Only misuse of
  // the directive answers an exit code.
  return -1;
}

// .delete [ID]: the record with that ID, else the front window's current record.
int clsScenario::DeleteDirective(const std::vector<std::string>& words, std::ostream& out, std::string* error) {
  long long id = 0;
  if (words.size() > 1 || (words.size() == 1 && !ToInteger(words[0], 1, INT64_MAX, &id)))
    return Fail(2, "write .delete [ID].");
  clsDatabaseFile* front = m_session.Front();
  const stcWindow* window = front ? m_session.files.Window(front->Name()) : nullptr;
  // The number printed is the ID named, else the front window's current record, else 0. The
  // session gets id as given, which is 0 when no ID was named.
  const int64_t record = id ? id : (window ? window->recordId : 0);
  bool deleted = false;
  std::string answer;
  *error = m_session.Delete(id, &deleted, &answer);
  if (error->empty()) {
    if (deleted)
      out << "Record " << record << " deleted.\n";
    else
      out << "Record " << record << " kept: the deletion was denied (" << OneLine(answer) << ").\n";
    // A denied deletion is not itself a failure. The step is marked failed only when the denial's
    // answer begins with "?", the host's error mark.
    if (!deleted && answer.compare(0, 1, "?") == 0) m_failure = "the calculation before the deletion failed.";
  }
  return -1;
}

// .pause-at-sql N TEXT: pauses before the plug-in's Nth statement that begins with TEXT.
int clsScenario::PauseAtSql(const std::vector<std::string>& words) {
  long long count = 0;
  if (words.size() != 2 || !ToInteger(words[0], 1, 1000000000, &count))
    return Fail(2, "write .pause-at-sql N TEXT.");
  // The prefix is unquoted and lower-cased, and each statement's start is lower-cased too, so
  // "insert" also counts a statement that begins INSERT.
  m_pausePrefix = HostLower(ScenarioUnquote(words[1]));
  m_pauseAt = count;
  // Each use of the directive starts the count again from zero.
  m_pauseSeen = 0;
  // The plug-in's statements, counted as they reach the host; the one that
  // pauses runs once the pause ends.
  m_session.sql.SetObserver([this](const std::string&, const std::string& statement) {
    // Once the Nth statement has paused, later statements pass without being counted.
    if (m_pauseSeen >= m_pauseAt) return;
    const size_t first = statement.find_first_not_of(" \t\r\n");
    // Leading blanks and line ends are skipped before the comparison. A statement made only of
    // blanks never counts.
    if (first == std::string::npos || HostLower(statement.substr(first, m_pausePrefix.size())) != m_pausePrefix)
      return;
    // Pause blocks on the scenario's input stream from within the session's SQL call.
    if (++m_pauseSeen == m_pauseAt) Pause();
  });
  return -1;
}

int clsScenario::Directive(const std::string& command, const std::string& rest, std::ostream& out) {
  std::vector<std::string> words;
  // Every directive's words are split first, so an unclosed quote is a script error (exit 2)
  // whatever the directive.
  if (!ScenarioWords(rest, &words)) return Fail(2, "a quote is not closed.");
  std::string error;
  if (command == ".open") {
    if (words.size() != 1) return Fail(2, "write .open PATH.");
    std::string path = ScenarioUnquote(words[0]);
    // A relative path is taken in the run's folder, not the current directory; .create and .log do
    // the same.
    if (!std::filesystem::u8path(path).is_absolute()) path = (std::filesystem::u8path(m_folder) / path).u8string();
    error = OpenPath(path, nullptr, out);
  } else if (command == ".create") {
    if (words.size() != 1) return Fail(2, "write .create PATH.");
    std::string path = ScenarioUnquote(words[0]);
    if (!std::filesystem::u8path(path).is_absolute()) path = (std::filesystem::u8path(m_folder) / path).u8string();
    std::unique_ptr<clsDatabaseFile> made;
    // Create makes the file, and the object it made is handed to OpenPath to be adopted rather
    // than opened again from the path.
    error = clsDatabaseFile::Create(path, &made);
    if (error.empty()) error = OpenPath(path, std::move(made), out);
  } else if (command == ".sample") {
    if (!words.empty()) return Fail(2, "write .sample.");
    // Made on the first run in the folder, opened again on a later one.
    const std::string path = (std::filesystem::u8path(m_folder) / "Sample.zqvdb").u8string();
    std::unique_ptr<clsDatabaseFile> made;
    std::error_code ec;
    // An exists check that fails with an error counts as no file, so the sample is created.
    if (!std::filesystem::exists(std::filesystem::u8path(path), ec)) error = CreateSampleSolution(path, &made);
    if (error.empty()) error = OpenPath(path, std::move(made), out);
  } else if (command == ".rollback") {
    if (words.empty()) return Fail(2, "write .rollback FIELD=\"value\"...");
    error = RollBack(words, out);
    // RollBack's "usage" answer is the only one turned into an exit code; any other text is a
    // failed step.
    if (error == "usage") return Fail(2, "write each condition as FIELD=\"value\".");
  } else if (command == ".close") {
    if (words.size() > 1) return Fail(2, "write .close [NAME].");
    clsDatabaseFile* front = m_session.Front();
    // With no name the front file is closed. With no front file either, the step fails but the
    // script is not in error.
    if (words.empty() && !front) {
      error = "No file is open.";
    } else {
      error = CloseFile(words.empty() ? front->Name() : ScenarioUnquote(words[0]), out);
    }
  } else if (command == ".user") {
    if (words.empty() || words.size() > 3) return Fail(2, "write .user NAME [ACCOUNT [PRIVILEGE SET]].");
    clsHostSettings& settings = m_session.settings;
    settings.userName = ScenarioUnquote(words[0]);
    // With NAME alone, the account takes the same name. The privilege set keeps its earlier value
    // unless a third word gives one.
    settings.accountName = words.size() > 1 ? ScenarioUnquote(words[1]) : settings.userName;
    if (words.size() > 2) settings.privilegeSet = ScenarioUnquote(words[2]);
    out << "User \"" << settings.userName << "\", account \"" << settings.accountName << "\", privilege set \""
        << settings.privilegeSet << "\".\n";
  } else if (command == ".clock") {
    stcLocalTime local;
    int64_t seconds = 0;
    // The raw rest is parsed, not the words, since a blank separates the date from the time.
    if (!ParseLocalTime(rest, &local)) return Fail(2, "write .clock YYYY-MM-DD HH:MM:SS.");
    if (!UnixSecondsOfLocal(local, &seconds)) {
      error = "The time " + rest + " cannot be set.";
    } else {
      m_session.settings.SetClock(seconds);
      out << "Clock " << ClockText() << ".\n";
    }
  } else if (command == ".step") {
    // Without SECONDS the clock moves one minute; 0 is allowed.
    long long seconds = 60;
    // The clock never goes back: a time stamp before the last one would
    // make no sense to the records written since.
    if (words.size() > 1 || (words.size() == 1 && !ToInteger(words[0], 0, 1000000000LL, &seconds)))
      return Fail(2, "write .step [SECONDS], with SECONDS 0 or more.");
    m_session.settings.StepClock(seconds);
    out << "Clock " << ClockText() << ".\n";
  } else if (command == ".new" || command == ".edit") {
    const int code = RecordDirective(command == ".edit", words, out, &error);
    // RecordDirective answers an exit code only for misuse. A session error arrives in `error` and
    // is handled below.
    if (code != -1) return code;
  } else if (command == ".delete") {
    const int code = DeleteDirective(words, out, &error);
    if (code != -1) return code;
  } else if (command == ".idle") {
    long long count = 0;
    // N is capped at 1000000, so the cast to int cannot overflow.
    if (words.size() != 1 || !ToInteger(words[0], 0, 1000000, &count)) return Fail(2, "write .idle N.");
    error = m_session.Idle(static_cast<int>(count));
    if (error.empty()) out << "Idle messages: " << count << ".\n";
  } else if (command == ".settle") {
    if (!words.empty()) return Fail(2, "write .settle.");
    // A failed .settle ends the run with exit 1 even when the step carries a "!".
    if (!m_session.Settle(&error)) return Fail(1, error);
    out << "Settled.\n";
  } else if (command == ".log") {
    if (words.size() > 1) return Fail(2, "write .log [PATH].");
    if (words.size() == 1) {
      // A closed file is read as it lies on the disk: opened without its
      // OnOpen and OnClose calculations, and closed again.
      std::string path = ScenarioUnquote(words[0]);
      if (!std::filesystem::u8path(path).is_absolute()) path = (std::filesystem::u8path(m_folder) / path).u8string();
      clsDatabaseFile* file = nullptr;
      // Log reads the session's front file, which the file just opened is taken to be. Closing it
      // by name afterwards leaves the other open files as they were.
      error = m_session.files.Open(path, &file);
      if (error.empty()) {
        const std::string name = file->Name();
        Log(out);
        m_session.files.Close(name);
      }
    } else {
      Log(out);
    }
  } else if (command == ".disk-full" || command == ".disk-free") {
    // The front file's disk as full (no page may be added to the file) or
    // with room again, for as long as the file stays open.
    if (!words.empty()) return Fail(2, "write " + command + ".");
    clsDatabaseFile* front = m_session.Front();
    const bool full = command == ".disk-full";
    if (!front) {
      error = "No file is open.";
    } else {
      error = front->Db().LimitPages(full ? 1 : 0, nullptr);
      if (error.empty()) out << (full ? "The disk of \"" : "The disk has room again for \"") << front->Name()
                             << (full ? "\" is full.\n" : "\".\n");
    }
  } else if (command == ".pause") {
    if (!words.empty()) return Fail(2, "write .pause.");
    Pause();
  } else if (command == ".pause-at-sql") {
    const int code = PauseAtSql(words);
    if (code != -1) return code;
  } else {
    return -2;  // not a directive
  }
  // Each directive's error text is printed as its output and kept as the step's failure, so a "!"
  // step and a following .expect can both see it.
  if (!error.empty()) {
    out << error << "\n";
    m_failure = error;
  }
  return -1;
}

int clsScenario::Run(const std::vector<std::string>& lines) {
  const int code = Steps(lines);
  const int closed = Finish();
  return code >= 0 ? code : closed;
}

int clsScenario::Steps(const std::vector<std::string>& lines) {
  std::vector<std::string> last;  // what the line before printed
  for (size_t i = 0; i < lines.size(); ++i) {
    m_lineNumber = i + 1;
    std::string text = ConsoleTrim(lines[i]);
    // Blank lines and lines beginning with "#" are skipped without touching `last`, so an .expect
    // may follow a comment line.
    if (text.empty() || text[0] == '#') continue;
    // The "!" is removed and the rest trimmed again, so "! .delete 9" plays .delete 9 and expects
    // it to fail.
    const bool expectFailure = text[0] == kFailureMark;
    if (expectFailure) {
      text = ConsoleTrim(text.substr(1));
      if (text.empty()) return Fail(2, "write \"!\" before the step that is to fail.");
    }
    const size_t blank = text.find_first_of(" \t");
    const std::string command = text.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : ConsoleTrim(text.substr(blank + 1));
    if (command == ".expect" || command == ".expect-table") {
      if (expectFailure) return Fail(2, "\"!\" marks a step, not " + command + ".");
      // Expectation leaves i on the block's .end line, so the loop goes on after the block.
      const int code = Expectation(command, rest, text, lines, &i, &last);
      if (code >= 0) return code;
      continue;
    }
    // Block consumes each .end that closes an .expect, so any .end reaching this line has no
    // .expect before it.
    if (command == ".end") return Fail(2, ".end without .expect.");
    bool quit = false;
    const int code = Step(text, expectFailure, &last, &quit);
    if (code >= 0) return code;
    // After .quit the steps answer -1, so Run answers Finish's code.
    if (quit) break;
  }
  return -1;
}

int clsScenario::Step(const std::string& text, bool expectFailure, std::vector<std::string>* last, bool* quit) {
  const size_t blank = text.find_first_of(" \t");
  const std::string command = text.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : ConsoleTrim(text.substr(blank + 1));
  // Each step is echoed with "> " before its output, with its "!" put back, so the transcript
  // shows the trimmed script line.
  m_out << "> " << (expectFailure ? "! " : "") << text << "\n";
  // .quit and .exit end the steps before anything runs, leaving `last` as it was.
  if (command == ".quit" || command == ".exit") {
    *quit = true;
    return -1;
  }
  // Another client of a file may have changed its tables meanwhile.
  m_session.files.RefreshCatalogues();
  std::ostringstream answer;
  // Cleared here, so m_failure only ever holds the failure of the current step.
  m_failure.clear();
  enumConsoleAnswer console = kConsoleAnswered;
  if (text[0] == '.') {
    const int code = Directive(command, rest, answer);
    if (code >= 0) return code;
    // A dot command that is not a directive must be one the console knows, a build command or one
    // of these, and then runs as a console line.
    if (code == -2) {
      static const char* const kConsoleCommands[] = {".layout",     ".record",    ".where",        ".set",
                                                     ".help",       ".plugin-off", ".plugin-on", ".reload-plugin"};
      bool known = IsBuildCommand(command);
      for (const char* name : kConsoleCommands) known = known || command == name;
      if (!known) return Fail(2, "unknown directive \"" + command + "\".");
      console = RunConsoleLine(m_session, text, answer);
    }
  } else {
    console = RunConsoleLine(m_session, text, answer);
  }
  m_out << answer.str();
  *last = Lines(answer.str());
  // A console failure with no directive error takes the first line of the output as the reason, or
  // "it failed." when there was no output.
  if (console == kConsoleFailed && m_failure.empty()) m_failure = last->empty() ? "it failed." : last->front();
  // The failure and the mark must agree: an unmarked failure and a marked step that succeeds both
  // give exit 1.
  if (!m_failure.empty() && !expectFailure)
    return Fail(1, "this step failed: " + m_failure + " (write \"!\" before a step that is meant to fail)");
  if (m_failure.empty() && expectFailure) return Fail(1, "this step is marked to fail, but it did not.");
  return -1;
}

int clsScenario::Expectation(const std::string& command, const std::string& rest, const std::string& text,
                             const std::vector<std::string>& lines, size_t* index, std::vector<std::string>* last) {
  // The .expect line's own 1-based number, kept for the report because Block moves *index.
  const size_t at = *index + 1;
  std::vector<std::string> expected;
  if (!Block(lines, index, &expected)) return Fail(2, command + " has no .end.");
  if (command == ".expect") {
    if (!rest.empty()) return Fail(2, "write .expect alone on its line.");
    return Compare(expected, *last, at);
  }
  std::vector<std::string> words;
  if (!ScenarioWords(rest, &words) || words.empty()) return Fail(2, "write .expect-table NAME [FIELD...].");
  std::vector<std::string> fields;
  // The words after NAME pick the columns; with none, Table shows every field.
  for (size_t k = 1; k < words.size(); ++k) fields.push_back(ScenarioUnquote(words[k]));
  std::ostringstream table;
  Table(ScenarioUnquote(words[0]), fields, table);
  // The table is echoed like a step and becomes `last`, so a plain .expect after it compares the
  // same lines.
  m_out << "> " << text << "\n" << table.str();
  *last = Lines(table.str());
  return Compare(expected, *last, at);
}

int clsScenario::Finish() {
  // Every file closes before the plug-in shuts down.
  while (clsDatabaseFile* front = m_session.Front()) {
    const std::string name = front->Name();
    const std::string error = CloseFile(name, m_out);
    // An error from CloseFile is printed but does not stop the loop; the file is then closed by
    // name through the session's file list.
    if (!error.empty()) {
      m_out << error << "\n";
      m_session.files.Close(name);
    }
  }
  const std::string error = m_session.Shutdown();
  // A Shutdown error gives exit 1, which Run uses only when the steps ended without an exit code
  // of their own.
  if (!error.empty()) return Fail(1, "Shutdown: " + error);
  return 0;
}

}  // namespace

// Splits text at blanks and tabs outside quotes. The quotes stay in each word for ScenarioUnquote
// to remove later, so Name="Ann Lee" is one word. A quote left open answers false.
bool ScenarioWords(const std::string& text, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"') {
        // "" inside quotes is a quote: both stay in the word.
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          word += "\"\"";
          i += 2;
          continue;
        }
        quoted = !quoted;
      }
      word += text[i++];
    }
    if (quoted) return false;
    words->push_back(word);
  }
  return true;
}

// Drops each quote that opens or closes a quoted part and reads "" inside quotes as one quote:
// "a""b" becomes a"b. Outside quotes a "" pair opens and closes at once and leaves nothing.
std::string ScenarioUnquote(const std::string& word) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '"') {
      if (quoted && i + 1 < word.size() && word[i + 1] == '"') {
        out += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    out += word[i];
  }
  return out;
}

int RunHostScenario(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // args[0] is the command word. args[1] must name the script and may not look like an option.
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    err << kScenarioUsage;
    return 2;
  }
  std::string plugin, folder, profile;
  bool pluginNamed = false;
  bool fileSql = true;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--no-file-sql") {
      fileSql = false;
    } else if ((args[i] == "--plugin" || args[i] == "--dir" || args[i] == "--profile") && i + 1 < args.size()) {
      (args[i] == "--plugin" ? plugin : args[i] == "--dir" ? folder : profile) = args[i + 1];
      pluginNamed = pluginNamed || args[i] == "--plugin";
      ++i;
    } else {
      err << "zqvhost: unknown option \"" << args[i] << "\".\n" << kScenarioUsage;
      return 2;
    }
  }
  // An empty --plugin value is refused; "none" is how to ask for no plug-in.
  if (pluginNamed && plugin.empty()) {
    err << "zqvhost: write --plugin MODULE, or --plugin none to play the script without a plug-in.\n";
    return 2;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::u8path(args[1]), ec)) {
    err << "zqvhost: \"" << args[1] << "\" is a folder; name a script file.\n";
    return 2;
  }
  // Read in binary so the bytes reach Lines unchanged; Lines removes a "\r" before each line end
  // itself.
  std::ifstream file(std::filesystem::u8path(args[1]), std::ios::binary);
  if (!file) {
    err << "zqvhost: cannot read the script \"" << args[1] << "\".\n";
    return 2;
  }
  // Without --plugin the shipped module beside this program plays, as in the
  // demo; "none" plays the script without a plug-in.
  if (!pluginNamed && !ShippedModuleBesideProgram(&plugin)) {
    err << "zqvhost: the plug-in " << kShippedModuleName
        << " is not beside this program; name it with --plugin MODULE, or write --plugin none to play the "
           "script without a plug-in.\n";
    return 1;
  }
  // From here an empty plugin means none is loaded.
  if (plugin == "none") plugin.clear();
  std::ostringstream script;
  script << file.rdbuf();
  return PlayScenario(args[1], script.str(), plugin, folder, profile, in, out, err, fileSql);
}

bool ShippedModuleBesideProgram(std::string* path) {
  // Answers the path of kShippedModuleName in the program's folder only when it is a regular file
  // there; otherwise *path is left as it was.
  const std::string folder = ProgramFolder();
  if (folder.empty()) return false;
  const std::filesystem::path module = std::filesystem::u8path(folder) / kShippedModuleName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(module, ec)) return false;
  *path = module.u8string();
  return true;
}

int PlayScenario(const std::string& name, const std::string& script, const std::string& plugin,
                 std::string folder, const std::string& profile, std::istream& in, std::ostream& out,
                 std::ostream& err, bool fileSql) {
  std::string error;
  // Without --dir a new numbered folder is made. A named folder is made with its parents when
  // needed and may already hold files, which .sample reopens on a later run.
  if (folder.empty()) {
    folder = NewTempFolder(&error);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
    if (ec) error = "Could not make the folder \"" + folder + "\": " + ec.message();
  }
  if (!error.empty()) {
    err << "zqvhost: " << error << "\n";
    return 1;
  }
  {
    std::error_code ec;
    // The folder is made absolute before HOME points at it, so HOME, XDG_CONFIG_HOME and the paths
    // built from it are absolute. On an error the path stays as given.
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(folder), ec);
    if (!ec) folder = absolute.u8string();
  }

  // The guard is declared before the session, so the session is destroyed first and the variables
  // are put back after it.
  clsHomeGuard home(folder);
  clsHostSession session;
  // Set before the profile and the plug-in load, so the whole run sees a host with or without the
  // file SQL call.
  session.sql.SetFileSqlAvailable(fileSql);
  // A bad profile is a usage error (2), while a plug-in that fails to load is a run error (1).
  if (!profile.empty() && !(error = session.settings.ApplyProfile(profile)).empty()) {
    err << "zqvhost: " << error << "\n";
    return 2;
  }
  if (!plugin.empty() && !(error = session.LoadPlugin(plugin)).empty()) {
    err << "zqvhost: " << error << "\n";
    return 1;
  }
  clsScenario scenario(session, folder, in, out, err, name);
  return scenario.Run(Lines(script));
}

}  // namespace zqvhost
