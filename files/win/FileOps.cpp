// The file operations of XFileSpec on this build: tests and creation of files
// and folders, removal, size, renaming and modification date.
//
// They share one frame: IsValid tells the state of the location (a folder, a
// file, absent with its parent folder present, or not usable, which ends the
// operation with IsValid's text); a non-empty name is escaped and names the
// item of that name inside the location, which must then be a folder; the
// case is chosen from the state and whether a name was given; a failing system
// call ends its text with "; WinError: " and the system's text of the code it
// left; success empties the error text. Every call asks the file system anew.
//
// A name that Windows would read as something else than one item of the
// folder is refused: "." and "..", a name holding ": * ? \" < > |" or a
// control character (a stream, a wildcard) and a device name (CON, NUL, COM1,
// ... with any extension). Creation never replaces an existing entry.
#include <windows.h>

#include <string>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"

namespace {

enum enumLocationState { lsNotUsable, lsFolder, lsFile, lsAbsent };

UniString WinErrorText(unsigned long code) { return UniString("; WinError: ") + XFileSpec::GetWinError(code); }

UniString Word(bool success) { return UniString(success ? "Success" : "Failure"); }

// Whether a decoded name is one that Windows reads as one item of a folder.
bool IsPlainName(const UniString& name) {
  const unsigned short* units = name.GetBytes();
  const int length = name.Length();
  if (length == 0) return false;
  if ((length == 1 && units[0] == '.') || (length == 2 && units[0] == '.' && units[1] == '.')) return false;
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit < 32 || unit == 127) return false;
    switch (unit) {
      case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '\\': case '/':
        return false;
      default:
        break;
    }
  }
  // Device names, whatever follows a dot (and trailing spaces before it).
  int base = 0;
  while (base < length && units[base] != '.') ++base;
  while (base > 0 && units[base - 1] == ' ') --base;
  if (base != 3 && base != 4) return true;
  char stem[5] = {0};
  for (int i = 0; i < base; ++i) {
    if (units[i] > 127) return true;
    stem[i] = static_cast<char>(PathText::AsciiUpper(units[i]));
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  if (base == 3) {
    for (const char* device : kDevices)
      if (stem[0] == device[0] && stem[1] == device[1] && stem[2] == device[2]) return false;
    return true;
  }
  const bool port = (stem[0] == 'C' && stem[1] == 'O' && stem[2] == 'M') ||
                    (stem[0] == 'L' && stem[1] == 'P' && stem[2] == 'T');
  return !(port && stem[3] >= '1' && stem[3] <= '9');
}

}  // namespace

// The frame's steps, with access to the location's error text.
class XFileOps {
 public:
  static UniString& Error(XFileSpec& spec) { return spec.m_ustrErrorString; }

  static enumLocationState State(XFileSpec& spec) {
    bool isFolder = false, isFile = false;
    if (!spec.IsValid(&isFolder, &isFile, false)) return lsNotUsable;
    return isFolder ? lsFolder : isFile ? lsFile : lsAbsent;
  }

  // The location's last element as stored, escapes included.
  static UniString OwnName(XFileSpec& spec) { return spec.GetFileOrDirName(psInternal); }
  static std::wstring OwnPath(XFileSpec& spec) { return FilePlatform::ToWide(spec.GetPath(psWindows, true)); }

  // The path of the item of an escaped name inside the location.
  static std::wstring TargetPath(XFileSpec& spec, const UniString& escaped) {
    return FilePlatform::ToWide(XFileSpec::AddEndingPathDelim(spec.GetPath(psWindows, true), psWindows) +
                                XFileSpec::DecodeSlashes(escaped, psWindows));
  }

  // Refuses a name that Windows would misread; false with the text set.
  static bool AcceptName(XFileSpec& spec, const UniString& escaped) {
    if (escaped.IsEmpty() || IsPlainName(XFileSpec::DecodeSlashes(escaped, psWindows))) return true;
    Error(spec) = UniString("Invalid File or Folder Name: ") + escaped;
    return false;
  }

  // The elements reach deep enough below a root for missing parents to be made.
  static bool CanMakeParents(XFileSpec& spec) {
    const UniStringList* list = spec.m_ulstPathList.get();
    if (!list || list->Count() == 0 || (list->Count() == 1 && list->At(0).IsEmpty())) return false;
    const PathText::enumRootKind root = PathText::RootKind(list->At(0));
    return (root == PathText::rkHome && list->Count() >= 2) || (root == PathText::rkVolumes && list->Count() >= 3) ||
           (root == PathText::rkNetwork && list->Count() >= 4);
  }

  static void Close(XFileSpec& spec, clsFuncDebug& trace, const UniString& result) {
    if (Error(spec).IsNotEmpty()) trace.Output(dlError, Error(spec));
    else trace.Output(dlResult, result);
  }

  // The common frame of the operations after the location's own cases: the
  // name's case (A, D, F). Answers true in case A with the target path; false
  // with the text set in cases D and F and for a refused name.
  static bool NamedTarget(XFileSpec& spec, enumLocationState state, const UniString& escaped, clsFuncDebug* trace,
                          std::wstring* path, const char* checking = "Checking ") {
    if (!AcceptName(spec, escaped)) return false;
    if (state == lsFile) {
      Error(spec) = UniString("Parent Folder is not a Folder (it's a File): ") + OwnName(spec);
      return false;
    }
    if (state == lsAbsent) {
      Error(spec) = UniString("Parent Folder does not exist: ") + OwnName(spec);
      return false;
    }
    *path = TargetPath(spec, escaped);
    const UniString line = UniString(checking) + FilePlatform::FromWide(*path);
    if (trace) trace->Output(dlInfo, line);
    return true;
  }

  // The item an operation acts on: the location itself when no name is given,
  // else the named item inside it (cases A, D, F); its path, the name the
  // texts show and what it is. False when the location is not usable (IsValid's
  // text stands) or the name is refused.
  static bool Target(XFileSpec& spec, enumLocationState state, const UniString& escaped, clsFuncDebug* trace,
                     const char* checking, std::wstring* path, UniString* item, bool* isFolder, bool* isFile) {
    if (state == lsNotUsable) return false;
    if (escaped.IsEmpty()) {
      *item = OwnName(spec);
      *isFolder = state == lsFolder;
      *isFile = state == lsFile;
      *path = OwnPath(spec);
      return true;
    }
    if (!NamedTarget(spec, state, escaped, trace, path, checking)) return false;
    *item = escaped;
    *isFolder = WinCalls::FolderExists(*path);
    *isFile = !*isFolder && WinCalls::FileExists(*path);
    return true;
  }

  // The frame of both creations: the item (see Target) must not exist yet.
  // Answers true with the path to make; an existing folder refuses with
  // folderThere, an existing file goes to fileExists. False with the text set
  // (or IsValid's text standing).
  template <typename FileExists>
  static bool NewTarget(XFileSpec& spec, enumLocationState state, const UniString& escaped, const char* folderThere,
                        FileExists fileExists, clsFuncDebug* trace, std::wstring* path, UniString* item) {
    bool isFolder = false, isFile = false;
    if (!Target(spec, state, escaped, trace, "Checking ", path, item, &isFolder, &isFile)) return false;
    if (!isFolder && !isFile) return true;
    if (isFolder) Error(spec) = UniString(folderThere) + *item;
    else fileExists(*item);
    path->clear();
    return false;
  }

  static bool Exists(XFileSpec& spec, const UniString& name, bool folder);
  static bool Remove(XFileSpec& spec, const UniString& name, bool folder);

  // What an operation on an existing item acts on.
  enum enumWanted { wkFile, wkFolder, wkAny };

  // The frame of the operations on an existing item: the item (see Target)
  // must be of the wanted kind. Answers true with its path and the name the
  // texts show; false with the text set (or IsValid's text standing).
  static bool ExistingTarget(XFileSpec& spec, const UniString& escaped, enumWanted wanted, clsFuncDebug* trace,
                             std::wstring* path, UniString* item, const char* checking = "Checking ") {
    bool isFolder = false, isFile = false;
    if (!Target(spec, State(spec), escaped, trace, checking, path, item, &isFolder, &isFile)) return false;
    const char* refusal = nullptr;
    if (wanted == wkFile && !isFile)
      refusal = isFolder ? "File is not a File (it's a Folder): " : "File does not exist: ";
    else if (wanted == wkFolder && !isFolder)
      refusal = isFile ? "Folder is not a Folder (it's a File): " : "Folder does not exist: ";
    else if (wanted == wkAny && !isFile && !isFolder)
      refusal = escaped.IsEmpty() ? "File does not exist: " : "File or Directory does not exist: ";
    if (!refusal) return true;
    Error(spec) = UniString(refusal) + *item;
    path->clear();
    return false;
  }
};

// ------------------------------------------------------------------ tests

bool XFileOps::Exists(XFileSpec& spec, const UniString& name, bool folder) {
  const char* const prefix = folder ? "XFileSpec::XDirExists: " : "XFileSpec::XFileExists: ";
  bool answer = false;
  const enumLocationState state = State(spec);
  UniString& error = Error(spec);
  const UniString escaped = XFileSpec::EncodeSlashes(name);
  if (state == lsNotUsable) {
    // IsValid's text stands.
  } else if (escaped.IsEmpty()) {
    const UniString own = OwnName(spec);
    if (state == lsFolder) {
      if (folder) answer = true;
      else error = UniString("File is not a File (it's a Folder): ") + own;
    } else if (state == lsFile) {
      if (folder) error = UniString("Folder is not a Folder (it's a File): ") + own;
      else answer = true;
    } else {
      error = UniString(folder ? "Folder does not exist: " : "File does not exist: ") + own;
    }
  } else {
    std::wstring path;
    if (NamedTarget(spec, state, escaped, nullptr, &path)) {
      if (DebugLevelWanted(dlInfo)) DebugOutput(dlInfo, UniString(prefix) + "Checking " + FilePlatform::FromWide(path));
      const bool isFolder = WinCalls::FolderExists(path);
      const bool isFile = !isFolder && WinCalls::FileExists(path);
      if (folder ? isFolder : isFile) answer = true;
      else if (folder ? isFile : isFolder)
        error = UniString(folder ? "Folder is not a Folder (it's a File): " : "File is not a File (it's a Folder): ") +
                escaped;
      else
        error = UniString(folder ? "Folder does not exist: " : "File does not exist: ") + escaped;
    }
  }
  if (answer) error.Clear();
  if (error.IsNotEmpty()) DebugOutput(dlError, UniString(prefix) + error);
  else if (DebugLevelWanted(dlResult)) DebugOutput(dlResult, UniString(prefix) + (answer ? "Yes" : "No"));
  return answer;
}

bool XFileSpec::XDirExists(UniString name) { return XFileOps::Exists(*this, name, true); }

bool XFileSpec::XFileExists(UniString name) { return XFileOps::Exists(*this, name, false); }

bool XFileSpec::XLinkExists(UniString name) {
  const UniString escaped = EncodeSlashes(name);
  const std::wstring path = escaped.IsEmpty() ? XFileOps::OwnPath(*this) : XFileOps::TargetPath(*this, escaped);
  // The entry as its folder lists it (a link that loops or points nowhere
  // has no attributes of its own); a wildcard never reaches the search.
  bool link = false;
  if (m_ulstPathList && XFileOps::AcceptName(*this, escaped) && !path.empty() &&
      path.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(FilePlatform::LongPath(path).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      FindClose(find);
    }
  }
  if (link) {
    m_ustrErrorString.Clear();
    return true;
  }
  m_ustrErrorString = UniString("Link does not exist: ") + (escaped.IsEmpty() ? XFileOps::OwnName(*this) : escaped);
  return false;
}

// ------------------------------------------------------------------ creation

bool XFileSpec::XCreateFile(UniString name, unsigned long /*creator*/, unsigned long /*type*/, bool okIfExists) {
  clsFuncDebug trace("XFileSpec::XCreateFile", dlFull);
  bool answer = false;
  std::wstring path;
  UniString item;
  const auto existing = [&](const UniString& shown) {
    trace.Output(dlWarning, UniString("File Already Exists"));
    if (okIfExists) answer = true;
    else m_ustrErrorString = UniString("File already exists: ") + shown;
  };
  XFileOps::NewTarget(*this, XFileOps::State(*this), EncodeSlashes(name), "A Folder with that name already exists: ",
                      existing, &trace, &path, &item);
  if (!path.empty() && !answer) {
    const unsigned long code = WinCalls::CreateNewFile(path);
    if (code != 0) m_ustrErrorString = UniString("Could not create File: ") + item + WinErrorText(code);
    else answer = true;
  }
  if (answer) m_ustrErrorString.Clear();
  // This operation closes at level Error in every case.
  trace.Output(dlError, m_ustrErrorString.IsNotEmpty() ? m_ustrErrorString : Word(answer));
  return answer;
}

bool XFileSpec::XCreateDir(UniString name) {
  clsFuncDebug trace("XFileSpec::XCreateDir", dlFull);
  bool answer = false;
  const enumLocationState state = XFileOps::State(*this);
  const UniString escaped = EncodeSlashes(name);
  std::wstring path;
  UniString item;
  if (state == lsNotUsable) {
    // The location's missing parents are made, then the location, then the
    // named folder inside it.
    if (XFileOps::CanMakeParents(*this) && XFileOps::AcceptName(*this, escaped)) {
      // When the parent cannot be made, this location keeps its own text.
      XFileSpec parent(*this);
      parent.RemoveFileOrDirName();
      if (parent.XCreateDir(UniString()) && XCreateDir(UniString()))
        answer = escaped.IsEmpty() || XCreateDir(name);
    }
  } else {
    XFileOps::NewTarget(*this, state, escaped, "Folder already exists: ",
                        [this](const UniString& shown) {
                          m_ustrErrorString = UniString("A File with that name already exists: ") + shown;
                        },
                        &trace, &path, &item);
  }
  if (!path.empty()) {
    const unsigned long code = WinCalls::CreateDirectory(FilePlatform::LongPath(path));
    if (code != 0) m_ustrErrorString = UniString("Could not create Folder: ") + item + WinErrorText(code);
    else answer = true;
  }
  if (answer) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, Word(answer));
  return answer;
}

// ------------------------------------------------------------------ removal

bool XFileOps::Remove(XFileSpec& spec, const UniString& name, bool folder) {
  clsFuncDebug trace(folder ? "XFileSpec::XRemoveDir" : "XFileSpec::XRemoveFile", dlFull);
  bool answer = false;
  std::wstring path;
  UniString item;
  ExistingTarget(spec, XFileSpec::EncodeSlashes(name), folder ? wkFolder : wkFile, &trace, &path, &item);
  if (!path.empty()) {
    const unsigned long code = folder ? WinCalls::RemoveDirectory(path) : WinCalls::DeleteFile(path);
    const char* const failure = folder ? "Could not delete Folder: " : "Could not delete File: ";
    if (code != 0) Error(spec) = UniString(failure) + item + WinErrorText(code);
    else answer = true;
  }
  if (answer) Error(spec).Clear();
  Close(spec, trace, Word(answer));
  return answer;
}

bool XFileSpec::XRemoveFile(UniString name) { return XFileOps::Remove(*this, name, false); }

bool XFileSpec::XRemoveDir(UniString name) { return XFileOps::Remove(*this, name, true); }

// ------------------------------------------------------------------ size, date

std::int64_t XFileSpec::XFileSize(UniString name) {
  clsFuncDebug trace("XFileSpec::XFileSize", dlFull);
  std::int64_t size = -1;
  std::wstring path;
  UniString item;
  XFileOps::ExistingTarget(*this, EncodeSlashes(name), XFileOps::wkFile, &trace, &path, &item);
  if (!path.empty()) {
    WinCalls::stcEntryInfo info;
    const unsigned long code = WinCalls::EntryInfo(FilePlatform::LongPath(path), &info);
    if (code != 0) m_ustrErrorString = UniString("Could not get File size: ") + item + WinErrorText(code);
    else size = info.size;
  }
  if (size >= 0) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, UniString(std::to_string(size).c_str()));
  return size;
}

clsDateTime XFileSpec::XGetModDate(UniString name) {
  clsFuncDebug trace("XFileSpec::XGetModDate", dlFull);
  clsDateTime date;
  date.EncodeDateTime(1970, 1, 1, 0, 0, 0);
  std::wstring path;
  UniString item;
  XFileOps::ExistingTarget(*this, EncodeSlashes(name), XFileOps::wkAny, &trace, &path, &item);
  if (!path.empty()) {
    WinCalls::stcEntryInfo info;
    const unsigned long code = WinCalls::EntryInfo(FilePlatform::LongPath(path), &info);
    if (code != 0) {
      m_ustrErrorString = UniString("Could not get Modification Date: ") + item + WinErrorText(code);
    } else {
      // The last write, else the last access, else the creation.
      FilePlatform::FirstFileTime({info.lastWrite, info.lastAccess, info.creation}, &date);
      m_ustrErrorString.Clear();
    }
  }
  XFileOps::Close(*this, trace, UniString(date.GetAsString()));
  return date;
}

// ------------------------------------------------------------------ renaming

bool XFileSpec::XRenameFile(UniString newName, UniString oldName) {
  clsFuncDebug trace("XFileSpec::XRenameFile", dlFull);
  bool answer = false;
  const UniString escapedNew = EncodeSlashes(newName);
  const UniString escapedOld = EncodeSlashes(oldName);
  std::wstring source, destination;
  UniString item;
  // Without an old name the location itself is renamed, in its own folder.
  const bool own = escapedOld.IsEmpty();
  if (XFileOps::ExistingTarget(*this, escapedOld, XFileOps::wkFile, &trace, &source, &item, "Checking Src"))
    destination = own ? FilePlatform::ToWide(AddEndingPathDelim(GetPath(psWindows, false), psWindows) +
                                             DecodeSlashes(escapedNew, psWindows))
                      : XFileOps::TargetPath(*this, escapedNew);
  if (!source.empty()) {
    if (escapedNew.IsEmpty()) {
      m_ustrErrorString = "You must specify a New Name for the File.";
    } else if (XFileOps::AcceptName(*this, escapedNew)) {
      trace.Output(dlInfo, UniString("Checking Dest") + FilePlatform::FromWide(destination));
      if (WinCalls::FileExists(destination)) {
        m_ustrErrorString = UniString("A File with that name already exists: ") + escapedNew;
      } else if (WinCalls::FolderExists(destination)) {
        m_ustrErrorString = UniString("A Folder with that name already exists: ") + escapedNew;
      } else {
        const unsigned long code = WinCalls::MoveFile(source, destination);
        if (code != 0) {
          m_ustrErrorString =
              UniString("Could not rename File: ") + item + " to: " + escapedNew + WinErrorText(code);
        } else {
          answer = true;
          if (own) {
            RemoveFileOrDirName();
            AddFileOrDirName(newName);
          }
        }
      }
    }
  }
  if (answer) m_ustrErrorString.Clear();
  XFileOps::Close(*this, trace, Word(answer));
  return answer;
}
