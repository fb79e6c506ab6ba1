// XFileSpec::IsValid on this build: the location exists, or (unless it must)
// its parent folder does; otherwise the text says which part of the path is
// missing or is a file. A server share that cannot be reached is connected
// once (the system may ask for credentials) and tested once more.
#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"

using namespace PathText;

namespace {

UniString YesNo(bool value) { return UniString(value ? "Yes" : "No"); }

// The text after the last backslash of a path (the whole path without one).
UniString LastPart(const UniString& path) {
  const int slash = path.Pos(static_cast<unsigned short>('\\'), false, path.Length(), -1);
  return path.SubString(slash + 1, -1);
}

bool FolderAt(const UniString& path) { return WinCalls::FolderExists(FilePlatform::ToWide(path)); }
bool FileAt(const UniString& path) { return WinCalls::FileExists(FilePlatform::ToWide(path)); }

}  // namespace

bool XFileSpec::IsValid(bool* isFolder, bool* isFile, bool exact, bool noConnect) {
  bool valid = false, folder = false, file = false;
  UniString path = GetPath(psWindows, true);
  if (DebugLevelWanted(dlInfo)) DebugOutput(dlInfo, UniString("XFileSpec::IsValid: Checking Full Path: ") + path);

  const auto finish = [&]() {
    if (isFolder) *isFolder = folder;
    if (isFile) *isFile = file;
    if (m_ustrErrorString.IsNotEmpty())
      DebugOutput(dlError, UniString("XFileSpec::IsValid: ") + m_ustrErrorString);
    else if (DebugLevelWanted(dlResult))
      DebugOutput(dlResult, UniString("XFileSpec::IsValid: Parent: ") + YesNo(valid) + "; IsDir: " + YesNo(folder) +
                                "; IsFile: " + YesNo(file));
    return valid;
  };
  if (path.IsEmpty()) return finish();  // the reason is set by GetPath

  folder = FolderAt(path);
  file = !folder && FileAt(path);
  if (folder || file) {
    m_ustrErrorString.Clear();
    valid = true;
    return finish();
  }

  // A share not yet connected: one connection, one more test without one.
  const bool unc = path.Length() >= 2 && path.GetBytes()[0] == '\\' && path.GetBytes()[1] == '\\';
  if (!noConnect && unc && m_ulstPathList->Count() >= 3) {
    DebugOutput(dlInfo, "XFileSpec::IsValid: This is a UNC Path, going to try to connect to it if we aren't "
                        "already connected...");
    // The share's name from the decoded elements, in full Unicode.
    const UniString remote = UniString("\\\\") + DecodeSlashes(m_ulstPathList->At(1), psWindows) + "\\" +
                             DecodeSlashes(m_ulstPathList->At(2), psWindows);
    const unsigned long code = FilePlatform::ConnectShare(FilePlatform::ToWide(remote));
    if (code == 0) {
      DebugOutput(dlInfo, "XFileSpec::IsValid: WMNetUseConnection was successful, recalling IsValid...");
      bool retryFolder = false, retryFile = false;
      if (IsValid(&retryFolder, &retryFile, exact, true)) {
        m_ustrErrorString.Clear();
        valid = true;
        folder = retryFolder;
        file = retryFile;
        return finish();
      }
      folder = file = false;
    } else {
      DebugOutput(dlWarning, UniString("XFileSpec::IsValid: WMNetUseConnection returned an error: ") +
                                 UniString(static_cast<long>(code)));
    }
  }

  m_ustrErrorString.Clear();
  if (exact) return finish();

  DebugOutput(dlWarning, "XFileSpec::IsValid: Full Path is invalid, checking individual elements");
  int pos = path.Pos(static_cast<unsigned short>('\\'), false, path.Length(), -1);
  if (pos == 0) {
    m_ustrErrorString = "Could not find a Back Slash!";
    return finish();
  }
  path = path.Left(pos - 1);
  if (FolderAt(path)) {
    valid = true;
    return finish();
  }
  if (FileAt(path)) {
    m_ustrErrorString = UniString("Parent Folder is not a Folder (it's a File): ") + LastPart(path);
    return finish();
  }
  // Walk upwards to the first part of the path that exists.
  UniString name;
  while ((pos = path.Pos(static_cast<unsigned short>('\\'), false, path.Length(), -1)) > 0) {
    name = path.SubString(pos + 1, -1);
    path = path.Left(pos - 1);
    if (FolderAt(path)) {
      m_ustrErrorString = UniString("One of the Parent Folders does not exist: ") + name;
      return finish();
    }
    if (FileAt(path)) {
      m_ustrErrorString = UniString("One of the Parent Folders is not a Folder (it's a File): ") + LastPart(path);
      return finish();
    }
  }
  // Nothing of the path exists, not even its drive.
  if (name.IsNotEmpty() && (path.IsEmpty() || (path.Length() >= 2 && path.GetBytes()[1] == ':')))
    m_ustrErrorString = UniString("One of the Parent Folders does not exist: ") + name;
  return finish();
}
