// The e2e fixture for the audit structure: the emulated host with the test
// build of the plug-in, files made from fixtures or built in the test, and
// the plug-in's debug log.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "host/SqliteDb.h"
#include "tests/e2e/PluginHost.h"

namespace e2e {

// A text as an SQL text literal.
inline std::string SqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The lines after an answer's first line (empty when it has one line).
inline std::string Notices(const std::string& answer) {
  const std::size_t end = answer.find('\r');
  return end == std::string::npos ? std::string() : answer.substr(end + 1);
}

inline std::vector<std::string> Texts(const std::vector<zqvhost::clsHostValue>& values) {
  std::vector<std::string> texts;
  for (const zqvhost::clsHostValue& value : values) texts.push_back(value.AsText());
  return texts;
}

// The values of one field of a table of a file that no host holds open
// (opened here to read them), in record order, as texts; empty when there is
// no such table, "(no field)" when there is no such field.
inline std::vector<std::string> ClosedFileColumn(const std::string& path, const std::string& table,
                                                 const std::string& field) {
  std::unique_ptr<zqvhost::clsDatabaseFile> file;
  EXPECT_EQ(zqvhost::clsDatabaseFile::Open(path, &file), "");
  if (!file) return {};
  const zqvhost::stcOccurrence* occurrence = file->Catalogue().FindOccurrence(table);
  if (!occurrence) return {};
  const zqvhost::stcField* found = file->Catalogue().FindField(occurrence->baseTableId, field);
  if (!found) return {"(no field)"};
  std::vector<zqvhost::clsHostValue> values;
  EXPECT_EQ(file->ReadColumn(occurrence->baseTableId, found->id, &values), "");
  return Texts(values);
}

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

  // The values of one field of a table of an open file, in record order, as
  // texts; "(no table)" or "(no field)" when there is no such table or field.
  std::vector<std::string> Column(const std::string& file, const std::string& occurrence,
                                  const std::string& field) {
    const zqvhost::stcBaseTable* table = BaseTable(file, occurrence);
    if (!table) return {"(no table)"};
    for (const zqvhost::stcField& f : table->fields) {
      if (f.name != field) continue;
      std::vector<zqvhost::clsHostValue> values;
      EXPECT_EQ(files.Find(file)->ReadColumn(table->id, f.id, &values), "");
      return Texts(values);
    }
    return {"(no field)"};
  }

  // Another client deletes a record of an occurrence's table and logs the
  // deletion under the audit ID given, as its own plug-in would.
  void DeletedElsewhere(const std::string& file, const std::string& occurrence, int64_t record,
                        const std::string& id) {
    const zqvhost::clsDatabaseFile* open = files.Find(file);
    ASSERT_NE(open, nullptr);
    const std::string tableID = std::to_string(open->Catalogue().FindOccurrence(occurrence)->id);
    zqvhost::stcSqlResult result;
    const zqvhost::stcSqlError error = sql.Executor(*open)->Execute(
        "insert into \"ZQV Audit Log\" (\"ID\", \"Local Timestamp\", \"Host Timestamp\", \"Action\", \"Record "
        "ID\", \"Table Name\", \"Table ID\") values (" +
            SqlText(id) + ", '2023-11-14 22:30:00', '2023-11-14 22:30:00', 'Delete', " + std::to_string(record) +
            ", " + SqlText(occurrence) + ", " + tableID + ")",
        result);
    ASSERT_FALSE(error.Failed()) << error.message;
    zqvhost::XSqliteDb db;
    ASSERT_EQ(db.Open(open->Path(), false), "");
    ASSERT_EQ(db.Exec("DELETE FROM " + BaseTable(file, occurrence)->dataTable + " WHERE zqv_rid=" +
                      std::to_string(record)),
              "");
  }

  // Rows of a file's audit log in log order: the columns asked for (a SQL
  // column list), joined by "|".
  std::vector<std::string> LogRows(const std::string& file, const std::string& columns) {
    std::vector<std::string> rows;
    zqvhost::stcSqlResult result;
    const zqvhost::stcSqlError error =
        sql.Executor(*files.Find(file))->Execute("select " + columns + " from \"ZQV Audit Log\"", result);
    EXPECT_FALSE(error.Failed()) << error.message;
    for (const auto& row : result.rows) {
      std::string text;
      for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i].text;
      rows.push_back(text);
    }
    return rows;
  }

  // Runs a statement on the plug-in's own connection to "cache.db" (or, with
  // "ZQVTest_NewestSQL", to the repeat check's places): its rows, each row's
  // cells joined by "|" (NULL as "(null)"); {"(closed)"} while the cache is
  // not open. A failing statement fails the test.
  std::vector<std::string> CacheRows(const std::string& statement, const char* function = "ZQVTest_CacheSQL") {
    std::string quoted;
    for (char c : statement) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    const std::string answer = Eval(std::string(function) + "(\"" + quoted + "\")");
    EXPECT_NE(answer.rfind("ERROR: ", 0), 0u) << statement << ": " << answer;
    std::vector<std::string> rows;
    if (answer.empty()) return rows;
    for (size_t start = 0;;) {
      const size_t end = answer.find('\x1E', start);
      rows.push_back(answer.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return rows;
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
