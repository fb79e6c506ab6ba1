// A damaged cache at opening: a broken index is rebuilt, so every pending
// entry is found again; a file that is still damaged is made anew with every
// row that could be read, and the user is told what was recovered.
#include <fstream>
#include <string>

#include "audit/cache/CacheNotices.h"
#include "audit/cache/CacheSchema.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;

namespace {

// Writes bytes into a file at an offset, leaving the rest as it is.
void Overwrite(const std::string& path, long long offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// A big-endian number of `size` bytes at an offset of the bytes.
unsigned Number(const std::string& bytes, std::size_t at, int size) {
  unsigned value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + std::size_t(i)));
  return value;
}

class CacheRepair : public CacheTest {
 protected:
  // Caches `count` changes of one field, each in a row of its own, and ends
  // the run (the cache is closed).
  void CacheChanges(int count, const std::string& value) { CacheChanges(std::vector<std::string>(count, value)); }
  // The same, each change holding its own value and its number.
  void CacheChanges(const std::vector<std::string>& values) {
    UniStringList ids = Lines({"Amount=3"}), types = Lines({"Amount=Number"});
    for (std::size_t i = 0; i < values.size(); ++i) {
      XRecord record({{"Amount", values[i] + std::to_string(i)}});
      stcEntry entry;
      entry.recordID = std::int64_t(i) + 1;
      ASSERT_EQ(Utf8(Audit(record.Get(), entry, nullptr, &ids, &types)), "");
    }
    Restart();
  }

  // The closed cache's page size, and where the root page of a table or an
  // index begins in its bytes.
  struct stcRoot {
    std::size_t offset = 0, pageSize = 0;
  };
  stcRoot RootOf(const std::string& name) {
    XInspect db(CachePath());
    stcRoot root;
    root.pageSize = std::stoul(db.One("PRAGMA page_size"));
    root.offset = (std::stoul(db.One("SELECT rootpage FROM sqlite_master WHERE name='" + name + "'")) - 1) *
                  root.pageSize;
    return root;
  }

  // The rows of the audit table of "Sales" that a statement through the
  // file's index finds.
  std::string IndexedCount() {
    XInspect db(CachePath());
    return db.One("SELECT count(*) FROM \"ZQV Audit Log\" INDEXED BY \"ZQV Audit Log by File\" WHERE \"File Name\"='Sales'");
  }
};

// The root page of the index overwritten: the index answered 0 and the
// entries never moved. Opening again finds them all, and nothing was lost.
TEST_F(CacheRepair, ABrokenIndexIsRebuiltAndHidesNothing) {
  CacheChanges(12, "v");
  Overwrite(CachePath(), RootOf("ZQV Audit Log by File").offset + 8, std::string(200, '\0'));

  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(IndexedCount(), "12");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.One("SELECT group_concat(\"Field Value\", ',') FROM \"ZQV Audit Log\""),
            "v0,v1,v2,v3,v4,v5,v6,v7,v8,v9,v10,v11");
  EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()).find("were lost"), std::string::npos) << Utf8(XKeptCacheNotices(*vars).Text());
}

// A cache cut short (its last pages gone): the rows still there move into a
// new cache, in their order and with their IDs; the damaged file is kept; the
// notice for the next StartupFile says how many were recovered.
TEST_F(CacheRepair, ATruncatedCacheKeepsEveryRowThatCanBeRead) {
  CacheChanges(40, std::string(1500, 'x'));
  const std::string whole = ReadFile(CachePath());
  WriteFile(CachePath(), whole.substr(0, whole.size() * 3 / 4));

  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
  const long long recovered = std::stoll(db.One("SELECT count(*) FROM \"ZQV Audit Log\""));
  EXPECT_GT(recovered, 0);
  EXPECT_LT(recovered, 40);
  // Every recovered row is whole and keeps its ID.
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Field Value\"='" + std::string(1500, 'x') +
                   "' || (\"ID\" - 1)"),
            std::to_string(recovered));
  const std::string notice = Utf8(XKeptCacheNotices(*vars).Text());
  // The damaged file's index still counted every row: the number lost is known.
  EXPECT_NE(notice.find(std::to_string(recovered) + " cached entries were recovered; " +
                        std::to_string(40 - recovered) + " cached entries were lost"),
            std::string::npos)
      << notice;
  EXPECT_NE(notice.find("cache.db.bad-"), std::string::npos) << notice;
  EXPECT_NE(Log().find("Err : Audit cache: The audit cache was damaged"), std::string::npos) << Log();
}

// A damaged table whose scan gives one page of rows twice and never reaches
// the page after it (its parent points twice to the first), while the index
// still counts every row: rebuilding the index would count the rows read
// twice, and the file is salvaged as it was found. The user is told exactly
// how many were lost.
TEST_F(CacheRepair, TheLossIsCountedInTheFileAsItWasFound) {
  // Rows of these sizes fill the table's leaf pages unevenly: the second
  // holds fewer rows than the third.
  CacheChanges({std::string(1800, 'a'), std::string(1800, 'b'), std::string(3200, 'c'), std::string(1000, 'd'),
                std::string(1000, 'e'), std::string(1000, 'f'), std::string(1800, 'g'), std::string(1800, 'h'),
                std::string(1800, 'i'), std::string(1800, 'j')});
  const stcRoot root = RootOf("ZQV Audit Log");
  const std::size_t page = root.offset, pageSize = root.pageSize;
  std::string bytes = ReadFile(CachePath());
  // The root is an interior page: after its header of 12 bytes the places
  // of its cells, each cell beginning with the number of its child page.
  ASSERT_EQ(static_cast<unsigned char>(bytes.at(page)), 0x05u);
  ASSERT_GE(Number(bytes, page + 3, 2), 3u);
  const auto child = [&](int cell) { return page + Number(bytes, page + 12 + 2 * std::size_t(cell), 2); };
  const auto cells = [&](std::size_t leaf) { return Number(bytes, (leaf - 1) * pageSize + 3, 2); };
  const unsigned second = Number(bytes, child(1), 4), third = Number(bytes, child(2), 4);
  ASSERT_NE(cells(second), cells(third));
  bytes.replace(child(2), 4, bytes.substr(child(1), 4));
  WriteFile(CachePath(), bytes);

  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  const long long lost = cells(third);
  EXPECT_NE(Utf8(XKeptCacheNotices(*vars).Text())
                .find("damaged and has been made anew; " + std::to_string(10 - lost) + " cached entries were recovered; " +
                      std::to_string(lost) + " cached entries were lost"),
            std::string::npos)
      << Utf8(XKeptCacheNotices(*vars).Text());
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\""), std::to_string(10 - lost));
}

// Two rows under one ID (a cell's rowid changed to an earlier row's), both
// kept after their records reached the log, beside entries that wait: the
// later is carried under an ID of the new cache's, and counted, as every
// kept row carried, neither as recovered nor as lost.
TEST_F(CacheRepair, AKeptRowCarriedUnderANewIDIsNoEntryRecovered) {
  CacheChanges(10, "v");
  {
    XInspect db(CachePath());
    ASSERT_EQ(db.Exec("UPDATE \"ZQV Audit Log\" SET \"Move ID\"='k' || \"ID\", \"Move Kept\"='run#1' "
                      "WHERE \"ID\"<=5"),
              SQLITE_OK);
  }
  const std::size_t page = RootOf("ZQV Audit Log").offset;
  std::string bytes = ReadFile(CachePath());
  // The table's one page, a leaf: the fifth cell's rowid (after the varint
  // of its payload's size) becomes 3.
  ASSERT_EQ(static_cast<unsigned char>(bytes.at(page)), 0x0Du);
  ASSERT_EQ(Number(bytes, page + 3, 2), 10u);
  std::size_t cell = page + Number(bytes, page + 8 + 2 * 4, 2);
  while (static_cast<unsigned char>(bytes.at(cell)) & 0x80) ++cell;
  ASSERT_EQ(static_cast<unsigned char>(bytes.at(cell + 1)), 5u);
  bytes[cell + 1] = 3;
  WriteFile(CachePath(), bytes);

  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NOT NULL"), "5");
  EXPECT_EQ(db.One("SELECT \"Move ID\" FROM \"ZQV Audit Log\" WHERE \"ID\">10"), "k5");
  const std::string notice = Utf8(XKeptCacheNotices(*vars).Text());
  EXPECT_EQ(notice.rfind("The audit cache was damaged and has been made anew; 5 cached entries were recovered and "
                         "none was lost.",
                         0),
            0u)
      << notice;
}

}  // namespace
