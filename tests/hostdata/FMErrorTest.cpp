// Texts of the host's error codes.
#include "hostdata/FMError.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/hostdata/HostDataHarness.h"

namespace {

TEST(FMError, EveryCodeGetsItsMessageAndTheCode) {
  struct {
    long code;
    const char* text;
  } const cases[] = {
      {0, "No error (0)"},
      {-1, "Unknown Error (-1)"},
      {19, "String contains characters other than A-Z, a-z, 0-9 (ASCII) (19)"},
      {20, "Unknown Error (20)"},  // the gap between the general and the missing-object codes
      {102, "Field is missing (102)"},
      {305, "Unknown Error (305)"},
      {730, "Unsupported Excel version. (730)"},
      {1204, "Number, text constant, field name or \"(\" expected (1204)"},
      {1223, "The function is not implemented (1223)"},
      {1507, "Unable to log in to the SMTP server (1507)"},
      {1508, "Unknown Error (1508)"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostdatatest::U8(FMError(c.code)), c.text);
  EXPECT_EQ(hostdatatest::U8(FMError(LONG_MIN)), "Unknown Error (" + std::to_string(LONG_MIN) + ")");
}

}  // namespace
