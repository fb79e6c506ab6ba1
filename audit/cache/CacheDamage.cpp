// Which states of the cache file are damage (see CacheDamage.h).
#include "audit/cache/CacheDamage.h"

#include <cstring>

namespace {

// A file opened through SQLite's default file layer, closed with the object.
// Closing it through the layer keeps the locks that other connections of this
// process hold on the same file (closing a descriptor of one's own would drop
// them on POSIX systems).
class XLayerFile {
 public:
  explicit XLayerFile(const std::string& path) {
    m_udtVfs = sqlite3_vfs_find(nullptr);
    if (!m_udtVfs) return;
    // The layer reads parameters after the name, as SQLite's own names carry them.
    m_pName = sqlite3_create_filename(path.c_str(), "", "", 0, nullptr);
    m_pFile = static_cast<sqlite3_file*>(sqlite3_malloc(m_udtVfs->szOsFile));
    if (!m_pName || !m_pFile) return;
    std::memset(m_pFile, 0, std::size_t(m_udtVfs->szOsFile));
    int flags = 0;
    const int code =
        m_udtVfs->xOpen(m_udtVfs, m_pName, m_pFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags);
    // Opened for reading only, it could not take the locks that show a writer.
    m_bolOpen = m_pFile->pMethods && code == SQLITE_OK && !(flags & SQLITE_OPEN_READONLY);
  }
  ~XLayerFile() {
    if (m_pFile && m_pFile->pMethods) {
      m_pFile->pMethods->xUnlock(m_pFile, SQLITE_LOCK_NONE);
      m_pFile->pMethods->xClose(m_pFile);
    }
    sqlite3_free(m_pFile);
    sqlite3_free_filename(m_pName);
  }
  XLayerFile(const XLayerFile&) = delete;
  XLayerFile& operator=(const XLayerFile&) = delete;

  bool IsOpen() const { return m_bolOpen; }
  const sqlite3_io_methods& Methods() const { return *m_pFile->pMethods; }
  sqlite3_file* File() const { return m_pFile; }

 private:
  sqlite3_vfs* m_udtVfs = nullptr;
  sqlite3_filename m_pName = nullptr;
  sqlite3_file* m_pFile = nullptr;
  bool m_bolOpen = false;
};

bool HasNoBytes(const XLayerFile& file) {
  sqlite3_int64 size = -1;
  return file.Methods().xFileSize(file.File(), &size) == SQLITE_OK && size == 0;
}

}  // namespace

bool IsCacheDamageAnswer(sqlite3* db, int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return true;
    case SQLITE_ERROR: {
      // Only the text tells this error from a statement's own mistakes.
      const char* message = db ? sqlite3_errmsg(db) : nullptr;
      return message && std::strcmp(message, "unsupported file format") == 0;
    }
    default:
      return false;
  }
}

bool IsCacheRepairRefusal(sqlite3* db, int code) {
  return (code & 0xFF) == SQLITE_CONSTRAINT || IsCacheDamageAnswer(db, code);
}

bool CacheFileIsEmptied(const std::string& path) {
  XLayerFile file(path);
  if (!file.IsOpen() || !HasNoBytes(file)) return false;
  // A connection that is making the file right now holds a lock on it for
  // each of its statements: the file is emptied only when every lock a writer
  // needs can be had, and it is still empty then.
  const sqlite3_io_methods& methods = file.Methods();
  for (int level : {SQLITE_LOCK_SHARED, SQLITE_LOCK_RESERVED, SQLITE_LOCK_EXCLUSIVE})
    if (methods.xLock(file.File(), level) != SQLITE_OK) return false;
  return HasNoBytes(file);
}

bool CacheHeaderForbidsWriting(sqlite3* db, const std::string& path) {
  if (sqlite3_db_readonly(db, "main") != 1) return false;
  // A file the system lets nobody write (its rights, a read-only volume) is
  // no damage.
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  int writable = 0;
  return vfs && vfs->xAccess(vfs, path.c_str(), SQLITE_ACCESS_READWRITE, &writable) == SQLITE_OK && writable;
}
