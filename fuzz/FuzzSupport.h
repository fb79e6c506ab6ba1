// What the fuzz targets share: a private folder for whatever they write, and
// the cutting of an input into the parts a target wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zqvfuzz {

// Points HOME, the XDG folders, TMPDIR and TZ at a private folder made on the
// first call (removed when the process ends) and answers the folder: a target
// never touches a real home or the shared temporary folder.
const std::string& PrivateFolder();

// A copy of the file at `source` in the folder `folder` of the private
// folder, made on the first call for that source and answered by path (the
// plug-in's targets load their own copy of the test build).
const std::string& PrivateCopy(const std::string& source, const std::string& folder);

// The private copy of the plug-in module at `source`, loaded once and kept
// loaded until the process ends. The host loads and unloads the module for
// every input; kept loaded, it stays where it is, so that what the fuzzing
// engine holds of it (its coverage counters) stays valid, and every input
// meets the module as a host meets it after a shutdown and a new start.
const std::string& PluginModule(const std::string& source);

// The input as a byte string, and cut into lines at CR, LF or CR LF.
std::string Bytes(const uint8_t* data, size_t size);
std::vector<std::string> Lines(const std::string& text);

// Ends the process with a message on stderr: a property of the target did not
// hold (a crash for the fuzzing engine, a failed test for the replay).
[[noreturn]] void Fail(const std::string& what);

}  // namespace zqvfuzz
