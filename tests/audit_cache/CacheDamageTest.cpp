// Every kind of damage to the cache file, found when the cache opens: what
// is recovered into the new cache, what the user is told, and what is kept
// aside. What is no damage (a lock held elsewhere, a refused access, an I/O
// error) is answered as an error and leaves the file as it is.
#include <filesystem>
#include <functional>
#include <string>

#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheVfs.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;
namespace fs = std::filesystem;

namespace {

const int kPending = 60;

// The files as a run of the plug-in left them.
struct stcFiles {
  std::string db;
  std::string log;  // the write-ahead log; empty: none
};

class CacheDamage : public CacheTest {
 protected:
  // A new run of the plug-in over an empty folder, its clock at a fixed time.
  void Fresh() {
    vars.reset();
    fs::remove_all(Folder());
    Restart();
    SetClock();
  }

  void SetClock() {
    vars->SetClock([] {
      clsDateTime now;
      now.SetAsString(AnsiString("01/02/2024 03:04:05"), AnsiString());
      return now;
    });
  }

  // Caches kPending changes, each a row of its own holding "v0", "v1", ...,
  // and ends the run: killed (the files as they were after the last
  // capture, its log holding every capture since the cache was made) or
  // closed (everything checkpointed into the file, no log).
  stcFiles CacheAndEnd(bool killed) {
    UniStringList ids = Lines({"Amount=3"}), types = Lines({"Amount=Number"});
    for (int i = 0; i < kPending; ++i) {
      XRecord record({{"Amount", "v" + std::to_string(i)}});
      stcEntry entry;
      entry.recordID = i + 1;
      EXPECT_EQ(Utf8(Audit(record.Get(), entry, nullptr, &ids, &types)), "");
    }
    stcFiles files;
    if (killed) files = {ReadFile(CachePath()), ReadFile(CachePath() + "-wal")};
    vars.reset();  // the last connection's close checkpoints and removes the log
    if (!killed) files.db = ReadFile(CachePath());
    EXPECT_FALSE(killed ? files.log.empty() : FileExists(CachePath() + "-wal"));
    Restart();
    SetClock();
    return files;
  }

  // Puts files in place of the cache's.
  void Put(const stcFiles& files) {
    WriteFile(CachePath(), files.db);
    fs::remove(CachePath() + "-shm");
    if (files.log.empty()) {
      fs::remove(CachePath() + "-wal");
    } else {
      WriteFile(CachePath() + "-wal", files.log);
    }
  }

  // The values of the new cache's rows, in their order, joined by ",".
  std::string Values() {
    XInspect db(CachePath());
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    const std::string values = db.One("SELECT group_concat(\"Field Value\", ',') FROM \"ZQV Audit Log\"");
    return values == "(null)" ? "" : values;
  }

  std::string Kept() const { return zqvtest::NativeJoin(Folder(), "cache.db.bad-20240102-030405"); }
};

// "v0,v1,...": the first `count` values.
std::string FirstValues(int count) {
  std::string values;
  for (int i = 0; i < count; ++i) values += (i ? ",v" : "v") + std::to_string(i);
  return values;
}

// Writes bytes into a text at an offset.
void Patch(std::string* bytes, std::size_t offset, const std::string& with) { bytes->replace(offset, with.size(), with); }

TEST_F(CacheDamage, DamageIsSetAsideWithWhatCanBeReadAndTheUserTold) {
  const std::string unknown = "0 cached entries were recovered; cached entries may have been lost (how many "
                              "cannot be known). The damaged file was kept as ";
  const struct stcCase {
    const char* name;
    bool killed;  // else closed
    std::function<void(stcFiles*)> damage;
    int recovered;       // rows in the new cache
    std::string notice;  // after "The audit cache was "; empty: no notice and nothing kept aside
  } cases[] = {
      // SQLite answers "unsupported file format", a plain error.
      {"an unknown schema format number", false, [](stcFiles* f) { Patch(&f->db, 44, std::string("\0\0\0\6", 4)); },
       0, "damaged and has been made anew; " + unknown},
      // SQLite answers "file is not a database".
      {"no header, no log", false, [](stcFiles* f) { Patch(&f->db, 0, std::string(100, 'Z')); }, 0,
       "damaged and has been made anew; " + unknown},
      {"an unreadable page size", false, [](stcFiles* f) { Patch(&f->db, 16, std::string("\0\3", 2)); }, 0,
       "damaged and has been made anew; " + unknown},
      // SQLite reads the file but would never write it: every row is read.
      {"a header that forbids writing", false, [](stcFiles* f) { Patch(&f->db, 18, "\3"); }, kPending,
       "damaged and has been made anew; 60 cached entries were recovered and none was lost. The damaged file was "
       "kept as "},
      // The log holds the header page, and SQLite reads that one: no damage.
      {"no header, the log holding it", true, [](stcFiles* f) { Patch(&f->db, 0, std::string(100, 'Z')); },
       kPending, ""},
      // SQLite would take these for a new database (and delete the log).
      {"emptied, its log beside it", true, [](stcFiles* f) { f->db.clear(); }, 0,
       "found emptied and has been made anew; cached entries may have been lost (how many cannot be known). The "
       "emptied file was kept as "},
      {"emptied, without its log", true, [](stcFiles* f) { f->db.clear(), f->log.clear(); }, 0,
       "found emptied and has been made anew; cached entries may have been lost (how many cannot be known). The "
       "emptied file was kept as "},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    stcFiles files = CacheAndEnd(c.killed);
    c.damage(&files);
    Put(files);
    const std::size_t logStart = Log().size();

    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_EQ(Values(), FirstValues(c.recovered));
    const std::string notice = Utf8(vars->m_ustrCacheNotice);
    if (c.notice.empty()) {
      EXPECT_EQ(notice, "");
      EXPECT_FALSE(fs::exists(Kept()));
      continue;
    }
    std::string expected = "The audit cache was " + c.notice + Kept();
    if (!files.log.empty() && files.db.empty()) expected += ", its log as " + Kept() + "-wal";
    EXPECT_EQ(notice, expected + ".");
    EXPECT_NE(Log().find("Err : Audit cache: " + expected, logStart), std::string::npos) << Log();
    // The damaged file is kept as it was, with its log, never deleted.
    EXPECT_TRUE(ReadFile(Kept()) == files.db);
    // (Where there was none, the opening may have left an empty one.)
    EXPECT_TRUE(ReadFile(Kept() + "-wal") == files.log) << ReadFile(Kept() + "-wal").size();
    // The new cache takes captures.
    EXPECT_EQ(Utf8(Access(stcEntry())), "");
    XInspect db(CachePath());
    EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Access Log\""), "1");
  }
}

// A file that may be sound stays where it is and the answer is an error,
// tried again at the next call: another process may be writing into it.
TEST_F(CacheDamage, NoDamageIsAnsweredAsAnErrorAndLeavesTheFile) {
  struct XNoFault {
    ~XNoFault() { SetCacheFileFault(nullptr); }
  } noFault;
  const struct stcCase {
    const char* name;
    int (*fault)(enumCacheFileCall, const char*);
    const char* why;  // SQLite's reason in the trace
  } cases[] = {
      {"locked by another connection", nullptr, "5 (database is locked)"},
      {"the folder refuses access",
       [](enumCacheFileCall call, const char*) { return call == cfcOpen ? SQLITE_CANTOPEN : SQLITE_OK; },
       "14 (unable to open database file)"},
      {"an I/O error", [](enumCacheFileCall call, const char*) { return call == cfcRead ? SQLITE_IOERR_READ : SQLITE_OK; },
       "10 (disk I/O error)"},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const stcFiles files = CacheAndEnd(false);
    {
      XInspect other(CachePath());
      if (!c.fault) {
        ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM sqlite_master;"), SQLITE_OK);
      }
      SetCacheFileFault(c.fault);
      EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not open cache db.");
      SetCacheFileFault(nullptr);
      EXPECT_EQ(vars->m_udtCacheDB, nullptr);
      EXPECT_NE(Log().find(std::string("returned: ") + c.why), std::string::npos) << Log();
    }
    EXPECT_EQ(Utf8(vars->m_ustrCacheNotice), "");
    EXPECT_FALSE(fs::exists(Kept()));
    EXPECT_TRUE(ReadFile(CachePath()) == files.db);
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_EQ(Values(), FirstValues(kPending));
  }
}

// An empty file that is being made is no emptied cache and stays for SQLite:
// one that another connection holds (an older version making it). A new
// cache whose making fails before its first write (as on a full disk) leaves
// no file of the cache's name behind, and nothing beside it: the next call
// makes it anew, and nothing is told.
TEST_F(CacheDamage, AnEmptyFileBeingMadeIsNoEmptiedCache) {
  struct XNoFault {
    ~XNoFault() { SetCacheFileFault(nullptr); }
  } noFault;
  SetClock();
  MakeFolder();
  WriteFile(CachePath(), "");
  {
    XInspect other(CachePath());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; CREATE TABLE \"Other\" (x);"), SQLITE_OK);
    EXPECT_NE(Utf8(vars->SetupCacheDB()), "");
    ASSERT_EQ(other.Exec("COMMIT;"), SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  {
    XInspect db(CachePath());
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name='Other'"), "1");
  }

  Fresh();
  // No journal can be made: the new file gets no byte.
  SetCacheFileFault([](enumCacheFileCall call, const char* path) {
    const std::string name(path);
    return call == cfcOpen && name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0 ? SQLITE_CANTOPEN
                                                                                                   : SQLITE_OK;
  });
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not create cache tables.");
  EXPECT_FALSE(fs::exists(CachePath()));
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 0);
  SetCacheFileFault(nullptr);
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");

  EXPECT_EQ(Utf8(vars->m_ustrCacheNotice), "");
  EXPECT_FALSE(fs::exists(Kept()));
  EXPECT_EQ(Values(), "");
}

}  // namespace
