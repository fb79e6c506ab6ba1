// The workers of the file and folder functions (see FileFolderFunctions.h).
#include "filefuncs/FileFolderFunctions.h"

#include <cstdint>

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "filefuncs/FileArguments.h"
#include "filefuncs/FileFuncPlatform.h"
#include "files/XFileSpec.h"

namespace {

using FileArguments::ErrorAnswer;
using FileArguments::TextAnswer;

constexpr char kCopy[] = "File_Copy";
constexpr char kMove[] = "File_Move";
constexpr char kRename[] = "File_Rename";
constexpr char kDelete[] = "File_Delete";
constexpr char kDeleteFolder[] = "File_DeleteFolder";
constexpr char kCreateFolder[] = "File_CreateFolder";
constexpr char kExists[] = "File_Exists";
constexpr char kFolderExists[] = "File_FolderExists";
constexpr char kSize[] = "File_Size";
constexpr char kGetPath[] = "File_GetPath";
constexpr char kSelectFile[] = "File_SelectFileWithDialog";
constexpr char kSelectFolder[] = "File_SelectFolderWithDialog";

// The host's application types from this one on are servers and the web
// publishing engine, which show no dialogs.
constexpr std::uint8_t kFirstServerProduct = 3;

// The largest size that goes to the host as an integer.
constexpr long kLargestIntegerSize = 2147483647L;

clsSingleVar IntegerAnswer(long value) {
  clsSingleVar answer;
  answer.SetIntegerValue(value);
  return answer;
}

// Both helpers use the file functions' path style; they differ only in the flag given to GetPath.
UniString PathOf(XFileSpec& location) { return location.GetPath(FileFuncPathStyle(), true); }
UniString FolderPathOf(XFileSpec& location) { return location.GetPath(FileFuncPathStyle(), false); }

// A path argument: required (the text `missing` when empty), refused by
// FileArguments when unsafe, then parsed. False with *error set when the
// argument is missing or refused.
bool ParsePathArgument(clsMultiVar* values, const char* name, const char* function, const char* missing,
                       XFileSpec* location, clsSingleVar* error) {
  // A missing value reads as empty and gets the same text as an empty one.
  const UniString text = FileArguments::Text(values, name);
  if (text.IsEmpty()) {
    *error = ErrorAnswer(function, UniString(missing));
    return false;
  }
  // Refused before parsing, so the file layer never sees a 0 unit or a lone surrogate.
  const UniString problem = FileArguments::PathProblem(text);
  if (problem.IsNotEmpty()) {
    *error = ErrorAnswer(function, problem);
    return false;
  }
  // A text that cannot be parsed leaves no location; the validity test then
  // names the reason.
  location->Set(text);
  return true;
}

// What the validity test found of a location.
struct stcEntryKind {
  bool isFolder = false;
  bool isFile = false;
  bool isLink = false;  // the entry itself is a symbolic link
};

// The validity test of a location; false with the location's reason.
bool TestLocation(XFileSpec& location, stcEntryKind* kind) {
  // The validity test fills the folder and file flags; on failure the spec's ErrorString holds the
  // reason.
  if (!location.IsValid(&kind->isFolder, &kind->isFile, false)) return false;
  // Asked separately, so an entry can be a link and a file or folder at once.
  kind->isLink = location.XLinkExists(UniString());
  return true;
}

// ------------------------------------------------------------------ copy and move

struct stcTransferTexts {
  const char* function;
  // The texts that differ between copy and move, placed into the shared messages of Transfer.
  const char* word;         // "Copy" / "Move"
  const char* lowerWord;    // "copy" / "move"
  const char* doneWord;     // "Copied " / "Moved "
};

const stcTransferTexts kCopyTexts = {kCopy, "Copy", "copy", "Copied "};
const stcTransferTexts kMoveTexts = {kMove, "Move", "move", "Moved "};

// Checks the source fully before the destination is even read, so a missing destination is
// reported only for a usable source.
clsSingleVar Transfer(clsMultiVar* values, const stcTransferTexts& texts, bool isMove) {
  const char* const function = texts.function;
  clsSingleVar answer;
  XFileSpec source;
  if (!ParsePathArgument(values, "Source", function, "You must specify the Source File ('Source' parameter).", &source,
                         &answer))
    return answer;
  stcEntryKind kind;
  if (!TestLocation(source, &kind)) return ErrorAnswer(function, UniString("Source File is invalid: ") + source.ErrorString());
  // A move takes a link itself; a copy reads the file it points to.
  if (!(isMove && kind.isLink)) {
    // The folder test comes first, so an entry that is a folder never reaches the "does not exist"
    // answer.
    if (kind.isFolder)
      return ErrorAnswer(function, UniString("You cannot ") + texts.lowerWord +
                                       " Folders with this function; you must specify a File.");
    if (!kind.isFile) return ErrorAnswer(function, UniString("Source File does not exist."));
  }

  XFileSpec destination;
  if (!ParsePathArgument(values, "Destination", function,
                         "You must specify the File Destination ('Destination' parameter).", &destination, &answer))
    return answer;
  // Only the destination's validity is tested; whether it names an existing entry is left to the
  // transfer call.
  if (!destination.IsValid(nullptr, nullptr, false))
    return ErrorAnswer(function, UniString("File Destination is invalid: ") + destination.ErrorString());

  // Both paths are taken before the transfer, so the answer does not depend on what the transfer
  // does to either spec.
  const UniString sourcePath = PathOf(source);
  const UniString destinationPath = PathOf(destination);
  const bool done = isMove ? source.XMoveFile(destination, UniString(), UniString())
                           : source.XCopyFile(destination, UniString(), UniString());
  if (!done)
    return ErrorAnswer(function, UniString("File ") + texts.word + " Failed: " + source.ErrorString());
  // The answer reads "Copied " or "Moved ", the source path, " to ", then the destination path.
  return TextAnswer(UniString(texts.doneWord) + sourcePath + " to " + destinationPath);
}

// ------------------------------------------------------------------ delete, size

// The checks that delete, delete-folder and size share: the argument, its
// validity and its kind. False with *error set when one fails.
struct stcEntryTexts {
  // The texts of one function's checks; each failure answers one of them after ErrorText's prefix.
  const char* function;
  const char* name;      // the named value
  const char* missing;   // the argument is empty
  const char* invalid;   // the location is not valid (+ its reason)
  const char* wrongKind; // an entry of the other kind
  const char* absent;    // no entry of the kind
};

bool CheckEntry(clsMultiVar* values, const stcEntryTexts& texts, bool wantFolder, XFileSpec* location,
                stcEntryKind* kind, clsSingleVar* error) {
  // The argument is required; its emptiness and PathProblem are checked before the location is
  // tested.
  if (!ParsePathArgument(values, texts.name, texts.function, texts.missing, location, error)) return false;
  if (!TestLocation(*location, kind)) {
    *error = ErrorAnswer(texts.function, UniString(texts.invalid) + location->ErrorString());
    return false;
  }
  // When a folder is wanted, a link counts as the other kind even when it points to a folder; when
  // a file is wanted, only a folder does.
  const bool otherKind = wantFolder ? kind->isFile || kind->isLink : kind->isFolder;
  const bool present = wantFolder ? kind->isFolder : kind->isFile;
  // The wrong kind is reported before absence, so a folder given to File_Size reads "You cannot
  // get the size of Folders...".
  if (otherKind) {
    *error = ErrorAnswer(texts.function, UniString(texts.wrongKind));
    return false;
  }
  if (!present) {
    *error = ErrorAnswer(texts.function, UniString(texts.absent));
    return false;
  }
  return true;
}

// DoFileDelete uses these fields directly rather than through CheckEntry, since it lets links
// pass.
const stcEntryTexts kDeleteTexts = {
    kDelete,
    "File",
    "You must specify a File to Delete ('File' parameter).",
    "File Name is invalid: ",
    "You cannot delete Folders with this function; you must specify a File.",
    "File does not exist.",
};
const stcEntryTexts kDeleteFolderTexts = {
    kDeleteFolder,
    "Folder",
    "You must specify a Folder to Delete ('Folder' parameter).",
    "Folder Name is invalid: ",
    "You cannot delete Files with this function; you must specify a Folder.",
    "Folder does not exist.",
};
const stcEntryTexts kSizeTexts = {
    kSize,
    "File",
    "You must specify a File to get its Size ('File' parameter).",
    "File Name is invalid: ",
    "You cannot get the size of Folders with this function; you must specify a File.",
    "File does not exist.",
};

// ------------------------------------------------------------------ well-known paths

const char kPathTypes[] =
    "  Specify \"Database\", \"FileMaker\", \"Root\", \"System\", \"Desktop\", \"Preferences\", \"Temporary\", "
    "\"Applications\", or \"Documents\".";

// A system folder by its keywords, with the names its two failures show.
struct stcSystemPath {
  const char* keywords[3];   // upper case; unused ones null
  enumSysFolder folder;
  const char* notFoundName;  // "Could not get '" + this + "' Path."
  const char* invalidName;   // "'" + this + "' Path is invalid."
};

// Searched in this order; the first entry with a matching keyword decides.
const stcSystemPath kSystemPaths[] = {
    {{"SYSTEM", nullptr, nullptr}, sfSystem, "System", "System"},
    {{"DESKTOP", nullptr, nullptr}, sfDesktop, "Desktop", "Desktop"},
    {{"SYSDESKTOP", "SYSTEMDESKTOP", "SYSTEM DESKTOP"}, sfSharedDesktop, "SystemDesktop", "SystemDesktop"},
    {{"TRASH", nullptr, nullptr}, sfTrash, "Trash", "Trash"},
    {{"STARTUP", nullptr, nullptr}, sfStartupItems, "Startup", "Startup"},
    {{"PREFERENCES", "PREFS", nullptr}, sfPreferences, "Preferences", "Preferences"},
    {{"TEMPORARY", "TEMP", nullptr}, sfTemporary, "Temporary", "Temporary"},
    // The system's own text for this failure has the name doubled "s".
    {{"APPLICATIONS", "APPS", nullptr}, sfApplications, "Applicationss", "Applications"},
    {{"DOCUMENTS", "DOCS", nullptr}, sfDocuments, "Documents", "Documents"},
    {{"CHEWABLE", nullptr, nullptr}, sfTemporaryItems, "Chewable", "Chewable"},
};

// The comparison is exact, so callers upper-case and trim the type first; null keywords are
// skipped.
bool IsOneOf(const UniString& type, const char* const* keywords, int count) {
  for (int i = 0; i < count; ++i)
    if (keywords[i] && type == UniString(keywords[i])) return true;
  return false;
}

clsSingleVar InvalidPath(const char* name) {
  return ErrorAnswer(kGetPath, UniString("'") + name + "' Path is invalid.");
}

// ------------------------------------------------------------------ choosers

// The checks before a dialog: not on a server; the start folder. False with
// *error set when the dialog may not be shown.
bool PrepareDialog(clsMultiVar* values, const char* function, XFileSpec* location, UniString* prompt,
                   clsSingleVar* error) {
  // The host's application type is compared with kFirstServerProduct before anything else is read.
  if (g_fudtFMProduct >= kFirstServerProduct) {
    *error = ErrorAnswer(function, UniString("This function is not available from FileMaker Server or the Web "
                                             "Publishing Engine."));
    return false;
  }
  // An empty StartPath leaves the location unset; a given one is checked before it is parsed.
  const UniString start = FileArguments::Text(values, "StartPath");
  if (start.IsNotEmpty()) {
    const UniString problem = FileArguments::PathProblem(start);
    if (problem.IsNotEmpty()) {
      *error = ErrorAnswer(function, problem);
      return false;
    }
    // The Set result is not tested; the dialog receives whatever location the parse left.
    location->Set(start);
  }
  *prompt = FileArguments::Text(values, "Prompt").Trim();
  return true;
}

}  // namespace

clsSingleVar DoFileCopy(clsMultiVar* values) {
  clsFuncDebug trace("DoFileCopy", dlFull);
  // Copy follows a link to the file it points to; see Transfer.
  return Transfer(values, kCopyTexts, false);
}

clsSingleVar DoFileMove(clsMultiVar* values) {
  clsFuncDebug trace("DoFileMove", dlFull);
  return Transfer(values, kMoveTexts, true);
}

clsSingleVar DoFileRename(clsMultiVar* values) {
  clsFuncDebug trace("DoFileRename", dlFull);
  clsSingleVar answer;
  XFileSpec file;
  if (!ParsePathArgument(values, "File", kRename, "You must specify the File to Rename ('File' parameter).", &file,
                         &answer))
    return answer;
  stcEntryKind kind;
  // The reason of the validity test follows the fixed text, for example "File Name is invalid: "
  // plus the spec's reason.
  if (!TestLocation(file, &kind)) return ErrorAnswer(kRename, UniString("File Name is invalid: ") + file.ErrorString());
  // A link is renamed itself, whatever it points to.
  if (!kind.isLink) {
    if (kind.isFolder)
      return ErrorAnswer(kRename, UniString("You cannot rename Folders with this function; you must specify a File."));
    if (!kind.isFile) return ErrorAnswer(kRename, UniString("File does not exist."));
  }
  // Read only after the file was found, so a missing file is reported before a missing new name.
  const UniString newName = FileArguments::Text(values, "NewName");
  if (newName.IsEmpty())
    return ErrorAnswer(kRename, UniString("You must specify a new Name for the File ('NewName' parameter). (2)"));
  // NameProblem also refuses "." and "..", which would rename the file onto its folder or parent.
  const UniString problem = FileArguments::NameProblem(newName);
  if (problem.IsNotEmpty()) return ErrorAnswer(kRename, problem);

  // Taken before renaming, so the answer names the file as it was.
  const UniString oldPath = PathOf(file);
  if (!file.XRenameFile(newName, UniString()))
    return ErrorAnswer(kRename, UniString("File Renaming Failed: ") + file.ErrorString());
  // The new name appears as given, not as a full path.
  return TextAnswer(UniString("Renamed ") + oldPath + " to " + newName);
}

clsSingleVar DoFileDelete(clsMultiVar* values) {
  clsFuncDebug trace("DoFileDelete", dlFull);
  clsSingleVar answer;
  XFileSpec file;
  stcEntryKind kind;
  if (!ParsePathArgument(values, kDeleteTexts.name, kDelete, kDeleteTexts.missing, &file, &answer)) return answer;
  if (!TestLocation(file, &kind))
    return ErrorAnswer(kDelete, UniString(kDeleteTexts.invalid) + file.ErrorString());
  // A link is removed itself, whatever it points to (a folder too, or
  // nothing); what it points to stays.
  if (!kind.isLink) {
    // Without a link, folders and missing entries are refused in the same order CheckEntry uses.
    if (kind.isFolder) return ErrorAnswer(kDelete, UniString(kDeleteTexts.wrongKind));
    if (!kind.isFile) return ErrorAnswer(kDelete, UniString(kDeleteTexts.absent));
  }
  // Taken before removal, while the path still names an entry.
  const UniString path = PathOf(file);
  if (!file.XRemoveFile(UniString()))
    return ErrorAnswer(kDelete, UniString("File Deletion Failed: ") + file.ErrorString());
  return TextAnswer(path + " Deleted.");
}

clsSingleVar DoFileDeleteFolder(clsMultiVar* values) {
  clsFuncDebug trace("DoFileDeleteFolder", dlFull);
  clsSingleVar answer;
  XFileSpec folder;
  stcEntryKind kind;
  // A link to a folder is no folder to delete.
  if (!CheckEntry(values, kDeleteFolderTexts, true, &folder, &kind, &answer)) return answer;
  // Taken before removal, as in DoFileDelete.
  const UniString path = PathOf(folder);
  if (!folder.XRemoveDir(UniString()))
    return ErrorAnswer(kDeleteFolder, UniString("Folder Deletion Failed: ") + folder.ErrorString());
  return TextAnswer(path + " Deleted.");
}

clsSingleVar DoFileSize(clsMultiVar* values) {
  clsFuncDebug trace("DoFileSize", dlFull);
  clsSingleVar answer;
  XFileSpec file;
  stcEntryKind kind;
  // Files only; a folder or a missing entry ends with its text from kSizeTexts.
  if (!CheckEntry(values, kSizeTexts, false, &file, &kind, &answer)) return answer;
  const std::int64_t size = file.XFileSize(UniString());
  // A negative size is the file layer's failure signal.
  if (size < 0) return ErrorAnswer(kSize, UniString("Getting File Size failed: ") + file.ErrorString());
  // Example: 3,000,000,000 bytes is above 2147483647 and goes back as the floating-point value
  // 3e9.
  if (size <= kLargestIntegerSize) return IntegerAnswer(static_cast<long>(size));
  answer.SetFloatValue(static_cast<double>(size));
  return answer;
}

clsSingleVar DoFileCreateFolder(clsMultiVar* values) {
  clsFuncDebug trace("DoFileCreateFolder", dlFull);
  clsSingleVar answer;
  XFileSpec folder;
  // Only the argument is checked; the location's validity test is skipped, and creating the folder
  // reports its own failure.
  if (!ParsePathArgument(values, "Folder", kCreateFolder,
                         "You must specify a name for the New Folder ('Folder' parameter).", &folder, &answer))
    return answer;
  // An existing folder is answered as a plain text, not as an error.
  if (folder.XDirExists(UniString())) return TextAnswer(UniString("Folder already exists."));
  if (!folder.XCreateDir(UniString()))
    return ErrorAnswer(kCreateFolder, UniString("Folder Creation Failed: ") + folder.ErrorString());
  // The path is taken after creation succeeded.
  return TextAnswer(PathOf(folder) + " Created.");
}

clsSingleVar DoFileExists(clsMultiVar* values) {
  clsFuncDebug trace("DoFileExists", dlFull);
  clsSingleVar answer;
  XFileSpec file;
  if (!ParsePathArgument(values, "File", kExists, "You must specify a File to test ('File' parameter).", &file,
                         &answer))
    return answer;
  // A missing file answers an error text holding only the spec's reason; an existing one answers
  // 1.
  if (!file.XFileExists(UniString())) return ErrorAnswer(kExists, file.ErrorString());
  return IntegerAnswer(1);
}

clsSingleVar DoFileFolderExists(clsMultiVar* values) {
  clsFuncDebug trace("DoFileFolderExists", dlFull);
  clsSingleVar answer;
  XFileSpec folder;
  if (!ParsePathArgument(values, "Folder", kFolderExists, "You must specify a Folder to test ('Folder' parameter).",
                         &folder, &answer))
    return answer;
  // Same pattern as DoFileExists, for folders.
  if (!folder.XDirExists(UniString())) return ErrorAnswer(kFolderExists, folder.ErrorString());
  return IntegerAnswer(1);
}

clsSingleVar DoFileGetPath(clsMultiVar* values) {
  clsFuncDebug trace("DoFileGetPath", dlFull);
  // Trimmed and upper-cased, so " docs " matches the keyword "DOCS".
  const UniString type = FileArguments::Text(values, "Type").Trim().UpperCase();
  if (type.IsEmpty())
    return ErrorAnswer(kGetPath,
                       UniString("You must specify the Path Type to get ('Type' parameter).  Specify \"Database\", "
                                 "\"FileMaker\", \"Root\", \"System\", \"Desktop\", \"Trash\", \"Startup\", "
                                 "\"Preferences\", \"Temporary\", \"Applications\", or \"Documents\"."));

  static const char* const kDatabase[] = {"DB", "DATABASE"};
  static const char* const kFileMaker[] = {"FM", "FILEMAKER"};
  // Tried in order: database, application, root, then the table of system folders.
  if (IsOneOf(type, kDatabase, 2)) {
    XFileSpec database = GetFrontDatabaseLocation();
    if (!database.IsValid(nullptr, nullptr, false)) return InvalidPath("Database");
    // The database and application locations are answered with FolderPathOf; system folders use
    // PathOf.
    return TextAnswer(FolderPathOf(database));
  }
  if (IsOneOf(type, kFileMaker, 2)) {
    XFileSpec application;
    if (!My_GetAppLocationX(&application)) return InvalidPath("FileMaker");
    return TextAnswer(FolderPathOf(application));
  }
  // The root volume needs no validity test.
  if (type == UniString("ROOT")) return TextAnswer(XFileSpec::GetRootVolumeName());

  for (const stcSystemPath& entry : kSystemPaths) {
    if (!IsOneOf(type, entry.keywords, 3)) continue;
    XFileSpec folder;
    // Two distinct failures: the folder cannot be found, or it is found but fails the validity
    // test.
    if (!folder.FindSysFolder(entry.folder))
      return ErrorAnswer(kGetPath, UniString("Could not get '") + entry.notFoundName + "' Path.");
    if (!folder.IsValid(nullptr, nullptr, false)) return InvalidPath(entry.invalidName);
    return TextAnswer(PathOf(folder));
  }
  // Built directly rather than through ErrorAnswer, so the prefix reads "ERROR: GetPath:".
  return TextAnswer(UniString("ERROR: GetPath: Unknown Path Type.") + kPathTypes);
}

clsSingleVar DoFileSelectFileWithDialog(clsMultiVar* values) {
  clsFuncDebug trace("DoFileSelectFileWithDialog", dlFull);
  // Starts as the empty text; PrepareDialog overwrites it with an error answer when the dialog may
  // not be shown.
  clsSingleVar answer = TextAnswer(UniString());
  XFileSpec location;
  UniString prompt;
  if (!PrepareDialog(values, kSelectFile, &location, &prompt, &answer)) return answer;
  // Unlike the folder chooser, a false answer here becomes an error answer with the spec's reason.
  if (!location.SelectFileNameDlg(0, nullptr, nullptr, false, prompt))
    return ErrorAnswer(kSelectFile, location.ErrorString());
  return TextAnswer(PathOf(location));
}

clsSingleVar DoFileSelectFolderWithDialog(clsMultiVar* values) {
  clsFuncDebug trace("DoFileSelectFolderWithDialog", dlFull);
  clsSingleVar answer = TextAnswer(UniString());
  XFileSpec location;
  UniString prompt;
  if (!PrepareDialog(values, kSelectFolder, &location, &prompt, &answer)) return answer;
  // A cancel, or a dialog that could not be shown, answers the empty text.
  if (!location.SelectDirNameDlg(prompt)) {
    // The reason is only traced, not answered.
    trace.Output(dlInfo, location.ErrorString());
    return answer;
  }
  // A trailing path delimiter is added to the chosen folder's path.
  return TextAnswer(XFileSpec::AddEndingPathDelim(PathOf(location), FileFuncPathStyle()));
}
