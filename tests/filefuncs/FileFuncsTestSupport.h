// Helpers of the file-function tests: files on a temporary tree, container
// values made in code, the named values the callback would pass, and
// injected failures of allocations (posix/FileCallHook.h: of system calls).
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "filefuncs/ByteBuffers.h"
#include "sdk/FMXData.h"
#include "tests/support/HostValues.h"

namespace zqvtest {

using Bytes = std::vector<unsigned char>;

inline std::string Utf8(const UniString& text) {
  const AnsiString bytes = text.GetAnsiString(1);
  return std::string(bytes.c_str(), static_cast<size_t>(bytes.Length()));
}

// A UniString of UTF-16 units (any unit, 0 included).
inline UniString Units(const std::u16string& units) {
  return UniString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<int>(units.size()));
}

inline std::u16string UnitsOf(const UniString& text) {
  if (text.IsEmpty()) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(text.GetBytes()), static_cast<size_t>(text.Length()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A four-character stream code from a literal such as "JPEG".
inline fmx::QuadChar Code(const char* code) { return fmx::QuadChar(code[0], code[1], code[2], code[3]); }

// The bytes of one stream of container data (empty when there is none).
inline std::string StreamBytes(const fmx::BinaryData& data, const char* code) {
  const fmx::int32 index = data.GetIndex(Code(code));
  if (index < 0) return std::string();
  std::string bytes(data.GetSize(index), '\0');
  if (!bytes.empty()) data.GetData(index, 0, static_cast<fmx::uint32>(bytes.size()), &bytes[0]);
  return bytes;
}

// The stream codes of container data in their order.
inline std::vector<std::string> StreamCodes(const fmx::BinaryData& data) {
  std::vector<std::string> codes;
  for (fmx::int32 i = 0; i < data.GetCount(); ++i) {
    fmx::QuadChar code;
    data.GetType(i, code);
    codes.push_back(code.GetString());
  }
  return codes;
}

// A container value holding the streams, in order.
inline fmx::Data Container(const std::vector<std::pair<const char*, std::string>>& streams) {
  fmx::BinaryData data;
  for (const auto& stream : streams)
    data.Add(Code(stream.first), static_cast<fmx::uint32>(stream.second.size()), stream.second.data());
  fmx::Data value;
  value.Clear(fmx::Data::kDTBinary);
  value.SetBinaryData(data, true);
  return value;
}

// The named values of a call: pairs of name and text.
inline clsMultiVar Values(const std::vector<std::pair<const char*, UniString>>& pairs) {
  clsMultiVar values;
  for (const auto& pair : pairs) {
    clsSingleVar variable;
    variable.SetName(UniString(pair.first));
    variable.SetStringValue(pair.second);
    values.AddVar(&variable, true);
  }
  return values;
}

// Makes every buffer allocation of the file functions above a size fail.
class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(size_t limit) {
    ByteBuffers::SetAllocationFault([limit](size_t count) { return count > limit; });
  }
  ~ScopedAllocationLimit() { ByteBuffers::SetAllocationFault(nullptr); }
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
};

}  // namespace zqvtest
