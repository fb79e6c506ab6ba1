// Text files of lines: UniStringList saved to and loaded from byte streams,
// one item per line, with byte-order marks. The members are declared with the
// list in core/UniStringList.h; they live here because streams belong to the
// file layer, which sits above core.
#include <cstring>

#include "core/UniStringList.h"
#include "files/XStream.h"

namespace {

UniString Message(char const* text) { return UniString(text, 1, -1); }

// Charset and byte order chosen by the first bytes of a stream, and the byte
// at which its text starts.
struct stcTextStart {
  int intCharset;
  bool bolLittleEndian;
  long lngOffset;
};

// The detection table: the rows are tested in order, the first that holds decides.
stcTextStart DetectByteOrder(unsigned char const* b, long count, int charset, bool littleEndian) {
  if (count >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {0, false, 2};
  if (count >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {0, true, 2};
  if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {1, false, 3};
  if (count >= 4 && b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0) return {0, false, 0};
  if (count >= 4 && b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) return {0, true, 0};
  return {charset, littleEndian, 0};
}

}  // namespace

UniString UniStringList::SaveToStream(XStream* stream, int charset, bool byteOrderMark,
                                      enumLineEndingType ending) const {
  if (stream == nullptr) return Message("Output Stream is NULL!");

  if (byteOrderMark && (charset == 0 || charset == 1)) {
    try {
      unsigned char mark[3];
      long markLength;
      if (charset == 0) {
        unsigned short const unit = 0xFEFF;  // in the byte order of the text's units
        std::memcpy(mark, &unit, sizeof unit);
        markLength = 2;
      } else {
        mark[0] = 0xEF;
        mark[1] = 0xBB;
        mark[2] = 0xBF;
        markLength = 3;
      }
      if (stream->WriteBytes(mark, markLength) < markLength)
        return Message("Error Writing out Byte Order Mark: ") + stream->ErrorString();
    } catch (...) {
      return Message("Error Writing out Byte Order Mark.");
    }
  }

  // A list without items is an empty text: the mark alone, when one is asked for,
  // so that saving it over an older file leaves no stale lines behind.
  if (m_udtItems.empty()) return UniString();

  try {
    std::size_t const last = m_udtItems.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
      // WriteLine only reads the line.
      UniString* line = const_cast<UniString*>(&m_udtItems[i]);
      stream->WriteLine(line, i < last ? ending : leNone, charset);
      UniString const error = stream->ErrorString();
      if (error.IsNotEmpty()) return error;
    }
  } catch (...) {
    return Message("Error Writing Lines to the Stream.");
  }
  return UniString();
}

UniString UniStringList::LoadFromStream(XStream* stream, bool ignoreMarks, bool littleEndian,
                                        int charset) {
  Clear();
  if (stream == nullptr) return Message("Input Stream is NULL!");

  long const size = stream->GetSize();
  if (size > 0) {
    try {
      Reserve(static_cast<unsigned int>(static_cast<long>((size / 60) * 1.1)));
    } catch (...) {
      // The room is a hint; the items still fit one by one.
    }
  }

  stream->SetPos(0, kStreamFromStart);
  if (!ignoreMarks) {
    try {
      unsigned char first[4] = {0, 0, 0, 0};
      long const got = stream->ReadBytes(first, size < 4 ? size : 4);
      stcTextStart const start = DetectByteOrder(first, got < 0 ? 0 : got, charset, littleEndian);
      charset = start.intCharset;
      littleEndian = start.bolLittleEndian;
      stream->SetPos(start.lngOffset, kStreamFromStart);
    } catch (...) {
      return Message("Error while checking for Byte Order Mark in Stream.");
    }
  }

  try {
    UniString line;
    while (!stream->AtEnd()) {
      long const before = stream->GetPos();
      stream->ReadLine(&line, leNone, charset, littleEndian, true);
      UniString const error = stream->ErrorString();
      if (error.IsNotEmpty()) return error;
      // A stream that reads nothing although it is not at its end would
      // otherwise hold the loop forever.
      if (stream->GetPos() == before) return Message("Error Reading From Stream.");
      Add(line);
    }
  } catch (...) {
    return Message("Error Reading From Stream.");
  }
  return UniString();
}
