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

class KeptRowsCache : public CacheTest {
 protected:
  // Ten changes of "Amount", records 1 to 10, captured into the cache.
  void CaptureTenAmounts() {
    UniStringList ids = Lines({"Amount=3"}), types = Lines({"Amount=Number"});
    for (int i = 0; i < 10; ++i) {
      XRecord record({{"Amount", "v" + std::to_string(i)}});
      stcEntry entry;
      entry.recordID = i + 1;
      ASSERT_EQ(Utf8(Audit(record.Get(), entry, nullptr, &ids, &types)), "");
    }
  }
};

TEST_F(KeptRowsCache, ASalvageCarriesKeptRowsAndCountsOnlyTheEntriesThatWait) {
  vars->SetClock([] {
    clsDateTime now;
    now.SetAsString(AnsiString("01/02/2024 03:04:05"), AnsiString());
    return now;
  });
  CaptureTenAmounts();
  if (HasFatalFailure()) return;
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

// A cache whose rows were all kept (their records are in the log) loses the
// page that held them: the rows that cannot be read are no entries that
// waited. The index by file name, still whole, counts the rows that wait,
// and none did: none is told as lost. Beside an older index, which counts
// every row, the notice speaks of rows that could not be read, never of
// entries that will not reach the log.
class KeptRowsSalvage : public KeptRowsCache, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptRowsSalvage, ToldsNoEntryAsLostForGood) {
  const bool olderIndex = GetParam();
  CaptureTenAmounts();
  if (HasFatalFailure()) return;
  long long page = 0, pageSize = 0;
  {
    XInspect db(vars->m_udtCacheDB);
    ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Move ID\"='k' || \"ID\", \"Move Kept\"='run#1'"), SQLITE_OK);
    if (olderIndex) {
      ASSERT_EQ(db.Exec("DROP INDEX \"ZQV Audit Log by File\"; CREATE INDEX \"ZQV Audit Log by File\" ON \"ZQV "
                        "Audit Log\" (\"File Name\", \"ID\");"),
                SQLITE_OK);
    }
    page = std::stoll(db.One("SELECT rootpage FROM sqlite_master WHERE name='ZQV Audit Log'"));
    pageSize = std::stoll(db.One("SELECT page_size FROM pragma_page_size"));
  }
  vars.reset();  // closed: everything in the file
  std::string bytes = ReadFile(CachePath());
  bytes.replace(std::size_t((page - 1) * pageSize), std::size_t(pageSize), std::string(std::size_t(pageSize), '\0'));
  WriteFile(CachePath(), bytes);
  Restart();

  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  const std::string notice = Utf8(XKeptCacheNotices(*vars).Text());
  const std::string told = notice.substr(0, notice.find(" The damaged file was kept as "));
  EXPECT_EQ(told, olderIndex ? "The audit cache was damaged and has been made anew; none of its 10 cached rows could "
                               "be read; any of them not yet in the audit log will not reach it."
                             : "The audit cache was damaged and has been made anew; no entry waited in it (the rows "
                               "that could not be read were in the audit log already), so none was lost.")
      << notice;
}

INSTANTIATE_TEST_SUITE_P(Indexes, KeptRowsSalvage, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "AnOlderIndex" : "TheIndexByFileName");
});

}  // namespace
