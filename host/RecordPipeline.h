// The record pipeline of the emulated host: the one way records are created
// and changed, whoever writes them (the host's SQL, the console, scenarios).
//
// A write passes these steps, in a transaction of its own:
//   1. refusal of fields that hold no value of their own (calculations that
//      are not stored, summaries): error 201;
//   2. the auto-enter time stamps: creation time stamps on a new record,
//      modification time stamps on every write, each unless the write sets
//      that field itself;
//   3. the write into the data table (values converted to the field types by
//      the database file);
//   4. the auto-enter calculations, through the hook set with
//      SetAutoEnterCalculations (the audit trigger's calculation calls the
//      plug-in again from here); without a hook they are left alone.
// A write names where it came from: the layout of the window a user edited
// in, or of the calculation environment whose SQL wrote, and the occurrence
// the record was written through. The hook's calculations run there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqlError.h"

namespace zqvhost {

// Where a write came from (0: not known; the hook then takes no layout and
// the base table's first occurrence).
struct stcWriteOrigin {
  long layoutId = 0;
  long occurrenceId = 0;
};

class clsRecordPipeline {
 public:
  // The host's clock: the current local time stamp.
  using tClock = std::function<clsHostValue()>;

  // The auto-enter calculations of a record just written: where the write
  // came from, the base table, the record, whether it was created, and the
  // fields the write set (its own and the time stamps). Answers an error
  // text, empty on success; an error undoes the whole write.
  using tAutoEnterCalculations =
      std::function<std::string(clsDatabaseFile& file, const stcWriteOrigin& origin, long baseTableId,
                                int64_t recordId, bool created, const std::vector<long>& fieldIds)>;

  explicit clsRecordPipeline(clsDatabaseFile& file);

  void SetClock(tClock clock) { m_clock = std::move(clock); }
  void SetAutoEnterCalculations(tAutoEnterCalculations hook) { m_autoEnter = std::move(hook); }

  // Creates a record of the base table with the values.
  stcSqlError Create(long baseTableId, const tFieldValues& values, int64_t* recordId = nullptr,
                     const stcWriteOrigin& origin = stcWriteOrigin());
  // Writes the values into an existing record.
  stcSqlError Modify(long baseTableId, int64_t recordId, const tFieldValues& values,
                     const stcWriteOrigin& origin = stcWriteOrigin());
  // Writes global fields of the base table (no record involved, no time stamps).
  stcSqlError SetGlobals(long baseTableId, const tFieldValues& values);

  // Whether a field can be written at all (normal fields and stored calculations).
  static bool Writable(const stcField& field);

 private:
  stcSqlError Check(const stcBaseTable& table, const tFieldValues& values) const;
  void AddTimestamps(const stcBaseTable& table, bool created, tFieldValues& values) const;
  stcSqlError AfterWrite(const stcWriteOrigin& origin, long baseTableId, int64_t recordId, bool created,
                         const tFieldValues& values);

  clsDatabaseFile& m_file;
  tClock m_clock;
  tAutoEnterCalculations m_autoEnter;
};

}  // namespace zqvhost
