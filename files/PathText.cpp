// The steps of rendering a location that both platforms take.
#include "files/PathText.h"

#include "files/XFileSpec.h"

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
