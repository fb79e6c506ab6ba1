// The test build's view of its own process (posix/ or win/).
#pragma once

#include <string>

// Ends the process at once, as a crash or a kill would: no handler, no
// clean-up, nothing flushed.
[[noreturn]] void KillThisProcess() noexcept;

// The path of the loaded test module itself (empty when it cannot be told).
std::string ThisModulePath() noexcept;
