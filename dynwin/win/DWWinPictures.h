// The pictures of the Win32 back end: PNG files kept as raw-data (RCDATA)
// resources of the module that holds this code, named by the caption of the
// picture control that shows them (DWWinPictures.rc: the logo is there under
// "Plugin_Logo.png" and under "ID_LOGO"), drawn with GDI+.
//
// A picture whose source kind is 3 names a bitmap resource (RT_BITMAP) instead;
// one that is missing leaves the picture empty, as a PNG that is missing or
// cannot be read does.
//
// GDI+ runs only while a picture is decoded: each load starts it and shuts it
// down again (never from the DLL's entry routine), so no GDI+ state outlives
// the call and nothing is left to tear down when the module goes.
#pragma once

#include <windows.h>

#include <vector>

#include "core/UniString.h"
#include "dynwin/DWMetrics.h"

// The picture source kind that names a bitmap resource.
constexpr int kDWWinBitmapPicture = 3;

// The pixel size of the PNG resource of that name (names compare without case,
// as resource names do): DWPIC_OK, DWPIC_NoBundle when the module cannot be
// found, DWPIC_NoResource when there is no such resource, DWPIC_CannotOpen when
// it cannot be read, DWPIC_NotImage when it is not a PNG image.
enumDWPictureStatus DWWinPictureSize(const UniString& name, int& width, int& height);

// The bytes of the PNG resource of that name, for the layout engine's picture
// hook (DWPictureSource); the same answers as DWWinPictureSize.
enumDWPictureStatus DWWinPictureBytes(const UniString& name, std::vector<unsigned char>& bytes);

// The PNG resource of that name decoded into an opaque 32-bit bitmap, its
// transparent parts laid over the dialogs' face colour (COLOR_BTNFACE), so that
// a plain SS_BITMAP static shows it as transparent on a dialog; the caller owns
// it (DeleteObject). Null when there is no such picture or it cannot be
// decoded.
HBITMAP DWWinLoadPicture(const UniString& name);

// The picture a picture control shows, by its source kind (the layout
// object's value): kind 3 the bitmap resource of that name, any other kind the
// PNG resource as above. The caller owns it; null when it is missing.
HBITMAP DWWinLoadPicture(const UniString& name, int sourceKind);
