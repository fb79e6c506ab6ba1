// Basic types of the host SDK layer: fixed-width integers, the host's error
// code type and the error codes this layer itself answers.
#pragma once

#include <cstdint>

namespace fmx {

typedef std::int8_t int8;
typedef std::uint8_t uint8;
typedef std::int16_t int16;
typedef std::uint16_t uint16;
typedef std::int32_t int32;
typedef std::uint32_t uint32;
typedef std::int64_t int64;
typedef std::uint64_t uint64;

// One UTF-16 code unit, the host's character type.
typedef std::uint16_t unichar16;

// A host error code: 0 means success. Codes are those of the host's error list.
typedef std::int16_t errcode;

enum : errcode {
  kErrNone = 0,
  kErrCommandUnavailable = 3,
  kErrCommandInvalid = 5,
  kErrNameExists = 12,
  kErrFunctionAlreadyRegistered = 1210,
  kErrNotImplemented = 1223,
};

}  // namespace fmx
