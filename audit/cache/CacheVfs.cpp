#include "audit/cache/CacheVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

const char kVfsName[] = "zqv-cache";
// Writes held beyond this size go to the system first.
const std::size_t kMaxHeldBytes = 1 << 20;
// The most that one write call hands over: the system layer writes at most
// 128 KiB per call, and SQLite never asks it for more than a page.
const std::size_t kWriteChunk = 1 << 16;

sqlite3_vfs* g_pBase = nullptr;  // the system's layer under this one
int (*g_fncFault)(enumCacheFileCall, const char*) = nullptr;  // tests' faults
sqlite3_vfs g_udtVfs;
sqlite3_io_methods g_udtMethods;
// What the system was asked to read and to write (CacheFileBytes).
std::atomic<std::uint64_t> g_intBytesRead{0};
std::atomic<std::uint64_t> g_intBytesWritten{0};

// One open file: the system layer's file it passes calls to, and for the
// write-ahead log the writes held. A database file knows its open log, so
// that publishing a commit (the shared-memory barrier and locks, which SQLite
// calls on the database file) first hands the log's held writes over.
struct stcCacheFile {
  sqlite3_file udtBase;  // first: SQLite sees this
  sqlite3_file* pReal = nullptr;
  std::string strName;  // the path SQLite opened
  bool bolLog = false;
  stcCacheFile* pLog = nullptr;    // a database file's open log
  stcCacheFile* pOwner = nullptr;  // a log's database file
  std::string strHeld;             // a log's writes held, contiguous
  sqlite3_int64 intHeldAt = 0;     // where they begin
  int intDeferredError = SQLITE_OK;  // a held write that failed where no error could be answered
  bool bolWatched = false;  // a cache whose moves are looked for (WatchCacheFileMoves)
  bool bolMoved = false;    // found no longer at its path: it stays so
};

// The open database files, for their logs to find them.
std::mutex g_udtOpenMutex;
std::vector<stcCacheFile*> g_vecDatabases;

stcCacheFile* Own(sqlite3_file* file) { return reinterpret_cast<stcCacheFile*>(file); }

const sqlite3_io_methods& Real(stcCacheFile* file) { return *file->pReal->pMethods; }

// Hands bytes to the system's layer to write, counted.
int SystemWrite(stcCacheFile* file, const void* bytes, int amount, sqlite3_int64 offset) {
  g_intBytesWritten.fetch_add(std::uint64_t(amount), std::memory_order_relaxed);
  return Real(file).xWrite(file->pReal, bytes, amount, offset);
}

// Hands the held writes to the system; answers its code.
int Flush(stcCacheFile* file) {
  int code = SQLITE_OK;
  for (std::size_t done = 0; done < file->strHeld.size() && code == SQLITE_OK; done += kWriteChunk) {
    const std::size_t size = std::min(kWriteChunk, file->strHeld.size() - done);
    code = SystemWrite(file, file->strHeld.data() + done, int(size), file->intHeldAt + sqlite3_int64(done));
  }
  file->strHeld.clear();
  if (file->strHeld.capacity() > kMaxHeldBytes) std::string().swap(file->strHeld);
  return code;
}

// Flushes before a call that reads or changes the file as the system sees it;
// answers a failure to report, an earlier deferred one first.
int FlushForCall(stcCacheFile* file) {
  const int code = Flush(file);
  if (file->intDeferredError != SQLITE_OK) {
    const int deferred = file->intDeferredError;
    file->intDeferredError = SQLITE_OK;
    return deferred;
  }
  return code;
}

// Flushes, then, when that went well, passes the call on to the system's
// layer: the calls that read the file or change it as the system sees it.
template <typename Forward>
int AfterFlush(sqlite3_file* handle, Forward forward) {
  stcCacheFile* file = Own(handle);
  const int code = FlushForCall(file);
  return code != SQLITE_OK ? code : forward(Real(file), file->pReal);
}

// Before a commit is published to other connections: the log's held writes
// go first. A failure here cannot be answered; the log's next call answers it.
void FlushLogOf(stcCacheFile* database) {
  stcCacheFile* log = database->pLog;
  if (!log || log->strHeld.empty()) return;
  const int code = Flush(log);
  if (code != SQLITE_OK && log->intDeferredError == SQLITE_OK) log->intDeferredError = code;
}

int Close(sqlite3_file* handle) {
  stcCacheFile* file = Own(handle);
  int code = FlushForCall(file);
  {
    std::lock_guard<std::mutex> lock(g_udtOpenMutex);
    if (file->pOwner) file->pOwner->pLog = nullptr;
    if (file->pLog) file->pLog->pOwner = nullptr;
    for (auto it = g_vecDatabases.begin(); it != g_vecDatabases.end(); ++it) {
      if (*it != file) continue;
      g_vecDatabases.erase(it);
      break;
    }
  }
  const int closed = Real(file).xClose(file->pReal);
  if (code == SQLITE_OK) code = closed;
  sqlite3_free(file->pReal);
  file->~stcCacheFile();
  return code;
}

int Read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  if (g_fncFault) {
    const int fault = g_fncFault(cfcRead, Own(handle)->strName.c_str());
    if (fault != SQLITE_OK) return fault;
  }
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    g_intBytesRead.fetch_add(std::uint64_t(amount), std::memory_order_relaxed);
    return real.xRead(system, buffer, amount, offset);
  });
}

int Write(sqlite3_file* handle, const void* bytes, int amount, sqlite3_int64 offset) {
  stcCacheFile* file = Own(handle);
  if (!file->bolLog) return SystemWrite(file, bytes, amount, offset);
  const bool follows = !file->strHeld.empty() &&
                       file->intHeldAt + sqlite3_int64(file->strHeld.size()) == offset &&
                       file->strHeld.size() + std::size_t(amount) <= kMaxHeldBytes;
  if (!follows) {
    const int code = FlushForCall(file);
    if (code != SQLITE_OK) return code;
    file->intHeldAt = offset;
  }
  try {
    file->strHeld.append(static_cast<const char*>(bytes), std::size_t(amount));
  } catch (const std::bad_alloc&) {
    const int code = Flush(file);
    if (code != SQLITE_OK) return code;
    return SystemWrite(file, bytes, amount, offset);
  }
  return SQLITE_OK;
}

int Truncate(sqlite3_file* handle, sqlite3_int64 size) {
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.xTruncate(system, size);
  });
}

int Sync(sqlite3_file* handle, int flags) {
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.xSync(system, flags);
  });
}

int FileSize(sqlite3_file* handle, sqlite3_int64* size) {
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.xFileSize(system, size);
  });
}

int Lock(sqlite3_file* handle, int level) {
  stcCacheFile* file = Own(handle);
  return Real(file).xLock(file->pReal, level);
}

int Unlock(sqlite3_file* handle, int level) {
  FlushLogOf(Own(handle));
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.xUnlock(system, level);
  });
}

int CheckReservedLock(sqlite3_file* handle, int* reserved) {
  stcCacheFile* file = Own(handle);
  return Real(file).xCheckReservedLock(file->pReal, reserved);
}

int FileControl(sqlite3_file* handle, int operation, void* argument) {
  const int code = AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.xFileControl(system, operation, argument);
  });
  // A file once found moved never comes back to its path as the same file.
  if (operation == SQLITE_FCNTL_HAS_MOVED && code == SQLITE_OK && *static_cast<int*>(argument))
    Own(handle)->bolMoved = true;
  return code;
}

int SectorSize(sqlite3_file* handle) {
  stcCacheFile* file = Own(handle);
  return Real(file).xSectorSize(file->pReal);
}

int DeviceCharacteristics(sqlite3_file* handle) {
  stcCacheFile* file = Own(handle);
  return Real(file).xDeviceCharacteristics(file->pReal);
}

int ShmMap(sqlite3_file* handle, int region, int size, int extend, void volatile** memory) {
  stcCacheFile* file = Own(handle);
  if (Real(file).iVersion < 2 || !Real(file).xShmMap) return SQLITE_IOERR_SHMMAP;
  return Real(file).xShmMap(file->pReal, region, size, extend, memory);
}

int ShmLock(sqlite3_file* handle, int offset, int count, int flags) {
  stcCacheFile* file = Own(handle);
  FlushLogOf(file);
  if (Real(file).iVersion < 2 || !Real(file).xShmLock) return SQLITE_IOERR_SHMLOCK;
  return Real(file).xShmLock(file->pReal, offset, count, flags);
}

void ShmBarrier(sqlite3_file* handle) {
  stcCacheFile* file = Own(handle);
  FlushLogOf(file);
  if (Real(file).iVersion >= 2 && Real(file).xShmBarrier) Real(file).xShmBarrier(file->pReal);
}

int ShmUnmap(sqlite3_file* handle, int deleteFlag) {
  stcCacheFile* file = Own(handle);
  if (Real(file).iVersion < 2 || !Real(file).xShmUnmap) return SQLITE_OK;
  return Real(file).xShmUnmap(file->pReal, deleteFlag);
}

int Fetch(sqlite3_file* handle, sqlite3_int64 offset, int amount, void** pointer) {
  *pointer = nullptr;
  return AfterFlush(handle, [&](const sqlite3_io_methods& real, sqlite3_file* system) {
    return real.iVersion < 3 || !real.xFetch ? SQLITE_OK : real.xFetch(system, offset, amount, pointer);
  });
}

int Unfetch(sqlite3_file* handle, sqlite3_int64 offset, void* pointer) {
  stcCacheFile* file = Own(handle);
  if (Real(file).iVersion < 3 || !Real(file).xUnfetch) return SQLITE_OK;
  return Real(file).xUnfetch(file->pReal, offset, pointer);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* handle, int flags, int* outFlags) {
  handle->pMethods = nullptr;
  if (g_fncFault) {
    const int fault = g_fncFault(cfcOpen, name ? name : "");
    if (fault != SQLITE_OK) return fault;
  }
  sqlite3_file* real = static_cast<sqlite3_file*>(sqlite3_malloc(g_pBase->szOsFile));
  if (!real) return SQLITE_NOMEM;
  std::memset(real, 0, std::size_t(g_pBase->szOsFile));
  const int code = g_pBase->xOpen(g_pBase, name, real, flags, outFlags);
  if (!real->pMethods) {
    sqlite3_free(real);
    return code == SQLITE_OK ? SQLITE_CANTOPEN : code;
  }
  stcCacheFile* file = nullptr;
  try {
    file = new (handle) stcCacheFile();
    file->pReal = real;
    if (name) file->strName = name;
  } catch (const std::bad_alloc&) {
    real->pMethods->xClose(real);
    sqlite3_free(real);
    return SQLITE_NOMEM;
  }
  file->udtBase.pMethods = &g_udtMethods;
  std::lock_guard<std::mutex> lock(g_udtOpenMutex);
  if (flags & SQLITE_OPEN_MAIN_DB) {
    g_vecDatabases.push_back(file);
  } else if ((flags & SQLITE_OPEN_WAL) && code == SQLITE_OK) {
    file->bolLog = true;
    for (stcCacheFile* database : g_vecDatabases) {
      if (database->pLog || database->strName + "-wal" != file->strName) continue;
      database->pLog = file;
      file->pOwner = database;
      break;
    }
  }
  return code;
}

int Delete(sqlite3_vfs*, const char* name, int syncDirectory) { return g_pBase->xDelete(g_pBase, name, syncDirectory); }

int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_pBase->xAccess(g_pBase, name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_pBase->xFullPathname(g_pBase, name, size, out);
}

const char* Register() {
  g_pBase = sqlite3_vfs_find(nullptr);
  if (!g_pBase) return nullptr;
  // Everything but the files is the system layer's.
  g_udtVfs = *g_pBase;
  g_udtVfs.zName = kVfsName;
  g_udtVfs.szOsFile = int(sizeof(stcCacheFile));
  g_udtVfs.pNext = nullptr;
  g_udtVfs.xOpen = Open;
  g_udtVfs.xDelete = Delete;
  g_udtVfs.xAccess = Access;
  g_udtVfs.xFullPathname = FullPathname;

  g_udtMethods = sqlite3_io_methods();
  g_udtMethods.iVersion = 3;
  g_udtMethods.xClose = Close;
  g_udtMethods.xRead = Read;
  g_udtMethods.xWrite = Write;
  g_udtMethods.xTruncate = Truncate;
  g_udtMethods.xSync = Sync;
  g_udtMethods.xFileSize = FileSize;
  g_udtMethods.xLock = Lock;
  g_udtMethods.xUnlock = Unlock;
  g_udtMethods.xCheckReservedLock = CheckReservedLock;
  g_udtMethods.xFileControl = FileControl;
  g_udtMethods.xSectorSize = SectorSize;
  g_udtMethods.xDeviceCharacteristics = DeviceCharacteristics;
  g_udtMethods.xShmMap = ShmMap;
  g_udtMethods.xShmLock = ShmLock;
  g_udtMethods.xShmBarrier = ShmBarrier;
  g_udtMethods.xShmUnmap = ShmUnmap;
  g_udtMethods.xFetch = Fetch;
  g_udtMethods.xUnfetch = Unfetch;
  return sqlite3_vfs_register(&g_udtVfs, 0) == SQLITE_OK ? kVfsName : nullptr;
}

// SQLite keeps the layer in a list of its own, shared by the process: the
// layer leaves it when the module is unloaded (the cache is closed by then),
// so that no later search of that list meets the unloaded module's memory.
struct XRegistration {
  const char* name = Register();
  ~XRegistration() {
    if (name) sqlite3_vfs_unregister(&g_udtVfs);
  }
};

}  // namespace

void SetCacheFileFault(int (*fault)(enumCacheFileCall call, const char* path)) { g_fncFault = fault; }

namespace {

std::atomic<bool> g_bolMoveCheck{true};

// The connection's database file, as the layer knows it; null when the
// connection was opened through another layer.
stcCacheFile* LayerFileOf(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      file->pMethods != &g_udtMethods)
    return nullptr;
  return Own(file);
}

// SQLite's own question to the system: whether the file at the connection's
// path is no longer the one it has open (one file-status call on POSIX
// systems). A layer that cannot tell (SQLITE_NOTFOUND) answers no.
bool AskHasMoved(sqlite3* db) {
  int moved = 0;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

}  // namespace

void WatchCacheFileMoves(sqlite3* db) {
  if (stcCacheFile* file = LayerFileOf(db)) file->bolWatched = true;
}

bool CacheFileMoved(sqlite3* db) {
  if (!g_bolMoveCheck.load(std::memory_order_relaxed)) return false;
  stcCacheFile* file = LayerFileOf(db);
  if (file && !file->bolWatched) return false;
  if (file && file->bolMoved) return true;
  return AskHasMoved(db);
}

bool CacheFileFoundMoved(sqlite3* db) {
  if (!db) return false;
  stcCacheFile* file = LayerFileOf(db);
  // Without this layer nothing is remembered: the system is asked.
  if (!file) return g_bolMoveCheck.load(std::memory_order_relaxed) && AskHasMoved(db);
  return file->bolMoved;
}

void SetCacheMoveCheck(bool on) { g_bolMoveCheck.store(on, std::memory_order_relaxed); }

stcCacheFileBytes CacheFileBytes() {
  stcCacheFileBytes bytes;
  bytes.read = g_intBytesRead.load(std::memory_order_relaxed);
  bytes.written = g_intBytesWritten.load(std::memory_order_relaxed);
  return bytes;
}

const char* CacheVfsName() {
  static const XRegistration registration;
  return registration.name;
}
