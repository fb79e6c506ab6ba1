// The preferences store: every setting of the plug-in, kept in two sets of
// named values and in text files.
//
// The local set comes from the folder that holds the installed plug-in, the
// system set from the plug-in's folder in the user's preferences folder
// ("ZQV", "ZQV Audit" (or an existing "ZQV_Audit"), "1.0"). A read answers from
// the local set first, then from the system set, then with the caller's
// default, so a preferences file placed beside the plug-in overrides the
// user's values. An update changes the value where it lives; a new preference
// goes into the system set. Names are compared trimmed and without regard to
// ASCII case.
//
// Files, the same in both folders (UTF-8 with a byte-order mark, one entry a
// line, the platform's line end for files people read between lines):
//   "ZQV Audit Prefs"       the set's values except its lists, in the value
//                           text syntax (read also as "ZQV_Audit Prefs" where
//                           the new name is missing; never written so)
//   "ZQV Audit " + name     one list preference, one item a line
//
// The typed reads reload a folder's files when they changed on disk, looking
// at most once every 15 seconds of a steady clock; updates never save by
// themselves: the caller calls SavePrefs.
//
// Preferences whose name contains "password" (any case) keep their text in
// the stored-secret form (core/StoredSecret.h), a value of several lines too
// (sealed whole, as one text); GetPref answers the plain text, the debug log
// never sees it. A list file of such a name written by an older version is
// read as it is until the preference is set again.
//
// A preferences file with lines that cannot be read (bytes that are not
// UTF-8, a 0 byte, a line the value syntax refuses, a name given twice), or
// one that cannot be read at all (a folder in its place, no permission), is
// told once per run: an Error line in the debug log, after the files' debug
// level is applied, and a notice that StartupFile shows (TakeNotices). The
// lines and names are told, never a line's content. Before such a file is
// written again it is copied beside it as "Damaged " + its name (a name no
// reader of the store takes for one of its files); a file that could not be
// read at all, or not copied, is never written over.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "files/XFileSpec.h"

// The two folders the store starts from.
enum enumPrefsRoot : int {
  prLocalFolder = 0,        // the folder holding the installed plug-in
  prPreferencesFolder = 1,  // the user's preferences folder (XDG_CONFIG_HOME here)
};

class clsPrefs {
 public:
  clsPrefs();
  ~clsPrefs();
  clsPrefs(const clsPrefs&) = delete;
  clsPrefs& operator=(const clsPrefs&) = delete;

  // ----- typed reads (each calls LoadPrefs first)
  // A text that reads as a boolean word (T, TRUE, Y, YES, ON, F, FALSE, N, NO,
  // OFF, or empty) or a whole number is kept from then on as the integer 0 or
  // 1; an integer is true above 0, a decimal number (also as text, which it
  // stays) when its whole part is. Anything else (a list, a text that is
  // neither, a password's stored form) answers the default and stays as it is.
  bool GetBooleanPref(UniString name, bool defaultValue);
  // A text holding a whole number is kept from then on as that integer; a
  // decimal number answers its whole part and stays as it is. Anything else
  // answers the default and stays as it is.
  long GetIntegerPref(UniString name, long defaultValue);
  // A copy of the stored variable, or the default when there is none. For a
  // name containing "password" the copy holds the plain text; a stored form
  // that cannot be opened here (no key, another key, a damaged value) answers
  // an empty text, puts the reason into *error (when given) and the debug log,
  // and leaves the stored value as it is.
  clsSingleVar GetPref(UniString name, clsSingleVar defaultValue, UniString* error = nullptr);
  // The name is in the local or the system set, as last loaded (no reload).
  bool PrefExists(UniString name) const;

  // ----- updates (nothing is saved; see SavePrefs)
  // A name containing "password" stores the value's stored-secret form, lines
  // and all; when that cannot be made the preference is left as it was and
  // the reason is answered (empty on success).
  UniString SetStringPref(UniString name, UniString value);
  void SetIntegerPref(UniString name, long value);
  void SetBooleanPref(UniString name, bool value);
  // The text's lines (CR, LF or CR LF between them) as a list preference; a
  // name containing "password" keeps the whole text sealed, as SetStringPref.
  UniString SetListPref(UniString name, UniString text);

  // ----- files
  // Re-reads a folder's files when due: at most once every 15 seconds, and
  // only when a preferences or list file of that folder appeared, vanished or
  // got another date or size than the store recorded. A reload rebuilds the
  // folder's set from its files (unsaved changes of that set are lost); a file
  // that cannot be read leaves the set as it was. Without any preferences
  // file and without the "1.0" folder, the file of the newest older version
  // folder is taken over and saved. Also sets the debug level from the
  // preference "DebugLevel".
  void LoadPrefs();
  // Writes both sets and the debug level; answers the first error (each is
  // logged at level Error), empty on success. A file that cannot be written
  // keeps its old content whole. List files are written when their list
  // changed and deleted only when this store loaded or wrote them and their
  // preference became empty or gone; no other file is touched.
  UniString SavePrefs();

  // ----- what the user is told of the files
  // A new run of the plug-in: the next LoadPrefs looks at the files at once,
  // and every file known not to be read whole is told again.
  void BeginRun();
  // The notices about preferences files not read whole, one a line, each once
  // per run; empty when there is none. Taking them empties the list.
  UniString TakeNotices();

  // The local folder is known / the system folder exists (with create: was
  // made when missing). On false the folder members are left as they were.
  bool GenerateLocalPath();
  bool GenerateSystemPath(bool create);
  // One array variable per list preference file of the folder, named by the
  // file's (escaped) name, holding "PrefName" and the listing's "Type", "Size"
  // and "ModDate". A missing folder or a failed listing leaves out empty.
  void GetLocalListPrefFiles(clsMultiVar* out);
  void GetSystemListPrefFiles(clsMultiVar* out);

  // Whether a name can be stored as a preference of its own: not empty, not
  // "Prefs" (its list file would be the main file), without any of
  // = " ' $ { } ; / \ : * ? < > |, CR, LF or NUL (it must be a file name on
  // every platform), and not "Debug Log.txt" or "Crash Log.txt" (their list
  // files would be the logs); the words are compared without case.
  static bool IsStorableName(const UniString& name);

  // ----- seams for tests
  // Steady clock in whole seconds for the 15-second throttle (empty: the
  // platform's clock).
  using SteadyClock = std::function<unsigned long long()>;
  void SetSteadyClock(SteadyClock clock);
  // Points *folder at one of the two starting folders; false when it cannot be
  // had (empty: the plug-in's folder and FindSysFolder(sfPreferences)). The
  // cached folders are dropped.
  using RootSource = std::function<bool(enumPrefsRoot root, XFileSpec* folder)>;
  void SetRootSource(RootSource source);

 private:
  // A file of a folder that was not read whole, as it was when read.
  struct stcFileTrouble {
    UniString stamp;      // its date and size then
    UniString path;       // its full path, as the user is told it
    UniString detail;     // the lines skipped ("line 3 (B), line 5"), or why nothing was read
    bool unreadable = false;  // nothing was read: it is never written over
    bool keepCopy = false;    // saves write this file: a copy of it goes first
    UniString copy;       // the copy's name (escaped); empty: none yet
    UniString copyError;  // why the copy could not be made
    bool told = false;
  };

  // What the store knows of one folder's files.
  struct stcPrefsPlace {
    clsMultiVar* set = nullptr;   // m_udtLocalPrefs or m_udtSystemPrefs
    XFileSpec* folder = nullptr;  // m_udtLocalPrefsFolder or m_udtSystemPrefsFolder
    UniString* path = nullptr;    // its cached path text; empty: not known
    bool* loaded = nullptr;       // a preferences file was found at the last reload
    bool scanned = false;         // stamps below are those of a finished look
    // File name (escaped) -> date and size of every preferences and list
    // file, as seen at the last reload or written by the last save.
    std::map<UniString, UniString> stamps;
    // List files this store loaded or wrote (escaped name) -> their items.
    std::map<UniString, UniStringList> lists;
    // Files not read whole at the last reload (escaped name).
    std::map<UniString, stcFileTrouble> troubles;
  };
  enum enumScan { scUnknown, scMissing, scFound };
  struct stcScan;

  static bool IsPasswordName(const UniString& name);
  // The value as the debug log may show it ("<hidden>" for a password).
  static UniString ShownValue(const UniString& name, const UniString& value);
  // The set at level Full, password values hidden.
  static void LogSet(const char* title, const clsMultiVar& set);

  stcPrefsPlace& Local() { return m_udtPlaces[0]; }
  stcPrefsPlace& System() { return m_udtPlaces[1]; }
  bool IsSystem(const stcPrefsPlace& place) const { return &place == &m_udtPlaces[1]; }

  // The store's own reading and writing; see PrefsFiles.cpp.
  bool ResolveRoot(enumPrefsRoot root, XFileSpec* folder);
  bool CachedFolderExists(stcPrefsPlace& place);
  bool FindProductFolder(XFileSpec* folder, bool create);
  enumScan ScanPlace(stcPrefsPlace& place, stcScan* scan);
  void ListPrefFiles(stcPrefsPlace& place, clsMultiVar* out);
  bool ReloadPlace(stcPrefsPlace& place, const stcScan& scan);
  bool MigrateOlderVersion();
  // Keeps the trouble of a file, with what was known of the same file as it
  // was (its copy, whether it was told), and keeps a copy when one is due.
  void NoteTrouble(stcPrefsPlace& place, const UniString& file, stcFileTrouble trouble,
                   const std::map<UniString, stcFileTrouble>& before);
  // Copies a file of the place beside it once; false when it could not be.
  bool KeepCopy(stcPrefsPlace& place, const UniString& file, stcFileTrouble& trouble);
  // Logs and queues every trouble not told yet in this run.
  void TellTroubles();
  void ApplyDebugLevel();
  void SavePlace(stcPrefsPlace& place, UniString* firstError);
  unsigned long long SteadyNow() const;

  // Finds the first variable of the name in the local set, else the system set.
  bool FindPref(const UniString& name, clsMultiVar::iterator& found);
  // The update rule: the variable where it lives, else a new one in the system set.
  clsMultiVar::iterator PrefForUpdate(const UniString& name, bool* found);

  clsMultiVar m_udtLocalPrefs;
  clsMultiVar m_udtSystemPrefs;
  UniString m_ustrLocalPrefsPath;
  UniString m_ustrSystemPrefsPath;
  XFileSpec m_udtLocalPrefsFolder;
  XFileSpec m_udtSystemPrefsFolder;
  bool m_bolLocalPrefsLoaded = false;
  bool m_bolSystemPrefsLoaded = false;
  // Steady seconds of the last look at the files; none before the first.
  unsigned long long m_ullLastPrefsCheck = 0;
  bool m_bolChecked = false;
  stcPrefsPlace m_udtPlaces[2];
  // Notices about the files not yet taken by TakeNotices.
  std::vector<UniString> m_vecNotices;
  SteadyClock m_fnClock;
  RootSource m_fnRootSource;
};

// The plug-in's one store.
extern clsPrefs g_udtPrefs;
