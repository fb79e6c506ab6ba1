// The identity kept inside a user's file: one record of the plug-in's table
// "ZQV Audit File" holding a random ID, made once per file by the first move
// of cached entries into it. Every cache row records the ID of the file it
// was captured in, beside the file's path: a file of the same name put at
// the same path (a backup restored over it, a test file) holds another ID, or
// none, and receives nothing that was captured in the other.
#include <cstdint>
#include <cstdio>
#include <string>

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/MTRand.h"
#include "hostdata/HostSQL.h"

namespace {

const char kReadSQL[] = "SELECT \"File ID\" FROM \"ZQV Audit File\" ORDER BY rowid";

// 128 random bits as 32 lower-case hexadecimal digits, from the system's
// random source (the generator of the audit IDs where it cannot be read).
UniString NewFileID(MTRand& random) {
  std::uint32_t words[4] = {0, 0, 0, 0};
  if (!ReadSystemRandomWords(words, 4)) {
    for (std::uint32_t& word : words) word = random.randInt();
  }
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
  return UniString(text);
}

}  // namespace

UniString clsPluginVars::ReadFileID(const fmx::ExprEnv& environment, const UniString& fileName, UniString* id) {
  id->Clear();
  if (!CheckForTable(fileName, UniString(kFileIDTable))) return UniString();
  UniStringList rows;
  const UniString error = DoSQL(environment, UniString(kReadSQL), &rows, kSQLColumnComma, kSQLRowReturn,
                                /*immediate=*/true, /*forceQueue=*/false);
  if (error.IsNotEmpty()) return UniString("Could not read the file's ID: ") + error;
  // The first record that holds one: two clients that made a record at the
  // same time both take the older.
  for (const UniString& row : rows) {
    if (row.Trim().IsEmpty()) continue;
    *id = row.Trim();
    break;
  }
  return UniString();
}

UniString clsPluginVars::EnsureFileID(const fmx::ExprEnv& environment, const UniString& fileName, UniString* id,
                                      bool* schemaChanged) {
  *schemaChanged = false;
  UniString error = ReadFileID(environment, fileName, id);
  if (error.IsNotEmpty() || id->IsNotEmpty()) return error;
  if (MaybeSetupFileIDTable(environment, fileName, /*immediate=*/true)) {
    *schemaChanged = true;
    return UniString();
  }
  // A table the host refused to make was logged then; a record it refused
  // is tried once per run.
  bool& refused = m_udtFiles.Of(fileName).bolFileIDRecordRefused;
  if (!CheckForTable(fileName, UniString(kFileIDTable)) || refused) return UniString();
  UniString answer;
  error = DoSQL(environment,
                UniString("INSERT INTO \"ZQV Audit File\" (\"File ID\") VALUES ('") + NewFileID(m_udtRandom) +
                    UniString("')"),
                &answer, kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false);
  if (error.IsNotEmpty()) {
    refused = true;
    return UniString("Could not give the file an ID: ") + error;
  }
  return ReadFileID(environment, fileName, id);
}

UniString clsPluginVars::CaptureFileID(const fmx::ExprEnv& environment, const UniString& fileName,
                                       const UniString& filePath) {
  UniString id;
  if (KeptFileID(fileName, filePath, &id)) return id;
  // Not kept when it cannot be read: the next capture tries again.
  if (ReadFileID(environment, fileName, &id).IsNotEmpty()) return UniString();
  KeepFileID(fileName, filePath, id);
  return id;
}

bool clsPluginVars::KeptFileID(const UniString& fileName, const UniString& filePath, UniString* id) const {
  const stcFileMemory* file = m_udtFiles.Find(fileName);
  if (!file || !file->bolHasFileID || !(file->ustrFileIDPath == filePath)) return false;
  *id = file->ustrFileID;
  return true;
}

void clsPluginVars::KeepFileID(const UniString& fileName, const UniString& filePath, const UniString& id) {
  stcFileMemory& file = m_udtFiles.Of(fileName);
  file.bolHasFileID = true;
  file.ustrFileIDPath = filePath;
  file.ustrFileID = id;
}

void clsPluginVars::ForgetFileID(const UniString& fileName) { m_udtFiles.ForgetFileID(fileName); }
