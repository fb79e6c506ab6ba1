// The test build's view of its own process (posix/ or win/).
#pragma once

// Ends the process at once, as a crash or a kill would: no handler, no
// clean-up, nothing flushed.
[[noreturn]] void KillThisProcess() noexcept;
