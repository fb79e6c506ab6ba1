// XFileSpec: the system's one way of naming a file or folder.
//
// A location is a list of path elements, independent of any path syntax. The
// first element marks the root:
//   "Volumes", volume name, folders..., file   a location on a volume
//   "Network", server, share, folders..., file  a location on a file server
//   "~", folders..., file                       below the user's home folder
//   (no element)                                the file-system root "/"
// Elements are stored escaped: "%" as "%25", the backslash as "%5C" and "/" as
// "%2F" (upper-case hexadecimal digits), so an element never holds "/" or a
// backslash and each path style can map the escapes to what it allows.
//
// Parsing (Set, ParsePath) turns any accepted path text into the list;
// rendering (GetPath) turns the list into one of five path styles; the
// platform operations connect it to the file system. Operations that take a
// name act on the child of that name inside the location, or on the location
// itself when the name is empty; they answer success as a bool and leave the
// reason of a failure in the error text (ErrorString).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/UniString.h"
#include "core/UniStringList.h"

class clsMultiVar;

// Path styles of GetPath.
enum enumPathStyle : int {
  psInternal = 0,  // "/" form of the elements as stored, root marker included
  psPosix = 1,     // the platform's native "/" path
  psMacOS9 = 2,    // volume first, then ":"-separated
  psWindows = 3,   // backslashes (the Windows build only)
  psHost = 4,      // the host's "/" form used in container references
};

// System folders of FindSysFolder.
enum enumSysFolder : int {
  sfSystem = 0,
  sfDesktop = 1,
  sfSharedDesktop = 2,
  sfTrash = 3,
  sfStartupItems = 4,
  sfPreferences = 5,
  sfTemporary = 6,
  sfApplications = 7,
  sfDocuments = 8,
  sfTemporaryItems = 9,
};

// A platform reference to an existing file-system entry (defined by the
// platform half of the file layer).
struct FSRef;

// One entry of the volume cache: a volume's name (raw, not escaped) and the
// native path of its root folder without a trailing "/" (empty for the root
// volume).
struct stcVolumeName {
  UniString name;
  UniString mountPoint;
};

class XFileSpec {
 public:
  XFileSpec();
  // Copies the error text, the protocol, the cached renderings and the element
  // list (an own copy). The file-type list of a running dialog and the dialog's
  // settings are not copied.
  XFileSpec(const XFileSpec& other);
  XFileSpec& operator=(const XFileSpec& other);
  ~XFileSpec();

  // No location afterwards; error text, protocol and cached renderings cleared.
  void Clear();
  void ClearPathStrings();

  UniString ErrorString() const { return m_ustrErrorString; }
  // The host path prefix of the last parse, as typed, without its colon.
  UniString GetProtocol() const { return m_ustrProtocol; }

  // The name of the location itself, decoded for the style; empty when only the
  // root is left (the home folder, a volume, a server).
  UniString GetFileOrDirName(enumPathStyle style);
  UniString GetFileName(enumPathStyle style) { return GetFileOrDirName(style); }
  UniString GetDirName(enumPathStyle style) { return GetFileOrDirName(style); }
  // The text from the last "." of a single name to its end; empty without ".".
  static UniString GetFileExt(UniString name);

  // Parses a path of any accepted form into the location (ParsePath).
  bool Set(UniString path);
  // Appends one element (escaped); nothing happens without a location.
  void AddFileOrDirName(UniString name);
  // Removes the last element unless only the root would be cut.
  void RemoveFileOrDirName();
  // Steps into an existing sub-folder of an existing folder: appends the
  // (escaped) name and answers true; otherwise nothing changes and the error
  // text is the one the folder tests left.
  bool SelectDirName(UniString name);

  // One element in escaped form; escapes the name already holds survive.
  static UniString EncodeSlashes(UniString name);
  // The escapes of a text turned into the characters of a path style.
  static UniString DecodeSlashes(UniString text, enumPathStyle style);
  // The path with a trailing delimiter of the style (unchanged above style 4).
  static UniString AddEndingPathDelim(UniString path, enumPathStyle style);

  // ----- parsing
  // The path with "/" as its only delimiter and every name escaped; the first
  // delimiter character ("/", backslash or ":") decides the path's style.
  static UniString NormalizePathDelimiters(UniString path);
  // Replaces the location with the parsed path. A failed parse leaves no
  // location, so that nothing acts on a path that was not asked for.
  bool ParsePath(UniString path);

  // ----- rendering
  // The location (full) or its parent folder (not full) in a path style; empty
  // with the reason in the error text when there is no location or the style
  // cannot be rendered. Full renderings are cached per style.
  UniString GetPath(enumPathStyle style, bool full);

  // ----- volumes, system folders, platform references
  // Refreshes the volume cache when due (every 15 seconds) and copies it into
  // out (name "=" mount point per entry; the root volume first); answers the
  // number of entries, 0 when the cache cannot be made.
  static int GetVolumeNames(UniStringList* out);
  // The same cache as pairs, or null when it cannot be made. Valid until the
  // next call of a volume operation.
  static const std::vector<stcVolumeName>* GetVolumeList();
  // The root volume's name, looked up again at most every 15 seconds.
  static UniString GetRootVolumeName();
  // Points the location at a system folder (made when missing).
  bool FindSysFolder(enumSysFolder folder);
  // Fills out with the element list of the user's home folder.
  void GetUserPath(UniStringList* out);
  // Fills out with the element list of a platform reference.
  void ParseFSRef(FSRef* ref, UniStringList* out);
  // Replaces the location with that of a platform reference; false, without a
  // location, when the reference cannot be turned into elements.
  bool Set(FSRef* ref);
  // A platform reference of the existing location (full) or of its parent.
  bool GetFSRef(FSRef* ref, bool full);
  // The error number followed by its reason, for example "-43 (File Not Found)".
  static UniString GetMacError(long err);
  // The system's text of a Windows error code ("No Error" for 0), on the
  // Windows build; operations there end their failure texts with
  // "; WinError: " and this text of the code their system call left.
  static UniString GetWinError(unsigned long code);

  // ----- file types
  // Rewrites keywords and custom entries into file-type records
  // "description|extensions|type"; entries that cannot be understood are removed.
  static void GenerateFileTypeList(UniStringList* types);

  // ----- tests
  // True when the location exists (one flag set) or, without the exact flag,
  // when its parent folder exists (no flag set). The fourth argument is not
  // read on this build.
  bool IsValid(bool* isFolder, bool* isFile, bool exact, bool noConnect = false);

  // ----- file operations
  // Each acts on the child `name` inside the location (the name is one entry
  // name, escaped first; "." and ".." are refused) or, with an empty name, on
  // the location itself. Each asks the file system afresh, answers success
  // and leaves the reason of a failure in the error text (empty on success);
  // a reason from the operating system ends with "; MacError: " and
  // GetMacError of its code. Existing entries are never replaced.

  // The entry is an existing folder / an existing file (a symbolic link is
  // followed, as any program reading the entry would).
  bool XDirExists(UniString name);
  bool XFileExists(UniString name);
  // The entry itself is a symbolic link, whatever it points to (a file, a
  // folder or nothing). Operations that change or remove an entry act on such
  // a link itself, never on what it points to.
  bool XLinkExists(UniString name);
  // Makes a folder. A missing location below the home folder or a volume is
  // made with its missing parents (empty name only).
  bool XCreateDir(UniString name);
  // Makes an empty file. Creator and type codes (four characters packed into
  // 32 bits) have no place on this build and are ignored. With acceptExisting
  // an existing file is a success and stays as it is.
  bool XCreateFile(UniString name, unsigned long creator, unsigned long type, bool acceptExisting);
  // Deletes a file / an empty folder (a folder holding only a ".DS_Store" file
  // counts as empty). Both act on the entry itself: a symbolic link, whatever
  // it points to, is removed by XRemoveFile as a link, never followed, and is
  // no folder to XRemoveDir.
  bool XRemoveFile(UniString name);
  bool XRemoveDir(UniString name);
  // The size of a file in bytes (no resource forks); -1 on failure. 64 bits
  // wide on every platform, so that files of 2 GiB and more are measured.
  std::int64_t XFileSize(UniString name);
  // The content modification date of a file or folder; 1970-01-01 00:00:00
  // (local time) on failure, which the error text tells from a real date.
  clsDateTime XGetModDate(UniString name);

  // ----- unique names
  // A name that is free in the location's folder, escaped: the name itself when
  // nothing of that name is there, else the base, a counter and the extension
  // ("report1.txt"; with digits above 0 padded to that width, "report001.txt").
  // Empty when every counter of the width is taken.
  UniString FindUniqueFileName(UniString name, int digits);

  // ----- copy, move, rename (files only; an existing entry is never replaced)
  // A symbolic link counts as a file of its own to rename and move: the link
  // itself gets the new name or place (across devices it is made anew there),
  // whatever it points to. A copy reads through a link to the file it points
  // to, and never writes through one: a link of the target's name, even one
  // pointing nowhere, is an existing entry.
  // Gives the location (empty source name) or its child a new name in the same
  // folder; when the location itself was renamed it names the file afterwards.
  bool XRenameFile(UniString newName, UniString sourceName);
  // Copies the location (empty source name) or its child into the destination:
  // a folder (under the destination name, or the file's own name) or an absent
  // entry whose parent folder exists. Contents, mode and times travel along.
  bool XCopyFile(XFileSpec& destination, UniString sourceName, UniString destName);
  // As XCopyFile, but moves; across devices by copying, then deleting the
  // source once the copy is complete.
  bool XMoveFile(XFileSpec& destination, UniString sourceName, UniString destName);

  // ----- listing (sorted by name; symbolic links are listed as files and never
  // followed; names that are not valid UTF-8 are left out)
  // One array variable per entry, named by the escaped entry name, holding the
  // variables the attribute bits ask for (2 "Type", 4 "Size", 8 "CreationDate",
  // 16 "ModDate"), with "Items" for a subfolder when recursive; every listed
  // folder ends with the entries "." and "..".
  bool XListFiles(clsMultiVar* items, bool recursive, int attributes, enumPathStyle style);
  // The names of the folder's entries, decoded for the style.
  bool XListFiles(UniStringList* names, enumPathStyle style);

  // ----- dialogs
  // Lets the user choose a file to open (kind 0) or a name to save under (kind
  // 1), starting where the location points; on success the location is the
  // choice. types: file-type records (GenerateFileTypeList); typeIndex: in the
  // preferred record (or null), out the chosen one (open: -2 for "All Readable
  // Files"). "Dialog Canceled." when the user cancels.
  bool SelectFileNameDlg(int kind, UniStringList* types, int* typeIndex, bool hideTypeMenu,
                         UniString prompt);
  // Lets the user choose a folder.
  bool SelectDirNameDlg(UniString prompt);

 private:
  bool HasPath() const { return m_ulstPathList != nullptr; }
  // Makes the element list when there is none and empties it; false (with the
  // error text set) when memory runs out.
  bool MakeEmptyPathList();
  // Drops the element list after a failed parse or set.
  void DropPathList() { m_ulstPathList.reset(); }
  // The fresh rendering of GetPath for a style this platform renders, once
  // the location exists and the style's cache is empty: fills the cache with
  // the full rendering and answers the full one or the parent. Defined by the
  // platform half.
  UniString RenderPath(enumPathStyle style, bool full);

  // The helpers of the file operations (the common frame of the tests,
  // creation, removal, size and dates) work on the error text.
  friend class XFileOps;
  friend class XFileTransfer;

  std::unique_ptr<UniStringList> m_ulstPathList;  // none: no location set
  UniString m_ustrErrorString;
  UniString m_ustrProtocol;
  UniString m_ustrPathStrings[5];  // cached full renderings per style

 protected:
  // Settings of a running file dialog (set by the dialog operations). A copy
  // of the location starts without them: the file-type list belongs to the
  // caller of the dialog and may be gone when the copy is used.
  UniStringList* m_ulstFileTypes = nullptr;  // the caller's, never owned
  int m_intFileTypeIndex = 0;
  int m_intDialogType = 0;
  bool m_bolHideTypeMenu = false;
};

// The location of the database file in front in the host (empty when no host
// call is in progress, no calculation environment can be had, or the host's
// answer cannot be parsed). Callers that want its folder take the parent.
XFileSpec GetFrontDatabaseLocation();

// Points out at the plug-in's own file / the host application's file.
bool My_GetPluginLocationX(XFileSpec* out);
bool My_GetAppLocationX(XFileSpec* out);

// Frees the volume cache at shutdown; a later use makes it again.
void CleanUpXFileSpec();
