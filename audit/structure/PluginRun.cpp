// The run's ID, its lock file or its sign in the cache, whether another run
// has ended, and the record of its host process.
#include "audit/structure/PluginRun.h"

#include <ctime>
#include <map>
#include <vector>

namespace {

const char kRunSuffix[] = ".run";
const char kHostSuffix[] = ".host";
// How often a live run renews its sign of life where no lock tells.
const std::int64_t kTouchEverySeconds = 60;

// One statement with the run's ID at ?1 (and the seconds at ?2 where given):
// SQLITE_ROW with *seen set, SQLITE_DONE, or the failing code.
int RunSignStatement(sqlite3* db, const std::string& sql, const std::string& id, const std::int64_t* seconds,
                     std::int64_t* seen) {
  if (sql.empty()) return SQLITE_MISUSE;  // no table to keep signs in was given
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_bind_text(statement, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
  if (code == SQLITE_OK && seconds) code = sqlite3_bind_int64(statement, 2, *seconds);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  if (code == SQLITE_ROW && seen) *seen = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return code;
}

// The run a file of the folder "Runs" belongs to: its name without its
// suffix (".run", ".host").
std::string RunOfFile(const std::string& name, const char* suffix) {
  return name.substr(0, name.size() - std::string(suffix).size());
}

bool IsHexID(const std::string& digits) {
  return digits.size() == 32 && digits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool IsMarked(const std::string& id) {
  const std::string mark = kRunWithoutFileMark;
  return id.size() > mark.size() && id.compare(0, mark.size(), mark) == 0 && IsHexID(id.substr(mark.size()));
}

}  // namespace

bool RunSignFresh(std::int64_t now, std::int64_t seen) {
  // The distance between the two, either way (a clock set back keeps its
  // tolerance), in unsigned arithmetic: any two 64-bit seconds are at most
  // 2^64 - 1 apart, so a sign written by a crafted or damaged cache near
  // either end of the range is simply far away, never an overflow.
  const std::uint64_t age = now >= seen ? std::uint64_t(now) - std::uint64_t(seen)
                                        : std::uint64_t(seen) - std::uint64_t(now);
  return age <= kRunSilenceSeconds;
}

std::string XPluginRun::FileOf(const std::string& id) const { return m_strFolder + id + kRunSuffix; }

std::string XPluginRun::HostRecordOf(const std::string& id) const { return m_strFolder + id + kHostSuffix; }

const stcHostProcess* XPluginRun::Self() {
  if (!m_bolSelfRead) {
    m_bolSelfRead = true;
    m_bolSelfKnown = ThisHostProcess(&m_udtSelf);
  }
  return m_bolSelfKnown ? &m_udtSelf : nullptr;
}

void XPluginRun::AskHostProcess() {
  if (m_bolHostAsked) return;
  m_bolHostAsked = true;
  const stcHostProcess* self = Self();
  m_enuHostRun = self ? MarkHostProcess(*self) : hrUnknown;
}

enumHostLife XPluginRun::JudgeHostRecordOf(const std::string& id) {
  // An ID is 32 hexadecimal digits, marked or not: anything else names no
  // record (nor any path outside the folder).
  if (m_strFolder.empty() || (!IsHexID(id) && !IsMarked(id))) return hlUnreadable;
  const std::string path = HostRecordOf(id);
  auto read = m_mapHostRecords.find(id);
  if (read == m_mapHostRecords.end()) {
    std::string text;
    if (!ReadSmallFile(path, &text)) return hlUnreadable;
    read = m_mapHostRecords.emplace(id, std::move(text)).first;
  }
  const enumHostLife life =
      JudgeHostRecord(read->second, Self(), [this](std::int64_t process, std::int64_t* start) {
        auto looked = m_mapLooked.find(process);
        if (looked == m_mapLooked.end()) {
          std::int64_t given = 0;
          const enumProcessSeen seen = LookAtProcess(process, &given);
          looked = m_mapLooked.emplace(process, std::make_pair(seen, given)).first;
        }
        *start = looked->second.second;
        return looked->second.first;
      });
  if (life == hlGone) {
    RemoveSmallFile(path);
    m_mapHostRecords.erase(read);
  }
  return life;
}

bool XPluginRun::HostProcessMayLive(const std::string& id) {
  const enumHostLife life = JudgeHostRecordOf(id);
  return life == hlLives || life == hlThisProcess;
}

template <class Judge>
bool XPluginRun::AnyOtherRunFile(const char* suffix, const std::string& own, bool ownThere, Judge judge) {
  if (m_strFolder.empty()) return true;
  std::map<std::string, bool> names;
  ListRunFiles(m_strFolder, suffix, &names);
  if (ownThere && !names.count(own + suffix)) return true;
  for (const auto& name : names) {
    const std::string other = RunOfFile(name.first, suffix);
    if (other != own && judge(other)) return true;
  }
  return false;
}

template <class Visit>
void XPluginRun::ForEachOtherRunFile(const char* suffix, const std::string& own, Visit visit) {
  AnyOtherRunFile(suffix, own, /*ownThere=*/false, [&visit](const std::string& other) {
    visit(other);
    return false;
  });
}

bool XPluginRun::OtherHostsMayLive() {
  if (!Started()) return true;
  m_mapLooked.clear();  // a new judgement looks at every process anew
  const bool ownThere = !m_strRecord.empty() && m_strRecord == HostRecordOf(m_strID);
  return AnyOtherRunFile(kHostSuffix, m_strID, ownThere,
                         [this](const std::string& other) { return JudgeHostRecordOf(other) == hlLives; });
}

bool XPluginRun::WriteSign(sqlite3* db, std::int64_t seconds) const {
  return db && RunSignStatement(db, m_udtSigns.write, m_strID, &seconds, nullptr) == SQLITE_DONE;
}

bool XPluginRun::ReadSign(sqlite3* db, const std::string& id, std::int64_t* seen) const {
  return db && RunSignStatement(db, m_udtSigns.read, id, nullptr, seen) == SQLITE_ROW;
}

void XPluginRun::DropSign(sqlite3* db, const std::string& id) const {
  if (db) RunSignStatement(db, m_udtSigns.drop, id, nullptr, nullptr);
}

std::int64_t XPluginRun::Seconds() const {
  return m_fncSeconds ? m_fncSeconds() : std::int64_t(std::time(nullptr));
}

void XPluginRun::Bind(std::function<sqlite3*()> cache, std::function<std::int64_t()> seconds) {
  m_fncCache = std::move(cache);
  m_fncSeconds = std::move(seconds);
}

void XPluginRun::LeaveHostRecord(const std::string& cacheFolder, const std::string& randomID) {
  if (Started() || !m_strChosenID.empty() || randomID.empty()) return;
  m_strChosenID = randomID;
  const stcHostProcess* self = Self();
  std::string folder;
  stcRunFault fault;
  if (!self || !MakeRunFolder(cacheFolder, &folder, &fault)) return;
  const std::string path = folder + randomID + kHostSuffix;
  if (WriteSmallFile(path, HostRecordText(*self))) m_strRecord = path;
}

void XPluginRun::PlaceHostRecord() {
  const std::string wanted = HostRecordOf(m_strID);
  if (m_strRecord == wanted) return;
  // The record left at the plug-in's start follows the ID's mark by a
  // rename, which needs no room: a full disk is one reason why a run has
  // no file.
  if (!m_strRecord.empty() && RenameSmallFile(m_strRecord, wanted)) {
    m_strRecord = wanted;
    return;
  }
  // Else it is written anew; where neither can be, a record left at the
  // start stays under its first name, where it still tells that this host
  // process lives.
  const stcHostProcess* self = Self();
  if (m_bolFolderFailed || !self || !WriteSmallFile(wanted, HostRecordText(*self))) return;
  if (!m_strRecord.empty()) RemoveSmallFile(m_strRecord);
  m_strRecord = wanted;
}

void XPluginRun::Start(const std::string& cacheFolder, const std::string& randomID, const stcRunSignSQL& signs) {
  const std::string id = m_strChosenID.empty() ? randomID : m_strChosenID;
  if (Started() || id.empty()) return;
  m_udtSigns = signs;
  m_bolHasFile = m_bolLocked = m_bolFolderFailed = false;
  m_udtFault = stcRunFault();
  if (MakeRunFolder(cacheFolder, &m_strFolder, &m_udtFault)) {
    // Files of runs that ended (their process died) go first, and records
    // of host processes that are gone (this run's own, left at the
    // plug-in's start, is of this process): each is judged, and the
    // judgement removes what it finds so.
    ForEachOtherRunFile(kRunSuffix, id, [this](const std::string& other) { StateOf(other); });
    m_mapLooked.clear();
    ForEachOtherRunFile(kHostSuffix, id, [this](const std::string& other) { JudgeHostRecordOf(other); });
    switch (TakeRunLock(FileOf(id), true, &m_intHandle, &m_udtFault)) {
      case rlTaken:
        m_bolHasFile = m_bolLocked = true;
        break;
      case rlUnsupported:
        m_bolHasFile = true;  // made, and touched from now on
        break;
      default:
        break;
    }
  } else {
    m_bolFolderFailed = true;
  }
  m_strID = m_bolHasFile ? id : std::string(kRunWithoutFileMark) + id;
  if (m_bolHasFile) m_udtFault = stcRunFault();
  // The record of the run's host process under the ID as the run keeps it,
  // before the run keeps anything; without it (no folder, a full disk, a
  // process that cannot be read) the run's kept rows are judged by what
  // else is known of it.
  PlaceHostRecord();
  m_bolTouched = false;
  Touch();
}

void XPluginRun::End() {
  if (!Started()) return;
  if (m_bolHasFile) {
    ReleaseRunLock(m_bolLocked ? m_intHandle : -1, FileOf(m_strID), true);
  } else if (m_fncCache) {
    DropSign(m_fncCache(), m_strID);
  }
  m_bolHasFile = m_bolLocked = false;
  m_intHandle = -1;
  m_strID.clear();
  // The record stays; the ID is never given to another run.
  m_strChosenID.clear();
  m_strRecord.clear();
}

void XPluginRun::Touch() {
  if (!Started() || m_bolLocked) return;
  const std::int64_t now = Seconds();
  // A sign goes into the cache the run has open now (a damaged cache made
  // anew holds none yet).
  sqlite3* cache = !m_bolHasFile && m_fncCache ? m_fncCache() : nullptr;
  const bool recent = m_bolTouched && now >= m_lngTouched && now - m_lngTouched < kTouchEverySeconds;
  if (recent && (m_bolHasFile || cache == m_udtSignedIn)) return;
  // A failure is tried again at the next call.
  const bool touched = m_bolHasFile ? TouchRunFile(FileOf(m_strID)) : WriteSign(cache, now);
  if (!touched) return;
  m_lngTouched = now;
  m_bolTouched = true;
  m_udtSignedIn = cache;
}

void XPluginRun::Renew() {
  if (!Started() || m_bolLocked) return;
  std::int64_t touched = 0;
  if (m_bolHasFile && !RunFileTouched(FileOf(m_strID), &touched)) m_bolTouched = false;  // removed: made again
  Touch();
}

enumRunState XPluginRun::StateOf(const std::string& id) {
  if (id.empty()) return rsEnded;
  if (id == m_strID) return rsLives;
  const std::int64_t now = Seconds();
  if (IsMarked(id)) {
    sqlite3* db = m_fncCache ? m_fncCache() : nullptr;
    std::int64_t seen = 0;
    if (!db) return rsSeenLately;  // nothing can be told without the cache
    if (ReadSign(db, id, &seen) && RunSignFresh(now, seen)) return rsSeenLately;
    DropSign(db, id);
    return rsEnded;
  }
  // An ID is 32 hexadecimal digits: anything else names no file of a run;
  // and without the folder no run has a file there.
  if (!IsHexID(id) || m_strFolder.empty()) return rsEnded;
  const std::string path = FileOf(id);
  std::intptr_t handle = -1;
  stcRunFault fault;
  switch (TakeRunLock(path, false, &handle, &fault)) {
    case rlTaken:
      ReleaseRunLock(handle, path, true);
      return rsEnded;
    case rlBusy:
      return rsLives;
    case rlMissing:
      return rsEnded;
    case rlUnsupported:
    case rlRefused:
      break;
  }
  std::int64_t touched = 0;
  if (!RunFileTouched(path, &touched)) return rsEnded;
  if (RunSignFresh(now, touched)) return rsSeenLately;
  ReleaseRunLock(-1, path, true);
  return rsEnded;
}

UniString XPluginRun::DescribeMissingFile() const {
  if (!WithoutFile()) return UniString();
  std::string where = m_strFolder;
  if (where.size() > 1) where.pop_back();  // the folder, without its separator
  UniString why;
  switch (m_udtFault.kind) {
    case rfInTheWay:
      why = UniString("something that is no folder bears its name");
      break;
    case rfNotWritable:
      why = UniString("the folder cannot be written");
      break;
    case rfFull:
      why = UniString("the disk or the user's quota is full");
      break;
    default:
      why = UniString("system error ") + UniString(m_udtFault.code);
      break;
  }
  const UniString what = m_bolFolderFailed ? UniString("could not make the folder \"")
                                           : UniString("could not make this copy's run file in \"");
  return UniString("The plug-in ") + what + UniString(where.c_str(), 1, int(where.size())) + UniString("\" (") +
         why +
         UniString("). Auditing goes on: other copies of the host on this computer tell that this one runs from a "
                   "sign it renews in the audit cache, and let the entries it captures or moves wait for it while "
                   "it runs; should it end without quitting, they wait ten minutes before another copy moves "
                   "them.");
}

bool XPluginRun::OtherRunsMayLive() {
  if (!Started()) return true;
  if (AnyOtherRunFile(kRunSuffix, m_strID, m_bolHasFile,
                      [this](const std::string& other) { return StateOf(other) != rsEnded; }))
    return true;
  // Runs without their file keep their signs in the cache.
  sqlite3* db = m_fncCache ? m_fncCache() : nullptr;
  if (!db || m_udtSigns.list.empty()) return true;
  std::vector<std::string> withSigns;
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, m_udtSigns.list.c_str(), -1, &statement, nullptr);
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const unsigned char* id = sqlite3_column_text(statement, 0);
    if (id) withSigns.emplace_back(reinterpret_cast<const char*>(id), std::size_t(sqlite3_column_bytes(statement, 0)));
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) return true;
  for (const std::string& other : withSigns)
    if (other != m_strID && StateOf(other) != rsEnded) return true;
  return false;
}
