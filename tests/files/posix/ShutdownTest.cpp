// The file layer's step of the common shutdown: the volume cache is freed and
// made again by its next use.
#include <gtest/gtest.h>

#include "core/DebugLog.h"
#include "core/Startup.h"
#include "files/XFileSpec.h"
#include "tests/files/posix/LocationTestSupport.h"

namespace {

TEST(FileLayerShutdown, FreesTheVolumeCache) {
  zqvtest::ScopedVolumes volumes(zqvtest::MacVolumes());  // a fixed clock: the cache never expires
  ASSERT_NE(XFileSpec::GetVolumeList(), nullptr);
  const int before = volumes.Enumerations();
  XFileSpec::GetVolumeList();
  EXPECT_EQ(volumes.Enumerations(), before);
  ShutdownCommon();
  EXPECT_FALSE(g_bolDebugInitialized);
  XFileSpec::GetVolumeList();
  EXPECT_EQ(volumes.Enumerations(), before + 1);
  // And again after a second start.
  InitDebug();
  ShutdownCommon();
  XFileSpec::GetVolumeList();
  EXPECT_EQ(volumes.Enumerations(), before + 2);
}

}  // namespace
