// The lists the captures keep between calls, and the file's ID, forgotten
// file by file when the file's model is loaded again or dropped.
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"

namespace {

std::string KeptKey(const UniString& fileName, const std::string& key) { return UpperKey(fileName) + "\r" + key; }

}  // namespace

const UniStringList* clsPluginVars::KeptList(const UniString& fileName, const std::string& key) const {
  const auto found = m_mapKeptLists.find(KeptKey(fileName, key));
  return found == m_mapKeptLists.end() ? nullptr : &found->second;
}

void clsPluginVars::KeepList(const UniString& fileName, const std::string& key, const UniStringList& list) {
  UniStringList& kept = m_mapKeptLists[KeptKey(fileName, key)];
  kept.Assign(&list);
}

void clsPluginVars::ForgetKeptLists(const UniString& fileName) {
  // The file's ID goes with them: a model loaded anew may be of another file.
  ForgetFileID(fileName);
  const std::string prefix = UpperKey(fileName) + "\r";
  for (auto entry = m_mapKeptLists.lower_bound(prefix); entry != m_mapKeptLists.end();) {
    if (entry->first.compare(0, prefix.size(), prefix) != 0) break;
    entry = m_mapKeptLists.erase(entry);
  }
}
