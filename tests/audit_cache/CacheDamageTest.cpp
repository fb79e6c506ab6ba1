// Every kind of damage to the cache file, found when the cache opens: what
// is recovered into the new cache, what the user is told, and what is kept
// aside. What is no damage (a lock held elsewhere, a refused access, an I/O
// error) is answered as an error and leaves the file as it is.
#include <filesystem>
#include <functional>
#include <string>

#include "audit/cache/CacheNotices.h"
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
  const std::string unknown = "no cached entry could be read from it, and whatever entries waited in it are lost "
                              "(how many cannot be known). The damaged file was kept as ";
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
    const std::string notice = Utf8(XKeptCacheNotices(*vars).Text());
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

// What the cache keeps for the user beside its entries (a notice not told
// yet, a refused custom log field, entries moved without one) is carried
// into the new cache with them.
TEST_F(CacheDamage, WhatIsStillToBeToldIsCarriedIntoTheNewCache) {
  Fresh();
  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect kept(vars->m_udtCacheDB);
  ASSERT_EQ(kept.Exec("INSERT INTO \"ZQV Cache Notices\" (\"Notice\") VALUES ('told later');"
                      "INSERT INTO \"ZQV Refused Fields\" VALUES ('F.zqv', '/p', 'id', 'ZQV Audit Log', 'Shelf::Row', "
                      "'no (11)');"
                      "INSERT INTO \"ZQV Logged Without\" (\"File Name\", \"File Path\", \"File ID\", "
                      "\"Table Name\", \"Field Name\", \"Logged\", \"Dropped\") VALUES ('F.zqv', '/p', 'id', "
                      "'Books', 'Shelf::Row', 3, 1);"),
            SQLITE_OK);
  stcFiles files = CacheAndEnd(false);
  Patch(&files.db, 18, "\3");  // read whole, never written: set aside
  Put(files);

  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(Values(), FirstValues(kPending));
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT group_concat(\"Notice\", '|') FROM \"ZQV Cache Notices\""),
            "told later|The audit cache was damaged and has been made anew; 60 cached entries were recovered and none "
            "was lost. The damaged file was kept as " +
                Kept() + ".");
  EXPECT_EQ(db.One("SELECT \"File Name\" || ',' || \"File Path\" || ',' || \"File ID\" || ',' || \"Log Table\" || "
                   "',' || \"Field Name\" || ',' || \"Reason\" FROM \"ZQV Refused Fields\""),
            "F.zqv,/p,id,ZQV Audit Log,Shelf::Row,no (11)");
  EXPECT_EQ(db.One("SELECT \"Table Name\" || ',' || \"Field Name\" || ',' || \"Logged\" || ',' || \"Dropped\" "
                   "FROM \"ZQV Logged Without\""),
            "Books,Shelf::Row,3,1");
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
    EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), "");
    EXPECT_FALSE(fs::exists(Kept()));
    EXPECT_TRUE(ReadFile(CachePath()) == files.db);
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_EQ(Values(), FirstValues(kPending));
  }
}

// How a damaged page of an older cache gives a row ID twice.
enum enumTwice {
  twNone,     // it does not
  twRowID,    // two rows say the same ID: the cell of row 3 says 2
  twRow,      // one row is given twice: the page points to row 2 where row 3 was
  twClaimed,  // the cell of row 3 says 2, and holds change 2 as the mover claimed it since
  twMoved,    // the cell of row 3 says 2, and holds change 2 (no capture ID) taken over by its moved file since
};

// An older version's cache, every "ID" a plain INTEGER PRIMARY KEY, whose
// audit table holds the changes "v1" to "v6" under row IDs 1 to 6 on one
// page (each change of field 3 by a capture of its own, but with twMoved,
// where they carry no capture ID), damaged as `twice` says; a table whose
// row IDs are unique cannot take the rows of a damaged one. Answers the
// file's bytes.
std::string PutOlderCache(const std::string& path, enumTwice twice) {
  long long root = 0, pageSize = 0;
  {
    XInspect db(path);
    std::string script = OlderTable(ctAuditLog, {}) + OlderTable(ctAccessLog, {}) + OlderTable(ctDeleteLog, {});
    for (int i = 1; i <= 6; ++i) {
      // Row 3 may hold a later version of change 2.
      const bool second = i == 3 && (twice == twClaimed || twice == twMoved);
      const std::string n = std::to_string(second ? 2 : i);
      const std::string capture = twice == twMoved ? "NULL" : "'run-" + n + "', 3";
      script += "INSERT INTO \"ZQV Audit Log\" (\"Action\", \"Table Name\", \"Field Value\", \"Record ID\", "
                "\"File Name\", \"File Path\", \"Move ID\", \"Move Run\", \"Capture ID\", \"Field ID\") VALUES "
                "('Change', 'Invoices', 'v" + n + "', " + n + ", " +
                (second && twice == twMoved ? "'Shop', 'file:/moved/Shop.zqvdb'" : "'Sales', NULL") + ", " +
                (second && twice == twClaimed ? "'m2', 'r'" : "NULL, NULL") + ", " +
                (twice == twMoved ? "NULL, NULL" : capture) + ");";
    }
    EXPECT_EQ(db.Exec(script), SQLITE_OK);
    root = std::stoll(db.One("SELECT rootpage FROM sqlite_master WHERE name='ZQV Audit Log'"));
    pageSize = std::stoll(db.One("PRAGMA page_size"));
  }
  std::string bytes = ReadFile(path);
  if (twice == twNone) return bytes;
  // A leaf page of a table: after its header of 8 bytes, the cells' places
  // (2 bytes each) in row ID order; a cell begins with the payload's size and
  // the row ID (one byte each here).
  const std::size_t page = std::size_t((root - 1) * pageSize);
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
  EXPECT_EQ(byte(page), 0x0Du);
  if (twice == twRow) {
    bytes.replace(page + 12, 2, bytes.substr(page + 10, 2));
  } else {
    // twRowID, twClaimed, twMoved.
    const std::size_t third = page + (std::size_t(byte(page + 12)) << 8 | byte(page + 13));
    EXPECT_LT(byte(third), 0x80u);
    EXPECT_EQ(byte(third + 1), 3u);
    bytes[third + 1] = 2;
  }
  WriteFile(path, bytes);
  return bytes;
}

// An older version's cache whose rows its one-time rebuild cannot copy (a
// damaged page gives one row ID twice) is damage: it is set aside, every row
// that reads whole is kept, the user is told, and captures go into the new
// cache. Two rows that hold different captures are both kept (the later
// under a new ID); two versions of one captured entry, which differ only in
// what was rewritten in it since (the mover's claim, the file's name and
// path after a move), are kept once: the claimed one, which the mover never
// writes twice, else the one read first.
TEST_F(CacheDamage, AnOlderCacheWhoseRowsItsRebuildCannotCopyIsSetAside) {
  const std::string unknown = "cached entries may have been lost (how many cannot be known).";
  // Each row as "ID:Field Value:File Name:Move ID" ("-" for NULL).
  const std::string others = " 4:v4:Sales:- 5:v5:Sales:- 6:v6:Sales:-";
  const std::string kept = "1:v1:Sales:- 2:v2:Sales:-" + others;
  const struct stcCase {
    const char* name;
    enumTwice twice;
    std::string told;  // how many were recovered, and lost
    std::string rows;  // the new cache's rows, in ID order
  } cases[] = {
      {"two rows with one ID", twRowID, "6 cached entries were recovered and none was lost.",
       kept + " 7:v3:Sales:- 8:after:Sales:-"},
      // The row whose place the copy took cannot be reached: the user is
      // not told that none was lost.
      {"one row given twice", twRow, "5 cached entries were recovered; " + unknown, kept + " 7:after:Sales:-"},
      {"one change in two versions, claimed since", twClaimed, "5 cached entries were recovered; " + unknown,
       "1:v1:Sales:- 2:v2:Sales:m2" + others + " 7:after:Sales:-"},
      {"one change without a capture ID in two versions, its file moved since", twMoved,
       "5 cached entries were recovered; " + unknown, kept + " 7:after:Sales:-"},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    MakeFolder();
    const std::string older = PutOlderCache(CachePath(), c.twice);
    capture->Clear();

    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    const std::string expected = std::string("The audit cache was damaged and has been made anew; ") + c.told +
                                 " The damaged file was kept as " + Kept() + ".";
    EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), expected);
    EXPECT_NE(Log().find("Err : Audit cache: " + expected), std::string::npos) << Log();
    // Kept as it was (the opening put it into the write-ahead log, which its
    // header says).
    EXPECT_TRUE(ReadFile(Kept()).substr(100) == older.substr(100));
    UniStringList ids = Lines({"Amount=3"}), types = Lines({"Amount=Number"});
    EXPECT_EQ(Utf8(Audit(XRecord({{"Amount", "after"}}).Get(), stcEntry(), nullptr, &ids, &types)), "");
    XInspect db(CachePath());
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.One("SELECT group_concat(\"ID\" || ':' || \"Field Value\" || ':' || \"File Name\" || ':' || "
                     "ifnull(\"Move ID\", '-'), ' ') FROM (SELECT * FROM \"ZQV Audit Log\" ORDER BY \"ID\")"),
              c.rows);
  }
}

// Two runs that find one damaged cache salvage it once. The other run opens
// the cache while this one salvages it (here in the same thread, so that it
// can only wait in vain): before the damaged file went aside, between the two
// moves and with the salvage in place, it waits for the salvage lock, answers
// an error and makes no cache of its own; its next call opens the new cache.
// Each time one file is kept aside, the recovered entries are there once, and
// so is the notice.
TEST_F(CacheDamage, TwoRunsSalvageOneDamagedCacheOnce) {
  static clsPluginVars* other = nullptr;
  static enumCacheSetupStep at = cssSalvageCommitted;
  static std::string answer, cachePath;
  struct XNoHook {
    ~XNoHook() { SetCacheSetupHook(nullptr); }
  } noHook;
  const struct stcCase {
    enumCacheSetupStep step;
    const char* answer;  // the other run's, while this one salvages
  } cases[] = {{cssSalvageCommitted, "Could not open cache db."}, {cssSalvageAside, "Could not open cache db."}};
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.step);
    Fresh();
    stcFiles files = CacheAndEnd(false);
    Patch(&files.db, 18, "\3");  // a header that forbids writing: every row is read
    Put(files);
    std::unique_ptr<clsPluginVars> second(new clsPluginVars());
    other = second.get();
    at = c.step;
    cachePath = c.step == cssSalvageAside ? CachePath() : std::string();
    answer = "(not called)";
    SetCacheSetupHook([](enumCacheSetupStep step) {
      if (step != at || !other) return;
      clsPluginVars* run = other;
      other = nullptr;  // once, and not inside its own opening
      answer = Utf8(run->SetupCacheDB());
      // Between the moves the cache's name stays free for the salvage.
      if (fs::exists(cachePath)) answer += " (and a cache.db in place)";
    });
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    SetCacheSetupHook(nullptr);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Utf8(second->SetupCacheDB()), "");

    EXPECT_EQ(Values(), FirstValues(kPending));
    EXPECT_EQ(Utf8(XKeptCacheNotices(*second).Text()),
              "The audit cache was damaged and has been made anew; 60 cached entries were recovered and none was "
              "lost. The damaged file was kept as " + Kept() + ".");
    EXPECT_TRUE(ReadFile(Kept()) == files.db);
    EXPECT_FALSE(fs::exists(Kept() + "-2"));  // no second file set aside
    EXPECT_FALSE(fs::exists(zqvtest::NativeJoin(Folder(), "cache.db.salvage")));
  }
}

// Another connection holds the damaged file's write lock (another copy that
// still writes into it) for longer than a salvage waits: the salvage reads
// nothing, answers the usual error and leaves every file as it is. Once the
// writer is done, the next opening salvages the file with what it wrote.
// This run finds the file damaged through its reads of the cache's file
// layer, which answer SQLITE_CORRUPT until the salvage has committed; the
// other connection and the salvage read it whole.
TEST_F(CacheDamage, ASalvageWaitsForAnotherCopysWriteIntoTheDamagedFile) {
  static bool damaged = false;
  struct XNoFault {
    ~XNoFault() {
      SetCacheFileFault(nullptr);
      SetCacheSetupHook(nullptr);
    }
  } noFault;
  Fresh();
  Put(CacheAndEnd(false));
  SetCacheFileFault([](enumCacheFileCall call, const char* path) {
    const std::string name(path);
    const bool cache = name.size() >= 8 && name.compare(name.size() - 8, 8, "cache.db") == 0;
    return damaged && call == cfcRead && cache ? SQLITE_CORRUPT : SQLITE_OK;
  });
  SetCacheSetupHook([](enumCacheSetupStep step) {
    if (step == cssSalvageCommitted) damaged = false;
  });
  damaged = true;
  {
    XInspect writer(CachePath());
    ASSERT_EQ(writer.Exec("BEGIN IMMEDIATE; "
                          "UPDATE \"ZQV Audit Log\" SET \"Field Value\"='w0' WHERE \"Field Value\"='v0';"),
              SQLITE_OK);
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not open cache db.");
    EXPECT_EQ(vars->m_udtCacheDB, nullptr);
    EXPECT_EQ(LeftInFolder(), (std::vector<std::string>{"Runs", "cache.db", "cache.db-shm", "cache.db-wal"}));
    ASSERT_EQ(writer.Exec("COMMIT;"), SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_FALSE(damaged);
  EXPECT_EQ(Values(), "w0," + FirstValues(kPending).substr(3));
  EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()),
            "The audit cache was damaged and has been made anew; 60 cached entries were recovered and none was lost. "
            "The damaged file was kept as " + Kept() + ".");
}

// The rebuild of an older cache stopped by the disk (full, or answering an
// error) says nothing of the file: the answer is an error, the file stays as
// it is, and the next call rebuilds it.
TEST_F(CacheDamage, AnOlderCacheWhoseRebuildTheDiskStopsIsAnErrorTriedAgain) {
  static clsPluginVars* opening = nullptr;
  static int fault = 0;
  struct XNoFault {
    ~XNoFault() {
      SetCacheSetupHook(nullptr);
      SetCacheFileFault(nullptr);
    }
  } noFault;
  // The fault begins just before the rebuild, once the file has been read.
  SetCacheSetupHook([](enumCacheSetupStep step) {
    if (step != cssBeforeSchema || fault == 0) return;
    if (fault == SQLITE_FULL) {
      XInspect own(opening->m_udtCacheDB);
      own.One("PRAGMA max_page_count=" + own.One("PRAGMA page_count"));
    } else {
      // The opening's integrity check read every page: the rebuild reads
      // them again from the disk, where the cache keeps no more than two.
      XInspect(opening->m_udtCacheDB).One("PRAGMA cache_size=2");
      SetCacheFileFault([](enumCacheFileCall call, const char*) { return call == cfcRead ? fault : SQLITE_OK; });
    }
  });
  const struct stcCase {
    int fault;
    const char* why;  // SQLite's reason in the trace
  } cases[] = {{SQLITE_FULL, "13 (database or disk is full)"}, {SQLITE_IOERR_READ, "10 (disk I/O error)"}};
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.why);
    Fresh();
    MakeFolder();
    PutOlderCache(CachePath(), twNone);
    capture->Clear();
    opening = vars.get();
    fault = c.fault;
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not alter cache tables.");
    SetCacheFileFault(nullptr);
    fault = 0;
    EXPECT_EQ(vars->m_udtCacheDB, nullptr);
    // The repair script itself failed.
    const std::string log = Log();
    const std::size_t script = log.find("Executing SQL (first 100 chars): ALTER TABLE \"ZQV Audit Log\" RENAME");
    ASSERT_NE(script, std::string::npos) << log;
    const std::size_t next = log.find('\n', script) + 1;
    EXPECT_NE(log.substr(next, log.find('\n', next) - next).find(std::string("sqlite3_exec returned: ") + c.why),
              std::string::npos)
        << log;
    EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), "");
    EXPECT_FALSE(fs::exists(Kept()));
    {
      XInspect db(CachePath());
      EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log'").find("AUTOINCREMENT"),
                std::string::npos);
    }

    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), "");
    XInspect db(CachePath());
    EXPECT_NE(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log'").find("AUTOINCREMENT"),
              std::string::npos);
    EXPECT_EQ(db.One("SELECT group_concat(\"ID\" || \"Field Value\", ',') FROM \"ZQV Audit Log\""),
              "1v1,2v2,3v3,4v4,5v5,6v6");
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
  EXPECT_EQ(LeftInFolder(), std::vector<std::string>());
  SetCacheFileFault(nullptr);
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");

  EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), "");
  EXPECT_FALSE(fs::exists(Kept()));
  EXPECT_EQ(Values(), "");
}

}  // namespace
