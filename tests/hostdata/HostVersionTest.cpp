// The host facts of start-up and the host-version tests built on them.
#include "hostdata/HostVersion.h"

#include <gtest/gtest.h>

#include "host/HostSettings.h"
#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::U;
using hostdatatest::U8;

// Keeps the host facts of the process and puts them back afterwards.
class HostFacts : public ::testing::Test {
 protected:
  // Captures the three host globals before each test body runs, because the tests overwrite them
  // directly or through InitGlobals.
  HostFacts() : m_api(g_fshtFMAPIVersion), m_product(g_fudtFMProduct), m_version(g_ustrFMVersionStr) {}
  // Writes the saved values back, so one test's host facts never leak into the next test or the
  // rest of the process.
  ~HostFacts() override {
    g_fshtFMAPIVersion = m_api;
    g_fudtFMProduct = m_product;
    g_ustrFMVersionStr = m_version;
  }

 private:
  std::int16_t m_api;
  std::uint8_t m_product;
  UniString m_version;
};

TEST_F(HostFacts, InitGlobalsStoresAndLogsTheHostsFacts) {
  // The capture is set at level Error, so the InitGlobals lines found below are logged at that
  // level, while the call trace is not.
  hostdatatest::XDebugCapture log(dlError);
  InitGlobals(52, 1, U("ZQVHost Pro 11.0v1"));
  EXPECT_EQ(g_fshtFMAPIVersion, 52);
  EXPECT_EQ(g_fudtFMProduct, 1);
  EXPECT_EQ(U8(g_ustrFMVersionStr), "ZQVHost Pro 11.0v1");
  // API version 52 meets the 11.0 gate, as the next test's table also shows.
  EXPECT_TRUE(RunningUnderFM_11_0_Plus());
  const std::string lines = log.Text();
  for (const char* expected : {"InitGlobals: FileMaker API Version: 52\n", "InitGlobals: FileMaker Product: 1\n",
                               "InitGlobals: FileMaker Version Str: ZQVHost Pro 11.0v1\n"})
    EXPECT_NE(lines.find(expected), std::string::npos) << expected << " in\n" << lines;
  // The trace of the two calls themselves stays below level Error.
  EXPECT_EQ(lines.find("==>>"), std::string::npos);
  // ShutdownGlobals is checked to leave the stored version text in place.
  ShutdownGlobals();
  EXPECT_EQ(U8(g_ustrFMVersionStr), "ZQVHost Pro 11.0v1");  // the facts outlive shutdown
}

TEST_F(HostFacts, Host11AndLaterFromTheStoredApiVersion) {
  struct {
    std::int16_t version;
    bool host11;
  } const cases[] = {{0, false}, {50, false}, {51, false}, {52, true}, {255, true}, {-1, false}};
  for (const auto& c : cases) {
    g_fshtFMAPIVersion = c.version;
    EXPECT_EQ(RunningUnderFM_11_0_Plus(), c.host11) << "API version " << c.version;
  }
}

TEST_F(HostFacts, VersionTextGivesTheVersionAndItsGates) {
  struct {
    const char* text;
    const char* version;
    int major, minor, revision;
    bool host85, host802;
  } const cases[] = {
      {"ZQVHost Pro 8.0v2", "8.0.2", 8, 0, 2, false, true},
      {"ZQVHost Pro 8.0v3", "8.0.3", 8, 0, 3, false, true},
      {"ZQVHost Pro 8.0v4", "8.0.4", 8, 0, 4, false, false},
      {"ZQVHost Pro 8.4v9", "8.4.9", 8, 4, 9, false, false},
      {"ZQVHost Pro 8.5v1", "8.5.1", 8, 5, 1, true, false},
      {"ZQVHost Pro Advanced 10.0v3", "10.0.3", 10, 0, 3, true, false},
      {"Runtime 9.5", "9.5.5", 9, 5, 5, true, false},  // no "v": the rest is read again
      {"12", "12.12.12", 12, 12, 12, true, false},     // no ".": the leading number everywhere
      {"ZQVHost Pro", "0.0.0", 0, 0, 0, false, false},
      {"", "0.0.0", 0, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case writes the version text straight into the global, bypassing InitGlobals, so only
    // the parsing of that text is under test.
    g_ustrFMVersionStr = U(c.text);
    // The outputs start at -1, so an output left unwritten shows up as a mismatch.
    int major = -1, minor = -1, revision = -1;
    EXPECT_EQ(U8(GetFMVersion(&major, &minor, &revision)), c.version);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(revision, c.revision);
    // Null output pointers are accepted and still give the same version text.
    EXPECT_EQ(U8(GetFMVersion(nullptr, nullptr, nullptr)), c.version);
    // For example, "8.0v4" reads as 8.0.4, which is neither 8.5 or later nor 8.0.2 or 8.0.3, so
    // both gates are false.
    EXPECT_EQ(RunningUnderFM_8_5_Plus(), c.host85);
    EXPECT_EQ(RunningUnderFM_8_0_2_Or_8_0_3(), c.host802);
  }
}

TEST_F(HostFacts, EveryHostProfileTakesTheGatesOfItsVersion) {
  struct {
    const char* profile;
    bool host85, host802, host11;
  } const cases[] = {{"8.0", false, true, false},
                     {"8.5", true, false, false},
                     {"10", true, false, false},
                     {"11", true, false, true},
                     {"12", true, false, true}};
  // The table must have one row per profile the settings offer, so adding a profile without a row
  // here stops this test.
  ASSERT_EQ(std::size(cases), zqvhost::clsHostSettings::Profiles().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    zqvhost::clsHostSettings settings;
    // An empty string from ApplyProfile means the profile name was accepted.
    ASSERT_EQ("", settings.ApplyProfile(c.profile));
    // The profile's API version, product type and version text go in as the start-up facts, so
    // each gate reads from that profile alone.
    InitGlobals(settings.apiVersion, settings.appType, U(settings.versionText));
    EXPECT_EQ(RunningUnderFM_8_5_Plus(), c.host85);
    EXPECT_EQ(RunningUnderFM_8_0_2_Or_8_0_3(), c.host802);
    EXPECT_EQ(RunningUnderFM_11_0_Plus(), c.host11);
  }
}

}  // namespace
