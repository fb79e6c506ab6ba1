// Byte buffers of the file functions: the bytes of a file on their way into a
// container, pieces of a stream on their way out, a file reference read from
// a container. A buffer that cannot be had is answered as null, never thrown,
// so that every caller can answer its own "Could not allocate memory" text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace ByteBuffers {

// A new buffer of `count` bytes (uninitialised), or null when memory cannot
// be had. A count of 0 gives a buffer of one byte.
std::unique_ptr<unsigned char[]> Allocate(std::size_t count);

// Answers true to make an allocation of that size fail as when memory runs
// out. Installed by tests; an empty function removes it.
using AllocationFault = std::function<bool(std::size_t count)>;
void SetAllocationFault(AllocationFault fault);

}  // namespace ByteBuffers
