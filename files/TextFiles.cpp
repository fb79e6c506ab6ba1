// Text files of lines: UniStringList saved to and loaded from files on disk,
// through a buffered file stream.
#include "core/UniStringList.h"
#include "files/SiblingTempFile.h"
#include "files/XFileSpec.h"
#include "files/XFileStream.h"

namespace {

constexpr long kTextFileBuffer = 16384;
const char* const kDataFork = "XFSDataFork";

// The byte-order mark of a charset (none for the 8-bit charsets).
long ByteOrderMark(int charset, unsigned char* mark) {
  if (charset == 1) {
    mark[0] = 0xEF;
    mark[1] = 0xBB;
    mark[2] = 0xBF;
    return 3;
  }
  if (charset == 0) {
    const unsigned short unit = 0xFEFF;  // in the byte order of the text's units
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&unit);
    mark[0] = bytes[0];
    mark[1] = bytes[1];
    return 2;
  }
  return 0;
}

}  // namespace

UniString UniStringList::SaveToFile(XFileSpec& file, unsigned long /*creator*/, unsigned long /*type*/,
                                    int charset, bool byteOrderMark, enumLineEndingType ending,
                                    bool replaceLink) const {
  const UniString path = file.GetPath(psPosix, true);
  bool isFolder = false, isFile = false;
  if (!file.IsValid(&isFolder, &isFile, false))
    return UniString("Error Saving to ") + path + "; The Path is Invalid: " + file.ErrorString();
  if (isFolder)
    return UniString("Error Saving to ") + path + "; A Folder already exists with the name given for the File.";

  // The new text goes into a file of its own first; the old file is replaced
  // only when every byte of the new one was written.
  XSiblingTempFile temp;
  UniString error;
  if (!temp.Create(file, &error, !replaceLink)) return UniString("Error Creating File ") + path + "; " + error;
  try {
    XFileStream stream(kTextFileBuffer);
    if (!stream.AttachToFile(temp.File(), fmWrite, UniString(kDataFork)))
      return UniString("Could not open File for Writing: ") + stream.ErrorString();
    UniString answer;
    if (!m_udtItems.empty()) {
      answer = SaveToStream(&stream, charset, byteOrderMark, ending);
    } else if (byteOrderMark) {
      // An empty list still leaves its (empty) file, with the mark when asked.
      unsigned char mark[3];
      const long length = ByteOrderMark(charset, mark);
      if (length > 0 && stream.WriteBytes(mark, length) < length)
        answer = UniString("Error Writing out Byte Order Mark: ") + stream.ErrorString();
    }
    if (answer.IsNotEmpty()) return answer;
    // The last bytes reach the disk here: their failure is the save's.
    if (!stream.Detach(true)) return UniString("Error Saving to ") + path + "; " + stream.ErrorString();
  } catch (...) {
    return UniString("Error Saving to File Stream for ") + path;
  }
  if (!temp.Commit(&error)) return UniString("Error Saving to ") + path + "; " + error;
  return UniString();
}

UniString UniStringList::LoadFromFile(XFileSpec& file, int charset) {
  Clear();
  const UniString path = file.GetPath(psPosix, true);
  try {
    XFileStream stream(kTextFileBuffer);
    if (!stream.AttachToFile(file, fmRead, UniString(kDataFork)))
      return UniString("Could not Open File for Reading: ") + path + "; " + stream.ErrorString();
    return LoadFromStream(&stream, false, false, charset);
  } catch (...) {
    return UniString("Error Opening or Reading from ") + path;
  }
}
