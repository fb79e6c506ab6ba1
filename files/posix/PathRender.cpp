// XFileSpec::GetPath on this build (its checks and cache in files/PathText.cpp):
// the element list rendered in path styles 0 (internal), 1 (native "/" path),
// 2 (Mac OS 9 ":" path) and 4 (host form). Style 3 (Windows) is refused with
// the same text as on the Mac build.
#include <vector>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"

using namespace PathText;

namespace {

// The rendering of one location: the text made by the root step, then the
// elements that follow it; the parent leaves out the last of those.
struct stcRendering {
  UniString root;
  std::vector<UniString> elements;  // already decoded for the style
  UniString delimiter;

  UniString Text(bool full) const {
    UniString text = root;
    const size_t count = full ? elements.size() : elements.size() - 1;
    for (size_t i = 0; i < count; ++i) text += delimiter + elements[i];
    return text;
  }
};

}  // namespace

// The parent of a full rendering: up to its last delimiter ("/", or ":" in
// style 2), the delimiter alone when nothing is left before it.
UniString PathText::CutParent(const UniString& full, enumPathStyle style) {
  if (full.IsEmpty()) return full;
  const unsigned short delimiter = style == psMacOS9 ? ':' : '/';
  const int last = full.Pos(delimiter, false, full.Length(), -1);
  UniString parent = last > 0 ? full.Left(last - 1) : full;
  if (parent.IsEmpty()) parent = UniString(delimiter);
  return parent;
}

const char* PathText::RefusedStyleText(enumPathStyle style) {
  return style == psWindows ? "Cannot return Windows style paths on Mac." : nullptr;
}

UniString XFileSpec::RenderPath(enumPathStyle style, bool full) {
  UniString& cached = m_ustrPathStrings[style];
  std::vector<UniString> work(m_ulstPathList->begin(), m_ulstPathList->end());
  stcRendering rendering;
  size_t next = 0;  // first element after the root step

  switch (style) {
    case psInternal:
      rendering.delimiter = "/";
      if (!work.empty() && EqualsAscii(work[0], "~", false)) {
        rendering.root = "~";
        next = 1;
      }
      break;

    case psMacOS9:
      rendering.delimiter = ":";
      if (work.size() > 1) rendering.root = work[1];
      next = work.size() > 1 ? 2 : work.size();
      break;

    case psPosix:
    case psHost: {
      rendering.delimiter = "/";
      if (!work.empty() && RootKind(work[0]) == rkNetwork) {
        rendering.root = "/";
        next = 1;
        if (work.size() > 1) {
          rendering.root += DecodeSlashes(work[1], style);
          next = 2;
        }
        break;
      }
      if (!work.empty() && EqualsAscii(work[0], "~", false)) {
        UniStringList home;
        GetUserPath(&home);
        if (home.Count() == 0) {
          // Without a home folder a "~" location has no path: it must not land on "/".
          if (m_ustrErrorString.IsEmpty()) m_ustrErrorString = "Could not get User Folder.";
          return UniString();
        }
        work = ExpandHome(home, work);
      }
      const std::vector<stcVolumeName>* volumes = GetVolumeList();
      if (volumes && !volumes->empty() && !work.empty() && RootKind(work[0]) == rkVolumes) {
        next = 1;
        if (work.size() > 1) {
          const stcVolumeName* volume = FindVolume(volumes, work[1]);
          if (style == psPosix) {
            // A volume that is not mounted renders as its name without a
            // leading "/"; the file operations refuse such a path.
            rendering.root = volume ? volume->mountPoint : DecodeSlashes(work[1], style);
          } else if (volume && volume->mountPoint.IsNotEmpty()) {
            rendering.root = volume->mountPoint;
          } else {
            rendering.root = UniString("/") + DecodeSlashes(work[1], style);
          }
          next = 2;
        }
      }
      break;
    }

    default:
      return UniString();
  }

  for (size_t i = next; i < work.size(); ++i)
    rendering.elements.push_back(style == psInternal || style == psMacOS9 ? work[i]
                                                                          : DecodeSlashes(work[i], style));
  UniString fullText = rendering.Text(true);
  if (fullText.IsEmpty() && style != psMacOS9) fullText = "/";
  cached = fullText;
  if (full) return fullText;
  // The parent leaves out the last element; when the root step left no
  // element, it is cut from the full rendering as a cached one would be.
  if (rendering.elements.empty()) return CutParent(fullText, style);
  UniString parent = rendering.Text(false);
  if (parent.IsEmpty() && style != psMacOS9) parent = "/";
  return parent;
}

// A drive letter is a folder name on this build ("C:/x" is the folder "C" of the
// root volume).
bool PathText::DriveLetterNamesVolume() { return false; }
