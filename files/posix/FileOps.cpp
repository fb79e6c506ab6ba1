// The file operations of XFileSpec on this build: tests and creation of files
// and folders, removal, size and modification date.
//
// They share one frame: the error text starts as "Unknown Error"; IsValid
// tells the state of the location (a folder, a file, absent with its parent
// folder present, or not usable, which ends the operation with IsValid's
// text); a non-empty name is escaped and names the child of that name inside
// the location, which must then be a folder; the case is chosen from the
// state and whether a name was given; a failing system call ends its text
// with "; MacError: " and the Mac error text of its errno; success empties the
// error text. Nothing is cached: every call asks the file system again.
//
// Creation never replaces an existing entry (mkdir, and open with O_CREAT and
// O_EXCL, so that a race ends in -48); removal never follows a symbolic link
// (a file removal unlinks any link itself, and rmdir refuses a link).
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"
#include "files/posix/FileCalls.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

namespace {

// What IsValid says of a location.
enum enumLocationState { lsNotUsable, lsFolder, lsFile, lsAbsent };

// What an operation of removal, size and dates accepts.
enum enumTargetKind { tkAny = 0, tkFile = 1, tkFolder = 2 };

constexpr long kParamErr = -50;
constexpr long kNotEmpty = -47;

// "; MacError: " followed by the code's text.
UniString CodeText(long code) { return UniString("; MacError: ") + XFileSpec::GetMacError(code); }

long LastErrorCode() { return FilePlatform::MacErrorFromErrno(errno); }

UniString Word(bool success) { return UniString(success ? "Success" : "Failure"); }

// Counts the entries of a folder ("." and ".." left out): 0 or a Mac error.
long CountEntries(const std::string& native, long* count) {
  DIR* dir = opendir(native.c_str());
  if (!dir) return LastErrorCode();
  long found = 0;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    ++found;
  }
  const long err = errno != 0 ? LastErrorCode() : 0;
  closedir(dir);
  *count = found;
  return err;
}

}  // namespace

// The frame's steps, with access to the location's error text.
class XFileOps {
 public:
  static enumLocationState State(XFileSpec& spec) {
    bool isFolder = false, isFile = false;
    if (!spec.IsValid(&isFolder, &isFile, false)) return lsNotUsable;
    return isFolder ? lsFolder : isFile ? lsFile : lsAbsent;
  }

  static UniString& Error(XFileSpec& spec) { return spec.m_ustrErrorString; }

  // The location's last element as stored, escapes included.
  static UniString LocationName(XFileSpec& spec) { return spec.GetFileOrDirName(psInternal); }

  // The native ("/") path of a child: the location's path, a "/", and the
  // escaped name decoded for the style.
  static UniString ChildPath(XFileSpec& spec, const UniString& escaped) {
    return XFileSpec::AddEndingPathDelim(spec.GetPath(psPosix, true), psPosix) +
           XFileSpec::DecodeSlashes(escaped, psPosix);
  }

  // "." and ".." name the folder itself and its parent, never a child.
  static bool RefuseDotName(XFileSpec& spec, const UniString& escaped) {
    const int length = escaped.Length();
    const unsigned short* units = escaped.GetBytes();
    const bool dots = (length == 1 && units[0] == '.') || (length == 2 && units[0] == '.' && units[1] == '.');
    if (dots) Error(spec) = UniString("Invalid File or Folder Name: ") + escaped + CodeText(kParamErr);
    return dots;
  }

  // The location below the home folder or a volume, deep enough that its
  // missing parents may be made.
  static bool CanMakeParents(XFileSpec& spec) {
    const UniStringList* list = spec.m_ulstPathList.get();
    if (!list || list->Count() == 0) return false;
    const PathText::enumRootKind root = PathText::RootKind(list->At(0));
    return (root == PathText::rkHome && list->Count() > 1) ||
           (root == PathText::rkVolumes && list->Count() > 2);
  }

  // The native path of the entry itself (the location, or its child of that
  // escaped name) when that entry is a symbolic link; false otherwise. The
  // error text is left alone.
  static bool LinkEntry(XFileSpec& spec, const UniString& escaped, UniString* path, UniString* shownName) {
    const UniString location = spec.GetPath(psPosix, true);
    if (location.IsEmpty() || location.GetBytes()[0] != '/') return false;
    const int length = escaped.Length();
    const unsigned short* units = escaped.GetBytes();
    if ((length == 1 && units[0] == '.') || (length == 2 && units[0] == '.' && units[1] == '.')) return false;
    const UniString entry = escaped.IsEmpty() ? location : ChildPath(spec, escaped);
    if (!PosixPath::IsLink(entry)) return false;
    *path = entry;
    *shownName = escaped.IsEmpty() ? LocationName(spec) : escaped;
    return true;
  }

  static bool Exists(XFileSpec& spec, const UniString& name, bool folder);
  static bool CreateEntry(XFileSpec& spec, XFileSpec& parent, const UniString& newName, bool folder);
  static bool CreateNew(XFileSpec& spec, clsFuncDebug& trace, enumLocationState state, const UniString& escaped,
                        bool folder, const std::function<void(const UniString& shown)>& fileExists);
  static bool ResolveTarget(XFileSpec& spec, enumTargetKind kind, const UniString& escaped, clsFuncDebug& trace,
                            UniString* path, UniString* shownName, bool* isChild);
  static void Close(XFileSpec& spec, clsFuncDebug& trace, const UniString& word) {
    if (Error(spec).IsNotEmpty())
      trace.Output(dlError, Error(spec));
    else
      trace.Output(dlResult, word);
  }
};

// ------------------------------------------------------------------ tests

bool XFileOps::Exists(XFileSpec& spec, const UniString& name, bool folder) {
  const char* const prefix = folder ? "XFileSpec::XDirExists: " : "XFileSpec::XFileExists: ";
  UniString& error = Error(spec);
  error = "Unknown Error";
  bool answer = false;
  const enumLocationState state = State(spec);
  if (state != lsNotUsable) {
    const UniString escaped = XFileSpec::EncodeSlashes(name);
    if (RefuseDotName(spec, escaped)) {
      // refused
    } else if (escaped.IsEmpty()) {
      const UniString location = LocationName(spec);
      if (state == lsFolder) {
        if (folder) answer = true;
        else error = UniString("File is not a File (it's a Folder): ") + location;
      } else if (state == lsFile) {
        if (folder) error = UniString("Folder is not a Folder (it's a File): ") + location;
        else answer = true;
      } else {
        error = UniString(folder ? "Folder does not exist: " : "File does not exist: ") + location;
      }
    } else if (state == lsFolder) {
      const UniString path = ChildPath(spec, escaped);
      if (DebugLevelWanted(dlInfo)) DebugOutput(dlInfo, UniString(prefix) + "Checking " + path);
      bool isFolder = false;
      const long code = PosixPath::Probe(path, &isFolder);
      if (code != 0)
        error = UniString(folder ? "Folder does not exist: " : "File does not exist: ") + escaped + CodeText(code);
      else if (isFolder == folder)
        answer = true;
      else if (folder)
        error = UniString("Folder is not a Folder (it's a File): ") + escaped;
      else
        error = UniString("File is not a File (it's a Folder): ") + escaped;
    } else if (state == lsFile) {
      error = UniString("Parent Folder is not a Folder (it's a File): ") + LocationName(spec);
    } else {
      error = UniString("Parent Folder does not exist: ") + LocationName(spec);
    }
  }
  if (answer) error.Clear();
  if (error.IsNotEmpty())
    DebugOutput(dlError, UniString(prefix) + error);
  else if (DebugLevelWanted(dlResult))
    DebugOutput(dlResult, UniString(prefix) + (answer ? "Yes" : "No"));
  return answer;
}

bool XFileSpec::XDirExists(UniString name) { return XFileOps::Exists(*this, name, true); }

bool XFileSpec::XFileExists(UniString name) { return XFileOps::Exists(*this, name, false); }

bool XFileSpec::XLinkExists(UniString name) {
  const UniString escaped = EncodeSlashes(name);
  UniString path, shown;
  if (XFileOps::LinkEntry(*this, escaped, &path, &shown)) {
    m_ustrErrorString.Clear();
    return true;
  }
  m_ustrErrorString = UniString("Link does not exist: ") + (escaped.IsEmpty() ? XFileOps::LocationName(*this) : escaped);
  return false;
}

// ------------------------------------------------------------------ creation

bool XFileOps::CreateEntry(XFileSpec& spec, XFileSpec& parent, const UniString& newName, bool folder) {
  UniString& error = Error(spec);
  const char* const failure = folder ? "Could not create Folder: " : "Could not create File: ";
  const UniString nativeName = XFileSpec::DecodeSlashes(newName, psPosix);
  const UniString parentPath = parent.GetPath(psPosix, true);
  bool parentIsFolder = false;
  if (parentPath.IsEmpty() || PosixPath::Probe(parentPath, &parentIsFolder) != 0 || !parentIsFolder) {
    error = "Could not make Parent Folder FSRef";
    return false;
  }
  std::string native;
  if (nativeName.IsEmpty() ||
      !PosixPath::ToNative(XFileSpec::AddEndingPathDelim(parentPath, psPosix) + nativeName, &native)) {
    error = UniString(failure) + newName + CodeText(kParamErr);
    return false;
  }
  if (folder) {
    if (FileCalls::Mkdir(native, 0777) != 0) {
      error = UniString(failure) + newName + CodeText(LastErrorCode());
      return false;
    }
  } else {
    const int fd = FileCalls::Open(native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 || FileCalls::Close(fd, native) != 0) {
      error = UniString(failure) + newName + CodeText(LastErrorCode());
      return false;
    }
  }
  error.Clear();
  return true;
}

// The frame of both creations, once the location is usable: the location
// itself (no name; made in its parent) or the named item inside it must not
// exist yet. An existing folder refuses; an existing file goes to fileExists
// when it is given, and refuses otherwise.
bool XFileOps::CreateNew(XFileSpec& spec, clsFuncDebug& trace, enumLocationState state, const UniString& escaped,
                         bool folder, const std::function<void(const UniString& shown)>& fileExists) {
  UniString& error = Error(spec);
  const char* const folderThere = folder ? "Folder already exists: " : "A Folder with that name already exists: ";
  const auto existingFile = [&](const UniString& shown) {
    if (fileExists) fileExists(shown);
    else error = UniString("A File with that name already exists: ") + shown;
  };
  if (RefuseDotName(spec, escaped)) return false;
  if (escaped.IsEmpty()) {
    if (state == lsFolder) {
      error = UniString(folderThere) + LocationName(spec);
    } else if (state == lsFile) {
      existingFile(LocationName(spec));
    } else {
      XFileSpec parent(spec);
      parent.RemoveFileOrDirName();
      return CreateEntry(spec, parent, folder ? spec.GetDirName(psInternal) : spec.GetFileName(psInternal), folder);
    }
    return false;
  }
  if (state == lsFolder) {
    const UniString path = ChildPath(spec, escaped);
    trace.Output(dlInfo, UniString("Checking ") + path);
    bool isFolder = false;
    if (PosixPath::Probe(path, &isFolder) != 0) return CreateEntry(spec, spec, escaped, folder);
    if (isFolder) error = UniString(folderThere) + escaped;
    else existingFile(escaped);
  } else if (state == lsFile) {
    error = UniString("Parent Folder is not a Folder (it's a File): ") + LocationName(spec);
  } else {
    error = UniString("Parent Folder does not exist: ") + LocationName(spec);
  }
  return false;
}

bool XFileSpec::XCreateDir(UniString name) {
  clsFuncDebug trace("XFileSpec::XCreateDir", dlFull);
  m_ustrErrorString = "Unknown Error";
  bool answer = false;
  const enumLocationState state = XFileOps::State(*this);
  const UniString escaped = EncodeSlashes(name);
  if (state == lsNotUsable) {
    if (XFileOps::CanMakeParents(*this)) {
      if (escaped.IsNotEmpty()) {
        // The named child would need its location made first; nothing is made.
        m_ustrErrorString = UniString("Parent Folder does not exist: ") + XFileOps::LocationName(*this);
      } else {
        XFileSpec parent(*this);
        parent.RemoveFileOrDirName();
        if (parent.XCreateDir(UniString())) answer = XCreateDir(UniString());
      }
    }
  } else {
    answer = XFileOps::CreateNew(*this, trace, state, escaped, true, nullptr);
  }
  XFileOps::Close(*this, trace, Word(answer));
  return answer;
}

bool XFileSpec::XCreateFile(UniString name, unsigned long /*creator*/, unsigned long /*type*/,
                            bool acceptExisting) {
  clsFuncDebug trace("XFileSpec::XCreateFile", dlFull);
  m_ustrErrorString = "Unknown Error";
  bool answer = false;
  const enumLocationState state = XFileOps::State(*this);
  // An existing file: a success only when the caller accepts it.
  const auto existing = [&](const UniString& shown) {
    trace.Output(dlWarning, UniString("File Already Exists"));
    if (acceptExisting) {
      m_ustrErrorString.Clear();
      answer = true;
    } else {
      m_ustrErrorString = UniString("File already exists: ") + shown;
    }
  };
  // IsValid's text stands for a location that is not usable; no parents are
  // made for a file.
  if (state != lsNotUsable && XFileOps::CreateNew(*this, trace, state, EncodeSlashes(name), false, existing))
    answer = true;
  // This operation closes at level Error in every case.
  trace.Output(dlError, m_ustrErrorString.IsNotEmpty() ? m_ustrErrorString : Word(answer));
  return answer;
}

// ------------------------------------------------------------------ removal, size, dates

bool XFileOps::ResolveTarget(XFileSpec& spec, enumTargetKind kind, const UniString& escaped, clsFuncDebug& trace,
                             UniString* path, UniString* shownName, bool* isChild) {
  UniString& error = Error(spec);
  const enumLocationState state = State(spec);
  if (state == lsNotUsable || RefuseDotName(spec, escaped)) return false;
  const char* const missing = kind == tkFile     ? "File does not exist: "
                              : kind == tkFolder ? "Folder does not exist: "
                                                 : "File or Directory does not exist: ";
  const char* const notAFile = "File is not a File (it's a Folder): ";
  const char* const notAFolder = "Folder is not a Folder (it's a File): ";
  if (escaped.IsEmpty()) {
    const UniString location = LocationName(spec);
    if (state == lsAbsent) error = UniString(missing) + location;
    else if (state == lsFolder && kind == tkFile) error = UniString(notAFile) + location;
    else if (state == lsFile && kind == tkFolder) error = UniString(notAFolder) + location;
    if (error.IsNotEmpty()) return false;
    *path = spec.GetPath(psPosix, true);
    bool isFolder = false;
    if (PosixPath::Probe(*path, &isFolder) != 0 || (kind == tkFile && isFolder) ||
        (kind == tkFolder && !isFolder)) {
      error = kind == tkFolder ? "Could not make Folder Ref" : "Could not make File Ref";
      return false;
    }
    *shownName = location;
    *isChild = false;
    return true;
  }
  if (state == lsFile) {
    error = UniString("Parent Folder is not a Folder (it's a File): ") + LocationName(spec);
    return false;
  }
  if (state == lsAbsent) {
    error = UniString("Parent Folder does not exist: ") + LocationName(spec);
    return false;
  }
  *path = ChildPath(spec, escaped);
  trace.Output(dlInfo, UniString("Checking ") + *path);
  bool isFolder = false;
  if (PosixPath::Probe(*path, &isFolder) != 0) error = UniString(missing) + escaped;
  else if (isFolder && kind == tkFile) error = UniString(notAFile) + escaped;
  else if (!isFolder && kind == tkFolder) error = UniString(notAFolder) + escaped;
  if (error.IsNotEmpty()) return false;
  *shownName = escaped;
  *isChild = true;
  return true;
}

bool XFileSpec::XRemoveFile(UniString name) {
  clsFuncDebug trace("XFileSpec::XRemoveFile", dlFull);
  m_ustrErrorString = "Unknown Error";
  bool answer = false;
  UniString path, shown;
  bool isChild = false;
  std::string native;
  const UniString escaped = EncodeSlashes(name);
  // A link is removed itself, whatever it points to (a folder, or nothing).
  const bool link = XFileOps::LinkEntry(*this, escaped, &path, &shown);
  if (link) trace.Output(dlInfo, UniString("Removing Link ") + path);
  if (link || XFileOps::ResolveTarget(*this, tkFile, escaped, trace, &path, &shown, &isChild)) {
    if (!PosixPath::ToNative(path, &native))
      m_ustrErrorString = UniString("Could not delete File: ") + shown + CodeText(kParamErr);
    else if (FileCalls::Unlink(native) != 0)
      m_ustrErrorString = UniString("Could not delete File: ") + shown + CodeText(LastErrorCode());
    else
      answer = true;
  }
  if (answer) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, Word(answer));
  return answer;
}

bool XFileSpec::XRemoveDir(UniString name) {
  clsFuncDebug trace("XFileSpec::XRemoveDir", dlFull);
  m_ustrErrorString = "Unknown Error";
  bool answer = false;
  UniString path, shown;
  bool isChild = false;
  std::string native;
  if (XFileOps::ResolveTarget(*this, tkFolder, EncodeSlashes(name), trace, &path, &shown, &isChild)) {
    long code = kParamErr;
    if (PosixPath::ToNative(path, &native)) code = FileCalls::Rmdir(native) == 0 ? 0 : LastErrorCode();
    if (code == kNotEmpty) {
      // A folder that holds nothing but the Finder's ".DS_Store" file is
      // empty in the user's eyes: one attempt is made to remove that file
      // and then the folder.
      trace.Output(dlInfo, UniString(isChild ? "DeleteObject" : "Delete Object") +
                               " returned \"directory not empty\" ... checking to see if it's only because of a "
                               "\".DS_Store\" file...");
      long count = 0;
      if (CountEntries(native, &count) == 0 && count == 1) {
        const UniString store = AddEndingPathDelim(path, psPosix) + ".DS_Store";
        trace.Output(dlInfo, UniString("Checking ") + store);
        bool isFolder = true;
        std::string nativeStore;
        if (PosixPath::Probe(store, &isFolder) == 0 && !isFolder && PosixPath::ToNative(store, &nativeStore) &&
            FileCalls::Unlink(nativeStore) == 0)
          code = FileCalls::Rmdir(native) == 0 ? 0 : LastErrorCode();
      }
    }
    if (code != 0)
      m_ustrErrorString = UniString("Could not delete Folder: ") + shown + CodeText(code);
    else
      answer = true;
  }
  if (answer) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, Word(answer));
  return answer;
}

std::int64_t XFileSpec::XFileSize(UniString name) {
  clsFuncDebug trace("XFileSpec::XFileSize", dlFull);
  m_ustrErrorString = "Unknown Error";
  std::int64_t size = -1;
  UniString path, shown;
  bool isChild = false;
  std::string native;
  if (XFileOps::ResolveTarget(*this, tkFile, EncodeSlashes(name), trace, &path, &shown, &isChild)) {
    struct stat st;
    // The data fork is the file's contents; there are no resource forks.
    if (!PosixPath::ToNative(path, &native))
      m_ustrErrorString = UniString("Could not get File size: ") + shown + CodeText(kParamErr);
    else if (stat(native.c_str(), &st) != 0)
      m_ustrErrorString = UniString("Could not get File size: ") + shown + CodeText(LastErrorCode());
    else
      size = static_cast<std::int64_t>(st.st_size);
  }
  if (size >= 0) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, UniString(size));
  return size;
}

clsDateTime XFileSpec::XGetModDate(UniString name) {
  clsFuncDebug trace("XFileSpec::XGetModDate", dlFull);
  clsDateTime date;
  date.EncodeDateTime(1970, 1, 1, 0, 0, 0);
  m_ustrErrorString = "Unknown Error";
  UniString path, shown;
  bool isChild = false;
  std::string native;
  if (XFileOps::ResolveTarget(*this, tkAny, EncodeSlashes(name), trace, &path, &shown, &isChild)) {
    struct stat st;
    if (!PosixPath::ToNative(path, &native)) {
      m_ustrErrorString = UniString("Could not get Modification Date: ") + shown + CodeText(kParamErr);
    } else if (stat(native.c_str(), &st) != 0) {
      m_ustrErrorString = UniString("Could not get Modification Date: ") + shown + CodeText(LastErrorCode());
    } else {
      date.Assign(st.st_mtim);
      m_ustrErrorString.Clear();
    }
  }
  XFileOps::Close(*this, trace, UniString(date.GetAsString()));
  return date;
}
