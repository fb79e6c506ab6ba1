// Native paths of this build: the platform reference of XFileSpec, the
// conversion between UniString paths and the bytes the system calls take, and
// the probe of one path.
#pragma once

#include <string>

#include "core/UniString.h"

// The platform reference to an existing file-system entry: its native path
// (UTF-8, absolute).
struct FSRef {
  std::string path;
};

namespace PosixPath {

// Strict UTF-8 in both directions: a name that is not valid UTF-8 (or a text
// holding a lone surrogate or a 0 unit) is refused rather than turned into
// another name.
bool FromNative(const std::string& bytes, UniString* out);
bool ToNative(const UniString& path, std::string* out);

// Looks at a path rendered in style 1: 0 when the entry exists (with whether it
// is a folder), otherwise the Mac error number. A path that does not begin
// with "/" (a volume that is not mounted) answers -35; one that cannot be
// turned into native bytes answers -50.
long Probe(const UniString& path, bool* isFolder);

// Whether the entry at a path rendered in style 1 is itself a symbolic link.
bool IsLink(const UniString& path);

}  // namespace PosixPath
