// The workers of File_Import and File_Export (see ImportExport.h).
#include "filefuncs/ImportExport.h"

#include <new>

#include "core/DebugLog.h"
#include "core/HostText.h"
#include "core/UniStringList.h"
#include "filefuncs/ByteBuffers.h"
#include "filefuncs/ContainerInfo.h"
#include "filefuncs/ContainerPlatform.h"
#include "filefuncs/FileFuncPlatform.h"
#include "filefuncs/FileArguments.h"
#include "files/XFileSpec.h"
#include "files/XFileStream.h"

namespace {

constexpr char kImport[] = "File_Import";
constexpr char kExport[] = "File_Export";
constexpr char kDataFork[] = "XFSDataFork";

const fmx::QuadChar kJPEG('J', 'P', 'E', 'G');
const fmx::QuadChar kGIFf('G', 'I', 'F', 'f');
const fmx::QuadChar kFILE('F', 'I', 'L', 'E');
const fmx::QuadChar kSIZE('S', 'I', 'Z', 'E');
const fmx::QuadChar kFNAM('F', 'N', 'A', 'M');
const fmx::QuadChar kPICT('P', 'I', 'C', 'T');
const fmx::QuadChar kPNGf('P', 'N', 'G', 'f');

// A container holds at most this many bytes in one stream.
constexpr unsigned long long kMaxStreamSize = 0xFFFFFFFFULL;
constexpr unsigned kDefaultPictureSide = 50;
// Export: the file stream's buffer, the transfer piece, and the empty header
// that a PICT file begins with.
constexpr long kExportStreamBuffer = 16384;
constexpr fmx::uint32 kTransferPiece = 4096;
constexpr long kPictHeader = 512;

// The stream types that export knows, with the extension a written file gets
// and the extensions (upper case) that count as already there.
struct stcExportType {
  fmx::QuadChar type;
  const char* extension;  // null: nothing is appended
  const char* accepted[2];
};
const stcExportType kExportTypes[] = {
    {fmx::QuadChar('J', 'P', 'E', 'G'), ".jpg", {".JPG", ".JPEG"}},
    {fmx::QuadChar('G', 'I', 'F', 'f'), ".gif", {".GIF", nullptr}},
    {fmx::QuadChar('E', 'P', 'S', ' '), ".eps", {".EPS", nullptr}},
    {fmx::QuadChar('P', 'I', 'C', 'T'), ".pct", {".PCT", ".PICT"}},
    {fmx::QuadChar('P', 'N', 'G', ' '), ".png", {".PNG", nullptr}},
    {fmx::QuadChar('B', 'M', 'P', ' '), ".bmp", {".BMP", nullptr}},
    {fmx::QuadChar('P', 'D', 'F', ' '), ".pdf", {".PDF", nullptr}},
    {fmx::QuadChar('s', 'n', 'd', ' '), ".snd", {".SND", nullptr}},
    {fmx::QuadChar('X', 'M', 'L', 'O'), ".xml", {".XML", nullptr}},
};

const stcExportType* FindExportType(const fmx::QuadChar& type) {
  for (const stcExportType& known : kExportTypes)
    if (known.type == type) return &known;
  return nullptr;
}

UniString ImportError(const UniString& reason) { return FileArguments::ErrorText(kImport, reason); }
UniString ImportError(const char* reason) { return ImportError(UniString(reason)); }
clsSingleVar ExportError(const UniString& reason) { return FileArguments::ErrorAnswer(kExport, reason); }
clsSingleVar ExportError(const char* reason) { return ExportError(UniString(reason)); }

unsigned BigEndian16(const unsigned char* bytes) { return (static_cast<unsigned>(bytes[0]) << 8) | bytes[1]; }
unsigned LittleEndian16(const unsigned char* bytes) { return (static_cast<unsigned>(bytes[1]) << 8) | bytes[0]; }

// The stream code of a type the user gives: one to three characters are
// padded with blanks, of a longer text the first four count; each character
// is one ISO 8859-1 byte ("?" for a character beyond it).
fmx::QuadChar ContainerStreamType(const UniString& text) {
  char chars[4] = {' ', ' ', ' ', ' '};
  const unsigned short* units = text.GetBytes();
  for (int i = 0; i < 4 && i < text.Length(); ++i) chars[i] = units[i] <= 0xFF ? static_cast<char>(units[i]) : '?';
  return fmx::QuadChar(chars[0], chars[1], chars[2], chars[3]);
}

// The width and height of a picture held in a "JPEG" or "GIFf" stream, each
// 50 when it cannot be found.
void ContainerPictureSize(const fmx::QuadChar& type, const unsigned char* bytes, unsigned long size, unsigned* width,
                          unsigned* height) {
  *width = *height = kDefaultPictureSide;
  if (!bytes) return;
  if (type == kGIFf) {
    if (size >= 8) *width = LittleEndian16(bytes + 6);
    if (size >= 10) *height = LittleEndian16(bytes + 8);
    return;
  }
  if (type != kJPEG) return;
  // Walk the segments to the baseline start-of-frame marker (0xFF 0xC0).
  // Every other byte is taken as a marker whose next two bytes hold the
  // length of its segment, which the walk skips; only the start of the image
  // (0xD8) has no segment.
  bool afterFF = false;
  for (unsigned long i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 0xFF) {
      afterFF = true;
      continue;
    }
    if (afterFF && byte == 0xC0) {
      if (i + 5 < size) *height = BigEndian16(bytes + i + 4);
      if (i + 7 < size) *width = BigEndian16(bytes + i + 6);
      return;
    }
    afterFF = false;
    if (byte != 0xD8 && i + 2 < size) i += BigEndian16(bytes + i + 1);
  }
}

// Reads the whole of a file into a new buffer. Answers the reason of a
// failure (without the function's prefix), empty on success.
UniString ReadWholeFile(XFileSpec& file, std::unique_ptr<unsigned char[]>* bytes, fmx::uint32* size) {
  try {
    XFileStream stream(0);
    // A FIFO or a device named as the file is refused, not waited for.
    stream.SetRegularFilesOnly(true);
    if (!stream.AttachToFile(file, fmRead, UniString(kDataFork)))
      return UniString("Could not open File for reading. (2)");
    if (!stream.SetPos(0, kStreamFromStart)) return UniString("Could not set File Position.");
    const long length = stream.GetSize();
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxStreamSize)
      return UniString("The File is too large for a Container.");
    *bytes = ByteBuffers::Allocate(static_cast<std::size_t>(length));
    if (!*bytes) return UniString("Could not allocate memory for File Data.");
    // One read is asked for; a file that shrank or a failing read gives less.
    long total = 0;
    while (total < length) {
      const long got = stream.ReadBytes(bytes->get() + total, length - total);
      if (got <= 0) break;
      total += got;
    }
    if (total != length) return UniString("Could not read the whole File.");
    *size = static_cast<fmx::uint32>(length);
  } catch (const std::bad_alloc&) {
    return UniString("Could not allocate memory for File Data.");
  } catch (...) {
    return UniString("Unknown error; caught exception when reading file data.");
  }
  return UniString();
}

// Whether the name's extension, compared without case, is one of the
// accepted ones.
bool HasExtension(const UniString& name, const char* const* accepted, int count) {
  const UniString extension = XFileSpec::GetFileExt(name).UpperCase();
  for (int i = 0; i < count; ++i)
    if (accepted[i] && extension == UniString(accepted[i])) return true;
  return false;
}

// The stream export writes and the extension its file gets.
struct stcExportChoice {
  fmx::int32 index = -1;
  UniString extension;
  bool pictHeader = false;
};

// Chooses the stream: the requested type, or the first stream of a known
// type (a "JPEG" stream only when no other known type is there).
UniString ChooseExportStream(const fmx::BinaryData& data, const UniString& requested, const UniString& name,
                             stcExportChoice* choice) {
  if (requested.IsNotEmpty()) {
    const fmx::QuadChar type = ContainerStreamType(requested);
    choice->index = data.GetIndex(type);
    if (choice->index < 0) return UniString("The Requested Container Type was not found in the container.");
    choice->pictHeader = type == kPICT;
    const stcExportType* known = FindExportType(type);
    if (known && !HasExtension(name, known->accepted, 2)) choice->extension = known->extension;
    return UniString();
  }
  fmx::int32 jpeg = -1;
  for (fmx::int32 i = 0; i < data.GetCount(); ++i) {
    fmx::QuadChar type;
    data.GetType(i, type);
    if (type == kJPEG) {
      if (jpeg < 0) jpeg = i;
      continue;
    }
    if (type == kFILE) {
      choice->index = i;
      return UniString();
    }
    const stcExportType* known = FindExportType(type == kPNGf ? fmx::QuadChar('P', 'N', 'G', ' ') : type);
    if (known) {
      choice->index = i;
      choice->pictHeader = type == kPICT;
      if (!HasExtension(name, known->accepted, 2)) choice->extension = known->extension;
      return UniString();
    }
  }
  if (jpeg < 0) return UniString("No known Container Type existed in the container.");
  choice->index = jpeg;
  static const char* const kJpegNames[] = {".JPG", ".JPE", ".JPEG"};
  if (!HasExtension(name, kJpegNames, 3)) choice->extension = ".jpg";
  return UniString();
}

// Writes the chosen stream into the new, empty file at target. Answers the
// reason of a failure (without the function's prefix).
UniString WriteStream(const fmx::BinaryData& data, const stcExportChoice& choice, XFileSpec& target) {
  try {
    std::unique_ptr<unsigned char[]> piece = ByteBuffers::Allocate(kTransferPiece);
    if (!piece) return UniString("Could not allocate memory for data buffer.");
    XFileStream stream(kExportStreamBuffer);
    // The file was just made by this export: a link or another file put in
    // its place meanwhile is not written to.
    stream.SetOwnFilesOnly(true);
    if (!stream.AttachToFile(target, fmWrite, UniString(kDataFork)))
      return UniString("Could not open file for writing: ") + stream.ErrorString();
    const long start = choice.pictHeader ? kPictHeader : 0;
    if (!stream.SetSize(start, kStreamFromStart)) return UniString("Could not set File Size: ") + stream.ErrorString();
    if (!stream.SetPos(start, kStreamFromStart))
      return UniString("Could not set File Position: ") + stream.ErrorString();
    const fmx::uint32 size = data.GetSize(choice.index);
    for (fmx::uint32 offset = 0; offset < size;) {
      const fmx::uint32 amount = size - offset < kTransferPiece ? size - offset : kTransferPiece;
      if (data.GetData(choice.index, offset, amount, piece.get()) != 0)
        return UniString("Error reading Data from Container.");
      if (stream.WriteBytes(piece.get(), static_cast<long>(amount)) != static_cast<long>(amount))
        return UniString("Error writing Data to File.");
      offset += amount;
    }
    // The last bytes reach the disk here.
    if (!stream.Detach(true)) return UniString("Error writing Data to File.");
  } catch (...) {
    return UniString("Error writing Data to File.");
  }
  return UniString();
}

// Whether a failed exclusive creation found the name taken: by a file, or by
// any other entry the system would not create over (a dangling link too).
bool NameTaken(const UniString& createError) {
  static const UniString kExists("File already exists: ");
  static const UniString kDuplicate = UniString("; MacError: ") + XFileSpec::GetMacError(-48);
  return createError.Left(kExists.Length()) == kExists || createError.Right(kDuplicate.Length()) == kDuplicate;
}

// Writes the lines of a text that refers to no file as a text file.
clsSingleVar ExportText(const fmx::Data& container, XFileSpec& folder, const UniString& saveAs) {
  UniStringList lines;
  try {
    ExtractLinesFromFMXText(container.GetAsText(), &lines);
  } catch (const std::bad_alloc&) {
    return ExportError("Could not allocate memory for Text Export.");
  }
  UniString name = saveAs.IsNotEmpty() ? saveAs : UniString("Untitled");
  if (XFileSpec::GetFileExt(name).IsEmpty()) name += ".txt";
  XFileSpec target(folder);
  target.AddFileOrDirName(name);
  // UTF-8 without a mark; a link of the name is replaced, never written
  // through.
  const UniString error = lines.SaveToFile(target, 0, 0, 1, false, ContainerTextLineEnding(), true);
  if (error.IsNotEmpty()) return ExportError(UniString("Could not write the Text File: ") + error);
  return FileArguments::TextAnswer(UniString("Exported Text to ") + target.GetPath(FileFuncPathStyle(), true));
}

// Copies the file a container refers to into the folder.
clsSingleVar ExportReferencedFile(XFileSpec& referenced, XFileSpec& folder, const UniString& name) {
  XFileSpec target(folder);
  target.AddFileOrDirName(name);
  const UniString targetPath = target.GetPath(FileFuncPathStyle(), true);
  if (target.GetPath(psInternal, true) == referenced.GetPath(psInternal, true))
    return FileArguments::TextAnswer(UniString("The By Reference File already existed in the export location: ") +
                                     targetPath);
  if (!referenced.XCopyFile(target, UniString(), UniString()))
    return ExportError(UniString("Could not copy By Reference File to '") + targetPath +
                       "': " + referenced.ErrorString());
  return FileArguments::TextAnswer(UniString("Copied By Reference File to ") + targetPath);
}

}  // namespace

UniString DoFileImport(clsMultiVar* values, fmx::Data& result) {
  clsFuncDebug trace("DoFileImport", dlFull);
  const UniString fileText = FileArguments::Text(values, "File");
  if (fileText.IsEmpty()) return ImportError("You must specify the File to Import ('File' parameter).");
  const UniString problem = FileArguments::PathProblem(fileText);
  if (problem.IsNotEmpty()) return ImportError(problem);
  XFileSpec file;
  file.Set(fileText);
  bool isFolder = false, isFile = false;
  if (!file.IsValid(&isFolder, &isFile, false))
    return ImportError(UniString("File Name is invalid: ") + file.ErrorString());
  if (isFolder) return ImportError("You cannot specify a Folder to import; you must specify a File.");
  if (!isFile) return ImportError("File does not exist.");

  const UniString typeText = FileArguments::Text(values, "Type");
  fmx::QuadChar type = kFILE;
  const char* addError = "Error Adding File Stream.";
  if (typeText.IsNotEmpty()) {
    type = ContainerStreamType(typeText);
    trace.Output(dlInfo, UniString("Type: ") + typeText);
  } else {
    const UniString extension = XFileSpec::GetFileExt(file.GetFileOrDirName(psInternal));
    trace.Output(dlInfo, UniString("File Ext: ") + extension);
    const UniString upper = extension.UpperCase();
    if (upper == UniString(".JPG") || upper == UniString(".JPEG")) {
      type = kJPEG;
      addError = "Error Adding JPEG Stream.";
    } else if (upper == UniString(".GIF")) {
      type = kGIFf;
      addError = "Error Adding GIF Stream.";
    }
  }

  std::unique_ptr<unsigned char[]> bytes;
  fmx::uint32 size = 0;
  const UniString readError = ReadWholeFile(file, &bytes, &size);
  if (readError.IsNotEmpty()) return ImportError(readError);

  try {
    fmx::BinaryDataAutoPtr data;
    if (data->Add(type, size, bytes.get()) != 0) return ImportError(addError);
    if (type == kJPEG || type == kGIFf) {
      unsigned width, height;
      ContainerPictureSize(type, bytes.get(), size, &width, &height);
      const unsigned char sizeBytes[4] = {static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                                          static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height)};
      if (data->Add(kSIZE, 4, sizeBytes) != 0) return ImportError("Error Adding SIZE Stream.");
    }
    bytes.reset();  // the container holds its own copy now

    if (type == kFNAM) {
      // The file's bytes are the reference stream the user asked for: a
      // reference of the import would take their place.
      trace.Output(dlWarning, UniString("The File Stream is the FileName Stream; no File Reference added."));
    } else {
      const UniString referenceError = SetContainerFileInfo_BinaryData(
          *data, UniString(kContainerFileProtocol), ContainerReferenceFolder(file.GetPath(psHost, false)),
          file.GetFileOrDirName(psInternal));
      if (referenceError.IsNotEmpty())
        trace.Output(dlWarning, UniString("SetContainerFileInfo_BinaryData returned: ") + referenceError);
    }
    result.Clear(fmx::Data::kDTBinary);
    result.SetBinaryData(*data, true);
  } catch (const std::bad_alloc&) {
    return ImportError("Could not allocate memory for File Data.");
  }
  return UniString();
}

clsSingleVar DoFileExport(const fmx::Data& container, clsMultiVar* values) {
  clsFuncDebug trace("DoFileExport", dlFull);
  if (container.IsEmpty()) return ExportError("Container is Empty.");
  const UniString pathText = FileArguments::Text(values, "Path");
  if (pathText.IsEmpty()) return ExportError("You must specify the Path to export the file to ('Path' parameter).");
  UniString problem = FileArguments::PathProblem(pathText);
  if (problem.IsNotEmpty()) return ExportError(problem);
  XFileSpec folder;
  folder.Set(pathText);
  if (!folder.XDirExists(UniString()))
    return ExportError(UniString("Folder does not exist: ") + folder.GetPath(FileFuncPathStyle(), true));

  const UniString saveAs = FileArguments::Text(values, "SaveAs");
  if (saveAs.IsNotEmpty() && (problem = FileArguments::NameProblem(saveAs)).IsNotEmpty()) return ExportError(problem);

  UniString referencePath, referenceName;
  bool isTextReference = false;
  const UniString infoError =
      GetContainerFileInfo(container, nullptr, &referencePath, &referenceName, &isTextReference, true);
  if (infoError.UpperCase() == UniString("NO PATH FOUND.")) return ExportText(container, folder, saveAs);
  if (infoError.IsNotEmpty())
    return ExportError(UniString("There was an error getting the file info from the container: ") + infoError);

  XFileSpec referenced;
  if (isTextReference) {
    if ((problem = FileArguments::NameProblem(referenceName)).IsNotEmpty()) return ExportError(problem);
    referenced.Set(referencePath);
    referenced.AddFileOrDirName(referenceName);
    if (!referenced.XFileExists(UniString()))
      return ExportError("The Referenced File in the Container does not exist.");
  }

  UniString name = saveAs;
  if (name.IsEmpty()) name = referenceName;
  if (name.IsEmpty()) name = "Untitled";
  if ((problem = FileArguments::NameProblem(name)).IsNotEmpty()) return ExportError(problem);

  if (isTextReference) return ExportReferencedFile(referenced, folder, name);

  const fmx::BinaryData& data = container.GetBinaryData();
  stcExportChoice choice;
  const UniString chooseError = ChooseExportStream(data, FileArguments::Text(values, "ReqType"), name, &choice);
  if (chooseError.IsNotEmpty()) return ExportError(chooseError);

  name += choice.extension;
  XFileSpec target(folder);
  target.AddFileOrDirName(name);
  const UniString targetPath = target.GetPath(FileFuncPathStyle(), true);
  // Made exclusively: a file of the name, or anything else there, is never
  // replaced or written through.
  if (!target.XCreateFile(UniString(), 0, 0, false)) {
    if (NameTaken(target.ErrorString()))
      return ExportError(UniString("A File with the specified File Name already exists in the Folder: ") + targetPath);
    return ExportError(UniString("Could not create the Exported File in the Folder: ") + targetPath);
  }
  const UniString writeError = WriteStream(data, choice, target);
  if (writeError.IsNotEmpty()) {
    // A cut file is never left behind as if it were the export.
    target.XRemoveFile(UniString());
    return ExportError(writeError);
  }
  return FileArguments::TextAnswer(UniString("Exported file to: ") + targetPath);
}
