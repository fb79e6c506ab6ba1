// The debug-log lock of the Windows build is a named system mutex, shared by
// every process of the session that loads the plug-in, so that their lines do
// not interleave in the one log file.
#pragma once

#include <string>

// The mutex's name: "com.zqv.ZQV_Audit.DebugLock" followed by the suffix.
std::wstring DebugLockName();
// Appends a suffix to the name of locks made from now on. Test programs that
// run side by side under one system give their own lock each this way (the
// test main appends its process id); the plug-in never sets one.
void SetDebugLockNameSuffix(const std::wstring& suffix);
