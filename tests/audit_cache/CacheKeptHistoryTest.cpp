// The repeat check's look at the kept rows of a change's key: what it asks
// the log and the cache, change after change.
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "audit/cache/CacheKeptHistory.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;

namespace {

const std::string kFile = "Sales", kNoPath, kNoID;
const std::string kRun = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";    // this run
const std::string kOther = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";  // a run that kept rows and ended
const long kSecond = 1700000000;

class KeptHistory : public CacheTest {
 protected:
  KeptHistory() {
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    key.strKey = "1\r7\r3";
    key.intFieldID = 7;
    key.intRecordID = 1;
    key.vecTableIDs = {3};
  }

  // `count` kept rows of the key (of record `record`; values "v<i>", claims
  // "<prefix><i>") kept by `keeper`, in one host second.
  void Keep(int count, const std::string& keeper, const std::string& prefix, long second = kSecond,
            long record = 1) {
    XInspect db(vars->m_udtCacheDB);
    ASSERT_EQ(db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(count) +
                      ") INSERT INTO \"ZQV Audit Log\" (\"File Name\", \"Field ID\", \"Record ID\", \"Table ID\", "
                      "\"Table Name\", \"Action\", \"Host Timestamp\", \"Field Value\", \"Move ID\", \"Move Run\", "
                      "\"Move Kept\") SELECT '" +
                      kFile + "', 7, " + std::to_string(record) + ", 3, 'Invoices', 'Change', " +
                      std::to_string(second) + ", 'v' || i, '" + prefix + "' || i, '" + keeper + "', '" + keeper +
                      "#1' FROM n"),
              SQLITE_OK);
  }

  // The look of one change, the log's newest record of the key at `second`
  // under `newestID`: the value of the kept row that counts ("" where none).
  std::string Look(const std::string& newestID = "logged", long second = kSecond) {
    stcLoggedNewest logged;
    logged.bolFound = true;
    logged.intHostSeconds = (unsigned long)second;
    logged.ustrLogID = UniString(newestID.c_str());
    const auto inLog = [&](const std::vector<UniString>& ids, std::vector<bool>* found) {
      ++lookUps;
      for (const UniString& id : ids) {
        asked.push_back(Utf8(id));
        found->push_back(log.count(Utf8(id)) != 0);
      }
      return UniString();
    };
    const auto unwritten = [](const stcCacheEntry&) { return false; };
    stcKeptNewest newest;
    XKeptHistory look;  // one a mover's call, as the mover makes it
    const UniString error =
        look.Newest(vars->m_udtCacheDB, {kFile, kNoPath, kNoID, kRun, memory}, key, logged, inLog, unwritten, &newest);
    EXPECT_EQ(Utf8(error), "");
    return newest.bolFound ? Utf8(newest.ustrValue) : std::string();
  }

  stcKeptHistoryKey key;
  stcKeptHistoryMemory memory;  // the run's, of the queue
  std::set<std::string> log;    // the "ID"s the log holds
  std::vector<std::string> asked;
  int lookUps = 0;
};

// Many kept rows of the key in the log's newest second: the first change
// asks the log of each once, in a few look-ups, and finds the one the cut
// took, though rows before it are in the log; later changes ask nothing.
TEST_F(KeptHistory, AsksTheLogOfAKeptRowOnceAndFindsTheMissingOneBehindRowsInTheLog) {
  Keep(1000, kOther, "id");
  for (int i = 1; i <= 1000; ++i)
    if (i != 10) log.insert("id" + std::to_string(i));
  EXPECT_EQ(Look("id1000"), "v10");
  EXPECT_EQ(asked.size(), 999u);  // the newest record's own row needs no look-up
  EXPECT_LT(lookUps, 20);
  const std::size_t first = asked.size();
  for (int change = 0; change < 100; ++change) EXPECT_EQ(Look("id1000"), "v10");
  EXPECT_EQ(asked.size(), first);
}

// A row met missing counts until its claim changes; then the log is asked
// again, once: added again there, it no longer counts. Rows this run keeps
// are never looked at.
TEST_F(KeptHistory, AsksAgainOnlyWhereAMissingRowsClaimChanged) {
  Keep(3, kOther, "id");
  Keep(5, kRun, "mine");
  log = {"id1", "id2"};
  EXPECT_EQ(Look("id2"), "v3");
  EXPECT_EQ(asked, (std::vector<std::string>{"id3"}));
  EXPECT_EQ(Look("id2"), "v3");
  EXPECT_EQ(asked.size(), 1u);
  // Another copy that may confirm it claims the row and adds its record.
  XInspect db(vars->m_udtCacheDB);
  ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Move Run\"='" + std::string(32, 'c') +
                    "' WHERE \"Move ID\"='id3'"),
            SQLITE_OK);
  log.insert("id3");
  EXPECT_EQ(Look("id2"), "");
  EXPECT_EQ(asked, (std::vector<std::string>{"id3", "id3", "id1"}));
  EXPECT_EQ(Look("id2"), "");
  EXPECT_EQ(asked.size(), 3u);
}

// An older writer's negative stored time stands for a time past every
// positive one: its rows count first, newest first, also when they are met
// across several changes, down to a crafted lowest stored time, which ends
// the walk's part cleanly.
TEST_F(KeptHistory, NegativeStoredTimesAreNewerThanEveryPositiveOne) {
  Keep(1, kOther, "positive");
  Keep(1, kOther, "negative", -5);
  Keep(1, kOther, "lowest", (std::numeric_limits<long>::min)());
  XInspect db(vars->m_udtCacheDB);
  ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Field Value\"=\"Move ID\""), SQLITE_OK);
  // A row's record added again by another copy: its claim changes first.
  const auto addedAgain = [&](const std::string& id) {
    log.insert(id);
    ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Move Run\"='" + std::string(32, 'c') +
                      "' WHERE \"Move ID\"='" + id + "'"),
              SQLITE_OK);
  };
  EXPECT_EQ(Look("logged", 0), "negative1");
  addedAgain("negative1");
  EXPECT_EQ(Look("logged", 0), "lowest1");
  addedAgain("lowest1");
  EXPECT_EQ(Look("logged", 0), "positive1");
  EXPECT_EQ(asked, (std::vector<std::string>{"negative1", "negative1", "lowest1", "lowest1", "positive1"}));
}

// Each part of the walk is read through an index in the look's order, from
// the key's first row on: no sort, no other index (an older version's among
// them, which a cache may still hold), for a record's field and for a global
// field, whatever the occurrences.
TEST_F(KeptHistory, EveryLookReadsAnIndexOfTheKeptRowsInItsOrder) {
  XInspect db(vars->m_udtCacheDB);
  ASSERT_EQ(db.Exec("CREATE INDEX \"ZQV Audit Log Kept by Field\" ON \"ZQV Audit Log\" (\"File Name\", \"Field ID\", "
                    "\"Table ID\", \"Record ID\", \"Host Timestamp\") WHERE \"Move Kept\" IS NOT NULL"),
            SQLITE_OK);
  Keep(200, kOther, "id");
  Keep(200, kOther, "other", kSecond, 2);
  ASSERT_EQ(db.Exec("ANALYZE"), SQLITE_OK);
  for (const bool global : {false, true}) {
    for (const std::size_t tables : {std::size_t(1), std::size_t(3)}) {
      for (const XKeptHistory::enumLook look : {XKeptHistory::enumLook::second, XKeptHistory::enumLook::range}) {
        std::string plan;
        for (const auto& row : db.Rows("EXPLAIN QUERY PLAN " + XKeptHistory::LookSQL(look, tables, global)))
          plan += row.back() + "\n";
        const std::string index = global ? "ZQV Audit Log Kept by Field and Time" : "ZQV Audit Log Kept by Record";
        EXPECT_NE(plan.find("USING INDEX " + index + " ("), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
      }
    }
  }
}

}  // namespace
