// A user's edits and deletions in a window of the emulated host, as the tests
// of the capture functions make them: a change is written through the host's
// record pipeline from the window's layout and the occurrence the record is
// shown through, so that the host's commit stamps "ZQV Audit Timestamp" and
// runs the trigger's auto-enter calculation there; a deletion runs the
// table's before-delete calculation in the same place and deletes only when
// it allows it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/OpenFiles.h"
#include "host/SqlWiring.h"

namespace e2e {

class clsCommitFixture {
 public:
  using tValues = std::vector<std::pair<std::string, std::string>>;  // field name, text

  clsCommitFixture(zqvhost::clsOpenFiles& files, zqvhost::clsHostCalcWiring& calc, zqvhost::clsHostSqlWiring& sql)
      : m_files(files), m_calc(calc), m_sql(sql) {}

  // Writes the values into the record; the trigger field's content after the
  // commit through trigger. Answers an error text, empty on success.
  std::string Edit(const std::string& file, const std::string& occurrence, int64_t record, const tValues& values,
                   std::string* trigger = nullptr);
  // A new record of the occurrence's table (a new portal row when the
  // occurrence is not the layout's), committed the same way.
  std::string Create(const std::string& file, const std::string& occurrence, const tValues& values,
                     int64_t* record, std::string* trigger = nullptr);
  // The before-delete calculation's answer through answer; the record is
  // deleted when that allows it.
  std::string Delete(const std::string& file, const std::string& occurrence, int64_t record, std::string* answer);

 private:
  struct stcTarget;
  std::string Find(const std::string& file, const std::string& occurrence, stcTarget* target) const;
  std::string Write(const std::string& file, const std::string& occurrence, const tValues& values, bool create,
                    int64_t* record, std::string* trigger);

  zqvhost::clsOpenFiles& m_files;
  zqvhost::clsHostCalcWiring& m_calc;
  zqvhost::clsHostSqlWiring& m_sql;
};

}  // namespace e2e
