// XFileSpec::GetPath (its checks and cache in files/PathText.cpp) and
// GetUserPath on this build: the element list rendered in styles 0
// (internal), 3 (Windows path) and 4 (host form). Styles 1 and 2 belong to
// the Mac-like platforms and are refused.
//
// A parent is always cut from the full rendering and never above the root:
// the parent of a location with nothing below its drive is the drive's root
// ("C:\"), the parent of a server alone is the server; so a fresh rendering
// and a cached one answer alike.
#include <vector>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"

using namespace PathText;

namespace {

// The drive letter of a volume label (escaped element, ASCII case folded), or
// the element itself when no volume has that label.
UniString DriveOf(const std::vector<stcVolumeName>* volumes, const UniString& element, enumPathStyle style) {
  const stcVolumeName* volume = FindVolume(volumes, element);
  return volume ? volume->mountPoint : XFileSpec::DecodeSlashes(element, style);
}

}  // namespace

// The parent of a full rendering, never above its root.
UniString PathText::CutParent(const UniString& full, enumPathStyle style) {
  if (style == psInternal) {
    const int last = full.Pos(static_cast<unsigned short>('/'), false, full.Length(), -1);
    UniString parent = last > 0 ? full.Left(last - 1) : full;
    return parent.IsEmpty() ? UniString("/") : parent;
  }
  const unsigned short delimiter = style == psWindows ? '\\' : '/';
  const unsigned short* units = full.GetBytes();
  const int length = full.Length();
  // The root: "\\server" / "//server"; "C:" / "/C:"; or the bare delimiter.
  int rootEnd = 0;  // units of the root
  if (length >= 2 && units[0] == delimiter && units[1] == delimiter) {
    rootEnd = 2;
    while (rootEnd < length && units[rootEnd] != delimiter) ++rootEnd;
  } else {
    const int colon = full.Pos(static_cast<unsigned short>(':'));
    rootEnd = colon > 0 ? colon : (length > 0 ? 1 : 0);
  }
  const int last = full.Pos(delimiter, false, length, -1);  // 1-based; 0 when none
  UniString parent = (last > rootEnd) ? full.Left(last - 1) : full.Left(rootEnd);
  if (style == psWindows) {
    // A volume's root keeps its backslash ("C:\"), as the system needs it.
    if (parent.Length() == rootEnd && rootEnd > 0 && parent.GetBytes()[rootEnd - 1] == ':')
      parent += UniString("\\");
    if (parent.IsEmpty()) parent = "C:\\";
  } else if (parent.IsEmpty()) {
    parent = "/";
  }
  return parent;
}

const char* PathText::RefusedStyleText(enumPathStyle style) {
  if (style == psPosix) return "Cannot return Mac OS X style paths on Windows.";
  if (style == psMacOS9) return "Cannot return Mac OS 9 style paths on Windows.";
  return nullptr;
}

UniString XFileSpec::RenderPath(enumPathStyle style, bool full) {
  UniString& cached = m_ustrPathStrings[style];
  std::vector<UniString> work(m_ulstPathList->begin(), m_ulstPathList->end());
  UniString text;
  size_t next = 0;

  if (style == psInternal) {
    if (!work.empty() && EqualsAscii(work[0], "~", false)) {
      text = "~";
      next = 1;
    }
    for (size_t i = next; i < work.size(); ++i) text += UniString("/") + work[i];
    if (text.IsEmpty()) text = "/";
    cached = text;
    return full ? text : CutParent(text, style);
  }

  const UniString delimiter(static_cast<unsigned short>(style == psWindows ? '\\' : '/'));
  if (!work.empty() && RootKind(work[0]) == rkNetwork) {
    text = delimiter + delimiter;
    next = 1;
    if (work.size() > 1) {
      text += DecodeSlashes(work[1], style);
      next = 2;
    }
  } else {
    if (!work.empty() && EqualsAscii(work[0], "~", false)) {
      UniStringList home;
      GetUserPath(&home);
      if (home.Count() == 0) {
        // Without the user's folder a "~" location has no path: it must not
        // land on the root of a drive.
        if (m_ustrErrorString.IsEmpty()) m_ustrErrorString = "Could not get User's Desktop Folder.";
        return UniString();
      }
      work = ExpandHome(home, work);
    }
    const std::vector<stcVolumeName>* volumes = GetVolumeList();
    if (volumes && !volumes->empty()) {
      if (!work.empty() && RootKind(work[0]) == rkVolumes) {
        next = 1;
        if (style == psHost) text = "/";
      }
      if (next < work.size()) {
        text += DriveOf(volumes, work[next], style) + ":";
        ++next;
      }
    }
  }
  for (size_t i = next; i < work.size(); ++i) text += delimiter + DecodeSlashes(work[i], style);
  if (text.IsEmpty()) text = style == psWindows ? UniString("C:\\") : UniString("/");
  cached = text;
  return full ? text : CutParent(text, style);
}

void XFileSpec::GetUserPath(UniStringList* out) {
  m_ustrErrorString.Clear();
  if (!out) return;
  out->Clear();
  // The user's folder is the parent of the desktop folder.
  XFileSpec desktop;
  if (!desktop.FindSysFolder(sfDesktop) || !desktop.m_ulstPathList) {
    m_ustrErrorString = "Could not get User's Desktop Folder.";
    return;
  }
  desktop.RemoveFileOrDirName();
  for (const UniString& element : *desktop.m_ulstPathList) out->Add(element);
}

bool PathText::DriveLetterNamesVolume() { return true; }
