/*
 * Keeps the open database files in a vector whose last entry is the front file; each entry owns
 * the file, an SQL executor bound to it, and its window. Name lookups all compare with
 * HostNamesEqual. Opening appends a new entry, which puts it in front, BringToFront moves an entry
 * to the end, and Files walks the vector backwards. Windows hold a layout id and a record id that
 * GoToLayout and GoToRecord check against the catalogue; ContextOf turns a window into a
 * calculation context, and FrontContext does so for the last entry.
 */
#include "host/OpenFiles.h"

#include "host/HostTextCase.h"

namespace zqvhost {

std::string clsOpenFiles::Open(const std::string& path, clsDatabaseFile** out) {
  std::unique_ptr<clsDatabaseFile> file;
  std::string error = clsDatabaseFile::Open(path, &file);
  if (!error.empty()) return error;
  return Adopt(std::move(file), out);
}

std::string clsOpenFiles::Adopt(std::unique_ptr<clsDatabaseFile> file, clsDatabaseFile** out) {
  if (!file) return "No file to open.";
  // Duplicate names are refused, compared the same way as Entry, so each name finds at most one
  // entry.
  if (Find(file->Name())) return "A file named \"" + file->Name() + "\" is open already.";
  stcOpenFile entry;
  entry.window.file = file.get();
  const auto& layouts = file->Catalogue().Layouts();
  // With no layout the id is 0, and FirstRecord then answers 0 unless LayoutById finds that id.
  entry.window.layoutId = layouts.empty() ? 0 : layouts.front().id;
  entry.window.recordId = FirstRecord(*file, entry.window.layoutId);
  // The executor is built on the file before the file is moved into the entry; moving the
  // unique_ptr leaves the object at its address, so window.file and the executor's reference stay
  // valid.
  entry.sql = std::make_unique<clsSqlExecutor>(*file);
  entry.file = std::move(file);
  if (out) *out = entry.file.get();
  m_files.push_back(std::move(entry));
  return "";
}

std::string clsOpenFiles::Close(const std::string& name) {
  for (auto it = m_files.begin(); it != m_files.end(); ++it) {
    if (HostNamesEqual(it->file->Name(), name)) {
      // Members are destroyed in reverse declaration order, so the executor ends before the file
      // closes.
      m_files.erase(it);
      return "";
    }
  }
  return "No file named \"" + name + "\" is open.";
}

void clsOpenFiles::CloseAll() { m_files.clear(); }

clsOpenFiles::stcOpenFile* clsOpenFiles::Entry(const std::string& name) {
  for (auto& entry : m_files)
    if (HostNamesEqual(entry.file->Name(), name)) return &entry;
  return nullptr;
}

const clsOpenFiles::stcOpenFile* clsOpenFiles::Entry(const std::string& name) const {
  for (const auto& entry : m_files)
    if (HostNamesEqual(entry.file->Name(), name)) return &entry;
  return nullptr;
}

clsDatabaseFile* clsOpenFiles::Find(const std::string& name) const {
  const stcOpenFile* entry = Entry(name);
  return entry ? entry->file.get() : nullptr;
}

clsSqlExecutor* clsOpenFiles::Sql(const clsDatabaseFile& file) const {
  for (const auto& entry : m_files)
    if (entry.file.get() == &file) return entry.sql.get();
  return nullptr;
}

void clsOpenFiles::RefreshCatalogues() {
  // A catalogue that cannot be read again stays as it was; the next step
  // tries again.
  for (stcOpenFile& open : m_files) open.file->RefreshCatalogue();
}

clsDatabaseFile* clsOpenFiles::Front() const { return m_files.empty() ? nullptr : m_files.back().file.get(); }

std::vector<clsDatabaseFile*> clsOpenFiles::Files() const {
  std::vector<clsDatabaseFile*> files;
  for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) files.push_back(it->file.get());
  return files;
}

std::string clsOpenFiles::BringToFront(const std::string& name) {
  for (size_t i = 0; i < m_files.size(); ++i) {
    if (HostNamesEqual(m_files[i].file->Name(), name)) {
      // Only the owning pointers move, so pointers to the file handed out by Find or Front stay
      // valid across the reordering.
      stcOpenFile entry = std::move(m_files[i]);
      m_files.erase(m_files.begin() + static_cast<long>(i));
      m_files.push_back(std::move(entry));
      return "";
    }
  }
  return "No file named \"" + name + "\" is open.";
}

const stcWindow* clsOpenFiles::Window(const std::string& name) const {
  const stcOpenFile* entry = Entry(name);
  return entry ? &entry->window : nullptr;
}

// Answers 0 when the layout or its occurrence is unknown, when RecordIds reports an error, or when
// the table has no record; otherwise the first id that RecordIds lists.
int64_t clsOpenFiles::FirstRecord(clsDatabaseFile& file, long layoutId) {
  const clsCatalogue& c = file.Catalogue();
  const stcLayout* layout = c.LayoutById(layoutId);
  const stcOccurrence* occurrence = layout ? c.OccurrenceById(layout->occurrenceId) : nullptr;
  if (!occurrence) return 0;
  std::vector<int64_t> ids;
  if (!file.RecordIds(occurrence->baseTableId, &ids).empty() || ids.empty()) return 0;
  return ids.front();
}

std::string clsOpenFiles::GoToLayout(const std::string& fileName, const std::string& layoutName) {
  stcOpenFile* entry = Entry(fileName);
  if (!entry) return "No file named \"" + fileName + "\" is open.";
  const clsCatalogue& c = entry->file->Catalogue();
  const stcLayout* layout = c.FindLayout(layoutName);
  if (!layout) return "No layout named \"" + layoutName + "\" in \"" + fileName + "\".";
  const stcLayout* old = c.LayoutById(entry->window.layoutId);
  const stcOccurrence* oldOcc = old ? c.OccurrenceById(old->occurrenceId) : nullptr;
  const stcOccurrence* newOcc = c.OccurrenceById(layout->occurrenceId);
  // The record is kept only when both occurrences resolve to the same base table and the current
  // record still exists there; for example, moving between two layouts of one table keeps record
  // 7, while a layout of another table starts at its first record.
  bool keepRecord = oldOcc && newOcc && oldOcc->baseTableId == newOcc->baseTableId && entry->window.recordId != 0 &&
                    entry->file->RecordExists(newOcc->baseTableId, entry->window.recordId);
  entry->window.layoutId = layout->id;
  // layoutId is set first, and FirstRecord reads the new layout.
  if (!keepRecord) entry->window.recordId = FirstRecord(*entry->file, layout->id);
  return "";
}

std::string clsOpenFiles::GoToRecord(const std::string& fileName, int64_t recordId) {
  stcOpenFile* entry = Entry(fileName);
  if (!entry) return "No file named \"" + fileName + "\" is open.";
  const clsCatalogue& c = entry->file->Catalogue();
  const stcLayout* layout = c.LayoutById(entry->window.layoutId);
  const stcOccurrence* occurrence = layout ? c.OccurrenceById(layout->occurrenceId) : nullptr;
  if (!occurrence) return "The window of \"" + fileName + "\" shows no layout.";
  // On failure the window keeps its record.
  if (!entry->file->RecordExists(occurrence->baseTableId, recordId))
    return "Record " + std::to_string(recordId) + " is missing.";
  entry->window.recordId = recordId;
  return "";
}

stcCalcContext clsOpenFiles::ContextOf(const stcWindow& window, clsCalcServices* services) {
  stcCalcContext context;
  context.file = window.file;
  context.layoutId = window.layoutId;
  context.recordId = window.recordId;
  context.services = services;
  const stcLayout* layout = window.file ? window.file->Catalogue().LayoutById(window.layoutId) : nullptr;
  if (layout) {
    context.occurrenceId = layout->occurrenceId;
  } else if (window.file && !window.file->Catalogue().Occurrences().empty()) {
    context.occurrenceId = window.file->Catalogue().Occurrences().front().id;
  }
  return context;
}

int clsOpenFiles::FrontContext(clsCalcServices* services, stcCalcContext* out) const {
  if (m_files.empty()) return kCalcErrNoFile;
  *out = ContextOf(m_files.back().window, services);
  return kCalcOk;
}

}  // namespace zqvhost
