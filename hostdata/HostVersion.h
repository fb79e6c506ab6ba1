// Host-version tests: which host interfaces the plug-in may use.
//
// They read the host facts that start-up stores (core/HostCall.h): the API
// version g_fshtFMAPIVersion and the version text g_ustrFMVersionStr. The
// tests on the version text parse it anew on every call.
#pragma once

#include "core/UniString.h"

// True on host version 11 and later: the API version the shell stored at
// start-up is greater than 51. Reads that stored number only; cannot fail.
bool RunningUnderFM_11_0_Plus() noexcept;

// The host's version from its version text: major, minor and revision, each
// stored through its pointer when that is not null, and answered as
// "major.minor.revision". The text is words, a blank and major "." minor "v"
// revision ("ZQVHost Pro 10.0v3" gives 10, 0, 3). Parsing starts after the
// blank before the first "."; each number is read as UniString::ToInt reads
// it. A step that does not find its "." or "v" reads the whole rest, so "9.5"
// gives 9, 5, 5 and a text without "." gives its leading number (0 when it
// begins with a letter) as every part.
UniString GetFMVersion(int* major, int* minor, int* revision);

// Host 8.5 and later (SQL is available): major above 8, or 8 and minor above 4.
bool RunningUnderFM_8_5_Plus();

// Host 8.0v2 or 8.0v3, whose SQL needs a work-around in select lists.
bool RunningUnderFM_8_0_2_Or_8_0_3();
