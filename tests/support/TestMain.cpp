// Main of every test program: a private environment (see TestEnv.h), then the tests.
#include <gtest/gtest.h>

namespace zqvtest {
void InitTestEnvironment();
void CleanTestEnvironment();
}  // namespace zqvtest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zqvtest::InitTestEnvironment();
  const int rc = RUN_ALL_TESTS();
  zqvtest::CleanTestEnvironment();
  return rc;
}
