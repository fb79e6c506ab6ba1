// Helpers shared by the stream tests.
#pragma once

#include <string>

#include "core/UniString.h"
#include "files/XMemoryStream.h"
#include "tests/support/ShowUniString.h"

namespace streamtest {

// A memory stream holding the bytes, positioned at 0.
inline void Fill(XMemoryStream& stream, std::string const& bytes) {
  stream.SetSize(0, kStreamFromStart);
  if (!bytes.empty())
    stream.WriteBytes(reinterpret_cast<unsigned char const*>(bytes.data()),
                      static_cast<long>(bytes.size()));
  stream.SetPos(0, kStreamFromStart);
}

// The bytes of the stream, 0 to its size.
inline std::string Contents(XMemoryStream& stream) {
  if (stream.GetBuffer() == nullptr) return std::string();
  return std::string(reinterpret_cast<char const*>(stream.GetBuffer()),
                     static_cast<size_t>(stream.GetSize()));
}

inline std::u16string Units(UniString const& text) {
  if (text.GetBytes() == nullptr) return std::u16string();
  return std::u16string(reinterpret_cast<char16_t const*>(text.GetBytes()),
                        static_cast<size_t>(text.Length()));
}

inline UniString FromUnits(std::u16string const& units) {
  return UniString(reinterpret_cast<unsigned short const*>(units.data()),
                   static_cast<int>(units.size()));
}

}  // namespace streamtest
