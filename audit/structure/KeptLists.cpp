// The lists the captures keep between calls, per file name, until the file's
// model is loaded again or dropped.
#include "audit/structure/PluginVars.h"

const UniStringList* clsPluginVars::KeptList(const UniString& fileName, const std::string& key) const {
  const stcFileMemory* file = m_udtFiles.Find(fileName);
  if (!file) return nullptr;
  const auto found = file->mapKeptLists.find(key);
  return found == file->mapKeptLists.end() ? nullptr : &found->second;
}

void clsPluginVars::KeepList(const UniString& fileName, const std::string& key, const UniStringList& list) {
  m_udtFiles.Of(fileName).mapKeptLists[key].Assign(&list);
}
