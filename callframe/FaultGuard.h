// Platform seam of the callback frame (posix/ or win/): the guard around a
// callback's work against faults that are no C++ exception.
#pragma once

#include <functional>
#include <string>

// Runs the work, which catches every C++ exception itself, and answers true
// when it ran to its end. On Windows a structured exception that escapes it
// (an access violation, a division by zero, a stack overflow) writes the
// crash log's record under the label as it reads at that moment, and the
// answer is false. On POSIX a fault ends the process as the system decides;
// the work runs as it is.
bool RunFaultGuarded(const std::function<void()>& work, const std::string& label) noexcept;
