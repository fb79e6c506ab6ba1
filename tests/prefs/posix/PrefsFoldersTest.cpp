// Where the preferences live without the store's root seam: on this build the
// plug-in's folder in $XDG_CONFIG_HOME, made when a save needs it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/DebugLog.h"
#include "prefs/Prefs.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(PrefsFoldersTest, SystemFolderUnderXdgConfigHome) {
  const std::string config = zqvtest::MakeTempDir("prefs-xdg");
  const int level = g_intDebugLevel;
  {
    zqvtest::ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    clsPrefs prefs;
    prefs.SetIntegerPref(UniString("LastStatusTop"), 33);
    EXPECT_TRUE(prefs.SavePrefs().IsEmpty());
  }
  g_intDebugLevel = level;
  std::ifstream in(config + "/ZQV/ZQV Audit/1.0/ZQV Audit Prefs", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "\xEF\xBB\xBFLastStatusTop=33");
}

}  // namespace
