// The preferences files: the two folders, which files belong to the store,
// loading when the files changed and saving both sets.
//
// The store records, per folder, the date and size of every preferences and
// list file as it last read or wrote them. A due look (at most every 15
// seconds of the steady clock) lists the folder again and reloads it when
// that record differs: a file appeared, vanished, or carries another date or
// size. Dates are only compared for equality, so a file dated in the future
// never stops later changes from being seen.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "core/DebugLog.h"
#include "core/ProductInfo.h"
#include "prefs/Prefs.h"
#include "prefs/PrefsPlatform.h"

namespace {

constexpr unsigned long long kCheckInterval = 15;  // seconds between two looks at the files

// Creator 'V*or' and type 'TEXT' of a new file (ignored by this build's file system).
constexpr unsigned long kPrefsCreator = 0x562A6F72UL;
constexpr unsigned long kPrefsType = 0x54455854UL;

// Listing attributes: "Type", "Size" and "ModDate".
constexpr int kListAttributes = 2 | 4 | 16;

const char* const kCompanyFolder = "ZQV";
const char* const kOldProductFolder = "ZQV_Audit";
const char* const kVersionFolder = "1.0";

UniString PrefsFileName() { return UniString(kProductName) + UniString(" Prefs"); }
UniString OldPrefsFileName() { return UniString(kOldProductFolder) + UniString(" Prefs"); }
// A list preference's file is this and the preference's name.
UniString ListFilePrefix() { return UniString(kProductName) + UniString(" "); }

// The entry's "Type" is "dir".
bool IsFolderEntry(const clsSingleVar& entry) {
  clsMultiVar* attributes = entry.GetArrayValue();
  clsMultiVar::const_iterator type;
  return attributes != nullptr && attributes->GetVar(UniString("Type"), type) &&
         type->GetStringValue().UpperCase() == UniString("DIR");
}

// Date (to the microsecond) and size of a file, as one comparable text.
// A file's size in decimal digits, 64 bits wide on every platform (as the
// listing's "Size" reads).
UniString SizeText(std::int64_t size) { return UniString(std::to_string(size).c_str()); }

UniString StampText(const clsDateTime& date, const UniString& size) {
  return UniString(static_cast<long>(date.GetAsSeconds())) + UniString(" ") +
         UniString(date.GetTimeAsString(true)) + UniString(" ") + size;
}

UniString StampOfEntry(const clsSingleVar& entry) {
  clsMultiVar* attributes = entry.GetArrayValue();
  clsMultiVar::const_iterator date, size;
  if (attributes == nullptr || !attributes->GetVar(UniString("ModDate"), date) ||
      !attributes->GetVar(UniString("Size"), size))
    return UniString();
  return StampText(date->GetDateTimeValue(), size->GetValue_AsString());
}

bool SameItems(const UniStringList& a, const UniStringList& b) {
  if (a.Count() != b.Count()) return false;
  for (unsigned int i = 0; i < a.Count(); ++i)
    if (a.At(i) != b.At(i)) return false;
  return true;
}

bool HoldsLineBreak(const UniString& text) {
  return text.Pos(static_cast<unsigned short>('\r')) > 0 || text.Pos(static_cast<unsigned short>('\n')) > 0;
}

// The list preference files among a folder's entries: "ZQV Audit " and a
// name that could have been saved, so never the main file, the logs, or
// "ZQV Audit_WIN.fmx" and its kin. Each with its attributes and "PrefName".
void PickListFiles(const clsMultiVar& entries, clsMultiVar* out) {
  const UniString prefix = ListFilePrefix();
  const UniString upperPrefix = prefix.UpperCase();
  for (const clsSingleVar& entry : entries) {
    if (IsFolderEntry(entry) || entry.GetArrayValue() == nullptr) continue;
    const UniString name = XFileSpec::DecodeSlashes(entry.GetName(), PrefsPathStyle());
    if (name.Length() <= prefix.Length() || name.Left(prefix.Length()).UpperCase() != upperPrefix) continue;
    const UniString prefName = name.SubString(prefix.Length() + 1, -1).Trim();
    if (!clsPrefs::IsStorableName(prefName)) continue;
    clsMultiVar item(*entry.GetArrayValue());
    item.AddStringVar(UniString("PrefName"), prefName, true);
    out->AddArrayVar(entry.GetName(), &item, true, false);
  }
}

// Reads the lines of a preferences file into the set one line at a time, so
// that a bad line (an open quote or curly bracket, a repeated name) costs only
// itself; each is logged.
void ParsePrefsLines(const UniStringList& lines, clsMultiVar* set) {
  UniStringList one;
  for (const UniString& line : lines) {
    if (line.Trim().IsEmpty()) continue;  // would read as an unnamed empty entry
    one.Clear();
    one.Add(line);
    const UniString error = set->ParseVariables(&one, /*add=*/true, /*commasDelimit=*/false, /*lineEndsEnd=*/true);
    if (error.IsNotEmpty()) DebugOutput(dlError, UniString("Error Parsing Prefs: ") + error);
  }
}

// Steps into the sub-folder, making it first when asked.
bool EnterFolder(XFileSpec* folder, const UniString& name, bool create) {
  if (!folder->XDirExists(name) && (!create || !folder->XCreateDir(name))) return false;
  folder->AddFileOrDirName(name);
  return true;
}

}  // namespace

// One look at a folder: the files that belong to the store, with their stamps.
struct clsPrefs::stcScan {
  std::map<UniString, UniString> stamps;
  UniString mainFile;     // escaped name of the preferences file to read; empty: none
  clsMultiVar listFiles;  // as GetLocalListPrefFiles answers them
};

unsigned long long clsPrefs::SteadyNow() const { return m_fnClock ? m_fnClock() : PrefsSteadySeconds(); }

// ------------------------------------------------------------------ folders

bool clsPrefs::ResolveRoot(enumPrefsRoot root, XFileSpec* folder) {
  if (m_fnRootSource) return m_fnRootSource(root, folder);
  if (root == prLocalFolder) {
    if (!My_GetPluginLocationX(folder)) return false;
    folder->RemoveFileOrDirName();
    return true;
  }
  return folder->FindSysFolder(sfPreferences);
}

bool clsPrefs::CachedFolderExists(stcPrefsPlace& place) {
  if (place.path->IsEmpty()) return false;
  if (place.folder->XDirExists(UniString())) return true;
  place.path->Clear();
  return false;
}

bool clsPrefs::FindProductFolder(XFileSpec* folder, bool create) {
  XFileSpec found;
  if (!ResolveRoot(prPreferencesFolder, &found)) return false;
  if (!EnterFolder(&found, UniString(kCompanyFolder), create)) return false;
  // "ZQV Audit", or an existing "ZQV_Audit" instead. The folder that holds the
  // version folder wins: other parts of the plug-in (its secret key, the logs'
  // last place) make "ZQV Audit" without one, which must not hide the
  // preferences kept in "ZQV_Audit".
  const UniString names[2] = {UniString(kProductName), UniString(kOldProductFolder)};
  const UniString version(kVersionFolder);
  const UniString* chosen = nullptr;
  for (const UniString& name : names) {
    XFileSpec candidate = found;
    candidate.AddFileOrDirName(name);
    if (!chosen && candidate.XDirExists(version)) chosen = &name;
  }
  for (const UniString& name : names)
    if (!chosen && found.XDirExists(name)) chosen = &name;
  if (chosen == nullptr) {
    if (!EnterFolder(&found, names[0], create)) return false;
  } else {
    found.AddFileOrDirName(*chosen);
  }
  *folder = found;
  return true;
}

bool clsPrefs::GenerateLocalPath() {
  stcPrefsPlace& place = Local();
  if (CachedFolderExists(place)) return true;
  XFileSpec found;
  if (!ResolveRoot(prLocalFolder, &found)) return false;
  const UniString path = found.GetPath(psInternal, true);
  if (path.IsEmpty()) return false;
  *place.folder = found;
  *place.path = path;
  return true;
}

bool clsPrefs::GenerateSystemPath(bool create) {
  stcPrefsPlace& place = System();
  if (CachedFolderExists(place)) return true;
  XFileSpec found;
  if (!FindProductFolder(&found, create)) return false;
  if (!EnterFolder(&found, UniString(kVersionFolder), create)) return false;
  const UniString path = found.GetPath(psInternal, true);
  if (path.IsEmpty()) return false;
  *place.folder = found;
  *place.path = path;
  return true;
}

// ------------------------------------------------------------------ listing

void clsPrefs::ListPrefFiles(stcPrefsPlace& place, clsMultiVar* out) {
  out->Clear();
  clsMultiVar entries;
  if (place.folder->XListFiles(&entries, false, kListAttributes, psInternal)) PickListFiles(entries, out);
}

void clsPrefs::GetLocalListPrefFiles(clsMultiVar* out) {
  if (out == nullptr) return;
  out->Clear();
  if (GenerateLocalPath()) ListPrefFiles(Local(), out);
}

void clsPrefs::GetSystemListPrefFiles(clsMultiVar* out) {
  if (out == nullptr) return;
  out->Clear();
  if (GenerateSystemPath(false)) ListPrefFiles(System(), out);
}

clsPrefs::enumScan clsPrefs::ScanPlace(stcPrefsPlace& place, stcScan* scan) {
  const bool known = IsSystem(place) ? GenerateSystemPath(false) : GenerateLocalPath();
  if (!known) {
    // Without the plug-in's folders in the preferences folder there are no
    // files; without the starting folders nothing can be known.
    XFileSpec root;
    return IsSystem(place) && ResolveRoot(prPreferencesFolder, &root) ? scMissing : scUnknown;
  }
  clsMultiVar entries;
  if (!place.folder->XListFiles(&entries, false, kListAttributes, psInternal))
    return place.folder->XDirExists(UniString()) ? scUnknown : scMissing;
  const UniString mainName = PrefsFileName(), oldName = OldPrefsFileName();
  bool hasMain = false, hasOld = false;
  for (const clsSingleVar& entry : entries) {
    if (IsFolderEntry(entry)) continue;
    const UniString name = XFileSpec::DecodeSlashes(entry.GetName(), PrefsPathStyle());
    if (name == mainName || name == oldName) {
      scan->stamps[entry.GetName()] = StampOfEntry(entry);
      (name == mainName ? hasMain : hasOld) = true;
    }
  }
  if (hasMain)
    scan->mainFile = XFileSpec::EncodeSlashes(mainName);
  else if (hasOld)
    scan->mainFile = XFileSpec::EncodeSlashes(oldName);
  PickListFiles(entries, &scan->listFiles);
  for (const clsSingleVar& file : scan->listFiles) scan->stamps[file.GetName()] = StampOfEntry(file);
  return scFound;
}

// ------------------------------------------------------------------ loading

bool clsPrefs::ReloadPlace(stcPrefsPlace& place, const stcScan& scan) {
  clsMultiVar fresh;
  std::map<UniString, UniStringList> lists;
  if (scan.mainFile.IsNotEmpty()) {
    XFileSpec file = *place.folder;
    file.AddFileOrDirName(scan.mainFile);
    UniStringList lines;
    const UniString error = lines.LoadFromFile(file, 1);
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString("Could not Load Prefs: ") + error);
      return false;
    }
    ParsePrefsLines(lines, &fresh);
  }
  for (const clsSingleVar& entry : scan.listFiles) {
    clsMultiVar::const_iterator prefName;
    if (entry.GetArrayValue() == nullptr || !entry.GetArrayValue()->GetVar(UniString("PrefName"), prefName))
      continue;
    XFileSpec file = *place.folder;
    file.AddFileOrDirName(entry.GetName());
    UniStringList items;
    const UniString error = items.LoadFromFile(file, 1);
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString("Could not Load Prefs: ") + error);
      return false;
    }
    fresh.AddListVar(prefName->GetStringValue(), &items, true, false);
    lists[entry.GetName()] = std::move(items);
  }
  *place.set = std::move(fresh);
  place.lists = std::move(lists);
  place.stamps = scan.stamps;
  place.scanned = true;
  *place.loaded = scan.mainFile.IsNotEmpty();
  LogSet(IsSystem(place) ? "System Prefs:" : "Local Prefs:", *place.set);
  return true;
}

bool clsPrefs::MigrateOlderVersion() {
  XFileSpec product;
  if (!FindProductFolder(&product, false)) return false;
  clsMultiVar entries;
  if (!product.XListFiles(&entries, false, 2, psInternal)) return false;
  // The folder whose name is the greatest version number; the first of equal ones.
  UniString best;
  float bestValue = 0.0f;
  for (const clsSingleVar& entry : entries) {
    if (!IsFolderEntry(entry)) continue;
    const UniString name = XFileSpec::DecodeSlashes(entry.GetName(), PrefsPathStyle());
    if (name == UniString(".") || name == UniString("..") ||
        !name.IsNumeric(/*allowPoint=*/true, /*allowBlanks=*/true, /*allowSeveralPoints=*/false))
      continue;
    const float value = static_cast<float>(name.ToFloat());
    if (value > bestValue) {
      bestValue = value;
      best = entry.GetName();
    }
  }
  if (best.IsEmpty()) return false;
  product.AddFileOrDirName(best);
  UniString fileName = PrefsFileName();
  if (!product.XFileExists(fileName)) {
    fileName = OldPrefsFileName();
    if (!product.XFileExists(fileName)) return false;
  }
  product.AddFileOrDirName(fileName);
  UniStringList lines;
  const UniString error = lines.LoadFromFile(product, 1);
  if (error.IsNotEmpty()) {
    DebugOutput(dlError, UniString("Could not Load Prefs: ") + error);
    return false;
  }
  DebugOutput(dlInfo, UniString("Migrating Prefs from ") + product.GetPath(PrefsPathStyle(), true));
  m_udtSystemPrefs.Clear();
  ParsePrefsLines(lines, &m_udtSystemPrefs);
  LogSet("System Prefs:", m_udtSystemPrefs);
  return true;
}

void clsPrefs::ApplyDebugLevel() {
  clsMultiVar::iterator it;
  if (!FindPref(UniString("DebugLevel"), it)) {
    g_intDebugLevel = dlNone;
    return;
  }
  const UniString word = it->GetValue_AsString().Trim().UpperCase();
  const char* const names[] = {"NONE", "ERROR", "WARNING", "RESULT", "INFO", "FULL"};
  for (int level = dlNone; level <= dlFull; ++level)
    if (word == UniString(names[level])) g_intDebugLevel = level;
}

void clsPrefs::LoadPrefs() {
  clsFuncDebug trace("LoadPrefs", dlFull);
  const unsigned long long now = SteadyNow();
  if (m_bolChecked && now >= m_ullLastPrefsCheck && now - m_ullLastPrefsCheck < kCheckInterval) return;
  m_bolChecked = true;
  m_ullLastPrefsCheck = now;

  bool reloaded = false, systemReloaded = false;
  enumScan states[2];
  stcScan scans[2];
  for (int i = 0; i < 2; ++i) {
    stcPrefsPlace& place = m_udtPlaces[i];
    states[i] = ScanPlace(place, &scans[i]);
    if (states[i] == scUnknown) continue;  // nothing can be read: the set stays
    if (place.scanned && place.stamps == scans[i].stamps) continue;
    if (ReloadPlace(place, scans[i])) {
      reloaded = true;
      systemReloaded = systemReloaded || IsSystem(place);
    }
  }
  if (!reloaded) return;

  // A first start of this version takes over the newest older version's
  // preferences, but only where the plug-in's product folder exists and no
  // preferences file is found.
  const bool noFiles = scans[1].mainFile.IsEmpty() && (states[0] != scFound || scans[0].mainFile.IsEmpty());
  const bool migrated = systemReloaded && states[1] == scMissing && noFiles && MigrateOlderVersion();
  ApplyDebugLevel();
  if (migrated) SavePrefs();
}

// ------------------------------------------------------------------ saving

void clsPrefs::SavePlace(stcPrefsPlace& place, UniString* firstError) {
  auto fail = [firstError](const UniString& error) {
    DebugOutput(dlError, error);
    if (firstError->IsEmpty()) *firstError = error;
  };
  auto stamp = [&place](const UniString& file) {
    place.stamps[file] = StampText(place.folder->XGetModDate(file), SizeText(place.folder->XFileSize(file)));
  };
  XFileSpec& folder = *place.folder;
  const enumLineEndingType ending = PrefsFileLineEnding();

  // Lists: each non-empty one in its file, written only when it changed.
  std::set<UniString> wanted;
  for (const clsSingleVar& variable : *place.set) {
    const UniStringList* list = variable.GetType() == pvtList ? variable.GetListValue() : nullptr;
    if (list == nullptr || list->IsEmpty()) continue;
    if (!IsStorableName(variable.GetName())) {
      fail(UniString("Could not Save Prefs: Invalid List Preference Name: ") + variable.GetName());
      continue;
    }
    const UniString file = XFileSpec::EncodeSlashes(ListFilePrefix() + variable.GetName().Trim());
    if (!wanted.insert(file).second) continue;  // a later list of the same name is not the preference
    const auto known = place.lists.find(file);
    if (known != place.lists.end() && SameItems(known->second, *list) && folder.XFileExists(file)) continue;
    XFileSpec target = folder;
    target.AddFileOrDirName(file);
    const UniString error = list->SaveToFile(target, kPrefsCreator, kPrefsType, 1, true, ending);
    if (error.IsNotEmpty()) {
      fail(UniString("Could not Save Prefs: ") + error);
      continue;
    }
    place.lists[file] = *list;
    stamp(file);
  }
  // List files of this store whose preference became empty or went away.
  for (auto it = place.lists.begin(); it != place.lists.end();) {
    if (wanted.count(it->first) != 0) {
      ++it;
      continue;
    }
    if (folder.XFileExists(it->first) && !folder.XRemoveFile(it->first)) {
      fail(UniString("Could not Save Prefs: ") + folder.ErrorString());
      ++it;
      continue;
    }
    place.stamps.erase(it->first);
    it = place.lists.erase(it);
  }

  // The main file: every other value, one a line. A line break would end its
  // entry early when read back, so such a value is not written.
  clsMultiVar written;
  for (const clsSingleVar& variable : *place.set) {
    if (variable.GetType() == pvtList) continue;
    if (HoldsLineBreak(variable.GetName()) ||
        ((variable.GetType() == pvtString || variable.GetType() == pvtVariable) &&
         HoldsLineBreak(variable.GetStringValue()))) {
      fail(UniString("Could not Save Prefs: The Preference ") +
           variable.GetName().StrSub(UniString("\r"), UniString(" ")) + UniString(" holds a Line Break."));
      continue;
    }
    written.AddVar(&variable, true);
  }
  UniStringList lines;
  written.GetVarsAsList(&lines, true, true);
  const UniString mainName = PrefsFileName();
  // An empty set leaves no new file, but empties an existing one, so that
  // what was removed stays removed.
  if (lines.Count() == 0 && !folder.XFileExists(mainName) && !folder.XFileExists(OldPrefsFileName())) return;
  XFileSpec target = folder;
  target.AddFileOrDirName(mainName);
  const UniString error = lines.SaveToFile(target, kPrefsCreator, kPrefsType, 1, true, ending);
  if (error.IsNotEmpty()) {
    fail(UniString("Could not Save Prefs: ") + error);
    return;
  }
  *place.loaded = true;
  stamp(XFileSpec::EncodeSlashes(mainName));
}

UniString clsPrefs::SavePrefs() {
  clsFuncDebug trace("SavePrefs", dlFull);
  const bool systemKnown = GenerateSystemPath(true);
  const bool localKnown = GenerateLocalPath();
  if (!systemKnown && !localKnown) {
    const UniString error("Could not Save Prefs: Neither the System nor Local Prefs Paths are valid!");
    DebugOutput(dlError, error);
    return error;
  }

  // The debug level travels as a preference: removed at None, else by name.
  const UniString key("DebugLevel");
  if (g_intDebugLevel <= dlNone) {
    while (m_udtSystemPrefs.HasVar(key)) m_udtSystemPrefs.RemoveVar(key);
    while (m_udtLocalPrefs.HasVar(key)) m_udtLocalPrefs.RemoveVar(key);
  } else if (g_intDebugLevel <= dlFull) {
    const char* const names[] = {"None", "Error", "Warning", "Result", "Info", "Full"};
    SetStringPref(key, UniString(names[g_intDebugLevel]));
  }

  UniString firstError;
  if (localKnown) SavePlace(Local(), &firstError);
  if (systemKnown) {
    SavePlace(System(), &firstError);
  } else if (m_udtSystemPrefs.IsNotEmpty()) {
    const UniString error("Could not Save Prefs: The System Prefs Folder could not be found or made.");
    DebugOutput(dlError, error);
    if (firstError.IsEmpty()) firstError = error;
  }
  return firstError;
}
