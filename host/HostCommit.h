// What the host does around a record's write and deletion, beyond storing it.
//
// After a write (the record pipeline's hook), every auto-enter calculation of
// the record's table runs, in field order: one that replaces existing values
// always, any other only while its field is empty. Each is evaluated where
// the write came from: the file, the layout of the window or environment
// that wrote, the occurrence the record was written through (the base
// table's first occurrence when the write did not name one of its own), and
// the record as written, including a value the write gave the calculated
// field itself. Its result goes into the record directly, without time
// stamps and without running the calculations again. A calculation that
// calls a plug-in function reaches the plug-in from inside the write; when
// the plug-in writes through SQL in that call, those writes pass here too.
//
// A calculation that fails stores "?" in its field (what fits of it in a
// field that is not text) and the write stands: a user's edit is never lost
// because its trigger could not be evaluated. Writes nested deeper than
// kMaxCommitDepth (a calculation whose plug-in call writes the same record
// again, and so on) fail their calculations that way, so no chain of writes
// runs without end.
//
// Before a deletion the base table's before-delete calculation runs in the
// record's window; only a non-zero number lets the deletion go on. An error,
// a text, an empty result or 0 keeps the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/CalcEngine.h"
#include "host/RecordPipeline.h"

namespace zqvhost {

constexpr int kMaxCommitDepth = 16;

class clsHostCommit {
 public:
  explicit clsHostCommit(clsCalcServices& services) : m_services(services) {}
  clsHostCommit(const clsHostCommit&) = delete;
  clsHostCommit& operator=(const clsHostCommit&) = delete;

  // The record pipeline's hook (see RecordPipeline.h); answers an error text
  // only when the database refuses to store a result.
  std::string AutoEnter(clsDatabaseFile& file, const stcWriteOrigin& origin, long baseTableId, int64_t recordId);

  // Installs AutoEnter as a pipeline's hook.
  void Install(clsRecordPipeline& pipeline);

  // Evaluates the before-delete calculation of the record's table in the
  // context (the record's window). Answers whether the deletion may go on;
  // `answer` gets the calculation's result as text, or "? error N" when it
  // failed (empty when the table has none).
  static bool DeletionAllowed(const stcCalcContext& context, std::string* answer);

  // How many writes are running their calculations now, one inside another.
  int Depth() const { return m_depth; }

 private:
  clsCalcServices& m_services;
  int m_depth = 0;
};

}  // namespace zqvhost
