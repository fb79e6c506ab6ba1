// The PNG pictures compiled into the plug-in (the files of dynwin/pictures/,
// by their file names), which picture controls name by their caption.
#pragma once

#include <cstddef>

#include "core/UniString.h"

struct stcDWPictureResource {
  const char* pstrName;
  const unsigned char* pData;
  std::size_t uintSize;
};

// The picture of that name (compared exactly); null when there is none.
const stcDWPictureResource* DWFindPicture(const UniString& name);
