// fmx::QuadChar, a four-character code, and fmx::BinaryData, the content of
// a container value: an ordered list of streams, each named by a
// four-character code ("JPEG", "FILE", "FNAM", ...) and holding bytes. A code
// names at most one stream.
#pragma once

#include <string>
#include <vector>

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class FMX_API QuadChar {
 public:
  QuadChar();  // four zero bytes
  QuadChar(char c0, char c1, char c2, char c3);
  QuadChar(const QuadChar& other) = default;
  QuadChar& operator=(const QuadChar& other) = default;

  // The character at 0..3 (reads of other indexes answer 0).
  unsigned char operator[](int index) const;
  // The code as a 32-bit number, the first character in the high byte.
  uint32 GetMacType() const;
  void SetMacType(uint32 type);
  // The four characters as they are (ISO 8859-1 bytes).
  std::string GetString() const;

  bool operator==(const QuadChar& other) const;
  bool operator!=(const QuadChar& other) const { return !(*this == other); }
  bool operator<(const QuadChar& other) const;

 private:
  unsigned char m_chars[4];
};

typedef AutoPtr<QuadChar> QuadCharAutoPtr;

class FMX_API BinaryData {
 public:
  // Answers of GetData and Add. Enumerators, not static data members: a
  // member constant of a class exported from a DLL would have to be imported
  // from it wherever it is bound to a reference.
  enum : errcode {
    kErrStreamMissing = kErrDataMissing,  // no such stream, or a read beyond its end
    kErrStreamExists = kErrNameExists,    // the code is taken
    kErrBadArgument = kErrCommandInvalid  // bytes but no buffer
  };

  BinaryData();
  BinaryData(const BinaryData& other);
  BinaryData& operator=(const BinaryData& other);
  ~BinaryData();

  bool operator==(const BinaryData& other) const;
  bool operator!=(const BinaryData& other) const { return !(*this == other); }

  // Number of streams.
  int32 GetCount() const;
  // Index of the stream with that code, or -1.
  int32 GetIndex(const QuadChar& dataType) const;
  // The code of the stream at `index` (four zero bytes when there is none).
  void GetType(int32 index, QuadChar& dataType) const;
  // Size in bytes of the stream at `index` (0 when there is none).
  uint32 GetSize(int32 index) const;
  // Sum of the sizes of every stream.
  uint32 GetTotalSize() const;
  // Copies `amount` bytes from `offset` of the stream at `index` into
  // `buffer`. The whole range must lie inside the stream; otherwise nothing
  // is copied and kErrStreamMissing is answered.
  errcode GetData(int32 index, uint32 offset, uint32 amount, void* buffer) const;

  // Appends a stream; a code that is there already answers kErrStreamExists.
  errcode Add(const QuadChar& dataType, uint32 amount, const void* buffer);
  // Removes the stream with that code; false when there is none.
  bool Remove(const QuadChar& dataType);
  void RemoveAll();

 private:
  struct Stream {
    QuadChar type;
    std::vector<unsigned char> bytes;
  };
  std::vector<Stream> m_streams;
};

typedef AutoPtr<BinaryData> BinaryDataAutoPtr;

}  // namespace fmx
