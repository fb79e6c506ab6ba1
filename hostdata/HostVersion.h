// Host-version tests: which host interfaces the plug-in may use.
#pragma once

// True on host version 11 and later: the API version the shell stored at
// start-up is greater than 51. Reads that stored number only; cannot fail.
bool RunningUnderFM_11_0_Plus() noexcept;
