// Platform seam of the preferences store (posix/ here).
#pragma once

#include "core/UniString.h"
#include "files/XFileSpec.h"

// The line end between the lines of the preferences files: the one of the
// platform's files that people read.
enumLineEndingType PrefsFileLineEnding() noexcept;

// A steady clock in whole seconds: it never goes back; its zero is arbitrary.
unsigned long long PrefsSteadySeconds() noexcept;

// The platform's own path style: names of listed entries are decoded in it
// and paths in the log are written in it.
enumPathStyle PrefsPathStyle() noexcept;
