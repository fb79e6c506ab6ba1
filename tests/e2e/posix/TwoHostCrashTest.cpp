// Two copies of the host on one file and one cache, each a child
// "zqvhost console" with the test build, killed at random moments: either
// or both, after a random number of answers and a random pause, or at a
// step of the mover or of a capture (ZQVTest_StopAt). A copy that is not
// killed quits, or lives on into the next round beside the new one, its
// claims and captures those of a live run. Each round both copies capture
// actions and changes (marked values), edit records of their own, make new
// records, have idle time and now and then close and open the file. At the
// end a fresh copy moves and drains what is left, and the log is counted:
//   lost      a value whose capture was confirmed, or whose write reached its
//             record, and that is not in the log;
//   doubled   a value in the log twice;
//   log IDs   a log record's "ID" twice;
//   phantoms  an edit in the log whose write never reached its record;
// and the test fails on any of them. A new record whose creation was killed
// after its capture and before the record was stored is logged as a change
// of a record that never came to be, a limit the guide names: such values
// are counted and printed apart.
//
// In CI it runs kTwoHostRounds rounds (5 to 15 seconds, as busy as the
// machine is; 10 rounds in the sanitizer build). By hand: ZQV_TWO_HOST_ROUNDS
// sets more (1,000 rounds take three to eight minutes), ZQV_CRASH_SEED repeats a run's choices (the seed
// is printed; the moments of the kills depend on timing), and
// ZQV_TWO_HOST_FAULT=nolocks runs every copy as on a volume without locks,
// =nospace every copy without its run file (ZQVTest_RunFault): the copies
// then tell a dead one only by its silence, and the last copy sets its clock
// ten minutes ahead before it moves what is left. For example:
//   ZQV_TWO_HOST_ROUNDS=1000 build/tests/e2e/e2e_tests --gtest_filter='TwoHostCrash.*'
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

// The rounds in CI: the sanitizers slow the copies down some threefold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTwoHostRounds = 10;
#else
constexpr int kTwoHostRounds = 25;
#endif
// Each copy edits records of its own (two copies editing one record at the
// same moment is the host's affair, not the cache's): copy 0 records 1 and
// 2, copy 1 records 3 and 4.
constexpr int kRecordsPerCopy = 2;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What one answer line confirms.
struct stcLine {
  enum enumKind { lkNone, lkCapture, lkEdit, lkCreation } kind = lkNone;
  std::string value;
};

// One copy of the host in a round: its input and the lines it answers.
struct stcCopy {
  std::unique_ptr<XConsoleChild> child;
  std::vector<stcLine> lines;
  std::size_t read = 0;
};

class TwoHostCrash : public XConsoleTest {
 protected:
  TwoHostCrash() : XConsoleTest("twohosts") {}

  void MakeShop() {
    std::vector<std::string> names;
    for (int record = 1; record <= 2 * kRecordsPerCopy; ++record) names.push_back("r" + std::to_string(record));
    XConsoleTest::MakeShop(names);
  }

  std::unique_ptr<XConsoleChild> StartChild() { return XConsoleTest::StartChild(Fault()); }

  // The run fault every copy is given (ZQV_TWO_HOST_FAULT), or none.
  static std::string Fault() {
    const char* fault = std::getenv("ZQV_TWO_HOST_FAULT");
    return fault ? fault : "";
  }
};

TEST_F(TwoHostCrash, NoValueLostOrTwiceWhateverDies) {
  MakeShop();
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("ZQV_CRASH_SEED")) seed = unsigned(std::strtoul(given, nullptr, 10));
  int rounds = kTwoHostRounds;
  if (const char* given = std::getenv("ZQV_TWO_HOST_ROUNDS")) rounds = int(std::strtol(given, nullptr, 10));
  std::cout << "Two-host crash test seed: " << seed << " (set ZQV_CRASH_SEED to repeat), " << rounds << " rounds\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  // Captures: 1 confirmed (must be logged once), 0 not (at most once).
  std::map<std::string, int> captures;
  // Edits and new records: whether the write reached the file.
  std::map<std::string, bool> edits, creations;

  // The log tables, and every record's first capture, as Init would give
  // it (a record's first capture has no ID before it to be judged by).
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAccess(\"Things\";\"warm\")"), "OK");
    captures["warm"] = 1;
    EXPECT_EQ(child->Ask("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    for (int record = 1; record <= 2 * kRecordsPerCopy; ++record) {
      const std::string value = "e-first-" + std::to_string(record);
      EXPECT_EQ(child->Ask(".record " + std::to_string(record)), "Record " + std::to_string(record) + ".");
      EXPECT_EQ(child->Ask(".set Name = " + Quoted(value)), "Set \"Name\".");
      edits[value] = true;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    child->Send(".quit\n");
    EXPECT_EQ(child->Wait(), 0);
  }

  const char* const kStops[] = {"captured", "decided", "claimed", "added", "removed"};
  // A round's input for copy `slot`, its lines into *lines.
  auto batch = [&](int round, int slot, std::string* text, std::vector<stcLine>* lines) {
    const std::string tag = std::to_string(round) + "-" + std::to_string(slot) + "-";
    const int actions = between(2, 6);
    for (int i = 0; i < actions; ++i) {
      const std::string value = tag + std::to_string(i);
      switch (between(0, 9)) {
        case 0:
        case 1:
        case 2:
          *text += "ZQVTest_CaptureAccess(\"Things\";" + Quoted("a" + value) + ")\n";
          lines->push_back({stcLine::lkCapture, "a" + value});
          captures["a" + value] = 0;
          break;
        case 3:
        case 4:
        case 5: {
          const int record = slot * kRecordsPerCopy + between(1, kRecordsPerCopy);
          *text += ".record " + std::to_string(record) + "\n.set Name = " + Quoted("e" + value) + "\n";
          lines->push_back({});
          lines->push_back({stcLine::lkEdit, "e" + value});
          edits["e" + value] = false;
          break;
        }
        case 6:
          *text += "INSERT INTO \"Things\" (\"Name\") VALUES ('n" + value + "')\n";
          lines->push_back({stcLine::lkCreation, "n" + value});
          creations["n" + value] = false;
          break;
        case 7:
          // The file closed and opened again: what this copy captured and
          // claimed in it is settled for the other.
          *text += "Substitute ( ZQVAudit_ShutdownFile ( False ) ; \"\xC2\xB6\" ; \" | \" )\n";
          *text += "Substitute ( ZQVAudit_StartupFile ; \"\xC2\xB6\" ; \" | \" )\n";
          lines->push_back({});
          lines->push_back({});
          break;
        default:
          break;
      }
      const int idles = between(0, 2);
      for (int k = 0; k < idles; ++k) {
        *text += ".idle 0\n";
        lines->push_back({});
      }
    }
  };
  // Reads a copy's answers up to `upTo` lines (fewer when it died): a
  // capture answered "OK" is confirmed, an edit answered "Set ..." and a
  // new record answered "1" reached the file.
  auto read = [&](stcCopy& copy, std::size_t upTo) {
    std::string answer;
    while (copy.read < upTo && copy.read < copy.lines.size() && copy.child->ReadLine(&answer)) {
      const stcLine& line = copy.lines[copy.read++];
      if (line.kind == stcLine::lkCapture && answer == "OK") captures[line.value] = 1;
      if (line.kind == stcLine::lkEdit && answer == "Set \"Name\".") edits[line.value] = true;
      if (line.kind == stcLine::lkCreation && answer == "1") creations[line.value] = true;
    }
  };
  // After a copy died: an edit or a new record whose value the file holds
  // reached it.
  auto look = [&]() {
    for (const std::string& value : Column("Things", "Name")) {
      if (edits.count(value)) edits[value] = true;
      if (creations.count(value)) creations[value] = true;
    }
  };

  stcCopy copies[2];
  int killed = 0, stopped = 0, quit = 0;
  for (int round = 0; round < rounds; ++round) {
    enum { kKill, kStop, kQuit, kLive } fates[2];
    std::string texts[2];
    for (int slot = 0; slot < 2; ++slot) {
      stcCopy& copy = copies[slot];
      if (!copy.child) copy.child = StartChild();
      copy.lines.clear();
      copy.read = 0;
      const int fate = between(0, 9);
      fates[slot] = fate < 4 ? kKill : fate < 6 ? kStop : fate < 8 ? kQuit : kLive;
      if (fates[slot] == kStop) {
        texts[slot] += "ZQVTest_StopAt(" + Quoted(kStops[between(0, 4)]) + ")\n";
        copy.lines.push_back({});
      }
      batch(round, slot, &texts[slot], &copy.lines);
      // A copy that lives on reads everything before the next round, and
      // stops nowhere.
      if (fates[slot] == kLive) {
        texts[slot] += "ZQVTest_StopAt(\"none\")\n";
        copy.lines.push_back({});
      }
      if (fates[slot] == kQuit) texts[slot] += ".quit\n";
    }
    for (int slot = 0; slot < 2; ++slot) copies[slot].child->Send(texts[slot]);
    // Answers up to a random line of each, both running meanwhile; then the
    // kills after a random pause.
    std::size_t upTo[2];
    for (int slot = 0; slot < 2; ++slot)
      upTo[slot] = fates[slot] == kKill ? std::size_t(between(0, int(copies[slot].lines.size())))
                                        : copies[slot].lines.size();
    for (int slot = 0; slot < 2; ++slot) read(copies[slot], upTo[slot]);
    std::this_thread::sleep_for(std::chrono::microseconds(between(0, 3000)));
    bool ended = false;
    for (int slot = 0; slot < 2; ++slot) {
      stcCopy& copy = copies[slot];
      if (fates[slot] == kLive) continue;
      if (fates[slot] == kKill) copy.child->Kill();
      read(copy, copy.lines.size());
      const int status = copy.child->Wait();
      if (fates[slot] == kQuit) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      }
      killed += WIFSIGNALED(status) && fates[slot] == kKill ? 1 : 0;
      stopped += WIFSIGNALED(status) && fates[slot] == kStop ? 1 : 0;
      quit += fates[slot] == kQuit ? 1 : 0;
      copy.child.reset();
      ended = true;
    }
    if (ended) look();
  }
  for (stcCopy& copy : copies) {
    if (!copy.child) continue;
    copy.child->Send(".quit\n");
    copy.child->Wait();
    copy.child.reset();
  }
  look();

  // A fresh copy moves what is left at idle time, then drains: nothing is
  // left to drain.
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAccess(\"Things\";\"last\")"), "OK");
    captures["last"] = 1;
    if (!Fault().empty()) {
      EXPECT_EQ(child->Ask("ZQVTest_ShiftClock(601)"), "OK");
    }
    EXPECT_EQ(MoveWhatIsLeft(*child), "0;0;0;");
    EXPECT_EQ(child->Ask("ZQVTest_Drain"), "1;0;0;0;");
    child->Send(".quit\n");
    EXPECT_EQ(child->Wait(), 0);
  }

  std::map<std::string, int> logged;
  for (const std::string& value : Column("ZQV Audit Log", "Field Value")) ++logged[value];
  for (const std::string& value : Column("ZQV Access Log", "Notes")) ++logged[value];
  std::map<std::string, int> ids;
  for (const char* table : {"ZQV Audit Log", "ZQV Access Log"})
    for (const std::string& id : Column(table, "ID")) ++ids[id];
  const auto times = [&](const std::string& value) {
    const auto found = logged.find(value);
    return found == logged.end() ? 0 : found->second;
  };
  std::vector<std::string> lost, doubled, phantoms, creationPhantoms, idsTwice;
  int confirmed = 0, reached = 0, made = 0;
  for (const auto& capture : captures) {
    confirmed += capture.second;
    if (capture.second == 1 && times(capture.first) == 0) lost.push_back(capture.first);
    if (times(capture.first) > 1) doubled.push_back(capture.first);
    logged.erase(capture.first);
  }
  for (const auto& edit : edits) {
    reached += edit.second ? 1 : 0;
    if (edit.second && times(edit.first) == 0) lost.push_back(edit.first);
    if (times(edit.first) > 1) doubled.push_back(edit.first);
    if (!edit.second && times(edit.first) > 0) phantoms.push_back(edit.first);
    logged.erase(edit.first);
  }
  for (const auto& creation : creations) {
    made += creation.second ? 1 : 0;
    if (creation.second && times(creation.first) == 0) lost.push_back(creation.first);
    if (times(creation.first) > 1) doubled.push_back(creation.first);
    if (!creation.second && times(creation.first) > 0) creationPhantoms.push_back(creation.first);
    logged.erase(creation.first);
  }
  for (const auto& id : ids)
    if (id.second > 1) idsTwice.push_back(id.first);
  EXPECT_EQ(lost.size(), 0u) << "lost:" << Listed(lost);
  EXPECT_EQ(doubled.size(), 0u) << "doubled:" << Listed(doubled);
  EXPECT_EQ(idsTwice.size(), 0u) << "log IDs twice:" << Listed(idsTwice);
  EXPECT_EQ(phantoms.size(), 0u) << "phantoms:" << Listed(phantoms);
  for (const auto& stray : logged) ADD_FAILURE() << "logged, never captured: " << stray.first;
  EXPECT_GT(confirmed, 0);
  std::cout << "Two-host crash test: " << killed << " copies killed, " << stopped << " stopped at a step, " << quit
            << " quit; " << captures.size() << " captures, " << confirmed << " confirmed; " << edits.size()
            << " edits, " << reached << " written; " << creations.size() << " new records, " << made
            << " made; lost " << lost.size() << ", doubled " << doubled.size() << ", log IDs twice "
            << idsTwice.size() << ", phantoms " << phantoms.size() << "; killed creations logged (a limit) "
            << creationPhantoms.size() << Listed(creationPhantoms) << ".\n";
}

}  // namespace
