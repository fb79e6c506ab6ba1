// XFileSpec::IsValid on this build, and the probe of a native path that it and
// the file operations use.
#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

using namespace PathText;

namespace {

constexpr long kNoSuchVolume = -35;

UniString YesNo(bool value) { return UniString(value ? "Yes" : "No"); }

// The text after the last "/" of a path.
UniString LastPart(const UniString& path) {
  const int slash = path.Pos(static_cast<unsigned short>('/'), false, path.Length(), -1);
  return path.SubString(slash + 1, -1);
}

}  // namespace

long PosixPath::Probe(const UniString& path, bool* isFolder) {
  if (isFolder) *isFolder = false;
  if (path.IsEmpty() || path.GetBytes()[0] != '/') return kNoSuchVolume;
  std::string native;
  if (!ToNative(path, &native)) return -50;
  return FilePlatform::ProbePath(native, isFolder);
}

bool XFileSpec::IsValid(bool* isFolder, bool* isFile, bool exact, bool /*noConnect*/) {
  m_ustrErrorString = "Unknown Error";
  const UniString path = GetPath(psPosix, true);
  if (DebugLevelWanted(dlInfo)) DebugOutput(dlInfo, UniString("XFileSpec::IsValid: Checking Full Path: ") + path);

  bool answer = false;
  bool folder = false;
  bool file = false;
  const bool network = m_ulstPathList && m_ulstPathList->Count() > 0 &&
                       RootKind(m_ulstPathList->At(0)) == rkNetwork;
  if (path.IsEmpty()) {
    // No location, or a home folder that cannot be found: the reason is set.
  } else if (network || path.GetBytes()[0] != '/') {
    // A server share or a volume that is not mounted: its path would name
    // something else on this machine (a relative path, or a local folder).
    UniString where;
    if (network) {
      where = "/";
      for (unsigned i = 1; i < 3 && i < m_ulstPathList->Count(); ++i)
        where += UniString("/") + DecodeSlashes(m_ulstPathList->At(i), psPosix);
    } else {
      const int slash = path.Pos(static_cast<unsigned short>('/'));
      where = slash > 0 ? path.Left(slash - 1) : path;
    }
    m_ustrErrorString =
        UniString("Volume is not mounted: ") + where + "; MacError: " + GetMacError(kNoSuchVolume);
  } else if (PosixPath::Probe(path, &folder) == 0) {
    m_ustrErrorString.Clear();
    answer = true;
    file = !folder;
  } else if (exact) {
    m_ustrErrorString.Clear();
  } else {
    folder = false;
    DebugOutput(dlWarning, "XFileSpec::IsValid: Full Path is invalid, checking individual elements");
    const int slash = path.Pos(static_cast<unsigned short>('/'), false, path.Length(), -1);
    if (slash == 0) {
      m_ustrErrorString = "Could not find a Forward Slash!";
    } else if (slash == 1) {
      m_ustrErrorString.Clear();  // directly under the root
      answer = true;
    } else {
      UniString current = path.Left(slash - 1);
      bool parentFolder = false;
      if (PosixPath::Probe(current, &parentFolder) == 0) {
        if (parentFolder) {
          m_ustrErrorString.Clear();
          answer = true;
        } else {
          m_ustrErrorString = UniString("Parent Folder is not a Folder (it's a File): ") + LastPart(current);
        }
      } else {
        // Walk upwards to the first path that exists.
        m_ustrErrorString.Clear();
        int last;
        while ((last = current.Pos(static_cast<unsigned short>('/'), false, current.Length(), -1)) > 1) {
          const UniString missing = current.SubString(last + 1, -1);
          current = current.Left(last - 1);
          bool upperFolder = false;
          if (PosixPath::Probe(current, &upperFolder) == 0) {
            m_ustrErrorString = upperFolder
                                    ? UniString("One of the Parent Folders does not exist: ") + missing
                                    : UniString("One of the Parent Folders is not a Folder (it's a File): ") +
                                          LastPart(current);
            break;
          }
        }
      }
    }
  }

  if (isFolder) *isFolder = folder;
  if (isFile) *isFile = file;
  if (m_ustrErrorString.IsNotEmpty())
    DebugOutput(dlError, UniString("XFileSpec::IsValid: ") + m_ustrErrorString);
  else if (DebugLevelWanted(dlResult))
    DebugOutput(dlResult, UniString("XFileSpec::IsValid: Parent: ") + YesNo(answer) + "; IsDir: " + YesNo(folder) +
                              "; IsFile: " + YesNo(file));
  return answer;
}
