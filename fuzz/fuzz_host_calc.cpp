// The host's calculations: any calculation evaluated in a record of a fixture
// file. An input of two lines also gives the file a calculation field "Self",
// not stored, whose formula is the first line (it may use itself, or evaluate
// texts that do); the second line is the calculation. The field is added
// inside a savepoint that is rolled back, so that every input meets the same
// file.
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/CalcEngine.h"
#include "host/Fixtures.h"

using namespace zqvhost;
using zqvfuzz::Fail;

namespace {

const std::string& FixturePath() {
  static const std::string path = [] {
    const std::string file = zqvfuzz::PrivateFolder() + "/tmp/Contacts.zqvdb";
    std::unique_ptr<clsDatabaseFile> made;
    const std::string error = CreateFixture(kFixtureOneTable, file, &made);
    if (!error.empty()) Fail("cannot make the fixture: " + error);
    return file;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static clsCalcSettings services;
  services.now = 1718460309;  // a fixed clock: 2024-06-15 14:05:09 UTC

  std::unique_ptr<clsDatabaseFile> file;
  const std::string error = clsDatabaseFile::Open(FixturePath(), &file);
  if (!error.empty()) Fail("cannot open the fixture: " + error);
  const stcOccurrence* contacts = file->Catalogue().FindOccurrence("Contacts");
  const stcLayout* layout = file->Catalogue().FindLayout("Contacts");
  if (!contacts || !layout) Fail("the fixture has no Contacts");
  if (!file->Db().Exec("SAVEPOINT fuzz").empty()) Fail("cannot begin the savepoint");

  std::string calculation = zqvfuzz::Bytes(data, size);
  const size_t newline = calculation.find('\n');
  if (newline != std::string::npos) {
    stcFieldDef self;
    self.name = "Self";
    self.kind = kFieldCalculation;
    self.type = kValueText;
    self.stored = false;
    self.formula = calculation.substr(0, newline);
    calculation.erase(0, newline + 1);
    file->AddField(contacts->baseTableId, self);  // an empty formula is refused: no field
  }

  stcCalcContext context;
  context.file = file.get();
  context.layoutId = layout->id;
  context.occurrenceId = contacts->id;
  context.recordId = 1;
  context.services = &services;
  clsHostValue result;
  CalcEvaluate(calculation, context, &result);

  if (!file->Db().Exec("ROLLBACK TO fuzz; RELEASE fuzz").empty()) Fail("cannot roll the savepoint back");
  return 0;
}
