/*
 * Converts between the byte form of an "FNAM" stream and the parser's three host texts. Set reads
 * the big-endian reference count, then decodes three count-prefixed texts through DecodeUnicode
 * and SCSU with the 0x5A mask, storing them only when all three decode. Get checks every text's
 * length, writes a reference count of 1 and appends each text with AppendText, which emits only
 * the subset of SCSU the writer uses, then copies the bytes into a nothrow array. Each call first
 * clears the error text, which then holds the reason of its failure.
 */
#include "filefuncs/FNAMParser.h"

#include <algorithm>
#include <new>
#include <string>

#include "filefuncs/SCSU.h"

namespace {

// Every encoded text byte is combined with this by exclusive or, in both directions.
constexpr unsigned char kMask = 0x5A;
// The path separator inside a stored path.
constexpr unsigned short kSeparatorUnit = 0xE000;
// The window byte that places a window at U+E000.
constexpr unsigned char kSeparatorWindowByte = 0x68;
// The largest unit count one count byte can hold.
constexpr unsigned kMaxUnits = 255;

constexpr char kNoReferences[] = "The FileName Stream did not contain any File References.";
constexpr char kDamaged[] = "The FileName Stream is damaged.";
constexpr char kTooLong[] = "The FileName Stream cannot hold a text of more than 255 characters.";
constexpr char kNoMemory[] = "Could not allocate memory for New FNAM Stream.";

// Appends one text in the writer's form: its unit count, then its encoded
// bytes, each masked.
void AppendText(const std::u16string& text, bool isPath, std::vector<unsigned char>* out) {
  // Get has already refused texts of more than 255 units, so the cast keeps the whole count.
  out->push_back(static_cast<unsigned char>(text.size()));
  // Only text bytes pass through put; the count byte above is pushed unmasked.
  auto put = [out](unsigned char byte) { out->push_back(static_cast<unsigned char>(byte ^ kMask)); };
  // An empty path has no bytes at all: a window tag would be read as the
  // next text's count.
  if (isPath && !text.empty()) {
    // SD0 + 3 is SD3, which with the next byte moves window 3 to U+E000 and makes it active for
    // the rest of the path.
    put(SCSU::kSD0 + 3);
    put(kSeparatorWindowByte);
  }
  for (char16_t c : text) {
    const unsigned short unit = static_cast<unsigned short>(c);
    if (isPath && (unit == '/' || unit == kSeparatorUnit)) {
      // With window 3 active at U+E000, byte 0x80 stands for U+E000; a stored U+E000 therefore
      // reads back as "/".
      put(0x80);
    } else if (SCSU::IsPlainByte(unit) || (!isPath && unit >= 0x80 && unit <= 0xFF)) {
      // Window 0 stays at U+0080 in the protocol and the file name.
      put(static_cast<unsigned char>(unit));
    } else {
      // Example: U+4E2D is written as SQU, 0x4E, 0x2D, each masked.
      put(SCSU::kSQU);
      put(static_cast<unsigned char>(unit >> 8));
      put(static_cast<unsigned char>(unit & 0xFF));
    }
  }
}

}  // namespace

bool clsFNAMParser::DecodeUnicode(const unsigned char* bytes, unsigned long available, unsigned count,
                                  std::vector<unsigned short>* units, unsigned* consumed) {
  std::size_t used = 0;
  // The decoder unmasks with kMask itself and stops once count units are produced.
  const bool ok = SCSU::Decode(bytes, available, count, kMask, units, &used);
  *consumed = static_cast<unsigned>(used);
  return ok;
}

bool clsFNAMParser::Set(const unsigned char* stream, unsigned long length) {
  m_astrError = AnsiString();
  // Fewer than 4 bytes cannot hold the reference count.
  if (!stream || length < 4) {
    m_astrError = kDamaged;
    return false;
  }
  // Example: bytes 00 00 00 02 give 2 references; only the first is read.
  const unsigned long references = (static_cast<unsigned long>(stream[0]) << 24) |
                                   (static_cast<unsigned long>(stream[1]) << 16) |
                                   (static_cast<unsigned long>(stream[2]) << 8) | stream[3];
  if (references == 0) {
    m_astrError = kNoReferences;
    return false;
  }
  // The three texts in their order; stored only when all three could be read.
  std::u16string texts[3];
  unsigned long position = 4;
  try {
    for (std::u16string& text : texts) {
      // The count byte itself lies past the end.
      if (position >= length) {
        m_astrError = kDamaged;
        return false;
      }
      const unsigned count = stream[position++];
      std::vector<unsigned short> units;
      unsigned consumed = 0;
      // position is below length here, so the available byte count is at least 1.
      if (!DecodeUnicode(stream + position, length - position, count, &units, &consumed)) {
        m_astrError = kDamaged;
        return false;
      }
      // The next text's count byte follows directly after the bytes this one used.
      position += consumed;
      text.assign(units.begin(), units.end());
    }
  } catch (const std::bad_alloc&) {
    m_astrError = "Could not allocate memory for File Name.";
    return false;
  }
  // Only the path carries U+E000 as its separator; the protocol and file name keep it.
  for (char16_t& c : texts[1])
    if (c == kSeparatorUnit) c = u'/';
  // Assigned only after all three texts decoded, so a failed Set leaves the old texts in place.
  fmx::Text* const targets[3] = {m_udtProtocol.get(), m_udtPath.get(), m_udtFileName.get()};
  for (int i = 0; i < 3; ++i)
    targets[i]->AssignUnicode(reinterpret_cast<const fmx::unichar16*>(texts[i].data()),
                              static_cast<fmx::uint32>(texts[i].size()));
  return true;
}

std::unique_ptr<unsigned char[]> clsFNAMParser::Get(unsigned* length) {
  m_astrError = AnsiString();
  *length = 0;
  std::vector<unsigned char> bytes;
  try {
    const std::u16string texts[3] = {m_udtProtocol->GetUTF16(), m_udtPath->GetUTF16(), m_udtFileName->GetUTF16()};
    for (const std::u16string& text : texts) {
      // Checked before any byte is written, so a too-long text yields no partial stream.
      if (text.size() > kMaxUnits) {
        m_astrError = kTooLong;
        return nullptr;
      }
    }
    // The reference count, big-endian 1.
    bytes = {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) AppendText(texts[i], i == 1, &bytes);
  } catch (const std::bad_alloc&) {
    m_astrError = kNoMemory;
    return nullptr;
  }
  // The vector's bytes are copied into a plain array because callers take ownership of an unsigned
  // char array.
  std::unique_ptr<unsigned char[]> stream(new (std::nothrow) unsigned char[bytes.size()]);
  if (!stream) {
    m_astrError = kNoMemory;
    return nullptr;
  }
  std::copy(bytes.begin(), bytes.end(), stream.get());
  *length = static_cast<unsigned>(bytes.size());
  return stream;
}
