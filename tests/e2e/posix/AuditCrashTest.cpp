// The test build in a child "zqvhost console", as a user would run it: a
// captured change reaches the log after a few idle messages, and captured
// entries survive the process being killed at any moment of the move. Every
// entry whose capture was confirmed is in the log exactly once after a fresh
// process has drained the cache, and the cache is empty; an edit whose write
// never reached its record is not in the log.
//
// The crash tests draw their kill moments at random: ZQV_CRASH_SEED repeats
// a run (each prints its seed). ZQV_CRASH_ROUNDS sets the rounds of the test
// of new records and failed captures (6 by default, as CI runs it; 60 or
// more by hand, about half a second a round).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"
#include "tests/support/TestEnv.h"

namespace {

// The random kill rounds of the test of entries and edits: the sanitizers
// slow the children down some threefold, and that build runs fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomRounds = 12;
#else
constexpr int kRandomRounds = 30;
#endif

using namespace zqvhost;

// A calculation's text constant.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The seed of a crash test's random choices: ZQV_CRASH_SEED, or a new one
// (printed, so that a run can be repeated).
unsigned CrashSeed() {
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("ZQV_CRASH_SEED")) seed = unsigned(std::strtoul(given, nullptr, 10));
  std::cout << "Crash test seed: " << seed << " (set ZQV_CRASH_SEED to repeat)\n";
  return seed;
}

// A write of a record of "Things" by a client without the plug-in, into the
// file while no child has it open: the name, and "?" in the trigger field,
// as such a client's calculation answers.
void WriteWithoutThePlugIn(const std::string& path, int64_t record, const std::string& name) {
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ(clsDatabaseFile::Open(path, &file), "");
  const stcOccurrence* things = file->Catalogue().FindOccurrence("Things");
  ASSERT_NE(things, nullptr);
  const long table = things->baseTableId;
  ASSERT_EQ(file->SetFields(table,
                            record,
                            {{file->Catalogue().FindField(table, "Name")->id, clsHostValue::Text(name)},
                             {file->Catalogue().FindField(table, "ZQV Audit Trigger")->id, clsHostValue::Text("?")}}),
            "");
}

class AuditConsole : public XConsoleTest {
 protected:
  AuditConsole() : XConsoleTest("console") {}

  // The preferences the next child reads.
  void WritePrefs(const std::vector<std::string>& lines) {
    const std::string folder = CacheFolder() + "/1.0";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/ZQV Audit Prefs", std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBF";
    for (const std::string& line : lines) out << line << "\n";
  }

  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The rows of the cache's three tables that wait, all files together (a
  // row kept once its record is in the log waits for nothing).
  long CacheRows() {
    XSqliteDb cache;
    EXPECT_EQ(cache.Open(CachePath(), false), "");
    long rows = 0;
    for (const char* table : {"ZQV Audit Log", "ZQV Access Log", "ZQV Delete Log"}) {
      XSqliteStmt count;
      const std::string sql = std::string("SELECT count(*) FROM \"") + table + "\" WHERE \"Move Kept\" IS NULL";
      EXPECT_EQ(cache.Prepare(sql, &count), "");
      if (count.Step()) rows += long(count.ColumnInt(0));
    }
    return rows;
  }
};

// The first idle message makes "ZQV Audit Log", the next one moves the
// captured change into it.
TEST_F(AuditConsole, ACapturedChangeReachesTheLogAtIdleTime) {
  MakeShop();
  auto child = StartChild();
  EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"walked\";1)"), "OK");
  EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(child->Ask("ZQVTest_CheckForTable(\"ZQV Audit Log\")"), "1");
  EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(child->Ask("SELECT \"Field Value\", \"Table Name\", \"Record ID\" FROM \"ZQV Audit Log\""),
            "walked | Things | 1");
  EXPECT_EQ(child->Ask("ZQVTest_Move(0)"), "0;0;0;");
  EXPECT_TRUE(child->Send(".quit\n"));
  const int status = child->Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadErrors();
}

// Children capture marked changes and move them at idle time, and are
// killed at random moments (30 rounds; 12 in the sanitizer build), right after each step of a move, and
// right after a capture of an edit is on the disk and before the host writes
// the record (once with no later edit of the record, once with the record
// written again by the next process before its idle time); then a fresh
// child drains what is left. The marked changes are of two kinds: entries
// cached directly, as the audit functions do, and users' edits of the
// records, captured by the record's own calculation. Every confirmed entry
// is logged exactly once; an edit is logged exactly once when its write
// reached the record (its answer came, or the record held its value after
// the kill) and never when it did not (a phantom).
TEST_F(AuditConsole, EntriesSurviveKillsExactlyOnce) {
  MakeShop();
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("ZQV_CRASH_SEED")) seed = unsigned(std::strtoul(given, nullptr, 10));
  std::cout << "Crash test seed: " << seed << " (set ZQV_CRASH_SEED to repeat)\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  // 1: capture confirmed, must be logged once; 0: sent, unconfirmed, at most once.
  std::map<std::string, int> markers;
  // Edits: whether the write reached the record.
  std::map<std::string, bool> edits;
  const std::string kSet = "Set \"Name\".";

  // One answer line a batch waits for: the marker it confirms (empty for the
  // other lines) and its answer when confirmed.
  struct stcLine {
    std::string marker;
    bool edit = false;
  };
  // An edit of a record's Name to the marker: two lines, the record chosen
  // and the value set.
  auto edit = [&](const std::string& marker, int record, std::string* text, std::vector<stcLine>* lines) {
    edits[marker] = false;
    *text += ".record " + std::to_string(record) + "\n.set Name = " + Quoted(marker) + "\n";
    lines->push_back(stcLine());
    lines->push_back(stcLine{marker, true});
  };
  // Sends one child a batch: the captures and edits (an answer line each),
  // a stop when one is asked for, and idle messages. Answers its lines.
  // Before a stop of the mover only actions are captured: an audit entry
  // whose record is in the log already would be dropped as a repeated value,
  // which hides a second insert.
  auto batch = [&](int round, const std::string& stop, std::string* text) {
    std::vector<stcLine> lines;
    const int captures = between(1, 4);
    for (int i = 0; i < captures; ++i) {
      const std::string marker = "m" + std::to_string(round) + "-" + std::to_string(i);
      const int kind = stop.empty() ? between(0, 5) : 0;
      if (kind >= 4) {
        edit("e" + marker.substr(1), between(1, 3), text, &lines);
        continue;
      }
      markers[marker] = 0;
      if (kind == 0) {
        *text += "ZQVTest_CaptureAccess(\"Things\";" + Quoted(marker) + ")\n";
      } else {
        *text += "ZQVTest_CaptureAudit(\"Things\";\"Name\";" + Quoted(marker) + ";" + std::to_string(between(1, 3)) +
                 ")\n";
      }
      lines.push_back(stcLine{marker, false});
    }
    if (!stop.empty()) {
      *text += "ZQVTest_StopAt(" + Quoted(stop) + ")\n";
      lines.push_back(stcLine());
    }
    const int idles = between(1, 6) + (stop.empty() ? 0 : 4);
    for (int i = 0; i < idles; ++i) {
      *text += ".idle 0\n";
      lines.push_back(stcLine());
    }
    return lines;
  };
  // Reads what a child answered before it ended: captures answered "OK" are
  // confirmed, edits answered "Set ..." reached their record. Answers the
  // lines read.
  auto read = [&](XConsoleChild& child, const std::vector<stcLine>& lines, size_t from, size_t upTo) {
    std::string answer;
    size_t at = from;
    while (at < upTo && child.ReadLine(&answer)) {
      const stcLine& line = lines[at++];
      if (line.marker.empty()) continue;
      EXPECT_EQ(answer, line.edit ? kSet : "OK") << line.marker;
      if (line.edit && answer == kSet) edits[line.marker] = true;
      if (!line.edit && answer == "OK") markers[line.marker] = 1;
    }
    return at;
  };
  // After a child has ended: an edit whose value the record holds reached it.
  auto look = [&]() {
    for (const std::string& value : Column("Things", "Name"))
      if (edits.count(value)) edits[value] = true;
  };
  auto run = [&](const std::string& text, const std::vector<stcLine>& lines) {
    auto child = StartChild();
    child->Send(text);
    read(*child, lines, 0, lines.size());
    const int status = child->Wait();
    look();
    return status;
  };

  // Every record gets its first capture, as Init would give it: a record's
  // first capture has no ID before it to be judged by.
  {
    std::string text;
    std::vector<stcLine> lines;
    for (int record = 1; record <= 3; ++record) edit("e-first-" + std::to_string(record), record, &text, &lines);
    text += ".idle 0\n.idle 0\n";
    EXPECT_EQ(run(text, lines), 0) << ReadErrors();
  }

  // Stopped right after a capture of an edit: once with no later edit of the
  // record (2), once with the record written again by the next process,
  // in the same second, before its idle time (1).
  for (int record : {2, 1}) {
    std::string text = "ZQVTest_StopAt(\"captured\")\n";
    std::vector<stcLine> lines{stcLine()};
    edit("e-stopped-" + std::to_string(record), record, &text, &lines);
    const int status = run(text, lines);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the capture never got there";
  }
  {
    std::string text;
    std::vector<stcLine> lines;
    edit("e-again", 1, &text, &lines);
    text += ".idle 0\n.idle 0\n";
    EXPECT_EQ(run(text, lines), 0) << ReadErrors();
  }

  // Stopped right after the claim, the insert and the removal: each child
  // stops at the next step of the same row.
  int round = 0;
  for (const char* stop : {"claimed", "added", "removed"}) {
    std::string text;
    const std::vector<stcLine> lines = batch(round++, stop, &text);
    const int status = run(text, lines);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << stop << ": the move never got there";
  }

  for (int end = round + kRandomRounds; round < end; ++round) {
    auto child = StartChild();
    std::string text;
    const std::vector<stcLine> lines = batch(round, "", &text);
    child->Send(text);
    // Killed after a random number of answers and a random pause, or ended
    // by the end of its input.
    const size_t done = read(*child, lines, 0, size_t(between(0, int(lines.size()))));
    std::this_thread::sleep_for(std::chrono::microseconds(between(0, 3000)));
    child->Kill();
    read(*child, lines, done, lines.size());
    child->Wait();
    look();
  }

  // A fresh child moves what is left at idle time, then drains: nothing is
  // left to drain.
  {
    auto child = StartChild();
    // One more capture opens the cache (and loads the file's model) as a
    // file's start would.
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAccess(\"Things\";\"last\")"), "OK");
    markers["last"] = 1;
    EXPECT_EQ(MoveWhatIsLeft(*child), "0;0;0;");
    EXPECT_EQ(child->Ask("ZQVTest_Drain"), "1;0;0;0;");
    child->Send(".quit\n");
    const int status = child->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadErrors();
  }

  std::map<std::string, int> logged;
  for (const std::string& value : Column("ZQV Audit Log", "Field Value")) ++logged[value];
  for (const std::string& value : Column("ZQV Access Log", "Notes")) ++logged[value];
  const auto times = [&](const std::string& marker) {
    const auto found = logged.find(marker);
    return found == logged.end() ? 0 : found->second;
  };
  // Lost: confirmed, or written into its record, and not logged; doubled:
  // logged twice; phantom: an edit logged whose write never reached the
  // record.
  std::vector<std::string> lost, doubled, phantoms;
  int confirmed = 0;
  for (const auto& marker : markers) {
    confirmed += marker.second;
    if (marker.second == 1 && times(marker.first) == 0) lost.push_back(marker.first);
    if (times(marker.first) > 1) doubled.push_back(marker.first);
    logged.erase(marker.first);
  }
  int reached = 0;
  for (const auto& change : edits) {
    reached += change.second ? 1 : 0;
    if (change.second && times(change.first) == 0) lost.push_back(change.first);
    if (times(change.first) > 1) doubled.push_back(change.first);
    if (!change.second && times(change.first) > 0) phantoms.push_back(change.first);
    logged.erase(change.first);
  }
  EXPECT_EQ(lost.size(), 0u) << "lost:" << Listed(lost);
  EXPECT_EQ(doubled.size(), 0u) << "doubled:" << Listed(doubled);
  EXPECT_EQ(phantoms.size(), 0u) << "phantoms:" << Listed(phantoms);
  for (const auto& stray : logged) ADD_FAILURE() << "logged, never captured: " << stray.first;
  EXPECT_GT(confirmed, 0);
  EXPECT_EQ(edits["e-stopped-2"], false);
  EXPECT_EQ(edits["e-stopped-1"], false);
  EXPECT_EQ(CacheRows(), 0);
  std::cout << "Crash test: " << markers.size() << " markers sent, " << confirmed << " confirmed; " << edits.size()
            << " edits, " << reached << " written; lost " << lost.size() << ", doubled " << doubled.size()
            << ", phantoms " << phantoms.size() << ".\n";
}

// A batch's drops are settled with its claims: killed after the log rows
// and before their removal, the next process finds only the claimed entries
// and never decides a dropped one again against a log that now holds the
// later values (which would log "a" after "b", the record holding "b").
TEST_F(AuditConsole, AKillBeforeTheRemovalDecidesNoEntryTwice) {
  MakeShop();
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"a\";1)"), "OK");
    EXPECT_EQ(child->Ask("ZQVTest_Drain"), "1;0;0;0;");  // the log table is missing: nothing moves
    EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    EXPECT_EQ(child->Ask("SELECT \"Field Value\" FROM \"ZQV Audit Log\""), "a");
    child->Send(".quit\n");
    child->Wait();
  }
  {
    auto child = StartChild();
    // "a" repeats the logged value and is dropped; "b" is written; the
    // process dies before the batch's removal.
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"a\";1)"), "OK");
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"b\";1)"), "OK");
    EXPECT_EQ(child->Ask("ZQVTest_StopAt(\"added\")"), "OK");
    child->Send(".idle 0\n.idle 0\n");
    std::string answer;
    while (child->ReadLine(&answer)) {
    }
    const int status = child->Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the move never got there";
  }
  {
    auto child = StartChild();
    // A repeat of the newest value opens the cache, and is dropped.
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"b\";1)"), "OK");
    child->Ask("ZQVTest_Drain");
    child->Send(".quit\n");
    child->Wait();
  }
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(CacheRows(), 0);
}

// Entries moved without a custom log field that the host refused and that
// no choice names are counted by the commit that removes them: a process
// killed right after it removed them, or right after it wrote their records
// (the next process finds them logged and removes them), leaves the count
// in the cache. The next answer that tells such lines (StartupFile; the
// closing drain that removes the entry) tells it, once.
TEST_F(AuditConsole, AKillAfterTheMoveLosesNoLineOfEntriesLoggedWithoutAField) {
  MakeShop();
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"first\";1)"), "OK");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");  // the log table, the move
    child->Send(".quit\n");
    child->Wait();
  }
  const std::string told =
      "1 entry of \"Things\" was logged without the custom log field \"Who::Where\", which the host refused and "
      "which is no longer chosen.";
  const struct {
    const char* stop;
    const char* value;
    const char* tells;
  } cases[] = {
      {"removed", "second", "ZQVAudit_StartupFile"},
      {"added", "third", "ZQVAudit_ShutdownFile( False )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    {
      // The first idle message meets the refusal, the next moves the entry.
      auto child = StartChild();
      EXPECT_EQ(child->Ask(std::string("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"") + c.value +
                           "\";1;\"\";\"Who::Where=ws1\")"),
                "OK");
      EXPECT_EQ(child->Ask(std::string("ZQVTest_StopAt(\"") + c.stop + "\")"), "OK");
      child->Send(".idle 0\n.idle 0\n.idle 0\n");
      std::string answer;
      while (child->ReadLine(&answer)) {
      }
      const int status = child->Wait();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the move never got there";
    }
    auto child = StartChild();
    if (std::string(c.tells) != "ZQVAudit_StartupFile") {
      EXPECT_EQ(child->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    }
    child->Ask(c.tells);
    std::string line;
    EXPECT_TRUE(child->ReadLine(&line));
    EXPECT_EQ(line, told);
    child->Ask(c.tells);
    EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");  // no line left: told once
    child->Send(".quit\n");
    child->Wait();
  }
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(CacheRows(), 0);
}

// Two processes on one file and one cache: what one has claimed and not yet
// written is not a crash leftover for the other while the first lives. The
// first holds after its claim, as a slow host would; the second finds the
// claimed rows and leaves them; every value is logged once.
TEST_F(AuditConsole, TwoProcessesNeverMoveOneEntryTwice) {
  MakeShop();
  auto first = StartChild();
  EXPECT_EQ(first->Ask("ZQVTest_CaptureAccess(\"Things\";\"warm\")"), "OK");
  EXPECT_EQ(first->Ask(".idle 0"), "Idle 0.");  // makes the access log table
  EXPECT_EQ(first->Ask(".idle 0"), "Idle 0.");
  for (const char* marker : {"p1", "p2", "p3"})
    EXPECT_EQ(first->Ask(std::string("ZQVTest_CaptureAccess(\"Things\";\"") + marker + "\")"), "OK");
  auto second = StartChild();  // before the hold: no process starts while a step is held
  XHold claimed(*first, "claimed", ".idle 0");

  EXPECT_EQ(second->Ask("ZQVTest_CaptureAccess(\"Things\";\"q1\")"), "OK");
  // The first one's claimed rows come first in the cache: the batch ends
  // before them, and the second one moves nothing (its own entry waits
  // behind them).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Ask("ZQVTest_Move(0)"), "0;0;0;") << i;
  // The closing drain says what waits for the other copy of the host.
  const std::string closed = second->Ask("ZQVAudit_ShutdownFile( False )");
  std::string notice;
  EXPECT_TRUE(second->ReadLine(&notice));
  EXPECT_EQ(notice, "4 cached entries of this file wait for another copy of the host that has the file open and is "
                    "moving or writing the entries before them; they move once that copy has done so, has closed the "
                    "file, or has quit.")
      << closed;

  EXPECT_EQ(claimed.Release(), "Idle 0.");
  second->Ask("ZQVTest_Drain");
  for (auto* child : {first.get(), second.get()}) {
    child->Send(".quit\n");
    const int status = child->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadErrors();
  }
  std::map<std::string, int> logged;
  for (const std::string& value : Column("ZQV Access Log", "Notes")) ++logged[value];
  EXPECT_EQ(logged, (std::map<std::string, int>{{"warm", 1}, {"p1", 1}, {"p2", 1}, {"p3", 1}, {"q1", 1}}));
  EXPECT_EQ(CacheRows(), 0);
}

// Two processes on one file and one cache: a change the first has captured
// and not yet written into its record (a slow host holds it after the
// capture) is not judged by the second while the first lives. The
// record does not hold it yet, and will: judged then, it would be dropped as
// never written. The first logs it once its write is done.
TEST_F(AuditConsole, AChangeOfAnotherLiveProcessWaitsForIt) {
  MakeShop();
  auto first = StartChild();
  EXPECT_EQ(first->Ask(".record 1"), "Record 1.");
  EXPECT_EQ(first->Ask(".set Name = \"before\""), "Set \"Name\".");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first->Ask(".idle 0"), "Idle 0.");
  auto second = StartChild();  // before the hold: no process starts while a step is held
  XHold captured(*first, "captured", ".set Name = \"slow\"");  // captured, then the write waits

  EXPECT_EQ(second->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Ask(".idle 0"), "Idle 0.") << i;

  EXPECT_EQ(captured.Release(), "Set \"Name\".");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first->Ask(".idle 0"), "Idle 0.");
  for (auto* child : {first.get(), second.get()}) {
    child->Send(".quit\n");
    const int status = child->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadErrors();
  }
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"before", "slow"}));
  EXPECT_EQ(CacheRows(), 0);
}

// Children make new records and edit records after a failed capture, and
// are killed: right after a new record's capture is on the disk, before the
// host saves the record (the next child then makes another new record, which
// gets that ID, before its idle time, or has idle time first); right after
// the capture that follows a failed one (after its "Change Lost" entry, or
// after its values), the next child editing the record again before its idle
// time; and at random moments of a batch of new records and edits. A fresh
// child moves what is left. Every value a record took is logged once, and
// each failed capture is told by one "Change Lost" row. A value no record
// took is a phantom, and fails the test; but a new record whose creation was
// never saved, and whose ID no record took before idle time, cannot be told
// from a record made and deleted where no deletion is captured (the guide
// names the case among its limits): such a phantom is counted and printed
// apart.
TEST_F(AuditConsole, NewRecordsAndCapturesAfterAFailedOneSurviveKills) {
  MakeShop();
  const unsigned seed = CrashSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int rounds = 6;
  if (const char* given = std::getenv("ZQV_CRASH_ROUNDS")) rounds = std::max(1, std::atoi(given));

  // Every value sent, unique: whether a record took it, and what it is.
  enum enumValue { vEdit, vCreation, vFailed };
  struct stcValue {
    enumValue kind = vEdit;
    bool reached = false;
    // A killed creation whose ID no record took before idle time: a phantom
    // of it is the documented limit.
    bool limit = false;
  };
  std::map<std::string, stcValue> values;
  int failedCaptures = 0;
  const std::string kSet = "Set \"Name\".";
  const std::string kCreated = "1 record written.";

  // One answer line a child's input waits for, and the value it confirms.
  struct stcLine {
    std::string value;
    std::string answer;  // empty: any
  };
  struct stcInput {
    std::string text;
    std::vector<stcLine> lines;
    void Add(const std::string& line, const std::string& value = "", const std::string& answer = "") {
      text += line + "\n";
      lines.push_back(stcLine{value, answer});
    }
  };
  auto edit = [&](stcInput* input, int record, const std::string& value, enumValue kind = vEdit) {
    values[value].kind = kind;
    input->Add(".record " + std::to_string(record), "", "Record " + std::to_string(record) + ".");
    input->Add(".set Name = " + Quoted(value), value, kSet);
  };
  auto create = [&](stcInput* input, const std::string& value) {
    values[value].kind = vCreation;
    input->Add("INSERT INTO Things (Name) VALUES ('" + value + "')", value, kCreated);
  };
  auto idle = [&](stcInput* input, int messages) {
    for (int i = 0; i < messages; ++i) input->Add(".idle 0", "", "Idle 0.");
  };
  // Reads a child's answers up to a line (all of them when it ends first):
  // an answer that came confirms its value. Answers the lines read.
  auto read = [&](XConsoleChild& child, const stcInput& input, size_t from, size_t upTo) {
    std::string answer;
    size_t at = from;
    while (at < upTo && child.ReadLine(&answer)) {
      const stcLine& line = input.lines[at++];
      if (!line.answer.empty()) {
        EXPECT_EQ(answer, line.answer) << line.value;
      }
      if (!line.value.empty() && answer == line.answer && values[line.value].kind != vFailed)
        values[line.value].reached = true;
    }
    return at;
  };
  // After a child has ended: a value some record holds reached it.
  auto look = [&]() {
    for (const std::string& name : Column("Things", "Name"))
      if (values.count(name)) values[name].reached = true;
  };
  // A child that reads its whole input (or dies on the way), then quits.
  auto run = [&](stcInput input) {
    input.text += ".quit\n";
    auto child = StartChild();
    child->Send(input.text);
    read(*child, input, 0, input.lines.size());
    const int status = child->Wait();
    look();
    return status;
  };
  auto killed = [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; };

  // Every record gets its first capture.
  {
    stcInput input;
    for (int record = 1; record <= 3; ++record) edit(&input, record, "first-" + std::to_string(record));
    idle(&input, 2);
    EXPECT_EQ(run(input), 0) << ReadErrors();
  }

  for (int round = 0; round < rounds; ++round) {
    const std::string r = std::to_string(round);
    switch (round % 3) {
      case 0: {
        // A new record's creation killed after its capture; then another new
        // record before idle time, or idle time first.
        stcInput stopped;
        stopped.Add("ZQVTest_StopAt(\"captured\")", "", "OK");
        create(&stopped, "c" + r);
        EXPECT_TRUE(killed(run(stopped))) << "the capture never got there";
        const bool takenFirst = between(0, 1) == 1;
        values["c" + r].limit = !takenFirst;
        stcInput next;
        if (takenFirst) {
          create(&next, "n" + r);
        } else {
          next.Add("ZQVAudit_StartupFile", "", "Shop loaded.");  // idle time moves the file's entries
        }
        idle(&next, 4);
        if (!takenFirst) create(&next, "n" + r);
        idle(&next, 2);
        EXPECT_EQ(run(next), 0) << ReadErrors();
        break;
      }
      case 1: {
        // A failed capture (the cache refuses it), then the record's next
        // capture killed before its record is written; the record edited
        // again before idle time.
        const int record = between(1, 3);
        stcInput failing;
        failing.Add("ZQVAudit_StartupFile", "", "Shop loaded.");
        failing.Add("ZQVTest_CacheSQL(\"CREATE TEMP TRIGGER refuse BEFORE INSERT ON \\\"ZQV Audit Log\\\" BEGIN "
                    "SELECT RAISE(ABORT, 'full'); END;\")",
                    "", "");
        edit(&failing, record, "f" + r, vFailed);
        failing.Add("ZQVTest_CacheSQL(\"DROP TRIGGER refuse\")", "", "");
        failing.Add("ZQVTest_StopAt(\"captured\";" + std::to_string(between(1, 2)) + ")", "", "OK");
        edit(&failing, record, "k" + r);
        run(failing);
        ++failedCaptures;
        stcInput again;
        edit(&again, record, "e" + r);
        idle(&again, 4);
        EXPECT_EQ(run(again), 0) << ReadErrors();
        break;
      }
      default: {
        // New records and edits, killed after a random number of answers.
        stcInput batch;
        const int actions = between(2, 5);
        for (int i = 0; i < actions; ++i) {
          const std::string value = r + "-" + std::to_string(i);
          if (between(0, 1) == 1) {
            create(&batch, "i" + value);
            values["i" + value].limit = true;  // whether a record took its ID before idle time is not known
          } else {
            edit(&batch, between(1, 3), "e" + value);
          }
        }
        idle(&batch, between(1, 4));
        auto child = StartChild();
        child->Send(batch.text);
        const size_t done = read(*child, batch, 0, size_t(between(0, int(batch.lines.size()))));
        std::this_thread::sleep_for(std::chrono::microseconds(between(0, 3000)));
        child->Kill();
        read(*child, batch, done, batch.lines.size());
        child->Wait();
        look();
        break;
      }
    }
  }

  // A fresh child moves what is left.
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAccess(\"Things\";\"last\")"), "OK");
    EXPECT_EQ(MoveWhatIsLeft(*child), "0;0;0;");
    child->Send(".quit\n");
    const int status = child->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadErrors();
  }

  const std::vector<std::string> actions = Column("ZQV Audit Log", "Action");
  const std::vector<std::string> logged = Column("ZQV Audit Log", "Field Value");
  ASSERT_EQ(actions.size(), logged.size());
  std::map<std::string, int> times;
  int changesLost = 0;
  for (size_t i = 0; i < logged.size(); ++i) {
    if (actions[i] == "Change Lost") {
      ++changesLost;
    } else {
      ++times[logged[i]];
    }
  }
  std::vector<std::string> lost, doubled, phantoms, apart;
  int reached = 0;
  for (const auto& [value, sent] : values) {
    const int count = times.count(value) ? times[value] : 0;
    times.erase(value);
    if (sent.kind == vFailed) {
      if (count > 0) phantoms.push_back(value + " (its capture failed)");
      continue;
    }
    reached += sent.reached ? 1 : 0;
    if (sent.reached && count == 0) lost.push_back(value);
    if (count > 1) doubled.push_back(value);
    if (!sent.reached && count > 0) (sent.kind == vCreation && sent.limit ? apart : phantoms).push_back(value);
  }
  EXPECT_EQ(lost.size(), 0u) << "lost:" << Listed(lost);
  EXPECT_EQ(doubled.size(), 0u) << "doubled:" << Listed(doubled);
  EXPECT_EQ(phantoms.size(), 0u) << "phantoms:" << Listed(phantoms);
  EXPECT_EQ(changesLost, failedCaptures) << "\"Change Lost\" rows";
  for (const auto& stray : times) ADD_FAILURE() << "logged, never sent: " << stray.first;
  EXPECT_EQ(CacheRows(), 0);
  std::cout << "Crash test of new records and failed captures: " << rounds << " rounds, " << values.size()
            << " values, " << reached << " taken by their records, " << failedCaptures
            << " failed captures; lost " << lost.size() << ", doubled " << doubled.size() << ", phantoms "
            << phantoms.size() << "; killed creations whose ID no record took before idle time, logged (the "
            << "documented limit): " << apart.size() << Listed(apart) << ".\n";
}

// Two captures that found the same text without an ID both reached the
// record: a client without the plug-in wrote "?" before each. Both are
// logged (no rule may take them for captures made from one state).
TEST_F(AuditConsole, TwoCapturesAfterWritesWithoutThePlugInAreBothLogged) {
  MakeShop();
  WriteWithoutThePlugIn(ShopPath(), 1, "w1");
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask(".record 1"), "Record 1.");
    EXPECT_EQ(child->Ask(".set Name = \"r1\""), "Set \"Name\".");
    child->Send(".quit\n");
    child->Wait();
  }
  WriteWithoutThePlugIn(ShopPath(), 1, "w2");
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask(".record 1"), "Record 1.");
    EXPECT_EQ(child->Ask(".set Name = \"r2\""), "Set \"Name\".");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    child->Send(".quit\n");
    child->Wait();
  }
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(CacheRows(), 0);
}

// A new record made and captured in a process killed right after, then
// deleted where no deletion is captured: the record existed, and its value
// is logged, though no record holds its ID any more; the next new record
// gets an ID of its own.
TEST_F(AuditConsole, ARecordMadeAndDeletedUncapturedIsLogged) {
  MakeShop();
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("INSERT INTO Things (Name) VALUES ('made')"), "1 record written.");
    child->Kill();
    child->Wait();
  }
  {
    // Deleted by a client whose deletion calls no RecordDelete.
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ(clsDatabaseFile::Open(ShopPath(), &file), "");
    ASSERT_EQ(file->DeleteRecord(file->Catalogue().FindOccurrence("Things")->baseTableId, 4), "");
  }
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("INSERT INTO Things (Name) VALUES ('next')"), "1 record written.");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    child->Send(".quit\n");
    child->Wait();
  }
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"made", "next"}));
  EXPECT_EQ(Column("ZQV Audit Log", "Record ID"), (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(CacheRows(), 0);
}

// Killed between a cached deletion and the host's deletion of the record: the
// next process drops the deletion a minute later (the record is still there),
// and from then on an idle message asks the host nothing.
TEST_F(AuditConsole, AfterAKilledDeletionIdleTimeGoesQuiet) {
  MakeShop();
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"x\";1)"), "OK");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    EXPECT_EQ(child->Ask("ZQVTest_CaptureDelete(\"Things\";2)"), "OK");
    child->Kill();
    child->Wait();
  }
  WritePrefs({"DebugLevel=\"Info\""});
  auto child = StartChild();
  EXPECT_EQ(child->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(child->Ask("ZQVTest_ShiftClock(61)"), "OK");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(child->Ask("ZQVTest_Move(0)"), "0;0;0;");
  const std::string logPath = child->Ask("ZQVTest_DebugLogPath");
  const size_t before = ReadText(logPath).size();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
  const std::string quiet = ReadText(logPath).substr(before);
  EXPECT_EQ(quiet.find("SQL (first 100 chars): "), std::string::npos) << quiet;
  child->Send(".quit\n");
  child->Wait();
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), std::vector<std::string>{"x"});
}

}  // namespace
