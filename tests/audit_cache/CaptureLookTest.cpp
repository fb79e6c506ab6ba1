// The look-ups with which the mover judges a capture: what each answers, and
// that each reads the captures of one capture or one record through the
// index of the captures, never the rows of the file's whole queue.
#include <string>
#include <vector>

#include "audit/cache/CacheMoveChecks.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;

namespace {

class CaptureLook : public CacheTest {
 protected:
  CaptureLook() { EXPECT_EQ(Utf8(vars->SetupCacheDB()), ""); }

  // One capture of a record as the cache keeps it: `fields` rows, the first
  // carrying "Capture Rows"; the capture before it (NULL for none) and what
  // it found (NULL: a text with an ID, or Init's). `kept`: the mover keeps
  // its rows.
  void Capture(const std::string& file, long record, long table, const std::string& id, const std::string& before,
               const std::string& found, int fields = 3, const std::string& action = "Change", bool kept = false) {
    XInspect db(vars->m_udtCacheDB);
    for (int field = 1; field <= fields; ++field)
      ASSERT_EQ(db.Exec("INSERT INTO \"ZQV Audit Log\" (\"File Name\", \"Record ID\", \"Table ID\", \"Field ID\", "
                        "\"Action\", \"Capture ID\", \"Capture Before\", \"Capture Found\", \"Capture Rows\", "
                        "\"Move Kept\") VALUES ('" +
                        file + "', " + std::to_string(record) + ", " + std::to_string(table) + ", " +
                        std::to_string(field) + ", '" + action + "', '" + id + "', " + before + ", " + found + ", " +
                        (field == 1 ? std::to_string(fields) : "NULL") + ", " + (kept ? "'k#1'" : "NULL") + ")"),
                SQLITE_OK);
  }

  // The capture IDs (or 1s) a look answers, the queue "Sales" with no path
  // or ID, and the rest of its parameters from ?4 on.
  std::vector<std::string> Answer(enumCaptureLook look, const std::vector<std::string>& parameters) {
    XInspect db(vars->m_udtCacheDB);
    std::string sql = CaptureLookSQL(look);
    const std::vector<std::string> queue{"'Sales'", "''", "''"};
    for (int at = int(queue.size() + parameters.size()); at >= 1; --at) {
      const std::string mark = "?" + std::to_string(at);
      const std::string value = at <= 3 ? queue[std::size_t(at - 1)] : parameters[std::size_t(at - 4)];
      for (std::size_t found = sql.find(mark); found != std::string::npos; found = sql.find(mark, found))
        sql.replace(found, mark.size(), value);
    }
    std::vector<std::string> ids;
    for (const auto& row : db.Rows(sql + (look == enumCaptureLook::namedAsBefore ? "" : " ORDER BY 1")))
      ids.push_back(row[0]);
    return ids;
  }
};

// Each look answers the captures of its own record and occurrence in its own
// queue, kept rows' captures among them, and nothing of the others.
TEST_F(CaptureLook, EachLookAnswersTheCapturesOfItsRecord) {
  // Record 5 through occurrence 3: a first capture, Init's, another first
  // capture (kept), and two made from the first.
  Capture("Sales", 5, 3, "first", "NULL", "''");
  Capture("Sales", 5, 3, "init", "NULL", "NULL", 3, "Init");
  Capture("Sales", 5, 3, "again", "NULL", "''", 3, "Change", /*kept=*/true);
  Capture("Sales", 5, 3, "next", "'first'", "NULL");
  Capture("Sales", 5, 3, "other", "'first'", "NULL", 2, "Change", /*kept=*/true);
  // What the looks pass over: a capture that found a text without an ID
  // (a client without the plug-in writes one), the record's captures
  // through another occurrence, another record's, and another file's.
  Capture("Sales", 5, 3, "question", "NULL", "'?'");
  Capture("Sales", 5, 4, "twin", "NULL", "''");
  Capture("Sales", 6, 3, "neighbour", "NULL", "''");
  Capture("Sales", 6, 3, "neighbour next", "'first'", "NULL");
  Capture("Orders", 5, 3, "elsewhere", "NULL", "''");
  Capture("Orders", 5, 3, "elsewhere next", "'first'", "NULL");

  EXPECT_EQ(Answer(enumCaptureLook::sameEmptyState, {"5", "3", "'first'"}),
            (std::vector<std::string>{"again", "init"}));
  EXPECT_EQ(Answer(enumCaptureLook::sameBefore, {"'first'", "'next'", "5"}), (std::vector<std::string>{"other"}));
  EXPECT_EQ(Answer(enumCaptureLook::namedAsBefore, {"'first'"}), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Answer(enumCaptureLook::namedAsBefore, {"'next'"}), (std::vector<std::string>{}));
}

// Beside many records of one queue, each look goes through the index of the
// captures by the capture before, record and occurrence, also the look for a
// capture made from an empty trigger (where the index by file would read the
// whole queue).
TEST_F(CaptureLook, EachLookReadsAnIndexOfItsRecordsCaptures) {
  {
    XInspect db(vars->m_udtCacheDB);
    // 2,000 records, each with its first capture and two edits after it,
    // half of them kept; every field captured, as the host's captures are.
    ASSERT_EQ(db.Exec("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000), "
                      "c(j) AS (VALUES (0), (1), (2)), f(k) AS (VALUES (1), (2), (3), (4)) "
                      "INSERT INTO \"ZQV Audit Log\" (\"File Name\", \"Record ID\", \"Table ID\", \"Field ID\", "
                      "\"Action\", \"Capture ID\", \"Capture Before\", \"Capture Found\", \"Capture Rows\", "
                      "\"Move Kept\") SELECT 'Sales', i, 3, k, 'Change', i || '-' || j, "
                      "CASE j WHEN 0 THEN NULL ELSE i || '-' || (j - 1) END, CASE j WHEN 0 THEN '' END, "
                      "CASE k WHEN 1 THEN 4 END, CASE i % 2 WHEN 0 THEN 'k#1' END FROM r, c, f"),
              SQLITE_OK);
    ASSERT_EQ(db.Exec("ANALYZE"), SQLITE_OK);
  }
  XInspect db(vars->m_udtCacheDB);
  const struct {
    enumCaptureLook look;
    const char* index;
  } looks[] = {
      {enumCaptureLook::sameEmptyState, kCacheCaptureIndex},
      {enumCaptureLook::sameBefore, kCacheCaptureIndex},
      {enumCaptureLook::namedAsBefore, kCacheCaptureIndex},
  };
  for (const auto& one : looks) {
    std::string plan;
    for (const auto& row : db.Rows("EXPLAIN QUERY PLAN " + CaptureLookSQL(one.look))) plan += row.back() + "\n";
    EXPECT_NE(plan.find(std::string("USING INDEX ") + one.index + " ("), std::string::npos) << plan;
    EXPECT_EQ(plan.find("by File"), std::string::npos) << plan;
  }
  EXPECT_EQ(Answer(enumCaptureLook::sameEmptyState, {"1200", "3", "'x'"}), (std::vector<std::string>{"1200-0"}));
}

}  // namespace
