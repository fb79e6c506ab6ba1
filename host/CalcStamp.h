// Stamps: numbers drawn from one counter, never the same twice while the
// program runs, that mark a state of something a parsed calculation depends
// on (a file's catalogue, the registered functions). A parsed calculation
// kept under the stamps it was parsed with holds while they are unchanged.
#pragma once

#include <cstdint>

namespace zqvhost {

// The next stamp; never 0.
std::uint64_t NextCalcStamp();

}  // namespace zqvhost
