// The run's memory of files and queues.
#include "audit/structure/RunMemory.h"

#include <tuple>

#include "audit/structure/ModelTree.h"
#include "core/AnsiString.h"

stcFileKey::stcFileKey(const UniString& fileName) : strName(UpperKey(fileName)) {}

namespace {

// UTF-8, every unit kept (a zero unit as a zero byte), as the cache binds it.
std::string UTF8(const UniString& text) {
  const AnsiString bytes = text.GetAnsiString(1);
  // The length comes from Length() rather than from the terminating zero, so a zero unit inside
  // the text survives as a zero byte instead of cutting the string short.
  return std::string(bytes.c_str(), std::size_t(bytes.Length()));
}

}  // namespace

stcQueueKey::stcQueueKey(const UniString& fileName, const UniString& filePath, const UniString& fileID)
    : udtFile(fileName), strPath(UTF8(filePath)), strID(UTF8(fileID)) {}

bool stcQueueKey::operator<(const stcQueueKey& other) const {
  // Comparing the name first keeps every queue of one name together, with the empty path and ID
  // first among them: ("A","","") < ("A","p","x") < ("B","",""). NoteCachedRows and ForgetOpening
  // start their scans at lower_bound on that basis.
  return std::tie(udtFile.strName, strPath, strID) < std::tie(other.udtFile.strName, other.strPath, other.strID);
}

bool stcQueueKey::operator==(const stcQueueKey& other) const {
  return udtFile == other.udtFile && strPath == other.strPath && strID == other.strID;
}

bool stcQueueKey::Takes(const std::string& path, const std::string& id) const {
  // An empty argument matches anything. Takes("", "x") holds for every queue whose ID is "x",
  // whatever its path.
  return (path.empty() || path == strPath) && (id.empty() || id == strID);
}

long stcQueueMemory::SetAsideCount() const {
  long count = 0;
  // Only setAside is summed, so kept rows in mapKeptAside never enter this count.
  for (const auto& rows : setAside) count += long(rows.size());
  return count;
}

bool stcQueueMemory::HasRowsToConfirm() const {
  for (const auto& openings : mapToConfirm)
    for (const auto& opening : openings)
      if (!opening.second.Quiet()) return true;
  return false;
}

bool stcQueueMemory::KeptAwaitLogTable(int kind) const {
  for (const auto& opening : mapToConfirm[kind])
    if (opening.second.enmQuiet == stcToConfirm::enumQuiet::forLogTable) return true;
  return false;
}

void stcQueueMemory::ConfirmFromTheFirst() {
  for (int kind = 0; kind < kCacheKinds; ++kind) ConfirmFromTheFirst(kind);
}

void stcQueueMemory::ConfirmFromTheFirst(int kind) {
  // Each opening is reset to intFrom 0 and not quiet, but it stays listed.
  for (auto& opening : mapToConfirm[kind]) opening.second = stcToConfirm();
}

void XQueueMemory::NoteCachedRows(const stcFileKey& file, const std::string& path, const std::string& id, int kind,
                                  long rows) {
  // Non-positive counts are ignored, and the kind is checked before it indexes intPending.
  if (rows <= 0 || kind < 0 || kind >= kCacheKinds) return;
  // The queues of a name lie together, from its key with an empty path and ID.
  stcQueueKey first;
  first.udtFile = file;
  for (auto queue = m_mapQueues.lower_bound(first); queue != m_mapQueues.end() && queue->first.udtFile == file;
       ++queue) {
    // Queues not yet counted are skipped, since their count will be taken in full later.
    if (queue->second.bolCounted && queue->first.Takes(path, id)) queue->second.intPending[kind] += rows;
  }
}

void XQueueMemory::ForgetPendingCount(const stcQueueKey& key) {
  auto queue = m_mapQueues.find(key);
  if (queue == m_mapQueues.end()) return;
  queue->second.bolCounted = false;
  for (long& count : queue->second.intPending) count = 0;
  queue->second.vecWaitedRows.clear();
  // Zeroing intHeldBelow and clearing the openings makes the next read start from the first row.
  // Failures and set-aside rows survive this call.
  for (std::int64_t& below : queue->second.intHeldBelow) below = 0;
  queue->second.bolConfirmListed = false;
  for (auto& openings : queue->second.mapToConfirm) openings.clear();
  queue->second.udtKeptHistory.mapWalks.clear();
}

void XQueueMemory::ForgetRow(const stcQueueKey& key, int kind, std::int64_t row) {
  auto queue = m_mapQueues.find(key);
  // The kind is checked before it indexes the per-kind arrays.
  if (queue == m_mapQueues.end() || kind < 0 || kind >= kCacheKinds) return;
  queue->second.mapFailures[kind].erase(row);
  queue->second.mapKeptAside[kind].erase(row);
  // mapDeleteSeen holds only deletion rows, and row IDs repeat across kinds, so other kinds must
  // not erase from it.
  if (kind == kDeletionKind) queue->second.mapDeleteSeen.erase(row);
}

void XQueueMemory::ForgetFailures(const stcQueueKey& key) {
  auto queue = m_mapQueues.find(key);
  if (queue == m_mapQueues.end()) return;
  for (int kind = 0; kind < kCacheKinds; ++kind) {
    queue->second.mapFailures[kind].clear();
    queue->second.setAside[kind].clear();
    queue->second.mapKeptAside[kind].clear();
    queue->second.intHeldBelow[kind] = 0;
  }
  // The openings are made readable from the first row again, so rows no longer held or set aside
  // are reached.
  queue->second.ConfirmFromTheFirst();
}

void XQueueMemory::ForgetOpening(const stcFileKey& file) {
  stcQueueKey first;
  first.udtFile = file;
  for (auto queue = m_mapQueues.lower_bound(first); queue != m_mapQueues.end() && queue->first.udtFile == file;
       ++queue) {
    // This only changes the values inside the queue, never the map's nodes, so the loop's iterator
    // stays valid.
    ForgetPendingCount(queue->first);
    // Kept rows set aside are tried again at the latest now, however the
    // opening began.
    for (auto& aside : queue->second.mapKeptAside) aside.clear();
    // mapInLog is cleared only here; ForgetPendingCount clears mapWalks instead.
    queue->second.udtKeptHistory.mapInLog.clear();
  }
}

const stcFileMemory* XFileMemory::Find(const UniString& fileName) const {
  const auto found = m_mapFiles.find(stcFileKey(fileName));
  // std::map nodes do not move on insertion, so later calls to Of leave this pointer valid.
  return found == m_mapFiles.end() ? nullptr : &found->second;
}

void XFileMemory::ForgetCatalogueListsAndFileID(const UniString& fileName) {
  // find, unlike Of, creates nothing, so a name never met is a no-op.
  auto found = m_mapFiles.find(stcFileKey(fileName));
  if (found == m_mapFiles.end()) return;
  stcFileMemory& file = found->second;
  file.bolHasFileID = false;
  file.ustrFileIDPath = UniString();
  file.ustrFileID = UniString();
  // The types are marked unread as well as cleared, so they are asked for again.
  file.bolAuditLogTypes = file.bolAccessLogTypes = false;
  file.ulstAuditLogTypes.Clear();
  file.ulstAccessLogTypes.Clear();
  file.mapCatalogue.clear();
  file.mapKeptLists.clear();
}

void XFileMemory::ForgetFileID(const UniString& fileName) {
  auto found = m_mapFiles.find(stcFileKey(fileName));
  if (found == m_mapFiles.end()) return;
  // Unlike ForgetCatalogueListsAndFileID, this keeps the catalogue, field types and kept lists.
  found->second.bolHasFileID = false;
  found->second.ustrFileIDPath = UniString();
  found->second.ustrFileID = UniString();
}
