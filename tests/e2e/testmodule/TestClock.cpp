// The test build's clock: when the module is loaded with the environment
// variable ZQV_TEST_CLOCK_STEP holding a number of seconds, the state object's
// clock starts at the local time of its first reading and moves on that many
// seconds at every reading, so that a test can make long jobs seem long (the
// cache drain's window after five seconds) without waiting.
#include <cstdlib>

#include "audit/structure/PluginVars.h"

namespace {

struct XStartTestClock {
  XStartTestClock() {
    const char* text = std::getenv("ZQV_TEST_CLOCK_STEP");
    if (!text || !*text) return;
    char* end = nullptr;
    const unsigned long step = std::strtoul(text, &end, 10);
    if (*end != 0) return;
    clsPluginVars::SetDefaultClock([step]() {
      static bool started = false;
      static unsigned long seconds = 0;
      if (!started) {
        clsDateTime now;
        now.SetToNow();
        seconds = now.GetAsSeconds();
        started = true;
      } else {
        seconds += step;
      }
      clsDateTime reading;
      reading.SetAsSeconds(seconds);
      return reading;
    });
  }
} g_udtStartTestClock;

}  // namespace
