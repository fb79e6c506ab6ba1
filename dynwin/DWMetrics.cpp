// Control metrics: the table provider, the tables of both platforms, the
// fixed-pitch text measurement, the PNG header reader and the installed provider.
#include "dynwin/DWMetrics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Metrics rows: measure text, height, row gap, minimum width, text margin,
// expands horizontally, expands vertically.
const stcDWMetricsRow m_audtMacRows[] = {
    {DWLO_Button, {true, 20, 0, 68, 28, false, false}},
    {DWLO_SmallButton, {true, 20, 0, 20, 10, false, false}},
    {DWLO_Label, {true, 16, 14, 0, 2, false, false}},
    {DWLO_Edit, {false, 18, 14, 60, 0, true, false}},
    {DWLO_CheckBox, {true, 18, 14, 80, 26, false, false}},
    {DWLO_RadioButton, {true, 18, 14, 80, 26, false, false}},
    {DWLO_RadioGroup, {true, 18, 7, 80, 26, true, false}},
    {DWLO_ComboBox, {false, 20, 0, 69, 38, true, false}},
    {DWLO_ListBox, {false, 20, 0, 69, 38, true, true}},
    {DWLO_WebView, {false, 20, 0, 69, 38, true, true}},
    {DWLO_ProgressBar, {false, 16, 0, 100, 0, true, false}},
    {DWLO_Separator, {false, 3, 0, 50, 0, false, false}},
    {DWLO_Slider, {false, 25, 0, 100, 0, false, false}},
    {DWLO_TabControl, {false, 0, 0, 0, 0, true, true}},
};

const stcDWMetricsRow m_audtWindowsRows[] = {
    {DWLO_Button, {true, 22, 0, 75, 10, false, false}},
    {DWLO_SmallButton, {true, 22, 0, 22, 10, false, false}},
    {DWLO_Label, {true, 16, 8, 0, 1, false, false}},
    {DWLO_Edit, {false, 20, 0, 60, 0, true, false}},
    {DWLO_CheckBox, {true, 20, 12, 40, 36, false, false}},
    {DWLO_RadioGroup, {true, 20, 6, 40, 36, true, false}},
    {DWLO_ComboBox, {false, 20, 8, 60, 20, true, false}},
    {DWLO_ListBox, {false, 50, 8, 60, 0, true, true}},
    {DWLO_ProgressBar, {false, 16, 0, 150, 0, true, false}},
    {DWLO_Separator, {false, 3, 0, 50, 0, false, false}},
    {DWLO_Slider, {false, 25, 0, 100, 0, false, false}},
    {DWLO_WebView, {false, 50, 8, 60, 0, true, true}},
    {DWLO_RadioButton, {true, 20, 12, 40, 36, false, false}},
    {DWLO_TabControl, {false, 0, 0, 0, 0, true, true}},
};

}  // namespace

const stcDWMetricsTables g_udtDWMacMetricsTables = {
    m_audtMacRows,
    sizeof(m_audtMacRows) / sizeof(m_audtMacRows[0]),
    {
        {20, 14},  // window margin: left, top
        {20, 20},  // window margin: right, bottom
        {16, 28},  // group-box inset: left, top
        {16, 14},  // group-box inset: right, bottom
        {12, 16},  // controls of different kinds
        {20, 20},  // next to a box
        {12, 12},  // two buttons
        {6, 6},    // two small buttons
        {3, 4},    // two radio groups or radio buttons
        {3, 4},    // two check boxes
        {8, 8},    // two edits
        {8, 6},    // not used by the engine
        {22, 46},  // tab-control inset: left, top
        {22, 18},  // tab-control inset: right, bottom
    },
    0,  // nothing added to a measured text beyond the margin
    0,
    0,
};

const stcDWMetricsTables g_udtDWWindowsMetricsTables = {
    m_audtWindowsRows,
    sizeof(m_audtWindowsRows) / sizeof(m_audtWindowsRows[0]),
    {
        {14, 14},
        {14, 14},
        {8, 22},
        {10, 10},
        {8, 8},
        {14, 14},
        {4, 4},
        {4, 4},
        {6, 0},
        {6, 0},
        {8, 4},
        {4, 4},
        {6, 28},
        {14, 10},
    },
    20,  // every measured text gets 20 pixels on top of the margin
    1,   // labels sit one pixel lower
    4,   // tab pages sit 4 pixels below the top of their tab control
};

XDWTableMetrics::XDWTableMetrics(const stcDWMetricsTables& tables, DWTextMeasurer measurer,
                                 DWPictureSource pictures)
    : m_udtTables(tables), m_fnMeasurer(std::move(measurer)), m_fnPictures(std::move(pictures)) {}

void XDWTableMetrics::GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) const {
  for (std::size_t i = 0; i < m_udtTables.uintRowCount; ++i) {
    if (m_udtTables.pRows[i].intKind == kind) {
      metrics = m_udtTables.pRows[i].udtMetrics;
      return;
    }
  }
  metrics = stcDWControlMetrics();
}

void XDWTableMetrics::GetControlTypeSize(enumDWLOType kind, const UniString& text, int& width,
                                         int& height) const {
  stcDWControlMetrics metrics;
  GetControlTypeMetrics(kind, metrics);
  const int wrapWidth = width;
  width = metrics.intTextMargin;
  height = metrics.intHeight;
  if (metrics.bolMeasureText) {
    int textWidth = 0;
    int textHeight = 0;
    if (m_fnMeasurer) m_fnMeasurer(text, wrapWidth, textWidth, textHeight);
    width += textWidth + m_udtTables.intMeasuredTextExtra;
    height = textHeight;
  }
  width = std::max(width, metrics.intMinWidth);
  height = std::max(height, metrics.intHeight);
}

void XDWTableMetrics::GetControlSpacing(enumControlSpaceType index, int& first, int& second) const {
  const int i = static_cast<int>(index);
  if (i < 0 || i >= kDWSpacingCount) return;
  first = m_udtTables.aintSpacing[i][0];
  second = m_udtTables.aintSpacing[i][1];
}

enumDWPictureStatus XDWTableMetrics::GetPictureSize(const UniString& name, int sourceKind, int& width,
                                                    int& height) const {
  width = 0;
  height = 0;
  if (!m_fnPictures) return DWPIC_NoBundle;
  std::vector<unsigned char> bytes;
  const enumDWPictureStatus status = m_fnPictures(name, sourceKind, bytes);
  if (status != DWPIC_OK) return status;
  if (!DWReadPngSize(bytes.data(), bytes.size(), width, height)) {
    width = 0;
    height = 0;
    return DWPIC_NotImage;
  }
  return DWPIC_OK;
}

void XDWFixedPitchMeasurer::operator()(const UniString& text, int wrapWidth, int& width, int& height) const {
  const unsigned short* units = text.GetBytes();
  const int length = units ? text.Length() : 0;
  const int maxChars = wrapWidth > 0 ? std::max(1, wrapWidth / std::max(1, intCharWidth)) : INT_MAX;
  int widest = 0;
  int lines = 1;
  int lineChars = 0;  // characters on the current line
  int wordChars = 0;  // characters of the word being read
  bool lineHasWord = false;

  // Puts the word just read on the current line, or on new lines when it does not fit.
  auto placeWord = [&]() {
    if (lineHasWord && lineChars + 1 + wordChars <= maxChars) {
      lineChars += 1 + wordChars;
    } else {
      if (lineHasWord) {
        widest = std::max(widest, lineChars);
        ++lines;
      }
      while (wordChars > maxChars) {  // a word longer than a line is cut
        widest = std::max(widest, maxChars);
        ++lines;
        wordChars -= maxChars;
      }
      lineChars = wordChars;
    }
    lineHasWord = true;
    wordChars = 0;
  };
  auto endLine = [&]() {
    placeWord();
    widest = std::max(widest, lineChars);
    ++lines;
    lineChars = 0;
    lineHasWord = false;
  };

  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit == 13 || unit == 10) {
      endLine();
      if (unit == 13 && i + 1 < length && units[i + 1] == 10) ++i;
    } else if (unit == 32 || unit == 9) {
      placeWord();
    } else {
      ++wordChars;
    }
  }
  placeWord();
  widest = std::max(widest, lineChars);
  width = widest * intCharWidth;
  height = lines * intLineHeight;
}

bool DWReadPngSize(const unsigned char* bytes, std::size_t count, int& width, int& height) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Signature, then the first chunk: length 13, type IHDR, width, height (big-endian).
  if (!bytes || count < 24) return false;
  if (!std::equal(signature, signature + 8, bytes)) return false;
  auto word = [bytes](std::size_t at) {
    return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | static_cast<std::uint32_t>(bytes[at + 3]);
  };
  if (word(8) != 13 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') return false;
  const std::uint32_t w = word(16);
  const std::uint32_t h = word(20);
  if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(INT_MAX) || h > static_cast<std::uint32_t>(INT_MAX)) {
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

namespace {

XDWMetricsProvider& DefaultProvider() {
  static XDWTableMetrics provider(g_udtDWMacMetricsTables, XDWFixedPitchMeasurer());
  return provider;
}

XDWMetricsProvider* m_pDWMetricsProvider = nullptr;  // null: the default provider

}  // namespace

XDWMetricsProvider* DWInstallMetricsProvider(XDWMetricsProvider* provider) {
  XDWMetricsProvider* previous = m_pDWMetricsProvider;
  m_pDWMetricsProvider = provider;
  return previous;
}

XDWMetricsProvider& DWMetricsProvider() {
  return m_pDWMetricsProvider ? *m_pDWMetricsProvider : DefaultProvider();
}

void GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) {
  DWMetricsProvider().GetControlTypeMetrics(kind, metrics);
}

void GetControlTypeSize(enumDWLOType kind, UniString text, int& width, int& height) {
  DWMetricsProvider().GetControlTypeSize(kind, text, width, height);
}

void GetControlSpacing(enumControlSpaceType index, int& first, int& second) {
  DWMetricsProvider().GetControlSpacing(index, first, second);
}
