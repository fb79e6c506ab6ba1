/*
 * Keeps per-file tallies of changes that could not be captured and of captured changes never
 * logged, each stored under the file's UpperKey with a count per table. It also holds two stacks
 * of writes in progress: roll-back writes and the plug-in's own writes. The Count functions add to
 * a tally, the Describe functions turn it into one sentence, and the Forget functions drop a
 * file's tally. Lookups on the stacks search from the newest entry, so the innermost matching
 * write is the one answered.
 */
#include "audit/structure/CaptureNotes.h"

#include "audit/structure/ModelTree.h"

namespace {

// A reason on one line: an answer's line breaks become blanks.
UniString OneLine(const UniString& text) {
  UniString line = text.Trim();
  // "\r\n" is replaced before the lone "\r" and "\n", so a Windows line break becomes one blank
  // rather than two; trailing breaks were already removed by the Trim.
  line = line.StrSub(UniString("\r\n"), UniString(" "));
  line = line.StrSub(UniString("\r"), UniString(" "));
  return line.StrSub(UniString("\n"), UniString(" "));
}

// One more in the table's count (tables in the order first met; names
// compared trimmed, ASCII case ignored).
void CountIn(std::vector<std::pair<UniString, long>>* tables, const UniString& table) {
  // Example: " orders " and "Orders" count together, and the first spelling met, trimmed, is the
  // one shown.
  const UniString wanted = table.Trim().UpperCase();
  for (auto& counted : *tables) {
    if (counted.first.Trim().UpperCase() == wanted) {
      ++counted.second;
      return;
    }
  }
  tables->emplace_back(table.Trim(), 1);
}

// "1 in "A", 2 in "B"".
UniString ListCounts(const std::vector<std::pair<UniString, long>>& tables) {
  UniString list;
  for (const auto& counted : tables) {
    if (list.IsNotEmpty()) list += UniString(", ");
    list += UniString(counted.second) + UniString(" in \"") + counted.first + UniString("\"");
  }
  return list;
}

}  // namespace

void XCaptureNotes::CountFailure(const UniString& fileName, const UniString& table, const UniString& error) {
  // A blank file name is not counted at all, so its failures never appear in DescribeFailures.
  if (fileName.Trim().IsEmpty()) return;
  stcFileFailures& failures = m_mapFailures[UpperKey(fileName)];
  ++failures.intTotal;
  // Only the latest error is kept, and earlier reasons are overwritten.
  failures.ustrLastError = error;
  CountIn(&failures.vecTables, table);
}

UniString XCaptureNotes::DescribeFailures(const UniString& fileName) const {
  const auto found = m_mapFailures.find(UpperKey(fileName));
  // An unknown file or an empty tally answers an empty string.
  if (found == m_mapFailures.end() || found->second.intTotal == 0) return UniString();
  const stcFileFailures& failures = found->second;
  UniString line = UniString(failures.intTotal) +
                   UniString(failures.intTotal == 1 ? " change could not be captured" : " changes could not be captured") +
                   UniString(" since the file was opened: ") + ListCounts(failures.vecTables);
  return line + UniString("; the last reason: ") + OneLine(failures.ustrLastError);
}

void XCaptureNotes::ForgetFailures(const UniString& fileName) { m_mapFailures.erase(UpperKey(fileName)); }

void XCaptureNotes::CountDrop(const UniString& fileName, const UniString& table, const UniString& captureID) {
  if (fileName.Trim().IsEmpty()) return;
  stcFileDrops& drops = m_mapDrops[UpperKey(fileName)];
  // A capture ID already seen for this file is not counted again, so repeated reports of the same
  // capture leave the totals unchanged. The key is the ANSI string of the ID.
  if (!drops.setCaptures.insert(std::string(captureID.GetAnsiString(1).c_str())).second) return;
  ++drops.intTotal;
  CountIn(&drops.vecTables, table);
}

UniString XCaptureNotes::DescribeDrops(const UniString& fileName) const {
  const auto found = m_mapDrops.find(UpperKey(fileName));
  if (found == m_mapDrops.end() || found->second.intTotal == 0) return UniString();
  const stcFileDrops& drops = found->second;
  const bool one = drops.intTotal == 1;
  UniString line = UniString(drops.intTotal) +
                   UniString(one ? " captured change was not logged since the file was opened, as its record never "
                                   "took it"
                                 : " captured changes were not logged since the file was opened, as their records "
                                   "never took them") +
                   UniString(" (a write refused or undone, the host stopped by a crash or a power cut before it saved "
                             "the record, or an import or restore that wrote the trigger field): ");
  return line + ListCounts(drops.vecTables) + UniString(".");
}

void XCaptureNotes::ForgetDrops(const UniString& fileName) { m_mapDrops.erase(UpperKey(fileName)); }

stcRollBackWrite XCaptureNotes::PopRollBackWrite() {
  // An empty stack answers a default-made entry rather than failing.
  if (m_vecWrites.empty()) return stcRollBackWrite();
  stcRollBackWrite write = m_vecWrites.back();
  m_vecWrites.pop_back();
  return write;
}

stcRollBackWrite* XCaptureNotes::RollBackWriteOf(const UniString& fileName, std::int64_t recordID) {
  const std::string key = UpperKey(fileName);
  for (auto write = m_vecWrites.rbegin(); write != m_vecWrites.rend(); ++write) {
    // The search runs newest first, so when writes of the same record are nested, the innermost
    // one is answered.
    if (write->intRecordID == recordID && write->strFileKey == key) return &*write;
  }
  return nullptr;
}

stcOwnWrite XCaptureNotes::PopOwnWrite() {
  if (m_vecOwnWrites.empty()) return stcOwnWrite();
  stcOwnWrite write = m_vecOwnWrites.back();
  m_vecOwnWrites.pop_back();
  return write;
}

stcOwnWrite* XCaptureNotes::OwnWriteOf(const UniString& fileName, std::int64_t recordID) {
  const std::string key = UpperKey(fileName);
  for (auto write = m_vecOwnWrites.rbegin(); write != m_vecOwnWrites.rend(); ++write) {
    // An entry with record ID 0, a record being made, matches any record ID of the same file.
    if (write->strFileKey == key && (write->intRecordID == recordID || write->intRecordID == 0)) return &*write;
  }
  return nullptr;
}
