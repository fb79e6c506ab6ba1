// The e2e fixture for the audit structure: the emulated host with the test
// build of the plug-in, files made from fixtures or built in the test, and
// the plug-in's debug log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "tests/e2e/PluginHost.h"

namespace e2e {

class AuditTestHost : public PluginHost {
 protected:
  // Starts the test build (after the preferences lines, when there are any).
  void Start(const std::vector<std::string>& prefs = {}) {
    if (!prefs.empty()) WriteSystemPrefs(prefs);
    ASSERT_EQ(LoadTestBuildAndInit(), 52);
    // The log file outlives a test: this test reads only what follows.
    m_logStart = ReadFile(Eval("ZQVTest_DebugLogPath")).size();
  }

  // Opens a fixture under a name of its own and brings it to the front.
  void OpenFixture(zqvhost::enumFixture fixture, const std::string& name) {
    std::unique_ptr<zqvhost::clsDatabaseFile> file;
    ASSERT_EQ(zqvhost::CreateFixture(fixture, Folder() + "/" + name + ".zqvdb", &file), "");
    ASSERT_EQ(files.Adopt(std::move(file)), "");
    Front(name);
  }

  // Makes a file with the builder, opens it and brings it to the front.
  void OpenFile(const std::string& name, const std::function<void(zqvhost::clsFileBuilder&)>& build) {
    std::unique_ptr<zqvhost::clsDatabaseFile> file;
    ASSERT_EQ(zqvhost::clsDatabaseFile::Create(Folder() + "/" + name + ".zqvdb", &file), "");
    {
      zqvhost::clsFileBuilder builder(*file);
      build(builder);
      ASSERT_EQ(builder.Error(), "");
    }
    ASSERT_EQ(files.Adopt(std::move(file)), "");
    Front(name);
  }

  void Front(const std::string& name) { ASSERT_EQ(files.BringToFront(name), ""); }

  // A base table of an open file, found by one of its occurrences.
  const zqvhost::stcBaseTable* BaseTable(const std::string& file, const std::string& occurrence) {
    const zqvhost::clsDatabaseFile* open = files.Find(file);
    if (!open) return nullptr;
    const zqvhost::stcOccurrence* found = open->Catalogue().FindOccurrence(occurrence);
    return found ? open->Catalogue().BaseTableOf(*found) : nullptr;
  }

  // The names of a base table's fields, joined by ", " ("(none)" when the
  // table does not exist).
  std::string FieldsOf(const std::string& file, const std::string& occurrence) {
    const zqvhost::stcBaseTable* table = BaseTable(file, occurrence);
    if (!table) return "(none)";
    std::string names;
    for (const zqvhost::stcField& field : table->fields) names += (names.empty() ? "" : ", ") + field.name;
    return names;
  }

  // The plug-in's debug log as this test wrote it.
  std::string DebugLog() {
    const std::string log = ReadFile(Eval("ZQVTest_DebugLogPath"));
    return log.size() >= m_logStart ? log.substr(m_logStart) : log;
  }

 private:
  size_t m_logStart = 0;
};

}  // namespace e2e
