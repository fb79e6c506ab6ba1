// What a run learns of one queue's kept rows as the repeat check compares
// changes with them (audit/cache/CacheKeptHistory.h), so that a change's
// look costs what is new since the last change of its key, not what the
// key's kept rows cost.
//
// Per repeat key, the walk over the key's kept rows, newest first: where it
// stands (every row before it was looked at), and the rows met on the way
// whose records the log lacked then. Rows that join the key behind the walk
// need no look: a row is kept only once its record is in the log, and this
// run's own kept rows are left out of every look. A row met missing may be
// added again later (by this run, or by a copy of the host that began alone
// before it): its claim and keeper then change first, and the look sees
// that before the row counts, and the log is asked about it again.
//
// Per repeat key, the kept rows whose records were found in the log in this
// opening, by row ID, and the log's newest host time of the key when they
// were: the host is not asked about them again while the key's newest stays
// or rises. A lower newest tells of records gone from the log (a user with
// full access deleted them): the rows found are asked about again, since the
// deleted records may be theirs. (A deletion that leaves the newest second
// as it was, one of several records in it, is not seen.) These outlive the
// walks, which are forgotten far more often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

// A kept row met whose record the log lacked: its row, its host time
// (seconds) and its claim and keeper as the look read them then.
struct stcKeptMissing {
  std::int64_t intRow = 0;
  unsigned long intSeconds = 0;
  std::string strState;
};

// The walk of one key's kept rows, in the look's order: the rows whose
// stored time is negative (an older writer's) first, then the others, each
// part newest first and, within one stored second, the later row first.
struct stcKeptWalk {
  enum class enumPart { negative, positive, done };
  enumPart enmPart = enumPart::negative;
  // Within the part, the last row looked at (none yet: bolStarted false).
  bool bolStarted = false;
  std::int64_t intStored = 0;
  std::int64_t intRow = 0;
  // The lowest host time (seconds) the walk has to reach: the log's newest
  // for the key when it last went on. A lower one (records gone from the
  // log) walks the key anew.
  unsigned long intFloor = 0;
  // The rows met missing, in the walk's order, one deque a part.
  std::deque<stcKeptMissing> dqMissing[2];
};

// The kept rows of one key whose records were found in the log, and the
// lowest host time the log's newest record of the key had since (seconds).
struct stcKeptInLog {
  unsigned long intFloor = 0;
  std::set<std::int64_t> setRows;
};

struct stcKeptHistoryMemory {
  // The walks by repeat key; forgotten all at once past kKeys keys (a key
  // walked again looks up none of the rows found in the log).
  static constexpr std::size_t kKeys = 20000;
  std::map<std::string, stcKeptWalk> mapWalks;
  // The kept rows found in the log in this opening, by repeat key (a key
  // with none found has no entry).
  std::map<std::string, stcKeptInLog> mapInLog;
};
