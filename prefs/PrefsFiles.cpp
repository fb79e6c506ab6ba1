// The preferences files: the two folders, which files belong to the store,
// loading when the files changed and saving both sets.
//
// The store records, per folder, the date and size of every preferences and
// list file as it last read or wrote them. A due look (at most every 15
// seconds of the steady clock) lists the folder again and reloads it when
// that record differs: a file appeared, vanished, or carries another date or
// size. Dates are only compared for equality, so a file dated in the future
// never stops later changes from being seen.
//
// The main preferences file is read byte by byte, so that a line whose bytes
// are not UTF-8 or hold a 0 byte is known as such instead of being read as
// something else; such a line, one the value syntax refuses and one that gives
// a name again counts as a line that cannot be read. What was not read is told
// (stcFileTrouble), and a file is never written over before it is copied.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/DebugLog.h"
#include "core/ProductInfo.h"
#include "core/UTF8Codec.h"
#include "files/XFileStream.h"
#include "files/XMemoryStream.h"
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

// The name a copy of a file not read whole is kept under, beside it: never a
// name the store reads (it does not begin with "ZQV Audit" and is not
// "ZQV_Audit Prefs").
UniString CopyName(const UniString& fileName, int number) {
  UniString name = UniString("Damaged ") + fileName;
  if (number > 1) name += UniString(" ") + UniString(static_cast<long>(number));
  return name;
}

// The bytes of a file; the reason when it cannot be read.
UniString ReadFileBytes(XFileSpec file, std::string* bytes) {
  bytes->clear();
  try {
    XFileStream stream(16384);
    if (!stream.AttachToFile(file, fmRead, UniString("XFSDataFork"))) return stream.ErrorString();
    const std::int64_t size = stream.GetSize();
    bytes->resize(static_cast<std::size_t>(size));
    if (size > 0 && stream.ReadBytes(reinterpret_cast<unsigned char*>(&(*bytes)[0]), size) != size) {
      const UniString error = stream.ErrorString();
      return error.IsNotEmpty() ? error : UniString("The file could not be read to its end.");
    }
    return UniString();
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return UniString("Could not allocate memory for the file.");
  }
}

// The lines of a file's bytes as UniStringList::LoadFromFile reads them
// (charset 1, byte-order marks honoured).
UniString LinesOfBytes(const std::string& bytes, UniStringList* lines) {
  try {
    XMemoryStream stream(static_cast<std::int64_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(stream.GetBuffer(), bytes.data(), bytes.size());
    return lines->LoadFromStream(&stream, false, false, 1);
  } catch (const std::bad_alloc&) {
    return UniString("Could not allocate memory for the file.");
  }
}

// Bytes that the text-file reader takes for UTF-16: a mark of it, or a 0 in
// every other one of the first four bytes.
bool LooksUtf16(const std::string& bytes) {
  const auto b = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0xFF && b(1) == 0xFE))) return true;
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return false;
  return bytes.size() >= 4 && ((b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0) ||
                               (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0));
}

// Well-formed UTF-8 without a 0 byte.
bool ReadableBytes(const unsigned char* bytes, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (bytes[at] == 0) return false;
    unsigned codePoint = 0;
    int bad = 0;
    const int used = UTF8ReadSequence(bytes + at, length - at, &codePoint, &bad);
    if (used <= 0) return false;
    at += static_cast<std::size_t>(used);
  }
  return true;
}

// The name a line gives before its "=", when it is one a preference may
// bear; empty otherwise. Told in place of the line, whose value may be secret.
UniString ShownName(const UniString& line) {
  const int equals = line.Pos(static_cast<unsigned short>('='));
  if (equals <= 1) return UniString();
  UniString name = line.Left(equals - 1).Trim();
  if (name.Length() >= 2 && name.GetBytes()[0] == '"' && name.GetBytes()[name.Length() - 1] == '"')
    name = name.SubString(2, name.Length() - 2).Trim();
  return name.Length() <= 64 && clsPrefs::IsStorableName(name) ? name : UniString();
}

// One line of a preferences file: its number, and its text when it can be read.
struct stcPrefsLine {
  int number = 0;
  bool readable = true;
  UniString text;  // the line, or only the name it gives when it cannot be read
};

// Splits a preferences file into its lines as the text-file reader does (CR,
// LF or CR LF end a line; after the last line end there is no further line),
// and tells the lines whose bytes cannot be read.
std::vector<stcPrefsLine> SplitPrefsLines(const std::string& bytes) {
  std::vector<stcPrefsLine> lines;
  if (LooksUtf16(bytes)) {
    UniStringList decoded;
    LinesOfBytes(bytes, &decoded);
    int number = 0;
    for (const UniString& text : decoded) lines.push_back({++number, true, text});
    return lines;
  }
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  int number = 0;
  while (at < size) {
    std::size_t end = at;
    while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
    stcPrefsLine line;
    line.number = ++number;
    line.readable = ReadableBytes(data + at, end - at);
    if (line.readable) {
      line.text = UniString(data + at, 1, static_cast<int>(end - at));
    } else {
      const void* equals = std::memchr(data + at, '=', end - at);
      const std::size_t nameLength = equals ? static_cast<const unsigned char*>(equals) - (data + at) : 0;
      if (nameLength > 0 && ReadableBytes(data + at, nameLength))
        line.text = ShownName(UniString(data + at, 1, static_cast<int>(nameLength)) + UniString("="));
    }
    lines.push_back(line);
    at = end;
    if (at < size) at += (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') ? 2 : 1;
  }
  return lines;
}

// Reads the lines of a preferences file into the set one line at a time, so
// that a line that cannot be read costs only itself: its bytes are not UTF-8,
// the value syntax refuses it (an open quote or curly bracket), or it gives a
// name the set already has. Answers those lines as "line 3 (Name), line 5",
// never with their content.
UniString ParsePrefsLines(const std::vector<stcPrefsLine>& lines, clsMultiVar* set) {
  constexpr int kToldLines = 20;  // the rest are counted
  UniString told;
  int skipped = 0;
  const auto skip = [&](int number, const UniString& name) {
    if (++skipped > kToldLines) return;
    if (told.IsNotEmpty()) told += UniString(", ");
    told += UniString("line ") + UniString(static_cast<long>(number));
    if (name.IsNotEmpty()) told += UniString(" (") + name + UniString(")");
  };
  UniStringList one;
  for (const stcPrefsLine& line : lines) {
    if (!line.readable) {
      skip(line.number, line.text);
      continue;
    }
    if (line.text.Trim().IsEmpty()) continue;  // would read as an unnamed empty entry
    one.Clear();
    one.Add(line.text);
    clsMultiVar parsed;
    bool again = false;
    if (parsed.ParseVariables(&one, /*add=*/true, /*commasDelimit=*/false, /*lineEndsEnd=*/true).IsEmpty()) {
      for (const clsSingleVar& variable : parsed) again = again || set->HasVar(variable.GetName());
      if (!again) {
        for (const clsSingleVar& variable : parsed) set->AddVar(&variable, true);
        continue;
      }
    }
    skip(line.number, ShownName(line.text));
  }
  if (skipped > kToldLines)
    told += UniString(" and ") + UniString(static_cast<long>(skipped - kToldLines)) + UniString(" more");
  return told;
}

// What the user is told of a file not read whole.
UniString NoticeOf(const UniString& path, const UniString& detail, bool unreadable, bool keepCopy,
                   const UniString& copy, const UniString& copyError) {
  const UniString file = UniString("The preferences file ") + path;
  if (unreadable)
    return file + UniString(" could not be read (") + detail +
           UniString("); its preferences are not in use, and it is not written over.");
  UniString notice = file + UniString(" has lines that could not be read and are not in use: ") + detail +
                     UniString(".");
  if (!keepCopy) return notice;
  if (copy.IsNotEmpty())
    return notice + UniString(" The file as it was is kept beside it as \"") +
           XFileSpec::DecodeSlashes(copy, PrefsPathStyle()) + UniString("\".");
  return notice + UniString(" It could not be copied aside (") + copyError +
         UniString("), so it is not written over.");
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
  UniString mainFolder;   // escaped name of a folder in the preferences file's place; empty: none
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
    const UniString name = XFileSpec::DecodeSlashes(entry.GetName(), PrefsPathStyle());
    if (IsFolderEntry(entry)) {
      // A folder where the preferences file belongs hides the older file too.
      if (name == mainName) {
        scan->stamps[entry.GetName()] = StampOfEntry(entry);
        scan->mainFolder = entry.GetName();
      }
      continue;
    }
    if (name == mainName || name == oldName) {
      scan->stamps[entry.GetName()] = StampOfEntry(entry);
      (name == mainName ? hasMain : hasOld) = true;
    }
  }
  if (scan->mainFolder.IsEmpty() && hasMain)
    scan->mainFile = XFileSpec::EncodeSlashes(mainName);
  else if (scan->mainFolder.IsEmpty() && hasOld)
    scan->mainFile = XFileSpec::EncodeSlashes(oldName);
  PickListFiles(entries, &scan->listFiles);
  for (const clsSingleVar& file : scan->listFiles) scan->stamps[file.GetName()] = StampOfEntry(file);
  return scFound;
}

// ------------------------------------------------------------------ loading

bool clsPrefs::ReloadPlace(stcPrefsPlace& place, const stcScan& scan) {
  const enumPathStyle style = PrefsPathStyle();
  const auto pathOf = [&place, style](const UniString& file) {
    XFileSpec spec = *place.folder;
    spec.AddFileOrDirName(file);
    return spec.GetPath(style, true);
  };
  const auto stampOf = [&scan](const UniString& file) {
    const auto found = scan.stamps.find(file);
    return found == scan.stamps.end() ? UniString() : found->second;
  };
  const auto unreadable = [&](const UniString& file, const UniString& reason) {
    stcFileTrouble trouble;
    trouble.stamp = stampOf(file);
    trouble.path = pathOf(file);
    trouble.detail = reason;
    trouble.unreadable = true;
    return trouble;
  };
  std::map<UniString, stcFileTrouble> before;
  before.swap(place.troubles);

  // The preferences file: a file that cannot be read at all leaves the set as
  // it was (and the list files unread), and is never written over.
  clsMultiVar fresh;
  bool mainUnread = false;
  if (scan.mainFolder.IsNotEmpty()) {
    NoteTrouble(place, scan.mainFolder, unreadable(scan.mainFolder, UniString("a folder stands in its place")), before);
    mainUnread = true;
  } else if (scan.mainFile.IsNotEmpty()) {
    XFileSpec file = *place.folder;
    file.AddFileOrDirName(scan.mainFile);
    std::string bytes;
    const UniString error = ReadFileBytes(file, &bytes);
    if (error.IsNotEmpty()) {
      NoteTrouble(place, scan.mainFile, unreadable(scan.mainFile, error), before);
      mainUnread = true;
    } else {
      const UniString skipped = ParsePrefsLines(SplitPrefsLines(bytes), &fresh);
      if (skipped.IsNotEmpty()) {
        stcFileTrouble trouble;
        trouble.stamp = stampOf(scan.mainFile);
        trouble.path = pathOf(scan.mainFile);
        trouble.detail = skipped;
        // Only the file of the current name is written again; the older one stays as it is.
        trouble.keepCopy = XFileSpec::DecodeSlashes(scan.mainFile, style) == PrefsFileName();
        NoteTrouble(place, scan.mainFile, trouble, before);
      }
    }
  }
  if (mainUnread) {
    for (const auto& [file, trouble] : before)
      if (place.troubles.count(file) == 0 && trouble.unreadable) place.troubles[file] = trouble;
    return false;
  }

  // The list files: one that cannot be read is left out (and never written
  // over); the others are read.
  bool complete = true;
  std::map<UniString, UniStringList> lists;
  for (const clsSingleVar& entry : scan.listFiles) {
    clsMultiVar::const_iterator prefName;
    if (entry.GetArrayValue() == nullptr || !entry.GetArrayValue()->GetVar(UniString("PrefName"), prefName))
      continue;
    XFileSpec file = *place.folder;
    file.AddFileOrDirName(entry.GetName());
    std::string bytes;
    UniStringList items;
    UniString error = ReadFileBytes(file, &bytes);
    if (error.IsEmpty()) error = LinesOfBytes(bytes, &items);
    if (error.IsNotEmpty()) {
      NoteTrouble(place, entry.GetName(), unreadable(entry.GetName(), error), before);
      complete = false;
      continue;
    }
    fresh.AddListVar(prefName->GetStringValue(), &items, true, false);
    lists[entry.GetName()] = std::move(items);
  }
  *place.set = std::move(fresh);
  place.lists = std::move(lists);
  place.stamps = scan.stamps;
  // A file left out is read again at the next due look.
  place.scanned = complete;
  *place.loaded = scan.mainFile.IsNotEmpty();
  LogSet(IsSystem(place) ? "System Prefs:" : "Local Prefs:", *place.set);
  return true;
}

void clsPrefs::NoteTrouble(stcPrefsPlace& place, const UniString& file, stcFileTrouble trouble,
                           const std::map<UniString, stcFileTrouble>& before) {
  const auto known = before.find(file);
  if (known != before.end() && known->second.stamp == trouble.stamp) {
    trouble.told = known->second.told;
    trouble.copy = known->second.copy;
    trouble.copyError = known->second.copyError;
  }
  if (trouble.keepCopy && trouble.copy.IsEmpty()) KeepCopy(place, file, trouble);
  place.troubles[file] = std::move(trouble);
}

bool clsPrefs::KeepCopy(stcPrefsPlace& place, const UniString& file, stcFileTrouble& trouble) {
  const enumPathStyle style = PrefsPathStyle();
  XFileSpec& folder = *place.folder;
  XFileSpec original = folder;
  original.AddFileOrDirName(file);
  std::string bytes;
  trouble.copyError = ReadFileBytes(original, &bytes);
  if (trouble.copyError.IsNotEmpty()) return false;
  UniStringList names;
  folder.XListFiles(&names, style);
  std::set<UniString> taken(names.begin(), names.end());
  const UniString fileName = XFileSpec::DecodeSlashes(file, style);
  for (int number = 1; number <= 99; ++number) {
    const UniString name = CopyName(fileName, number);
    const UniString escaped = XFileSpec::EncodeSlashes(name);
    if (taken.count(name) != 0) {
      // A copy made before (in an earlier run) of the same bytes is that copy.
      XFileSpec earlier = folder;
      earlier.AddFileOrDirName(escaped);
      std::string earlierBytes;
      if (ReadFileBytes(earlier, &earlierBytes).IsNotEmpty() || earlierBytes != bytes) continue;
    } else {
      XFileSpec destination = folder;
      if (!folder.XCopyFile(destination, file, escaped)) {
        trouble.copyError = folder.ErrorString();
        return false;
      }
    }
    trouble.copy = escaped;
    trouble.copyError.Clear();
    if (trouble.told)
      DebugOutput(dlWarning, UniString("The preferences file ") + trouble.path +
                                 UniString(" is kept beside it as \"") + name + UniString("\"."));
    return true;
  }
  trouble.copyError = UniString("every name for a copy is taken");
  return false;
}

void clsPrefs::TellTroubles() {
  for (stcPrefsPlace& place : m_udtPlaces) {
    for (auto& [file, trouble] : place.troubles) {
      if (trouble.told) continue;
      const UniString notice = NoticeOf(trouble.path, trouble.detail, trouble.unreadable, trouble.keepCopy,
                                        trouble.copy, trouble.copyError);
      DebugOutput(dlError, UniString(trouble.unreadable ? "Could not Load Prefs: " : "Error Parsing Prefs: ") + notice);
      m_vecNotices.push_back(notice);
      trouble.told = true;
    }
  }
}

void clsPrefs::BeginRun() {
  for (stcPrefsPlace& place : m_udtPlaces)
    for (auto& entry : place.troubles) entry.second.told = false;
  m_vecNotices.clear();
  m_bolChecked = false;
}

UniString clsPrefs::TakeNotices() {
  UniString notices;
  for (const UniString& notice : m_vecNotices) {
    if (notices.IsNotEmpty()) notices += UniString("\r");
    notices += notice;
  }
  m_vecNotices.clear();
  return notices;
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
  const UniString path = product.GetPath(PrefsPathStyle(), true);
  // The older file is only read, never written: what it holds stays there.
  stcFileTrouble trouble;
  trouble.path = path;
  std::string bytes;
  const UniString error = ReadFileBytes(product, &bytes);
  if (error.IsNotEmpty()) {
    trouble.detail = error;
    trouble.unreadable = true;
    System().troubles[path] = trouble;
    return false;
  }
  DebugOutput(dlInfo, UniString("Migrating Prefs from ") + path);
  m_udtSystemPrefs.Clear();
  trouble.detail = ParsePrefsLines(SplitPrefsLines(bytes), &m_udtSystemPrefs);
  if (trouble.detail.IsNotEmpty()) System().troubles[path] = trouble;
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
  bool migrated = false;
  if (reloaded) {
    // A first start of this version takes over the newest older version's
    // preferences, but only where the plug-in's product folder exists and no
    // preferences file is found.
    const bool noFiles = scans[1].mainFile.IsEmpty() && (states[0] != scFound || scans[0].mainFile.IsEmpty());
    migrated = systemReloaded && states[1] == scMissing && noFiles && MigrateOlderVersion();
    ApplyDebugLevel();
  }
  // Told once the files' own debug level holds, so that their lines reach the log.
  TellTroubles();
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
  // A file that could not be read at all is never written over, nor deleted.
  const auto unreadable = [&place](const UniString& file) {
    const auto found = place.troubles.find(file);
    return found != place.troubles.end() && found->second.unreadable;
  };
  const auto notWrittenOver = [&](const UniString& file) {
    return UniString("Could not Save Prefs: ") + place.troubles[file].path +
           UniString(" could not be read, and is not written over.");
  };
  // Without the preferences file the set is not the folder's: nothing of the
  // folder is written.
  const UniString mainFile = XFileSpec::EncodeSlashes(PrefsFileName());
  if (unreadable(mainFile)) {
    fail(notWrittenOver(mainFile));
    return;
  }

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
    if (unreadable(file)) {
      fail(notWrittenOver(file));
      continue;
    }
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
    if (wanted.count(it->first) != 0 || unreadable(it->first)) {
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
  const auto trouble = place.troubles.find(mainFile);
  if (trouble != place.troubles.end()) {
    // Lines that could not be read are kept in a copy before the file is written again.
    if (trouble->second.keepCopy && trouble->second.copy.IsEmpty() && !KeepCopy(place, mainFile, trouble->second)) {
      fail(UniString("Could not Save Prefs: ") + trouble->second.path +
           UniString(" has lines that could not be read, and could not be copied aside (") +
           trouble->second.copyError + UniString("); it is not written over."));
      return;
    }
  }
  XFileSpec target = folder;
  target.AddFileOrDirName(mainName);
  const UniString error = lines.SaveToFile(target, kPrefsCreator, kPrefsType, 1, true, ending);
  if (error.IsNotEmpty()) {
    fail(UniString("Could not Save Prefs: ") + error);
    return;
  }
  // What was not read of the file as it was is in its copy now.
  if (trouble != place.troubles.end()) place.troubles.erase(trouble);
  *place.loaded = true;
  stamp(mainFile);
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
