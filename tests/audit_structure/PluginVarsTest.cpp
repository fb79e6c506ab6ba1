// The state object: audit IDs from a fixed clock and seed, the tag they
// carry, and what construction and destruction write to the debug log.
#include <gtest/gtest.h>

#include <string>

#include "tests/audit_structure/ScriptedHost.h"

namespace {

using namespace structuretest;

// 2024-06-15 14:05:09 in local time (the tests' UTC), by its fields: the
// seconds scale differs by platform.
clsDateTime FixedTime() {
  clsDateTime time;
  time.EncodeDateTime(2024, 6, 15, 14, 5, 9);
  return time;
}

TEST(AuditIDs, TimeTagAndRandomNumber) {
  clsPluginVars vars;
  vars.SetClock(FixedTime);
  vars.Random().seed(42);                        // first output 1608637542, second 3421126067
  struct Case {
    const char* tag;
    const char* id;
  } cases[] = {
      // Only hexadecimal digits pass, in their case and order.
      {"00:1b:63:84:45:E6", "20240615140509.001b638445E6.1608637542"},
      {"no digits here: -", "20240615140509.dee.3421126067"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    vars.m_astrIDTag = AnsiString(c.tag);
    EXPECT_EQ(U8(vars.GenerateID()), c.id);
  }
}

TEST(AuditIDs, WithoutATagOneRandomTagServesUntilTheNextLoad) {
  XScriptedHost host;
  ScriptOrders(host);
  clsPluginVars vars;
  vars.SetClock(FixedTime);
  const std::string first = U8(vars.GenerateID());
  const std::string second = U8(vars.GenerateID());
  ASSERT_EQ(first.size() >= 28u && second.size() >= 28u, true) << first;
  EXPECT_EQ(first.substr(0, 27), second.substr(0, 27));
  EXPECT_NE(first.substr(27), second.substr(27));
  const std::string tag = first.substr(15, 11);
  EXPECT_EQ(tag.find_first_not_of("0123456789ABCDEF"), std::string::npos) << first;
  EXPECT_EQ(first[26], '.');
  EXPECT_EQ(std::string(vars.m_astrIDTag.c_str()), "X" + tag);

  // The next load of any file takes the tag from the first card address.
  fmx::ExprEnv environment;
  ASSERT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), false)), "");
  EXPECT_EQ(U8(vars.GenerateID()).substr(14, 14), ".001b638445E6.");
  EXPECT_EQ(std::string(vars.m_astrMachineAddress.c_str()), "IPs:\r10.0.0.1\rNICs:\r00:1b:63:84:45:E6");

  // A failing address calculation leaves the tag empty and says why in the
  // machine address; the load itself succeeds.
  host.machine.error = 1202;
  ASSERT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), true)), "");
  EXPECT_EQ(std::string(vars.m_astrIDTag.c_str()), "");
  EXPECT_EQ(std::string(vars.m_astrMachineAddress.c_str()).rfind("Could not get Machine Address; Error Evaluating", 0),
            0u)
      << vars.m_astrMachineAddress.c_str();
}

TEST(PluginVarsLife, AnUnusedCacheIsNeitherFinalisedNorClosed) {
  XLogCapture log(dlFull);
  { clsPluginVars vars; }
  const std::string text = log.Text();
  EXPECT_NE(text.find("sqlite3_initialize returned: 0"), std::string::npos) << text;
  EXPECT_NE(text.find("sqlite3_shutdown returned: 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("sqlite3_close"), std::string::npos) << text;
  EXPECT_EQ(text.find("sqlite3_finalize"), std::string::npos) << text;
}

TEST(PluginVarsLife, ThePumpGuardCountsItsScopes) {
  clsPluginVars vars;
  {
    clsPumpGuard outer(&vars);
    clsPumpGuard inner(&vars);
    EXPECT_EQ(vars.PumpDepth(), 2);
  }
  EXPECT_EQ(vars.PumpDepth(), 0);
  clsPumpGuard none(nullptr);
}

}  // namespace
