// A capture callback faulting on Windows: an access violation inside the
// host's SQL service, reached from ZQVAudit_Record, is caught by the callback
// frame's guard, recorded with the exception in the crash log the answer
// names, and the plug-in goes on.
#include <string>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

volatile int* volatile g_pNowhere = nullptr;

class CaptureFault : public e2e::AuditTestHost {};

TEST_F(CaptureFault, AFaultInTheHostsServiceIsRecordedAndAnswered) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    b.Table("Customers").Field("Name", kValueText).AuditFields().Record({{"Name", "Ann"}});
    b.Layout("Customer Detail", "Customers", {"Name"});
  });
  ASSERT_EQ(files.GoToLayout("Shop", "Customer Detail"), "");
  bridge.SetSQLExecutor([](const fmx::ExprEnv&, const fmx::Text&, fmx::Data&, fmx::uint16, fmx::uint16) {
    *g_pNowhere = 1;
    return fmx::errcode(0);
  });
  const std::string answer = Eval("ZQVAudit_Record(ZQV Audit Timestamp; ZQV Audit Trigger)");
  const std::string prefix = "ERROR: RecordFunctionCallback: Crash Log Generated: ";
  ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer;
  const std::string log = ReadFile(answer.substr(prefix.size()));
  const size_t record = log.rfind("Exception Name: EXCEPTION_ACCESS_VIOLATION");
  EXPECT_NE(record, std::string::npos) << log;
  EXPECT_NE(log.find("Stack Dump:", record), std::string::npos) << log;

  // The plug-in goes on serving.
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Seen Logged.");
}

}  // namespace
