// The host's SQL: any statement parsed, translated and run on a fixture file
// inside a savepoint that is rolled back, so that every input meets the same
// file. The first byte picks whether a backslash in a text is an escape.
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/Fixtures.h"
#include "host/SqlExecutor.h"

using namespace zqvhost;
using zqvfuzz::Fail;

namespace {

const std::string& FixturePath() {
  static const std::string path = [] {
    const std::string file = zqvfuzz::PrivateFolder() + "/tmp/Invoices.zqvdb";
    std::unique_ptr<clsDatabaseFile> made;
    const std::string error = CreateFixture(kFixtureTwoOccurrences, file, &made);
    if (!error.empty()) Fail("cannot make the fixture: " + error);
    return file;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::unique_ptr<clsDatabaseFile> file;
  const std::string error = clsDatabaseFile::Open(FixturePath(), &file);
  if (!error.empty()) Fail("cannot open the fixture: " + error);
  if (!file->Db().Exec("SAVEPOINT fuzz").empty()) Fail("cannot begin the savepoint");
  {
    clsSqlExecutor sql(*file);  // ends before the file
    sql.SetBackslashEscapes(data[0] & 1);
    sql.Pipeline().SetClock([] { return clsHostValue::Text("2024-06-15 14:05:09").ConvertTo(kValueTimestamp); });
    stcSqlResult result;
    sql.Execute(zqvfuzz::Bytes(data + 1, size - 1), result);
  }
  if (!file->Db().Exec("ROLLBACK TO fuzz; RELEASE fuzz").empty()) Fail("cannot roll the savepoint back");
  return 0;
}
