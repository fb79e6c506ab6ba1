// The Win32 control metrics: the Windows tables, DrawTextW in the dialogs' own
// font and the pictures of the module's resources.
#include "dynwin/win/DWWinMetrics.h"

#include <windows.h>

#include <vector>

#include "dynwin/win/DWWinPictures.h"

namespace {

// The table provider whose pictures are the module's resources: PNG resources
// by their header, bitmap resources (source kind 3) by the bitmap itself.
class XDWWinMetrics : public XDWTableMetrics {
 public:
  XDWWinMetrics()
      : XDWTableMetrics(g_udtDWWindowsMetricsTables, DWWinMeasureText,
                        [](const UniString& name, int, std::vector<unsigned char>& bytes) {
                          return DWWinPictureBytes(name, bytes);
                        }) {}

  enumDWPictureStatus GetPictureSize(const UniString& name, int sourceKind, int& width,
                                     int& height) const override {
    if (sourceKind != kDWWinBitmapPicture) return XDWTableMetrics::GetPictureSize(name, sourceKind, width, height);
    width = 0;
    height = 0;
    const HBITMAP bitmap = DWWinLoadPicture(name, sourceKind);
    if (!bitmap) return DWPIC_NoResource;
    BITMAP info = {};
    const bool read = GetObjectW(bitmap, sizeof(info), &info) == sizeof(info);
    DeleteObject(bitmap);
    if (!read || info.bmWidth <= 0 || info.bmHeight == 0) return DWPIC_NotImage;
    width = info.bmWidth;
    height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    return DWPIC_OK;
  }
};

}  // namespace

XDWMetricsProvider& DWWinMetrics() {
  static XDWWinMetrics provider;
  return provider;
}

HFONT DWWinNewDialogFont(bool underlined) {
  NONCLIENTMETRICSW metrics;
  ZeroMemory(&metrics, sizeof(metrics));
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  metrics.lfMenuFont.lfUnderline = underlined ? TRUE : FALSE;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

void DWWinMeasureText(const UniString& text, int wrapWidth, int& width, int& height) {
  width = 0;
  height = 0;
  const HDC screen = GetDC(nullptr);
  if (!screen) return;
  // Measured in the font the controls draw with: a text measured in another
  // font is cut where the drawing font is wider.
  const HFONT font = DWWinNewDialogFont(false);
  const HGDIOBJ previous = SelectObject(screen, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 units");
  const wchar_t* units = text.IsEmpty() ? L"" : reinterpret_cast<const wchar_t*>(text.GetBytes());
  // A negative wrap width is taken as none: DrawTextW would break after every word.
  const bool wrap = wrapWidth > 0;
  RECT extent = {0, 0, wrap ? wrapWidth : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS;
  if (wrap) flags |= DT_WORDBREAK;
  if (DrawTextW(screen, units, text.Length(), &extent, flags) != 0) {
    width = extent.right - extent.left;
    height = extent.bottom - extent.top;
  }
  if (previous) SelectObject(screen, previous);
  if (font) DeleteObject(font);
  ReleaseDC(nullptr, screen);
}
