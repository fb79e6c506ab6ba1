// Masking the floating-point exceptions: all six masked, every other bit of
// the control word kept, and a division by zero answers infinity.
#include "core/win/FloatingPoint.h"

#include <float.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

volatile double g_dblZero = 0.0;

TEST(FloatingPoint, AllSixExceptionsMaskedTheRestKept) {
  const unsigned int saved = _controlfp(0, 0);
  struct {
    const char* what;
    unsigned int unmask;
  } const cases[] = {
      {"zero divide and invalid unmasked", _EM_ZERODIVIDE | _EM_INVALID},
      {"only precision unmasked", _EM_INEXACT},
      {"all masked already", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    _controlfp(_RC_CHOP, _MCW_RC);
    _controlfp(_MCW_EM & ~k.unmask, _MCW_EM);
    MaskFloatingPointExceptions();
    const unsigned int word = _controlfp(0, 0);
    EXPECT_EQ(unsigned(_MCW_EM), word & _MCW_EM);
    EXPECT_EQ(unsigned(_RC_CHOP), word & _MCW_RC);
    EXPECT_TRUE(std::isinf(1.0 / g_dblZero));
  }
  _controlfp(saved, _MCW_EM | _MCW_RC);
}

}  // namespace
