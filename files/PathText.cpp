// The steps of rendering a location that both platforms take: the opening
// checks and cache look-up of GetPath, the home folder and the volume look-up.
#include "files/PathText.h"

#include "files/XFileSpec.h"

// What GetPath does alike on every platform: the checks of the location and
// the style, then the style's cached rendering, before the platform half
// renders afresh.
UniString XFileSpec::GetPath(enumPathStyle style, bool full) {
  m_ustrErrorString.Clear();
  if (!m_ulstPathList) {
    m_ustrErrorString = "A Path has not been defined.";
    return UniString();
  }
  if (const char* refused = PathText::RefusedStyleText(style)) {
    m_ustrErrorString = refused;
    return UniString();
  }
  if (style < psInternal || style > psHost) return UniString();

  const UniString& cached = m_ustrPathStrings[style];
  if (cached.IsNotEmpty()) return full ? cached : PathText::CutParent(cached, style);
  return RenderPath(style, full);
}

namespace PathText {

std::vector<UniString> ExpandHome(const UniStringList& home, const std::vector<UniString>& work) {
  std::vector<UniString> expanded(home.begin(), home.end());
  expanded.insert(expanded.end(), work.begin(), work.end());
  std::vector<UniString> resolved;
  for (const UniString& element : expanded) {
    if (EqualsAscii(element, "~", false)) continue;
    if (EqualsAscii(element, "..", false)) {
      if (!resolved.empty()) resolved.pop_back();
      continue;
    }
    resolved.push_back(element);
  }
  return resolved;
}

const stcVolumeName* FindVolume(const std::vector<stcVolumeName>* volumes, const UniString& element) {
  if (!volumes) return nullptr;
  const UniString wanted = element.UpperCase();
  for (const stcVolumeName& volume : *volumes)
    if (XFileSpec::EncodeSlashes(volume.name).UpperCase() == wanted) return &volume;
  return nullptr;
}

}  // namespace PathText
