// The capture line of a trigger text: read from any line, and taken off a
// failed capture's answer so that its error text alone is logged.
#include <gtest/gtest.h>

#include <string>

#include "audit/cache/CaptureLine.h"
#include "tests/support/ShowUniString.h"

namespace {

using zqvtest::Utf8;

UniString U(const std::string& text) { return UniString(text.c_str()); }

TEST(CaptureLine, IsReadAndTakenOffWhereverItStands) {
  const struct {
    const char* name;
    std::string trigger;
    std::string own, before;  // what the line says; own empty: no line read
    std::string without;      // the text without its line
  } cases[] = {
      {"a failed capture's answer", "ERROR: Record: Full.\rCapture: r-2 after r-1", "r-2", "r-1",
       "ERROR: Record: Full."},
      {"an error of two lines, CR LF", "ERROR: Record: a\r\nb\r\nCapture: r-2", "r-2", "", "ERROR: Record: a\r\nb"},
      {"line feeds", "ERROR: Record: a\nCapture: r-2 after r-1\n", "r-2", "r-1", "ERROR: Record: a\n"},
      {"the line first", "Capture: r-2\rafter it", "r-2", "", "after it"},
      {"the line alone", "Capture: r-2", "r-2", "", ""},
      {"a capture's answer", "Last Audit Timestamp: x\rTable ID: 7\rCapture: r-3 after r-2", "r-3", "r-2",
       "Last Audit Timestamp: x\rTable ID: 7"},
      {"no line", "ERROR: Record: Capture: r-2", "", "", "ERROR: Record: Capture: r-2"},
      // An ID holds no blank: the line is not read, but it is the line.
      {"a line that names no ID", "ERROR: Record: x\rCapture: a b", "", "", "ERROR: Record: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const stcCaptureLine line = ReadCaptureLine(U(c.trigger));
    EXPECT_EQ(line.found, !c.own.empty());
    EXPECT_EQ(Utf8(line.own), c.own);
    EXPECT_EQ(Utf8(line.before), c.before);
    EXPECT_EQ(Utf8(WithoutCaptureLine(U(c.trigger))), c.without);
  }
}

}  // namespace
