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

constexpr errcode kErrNone = 0;
constexpr errcode kErrCommandUnavailable = 3;  // "Command is unavailable"
constexpr errcode kErrCommandInvalid = 5;      // "Command is invalid"
constexpr errcode kErrDataMissing = 10;        // "Requested data is missing"
constexpr errcode kErrNameExists = 12;         // "Name already exists"
constexpr errcode kErrFunctionAlreadyRegistered = 1210;
constexpr errcode kErrNotImplemented = 1223;   // "The function is not implemented"

// The host's exception record, the last argument of its plain C entry points:
// an entry point that fails by a C++ exception sets the code (and answers as
// best it can) instead of letting the exception cross the C boundary.
struct _fmxcpt {
  enum { kNoErr = 0, kBadAlloc = 1, kUnknown = 2 };
  int32 m_vers = 1;
  int32 m_code = kNoErr;
};

}  // namespace fmx
