// The file reference of a container: its text form (lines "name:value", one
// a host path reference) read from any text, the file-name escaping, and the
// reference written into container data and read back.
//
// Input: the whole text is the text form (lines cut at CR, as the host hands
// it); its first three lines, cut at CR, LF or CR LF, are also a protocol, a
// path and a file name written into container data.
#include <cstdio>
#include <string>

#include "core/SystemText.h"
#include "filefuncs/ContainerInfo.h"
#include "fuzz/FuzzSupport.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXText.h"

using zqvfuzz::Fail;

namespace {

// A text in quotes, control characters as \xNN (a NUL would end the message).
std::string Show(const UniString& text) {
  std::string shown = "\"";
  for (int i = 0; i < text.Length(); ++i) {
    const unsigned short unit = text.GetBytes()[i];
    if (unit < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unit);
      shown += escaped;
    } else {
      shown += UniStringToUTF8(text.SubString(i + 1, 1));
    }
  }
  return shown + "\"";
}

fmx::Text HostText(const UniString& text) {
  fmx::Text host;
  host.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(text.GetBytes()), static_cast<fmx::uint32>(text.Length()));
  return host;
}

struct stcReference {
  UniString protocol, path, fileName;
};

// Writes the reference into new container data and reads it back; false when
// the writing refused it (a text the stream cannot hold).
bool WriteAndRead(const stcReference& given, stcReference* read) {
  fmx::BinaryData data;
  if (SetContainerFileInfo_BinaryData(data, given.protocol, given.path, given.fileName).IsNotEmpty()) return false;
  const UniString error = GetContainerFileInfo_BinaryData(data, &read->protocol, &read->path, &read->fileName, false);
  if (error.IsNotEmpty()) Fail("a written reference does not read back: " + Show(error));
  return true;
}

// What was read, written again, reads the same, trimmed; a name given escaped
// comes back as given (its escapes normalised once). The writing trims the
// three texts it is given, and a trimmed text ends at a 0 unit inside it
// ("z " and a 0 unit are written as "z "), so a blank that stood before a 0
// unit stays on the first writing and goes on the second.
void RoundTrip(const stcReference& given) {
  stcReference first;
  if (!WriteAndRead(given, &first)) return;
  const UniString name = given.fileName.Trim();
  if (first.fileName != EscapeContainerFileName(UnescapeContainerFileName(name)))
    Fail("the file name " + Show(name) + " came back as " + Show(first.fileName));
  stcReference second;
  if (!WriteAndRead(first, &second)) Fail("a reference that was read cannot be written again");
  if (second.protocol != first.protocol.Trim() || second.path != first.path.Trim() ||
      second.fileName != first.fileName.Trim())
    Fail("write, read, write, read changed the reference: " + Show(first.protocol) + " " + Show(first.path) + " " +
         Show(first.fileName) + " became " + Show(second.protocol) + " " + Show(second.path) + " " +
         Show(second.fileName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zqvfuzz::PrivateFolder();
  const std::string bytes = zqvfuzz::Bytes(data, size);
  const UniString whole = UTF8ToUniString(bytes);

  // The text form: any text answers a reference or an error; a reference
  // read from it can be written into container data.
  stcReference reference;
  const UniString error =
      GetContainerFileInfo_Text(HostText(whole), &reference.protocol, &reference.path, &reference.fileName, false);
  if (error.IsEmpty() && reference.fileName.IsNotEmpty()) RoundTrip(reference);

  // The escaping undoes exactly: every text comes back from its escaped form.
  const std::vector<std::string> lines = zqvfuzz::Lines(bytes);
  for (const std::string& line : lines) {
    const UniString text = UTF8ToUniString(line);
    const UniString escaped = EscapeContainerFileName(text);
    if (UnescapeContainerFileName(escaped) != text) Fail("escaping " + Show(text) + " does not undo");
    if (escaped.Pos(static_cast<unsigned short>('/')) > 0 || escaped.Pos(static_cast<unsigned short>('\\')) > 0)
      Fail("the escaped " + Show(escaped) + " holds a separator");
  }

  // The first three lines as a reference given to be written.
  if (lines.size() >= 3) {
    reference.protocol = UTF8ToUniString(lines[0]);
    reference.path = UTF8ToUniString(lines[1]);
    reference.fileName = EscapeContainerFileName(UTF8ToUniString(lines[2]));
    if (reference.fileName.Trim().IsNotEmpty()) RoundTrip(reference);
  }
  return 0;
}
