#include "hostdata/HostVersion.h"

#include <gtest/gtest.h>

#include "core/HostCall.h"

TEST(HostVersion, Host11AndLaterFromTheStoredApiVersion) {
  struct {
    std::int16_t version;
    bool host11;
  } const cases[] = {{0, false}, {50, false}, {51, false}, {52, true}, {255, true}, {-1, false}};
  const std::int16_t saved = g_fshtFMAPIVersion;
  for (const auto& c : cases) {
    g_fshtFMAPIVersion = c.version;
    EXPECT_EQ(RunningUnderFM_11_0_Plus(), c.host11) << "API version " << c.version;
  }
  g_fshtFMAPIVersion = saved;
}
