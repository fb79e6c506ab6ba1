// The host's open database files, their SQL and their windows.
//
// An open file owns its connection (the clsDatabaseFile) and the executor of
// the host's SQL on it, which ends first, so that its prepared statements and
// the SQL function it adds never outlive the connection. Each open file has
// one window showing a current layout and a current
// record; one open file is in front. Calculations that the host runs "now"
// (the current-environment call-back of a plug-in call) run in the front
// file's window: its file, its layout, the layout's occurrence and the
// current record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/CalcEngine.h"
#include "host/DatabaseFile.h"
#include "host/SqlExecutor.h"

namespace zqvhost {

struct stcWindow {
  clsDatabaseFile* file = nullptr;
  long layoutId = 0;      // 0 when the file has no layout
  int64_t recordId = 0;   // 0 when the layout's table has no record
};

class clsOpenFiles {
 public:
  clsOpenFiles() = default;
  clsOpenFiles(const clsOpenFiles&) = delete;
  clsOpenFiles& operator=(const clsOpenFiles&) = delete;

  // Opens a database file and brings it to the front; its window shows the
  // first layout and the first record of that layout's table.
  std::string Open(const std::string& path, clsDatabaseFile** out = nullptr);
  // The same for a file opened elsewhere (a fixture just built).
  std::string Adopt(std::unique_ptr<clsDatabaseFile> file, clsDatabaseFile** out = nullptr);
  std::string Close(const std::string& name);
  void CloseAll();

  clsDatabaseFile* Find(const std::string& name) const;
  // The host's SQL on an open file; null when the file is not open here.
  clsSqlExecutor* Sql(const clsDatabaseFile& file) const;
  clsDatabaseFile* Front() const;
  // Reads again the catalogue of each open file that another client changed
  // (clsDatabaseFile::RefreshCatalogue); at the start of a step only.
  void RefreshCatalogues();
  // The open files, the front one first.
  std::vector<clsDatabaseFile*> Files() const;
  std::string BringToFront(const std::string& name);

  const stcWindow* Window(const std::string& name) const;
  // Shows a layout (the current record becomes the first record of its table,
  // unless the current one belongs to that table too).
  std::string GoToLayout(const std::string& fileName, const std::string& layoutName);
  std::string GoToRecord(const std::string& fileName, int64_t recordId);

  // The context of a window, and of the front window (kCalcErrNoFile when no
  // file is open).
  static stcCalcContext ContextOf(const stcWindow& window, clsCalcServices* services);
  int FrontContext(clsCalcServices* services, stcCalcContext* out) const;

 private:
  struct stcOpenFile {
    std::unique_ptr<clsDatabaseFile> file;
    std::unique_ptr<clsSqlExecutor> sql;  // after the file: ends before the connection closes
    stcWindow window;
  };
  stcOpenFile* Entry(const std::string& name);
  const stcOpenFile* Entry(const std::string& name) const;
  static int64_t FirstRecord(clsDatabaseFile& file, long layoutId);

  std::vector<stcOpenFile> m_files;  // the front file last
};

// Calculation services whose files are the open files.
class clsOpenFileSettings : public clsCalcSettings {
 public:
  explicit clsOpenFileSettings(const clsOpenFiles& files) : m_files(files) {}
  clsDatabaseFile* FindFile(const std::string& name) const override { return m_files.Find(name); }

 private:
  const clsOpenFiles& m_files;
};

}  // namespace zqvhost
