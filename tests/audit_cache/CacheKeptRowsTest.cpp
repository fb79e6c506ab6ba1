// Rows kept after their records reached the log, in a damaged cache: the
// salvage carries them with their claim and their kept state, and counts
// them neither as recovered nor as lost.
#include <filesystem>
#include <string>

#include "audit/cache/CacheNotices.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;
namespace fs = std::filesystem;

namespace {

TEST_F(CacheTest, ASalvageCarriesKeptRowsAndCountsOnlyTheEntriesThatWait) {
  vars->SetClock([] {
    clsDateTime now;
    now.SetAsString(AnsiString("01/02/2024 03:04:05"), AnsiString());
    return now;
  });
  UniStringList ids = Lines({"Amount=3"}), types = Lines({"Amount=Number"});
  for (int i = 0; i < 10; ++i) {
    XRecord record({{"Amount", "v" + std::to_string(i)}});
    stcEntry entry;
    entry.recordID = i + 1;
    ASSERT_EQ(Utf8(Audit(record.Get(), entry, nullptr, &ids, &types)), "");
  }
  {
    XInspect db(vars->m_udtCacheDB);
    ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Move ID\"='k' || \"ID\", \"Move Kept\"='run#1' "
                      "WHERE \"ID\"<=4"),
              SQLITE_OK);
  }
  vars.reset();  // closed: everything in the file
  std::string bytes = ReadFile(CachePath());
  bytes.replace(18, 1, "\3");  // a header that forbids writing: read whole, set aside
  WriteFile(CachePath(), bytes);
  Restart();

  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\""), "10");
  EXPECT_EQ(db.One("SELECT group_concat(\"ID\" || ':' || \"Move ID\" || ':' || \"Move Kept\", ',') FROM \"ZQV Audit "
                   "Log\" WHERE \"Move Kept\" IS NOT NULL"),
            "1:k1:run#1,2:k2:run#1,3:k3:run#1,4:k4:run#1");
  const std::string notice = Utf8(XKeptCacheNotices(*vars).Text());
  EXPECT_EQ(notice.rfind("The audit cache was damaged and has been made anew; 6 cached entries were recovered and "
                         "none was lost.",
                         0),
            0u)
      << notice;
}

}  // namespace
