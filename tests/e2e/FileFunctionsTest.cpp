// The file functions in the emulated host: the product offers none of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/HostCommandLine.h"
#include "tests/e2e/PluginHost.h"

namespace {

class FileFunctions : public e2e::PluginHost {};

// zqvhost plugin ZQV_Audit.so --list (the command line brings its own host).
TEST(FileFunctionsListed, TheProductListsNone) {
  std::ostringstream out, err;
  ASSERT_EQ(zqvhost::RunHostCommandLine({"plugin", ZQV_AUDIT_MODULE, "--list"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("ZQVAudit_Version"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("File_"), std::string::npos) << out.str();
}

TEST_F(FileFunctions, TheProductOffersNone) {
  ASSERT_EQ(LoadAndInit(), 52);
  EXPECT_EQ(Eval("ZQVAudit_File_GetPathToDB"), "? error 102");
  EXPECT_EQ(Call("ZQVAudit_File_Size", {"/"}), "? error 1208");
}

}  // namespace
