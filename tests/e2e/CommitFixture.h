// The host's commit of a record, played by the test: a change is written
// through the record pipeline (which stamps "ZQV Audit Timestamp"), then the
// trigger field's auto-enter calculation runs in the window's state (the
// file, its layout, the occurrence the record is shown through and the
// record) and its answer is stored in "ZQV Audit Trigger". A deletion first
// evaluates RecordDelete in that state and deletes only on 1.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/HostCalc.h"
#include "host/OpenFiles.h"

namespace e2e {

class clsCommitFixture {
 public:
  using tValues = std::vector<std::pair<std::string, std::string>>;  // field name, text

  clsCommitFixture(zqvhost::clsOpenFiles& files, zqvhost::clsHostCalcWiring& calc) : m_files(files), m_calc(calc) {}

  // Writes the values into the record and commits it; the trigger's answer
  // through trigger. Answers an error text, empty on success.
  std::string Edit(const std::string& file, const std::string& occurrence, int64_t record, const tValues& values,
                   std::string* trigger = nullptr);
  // A new record of the occurrence's table (a new portal row when the
  // occurrence is not the layout's), committed the same way.
  std::string Create(const std::string& file, const std::string& occurrence, const tValues& values,
                     int64_t* record, std::string* trigger = nullptr);
  // RecordDelete's answer through answer; the record is deleted when it is 1.
  std::string Delete(const std::string& file, const std::string& occurrence, int64_t record, std::string* answer);

 private:
  struct stcTarget;
  std::string Find(const std::string& file, const std::string& occurrence, stcTarget* target) const;
  std::string Commit(const stcTarget& target, int64_t record, std::string* trigger);
  std::string Evaluate(const stcTarget& target, int64_t record, const std::string& calculation,
                       std::string* answer);

  zqvhost::clsOpenFiles& m_files;
  zqvhost::clsHostCalcWiring& m_calc;
};

}  // namespace e2e
