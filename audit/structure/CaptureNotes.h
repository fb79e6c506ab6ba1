// What the captures of this run leave for the functions that report on them:
// the changes whose capture failed, and the captured changes the mover kept
// out of the log because their records never took them, each counted per
// file and table; the one write a roll-back is making, which the capture of
// that write takes up; and the writes the plug-in makes itself while capture
// of the record is suspended, which a trigger calculation wired wrongly must
// not spoil.
//
// Kept in memory only: a count is a fact of this run (a new file would sit on
// the same full disk that failed the capture). The lasting witness of a
// failed capture is the record itself: its trigger field holds the failure's
// text until the next capture, which logs that a change was lost; a change
// kept out of the log leaves a Warning line in the debug log.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"

// How the capture of a roll-back's write ended.
enum enumRollBackCapture : int {
  rcNotCalled = 0,   // no capture ran for the record (its table has no trigger calculation)
  rcCaptured = 1,    // its values are in the cache
  rcNotAudited = 2,  // not captured by choice: suspended, or a full-access user not audited
  rcFailed = 3,      // the capture failed: ustrError says why
};

// A value a roll-back writes into a record: the capture of the record's write
// takes the record's occurrence from here rather than searching for it, and
// a table audited by its active layout takes these fields rather than the
// layout in front (which may be a layout of another table).
struct stcRollBackWrite {
  std::string strFileKey;  // the file's name as a key (UpperKey)
  std::int64_t intRecordID = 0;
  UniString ustrOccurrence;
  long intOccurrenceID = 0;
  bool bolHasFields = false;
  UniStringList ulstFields;
  // Filled by the capture.
  enumRollBackCapture intOutcome = rcNotCalled;
  UniString ustrError;
};

// A write the plug-in makes itself while capture of the record is suspended
// (Init writing its init text, a roll-back making a deleted record anew). A
// wired trigger calculation answers the trigger text unchanged then; one that
// refuses its arguments (wired wrongly) answers ustrTriggerText instead of
// its error, so that the record holds what the plug-in wrote, as a record
// wired right would, and nothing takes the write for a lost change.
struct stcOwnWrite {
  std::string strFileKey;        // the file's name as a key (UpperKey)
  std::int64_t intRecordID = 0;  // 0: a record being made, whose ID is not known yet
  UniString ustrTriggerText;     // what the write puts into the trigger field
  // Filled by a trigger calculation that refused its arguments during the
  // write: its error, for the writer to tell.
  UniString ustrRefusal;
};

class XCaptureNotes {
 public:
  // ---- Failed captures -------------------------------------------------------
  // A change of a record of the table (an occurrence's name) in the file that
  // could not be captured, and the answer that said why.
  void CountFailure(const UniString& fileName, const UniString& table, const UniString& error);
  // One line: how many changes could not be captured in the file since it was
  // opened, how many in each table, and the last reason; empty when none.
  UniString DescribeFailures(const UniString& fileName) const;
  // The file was opened or is closing: its count starts again.
  void ForgetFailures(const UniString& fileName);

  // ---- Captured changes kept out of the log ------------------------------------
  // The mover dropped the entries of a capture (its ID) of a record of the
  // table (an occurrence's name) in the file: the record never took its
  // write, or another change made from the same state replaced it. Counted
  // once per capture, however many batches its entries are dropped in.
  void CountDrop(const UniString& fileName, const UniString& table, const UniString& captureID);
  // One line: how many captured changes were kept out of the file's log
  // since it was opened, and how many in each table; empty when none.
  UniString DescribeDrops(const UniString& fileName) const;
  // The file was opened or is closing: its count starts again.
  void ForgetDrops(const UniString& fileName);

  // ---- A roll-back's write ---------------------------------------------------
  // A roll-back is about to write `write`'s record; Pop, when the write is
  // over, answers it with the capture's outcome. (A write inside another's
  // goes on top: the innermost one is looked up first.)
  void PushRollBackWrite(const stcRollBackWrite& write) { m_vecWrites.push_back(write); }
  stcRollBackWrite PopRollBackWrite();
  // The innermost write under way for the record of the file, or null.
  stcRollBackWrite* RollBackWriteOf(const UniString& fileName, std::int64_t recordID);

  // ---- The plug-in's own writes ----------------------------------------------
  // The same for a write the plug-in makes with capture suspended: Push
  // before it, Pop when it is over (innermost first).
  void PushOwnWrite(const stcOwnWrite& write) { m_vecOwnWrites.push_back(write); }
  stcOwnWrite PopOwnWrite();
  // The innermost own write under way for the record of the file (or for a
  // record being made in it), or null.
  stcOwnWrite* OwnWriteOf(const UniString& fileName, std::int64_t recordID);

 private:
  struct stcFileFailures {
    std::vector<std::pair<UniString, long>> vecTables;  // in the order first met
    long intTotal = 0;
    UniString ustrLastError;
  };
  std::map<std::string, stcFileFailures> m_mapFailures;  // by UpperKey of the file's name
  struct stcFileDrops {
    std::vector<std::pair<UniString, long>> vecTables;  // in the order first met
    long intTotal = 0;
    std::set<std::string> setCaptures;  // the captures counted
  };
  std::map<std::string, stcFileDrops> m_mapDrops;  // by UpperKey of the file's name
  std::vector<stcRollBackWrite> m_vecWrites;
  std::vector<stcOwnWrite> m_vecOwnWrites;
};
