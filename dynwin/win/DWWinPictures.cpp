// The pictures of the Win32 back end: RCDATA PNG resources decoded with GDI+,
// bitmap resources loaded as they are.
#include "dynwin/win/DWWinPictures.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>

#include "core/win/ThisModule.h"


namespace {

std::wstring ResourceName(const UniString& name) {
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 units");
  if (name.IsEmpty()) return std::wstring();
  return std::wstring(reinterpret_cast<const wchar_t*>(name.GetBytes()), static_cast<size_t>(name.Length()));
}

// The bytes of the RCDATA resource of that name, in the module's image (valid
// while the module is loaded).
enumDWPictureStatus FindPng(const UniString& name, const unsigned char*& data, DWORD& size) {
  data = nullptr;
  size = 0;
  const std::wstring key = ResourceName(name);
  // A name holding a 0 unit cannot be a resource name; "" is none either.
  if (key.empty() || key.find(L'\0') != std::wstring::npos) return DWPIC_NoResource;
  const HMODULE module = WinThisModule();
  if (!module) return DWPIC_NoBundle;
  const HRSRC found = FindResourceW(module, key.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return DWPIC_NoResource;
  size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  data = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  if (!data || size == 0) return DWPIC_CannotOpen;
  return DWPIC_OK;
}

// GDI+ for the length of one decoding.
class XGdiplusSession {
 public:
  XGdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    m_bolStarted = Gdiplus::GdiplusStartup(&m_uintToken, &input, nullptr) == Gdiplus::Ok;
  }
  ~XGdiplusSession() {
    if (m_bolStarted) Gdiplus::GdiplusShutdown(m_uintToken);
  }
  XGdiplusSession(const XGdiplusSession&) = delete;
  XGdiplusSession& operator=(const XGdiplusSession&) = delete;
  bool Started() const { return m_bolStarted; }

 private:
  ULONG_PTR m_uintToken = 0;
  bool m_bolStarted = false;
};

// A stream over a copy of the bytes (freed with the stream).
IStream* MemoryStream(const unsigned char* data, DWORD size) {
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* bytes = GlobalLock(memory);
  if (!bytes) {
    GlobalFree(memory);
    return nullptr;
  }
  CopyMemory(bytes, data, size);
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK || !stream) {
    GlobalFree(memory);
    return nullptr;
  }
  return stream;
}

// Decodes PNG bytes into a top-down 32-bit DIB section, laid over the colour
// `background` and opaque: static controls draw bitmaps without their alpha.
HBITMAP DecodePng(const unsigned char* data, DWORD size, COLORREF background) {
  XGdiplusSession gdiplus;
  if (!gdiplus.Started()) return nullptr;
  IStream* stream = MemoryStream(data, size);
  if (!stream) return nullptr;
  HBITMAP result = nullptr;
  {
    Gdiplus::Bitmap image(stream, FALSE);
    const UINT width = image.GetWidth();
    const UINT height = image.GetHeight();
    if (image.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF) {
      Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
      Gdiplus::BitmapData pixels = {};
      if (image.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &pixels) == Gdiplus::Ok) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as GDI+ hands the rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        result = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (result && bits) {
          // Premultiplied source over the background: c + (255 - a) * b / 255.
          const unsigned int under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
          for (UINT y = 0; y < height; ++y) {
            const unsigned char* from =
                static_cast<const unsigned char*>(pixels.Scan0) + static_cast<ptrdiff_t>(pixels.Stride) * y;
            unsigned char* to = static_cast<unsigned char*>(bits) + static_cast<size_t>(width) * 4 * y;
            for (UINT x = 0; x < width; ++x, from += 4, to += 4) {
              const unsigned int clear = 255u - from[3];
              for (int channel = 0; channel < 3; ++channel)
                to[channel] = static_cast<unsigned char>(from[channel] + (clear * under[channel] + 127u) / 255u);
              to[3] = 255;
            }
          }
        } else if (result) {
          DeleteObject(result);
          result = nullptr;
        }
        image.UnlockBits(&pixels);
      }
    }
  }
  stream->Release();
  return result;
}

}  // namespace

enumDWPictureStatus DWWinPictureBytes(const UniString& name, std::vector<unsigned char>& bytes) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  const enumDWPictureStatus status = FindPng(name, data, size);
  if (status != DWPIC_OK) return status;
  bytes.assign(data, data + size);
  return DWPIC_OK;
}

enumDWPictureStatus DWWinPictureSize(const UniString& name, int& width, int& height) {
  width = 0;
  height = 0;
  const unsigned char* data = nullptr;
  DWORD size = 0;
  const enumDWPictureStatus status = FindPng(name, data, size);
  if (status != DWPIC_OK) return status;
  if (!DWReadPngSize(data, size, width, height)) {
    width = 0;
    height = 0;
    return DWPIC_NotImage;
  }
  return DWPIC_OK;
}

HBITMAP DWWinLoadPicture(const UniString& name) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (FindPng(name, data, size) != DWPIC_OK) return nullptr;
  int width = 0;
  int height = 0;
  if (!DWReadPngSize(data, size, width, height)) return nullptr;
  return DecodePng(data, size, GetSysColor(COLOR_BTNFACE));
}

HBITMAP DWWinLoadPicture(const UniString& name, int sourceKind) {
  if (sourceKind != kDWWinBitmapPicture) return DWWinLoadPicture(name);
  const std::wstring key = ResourceName(name);
  if (key.empty() || key.find(L'\0') != std::wstring::npos) return nullptr;
  const HMODULE module = WinThisModule();
  if (!module) return nullptr;
  // A missing bitmap is no error: the picture stays empty.
  return static_cast<HBITMAP>(LoadImageW(module, key.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
