#include "dynwin/gtk/DWGtkPictures.h"

#include <cstring>
#include <string>

#include "dynwin/gtk/DWGtkText.h"

// Made at build time from the files of pictures/ (EmbedPictures.cmake).
extern const stcDWPictureResource g_audtDWPictures[];
extern const std::size_t g_uintDWPictureCount;

const stcDWPictureResource* DWFindPicture(const UniString& name) {
  const std::string key = DWGtkUTF8(name);
  for (std::size_t i = 0; i < g_uintDWPictureCount; ++i) {
    if (key == g_audtDWPictures[i].pstrName) return &g_audtDWPictures[i];
  }
  return nullptr;
}
