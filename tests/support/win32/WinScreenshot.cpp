// Screenshots of Win32 windows: BitBlt from the screen, PNG through GDI+.
#include "tests/support/win32/WinScreenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <vector>

namespace {

std::wstring WidePath(const std::string& path) {
  // The first conversion measures the length and the second fills the string. Empty or
  // unconvertible input gives an empty path, which the caller refuses.
  if (path.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), &wide[0], length);
  return wide;
}

// Makes every missing folder above the file.
void MakeFolders(const std::wstring& file) {
  // Each separator after the first character ends a folder to make. "C:\a\b\x.png" makes "C:\a"
  // and "C:\a\b" and skips "C:". Failures, including folders that already exist, are ignored.
  for (size_t at = file.find_first_of(L"/\\", 1); at != std::wstring::npos; at = file.find_first_of(L"/\\", at + 1)) {
    const std::wstring folder = file.substr(0, at);
    if (folder.size() == 2 && folder[1] == L':') continue;  // a drive
    CreateDirectoryW(folder.c_str(), nullptr);
  }
}

bool PngEncoder(CLSID& encoder) {
  UINT count = 0;
  UINT bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  // GDI+ fills one block of bytes with the codec entries followed by the strings they point into,
  // so the buffer has to outlive the loop.
  std::vector<unsigned char> buffer(bytes);
  Gdiplus::ImageCodecInfo* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    // The PNG encoder is found by its MIME type, compared without regard to case.
    if (codecs[i].MimeType && lstrcmpiW(codecs[i].MimeType, L"image/png") == 0) {
      encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    CLSID encoder;
    Gdiplus::Bitmap image(bitmap, nullptr);
    if (image.GetLastStatus() == Gdiplus::Ok && PngEncoder(encoder))
      saved = image.Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

}  // namespace

bool DWWinSaveScreenshot(HWND window, const std::string& pngPath) {
  if (!window || !IsWindow(window) || !IsWindowVisible(window)) return false;
  const std::wstring path = WidePath(pngPath);
  if (path.empty()) return false;
  RECT frame = {};
  if (!GetWindowRect(window, &frame)) return false;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return false;
  // Let the window paint what it has to before it is copied.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  // GdiFlush finishes any GDI drawing still batched, so the copy sees the repainted pixels.
  GdiFlush();

  const HDC screen = GetDC(nullptr);
  if (!screen) return false;
  bool saved = false;
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  if (memory && bitmap) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // The copy is taken from the screen at the frame's position. CAPTUREBLT also takes in layered
    // windows that lie on top.
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY | CAPTUREBLT);
    // The bitmap is deselected before GDI+ reads it.
    SelectObject(memory, previous);
    if (copied) {
      MakeFolders(path);
      saved = SavePng(bitmap, path);
    }
  }
  // The GDI objects are freed on every path that reached GetDC, whether or not the save succeeded.
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}
