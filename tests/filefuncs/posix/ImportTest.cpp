// File_Import: a file on disk becomes container data with its streams, its
// picture size and its file reference; every failure is answered and leaves
// the result alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "filefuncs/ContainerInfo.h"
#include "filefuncs/ContainerPlatform.h"
#include "filefuncs/ImportExport.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"
#include "tests/filefuncs/posix/FileCallHook.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::StreamBytes;
using zqvtest::StreamCodes;
using zqvtest::Units;
using zqvtest::Utf8;
using zqvtest::Values;

namespace {

// A JPEG made of its segments: start of image, an APP0 and a quantisation
// table (whose bytes hold a stray 0xFF 0xC0 that the walk must skip), the
// frame header with the given marker, then end of image.
std::string Jpeg(unsigned char frameMarker, unsigned width, unsigned height) {
  // The segments are laid out by hand so that the import must walk them by their length fields to
  // reach the frame header.
  std::string bytes("\xFF\xD8", 2);
  // APP0 has a length of 0x0010 (16), so with its two marker bytes it takes 18 bytes, as the count
  // passed here says.
  bytes += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  bytes += std::string("\xFF\xDB\x00\x43\x00", 5);
  // The table's length 0x0043 (67) covers two length bytes, the precision/id byte and these 64
  // values; values 10 and 11 are set to 0xFF 0xC0, a frame marker that a byte scan would find but
  // a segment walk steps over.
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i == 10 ? 0xFF : i == 11 ? 0xC0 : i + 1);
  // Frame header length 0x0011 (17) is 2 length bytes, 1 precision byte, 2 height, 2 width, 1
  // component count and three components of 3 bytes each.
  bytes += std::string("\xFF", 1) + static_cast<char>(frameMarker) + std::string("\x00\x11\x08", 3);
  // Height comes before width, each as a big-endian 16-bit value.
  bytes += static_cast<char>(height >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(width & 0xFF);
  bytes += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  bytes += std::string("\xFF\xD9", 2);
  return bytes;
}

// Each test works inside the folder from MakeTempDir("import"); Path joins a name under it with a
// slash.
class ImportTest : public ::testing::Test {
 protected:
  ImportTest() : m_dir(zqvtest::MakeTempDir("import")) {}

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  // Imports a file; the result starts as a text that a failure must keep.
  std::string Import(const UniString& file, const char* type = nullptr) {
    // Only "File" is passed unless a type is given, in which case "Type" is added as a second
    // named value.
    clsMultiVar values = type ? Values({{"File", file}, {"Type", UniString(type)}}) : Values({{"File", file}});
    // The result is set to the text "unchanged" before every call, so ResultUnchanged can tell
    // whether a failing import wrote into it.
    m_result.SetAsText(TextValue("unchanged").GetAsText(), fmx::Locale());
    // The answer is the function's returned text as UTF-8; the tests expect it to be empty on
    // success and an error text otherwise.
    return Utf8(DoFileImport(&values, m_result));
  }
  std::string Import(const std::string& file, const char* type = nullptr) {
    return Import(UniString(file.c_str()), type);
  }
  static fmx::Data TextValue(const char* text) { return zqvtest::TextValue(text); }

  // Both the native type and the text are checked, so a result turned into binary data or empty
  // text counts as changed.
  bool ResultUnchanged() const {
    return m_result.GetNativeType() == fmx::Data::kDTText && m_result.GetAsText().GetUTF8() == "unchanged";
  }

  std::string m_dir;
  fmx::Data m_result;
};

}  // namespace

TEST_F(ImportTest, PhotoWithSizeAndReference) {
  const std::string photo = Jpeg(0xC0, 640, 480);
  zqvtest::WriteBytes(Path("photo.JPG"), photo);
  ASSERT_EQ(Import(Path("photo.JPG")), "");
  ASSERT_EQ(m_result.GetNativeType(), fmx::Data::kDTBinary);
  const fmx::BinaryData& data = m_result.GetBinaryData();
  EXPECT_EQ(StreamCodes(data), (std::vector<std::string>{"JPEG", "SIZE", "FNAM"}));
  EXPECT_EQ(StreamBytes(data, "JPEG"), photo);
  // SIZE holds width then height as big-endian 16-bit values: 0x0280 is 640 and 0x01E0 is 480.
  EXPECT_EQ(StreamBytes(data, "SIZE"), std::string("\x02\x80\x01\xE0", 4));
  // A successful import gives binary data whose text form is empty.
  EXPECT_TRUE(m_result.GetAsText().IsEmpty());

  UniString protocol, path, fileName;
  // Reading the reference back out of the FNAM stream gives the protocol, the folder and the file
  // name separately.
  ASSERT_EQ(Utf8(GetContainerFileInfo_BinaryData(data, &protocol, &path, &fileName, false)), "");
  EXPECT_EQ(Utf8(protocol), "filemac");
  // The host form of the folder: the root volume's name, then the folders.
  EXPECT_EQ(Utf8(path), "/Linux HD" + m_dir + "/");
  EXPECT_EQ(Utf8(fileName), "photo.JPG");
}

TEST_F(ImportTest, StreamsByExtensionAndType) {
  const struct {
    const char* name;
    std::string bytes;
    const char* type;
    std::vector<std::string> codes;
    std::string size;  // the SIZE stream, when there is one
  } cases[] = {
      {"progressive.jpeg", Jpeg(0xC2, 640, 480), nullptr, {"JPEG", "SIZE", "FNAM"}, std::string("\x00\x32\x00\x32", 4)},
      {"seven.gif",
       std::string("GIF89a\x80", 7),
       nullptr,
       {"GIFf", "SIZE", "FNAM"},
       std::string("\x00\x32\x00\x32", 4)},
      {"nine.GIF",
       std::string("GIF89a\x80\x02\x01", 9),
       nullptr,
       {"GIFf", "SIZE", "FNAM"},
       std::string("\x02\x80\x00\x32", 4)},
      {"ten.gif",
       std::string("GIF89a\x80\x02\xE0\x01", 10),
       nullptr,
       {"GIFf", "SIZE", "FNAM"},
       std::string("\x02\x80\x01\xE0", 4)},
      {"notes.txt", "line one\nline two", nullptr, {"FILE", "FNAM"}, ""},
      {"no-extension", "", nullptr, {"FILE", "FNAM"}, ""},
      {"notes2.txt", "text", "TXT", {"TXT ", "FNAM"}, ""},
      {"long.bin", "data", "ABCDEF", {"ABCD", "FNAM"}, ""},
      {"picture.jpg", Jpeg(0xC0, 1, 2), "PICT", {"PICT", "FNAM"}, ""},
      {"typed.dat",
       std::string("GIF89a\x01\x00\x02\x00", 10),
       "GIFf",
       {"GIFf", "SIZE", "FNAM"},
       std::string("\x00\x01\x00\x02", 4)},
      // The file's bytes stored as the reference stream are not replaced by one.
      {"reference.dat", "raw", "FNAM", {"FNAM"}, ""},
  };
  // The cases also show that extensions match without regard to case (.GIF, .JPG), that a given
  // type is padded with spaces or cut to four characters ("TXT " and "ABCD"), and that a GIF reads
  // its size little-endian from bytes 6 to 9: nine bytes give width 0x0280 (640) and the missing
  // height falls back to 50, while seven bytes give 50 by 50.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zqvtest::WriteBytes(Path(c.name), c.bytes);
    ASSERT_EQ(Import(Path(c.name), c.type), "");
    const fmx::BinaryData& data = m_result.GetBinaryData();
    EXPECT_EQ(StreamCodes(data), c.codes);
    // The first stream always holds the whole file, including the empty one.
    EXPECT_EQ(data.GetSize(0), c.bytes.size());
    // Where the expected size is empty, no SIZE stream is expected.
    EXPECT_EQ(StreamBytes(data, "SIZE"), c.size);
  }
}

// A leading "/Volumes" is dropped whatever its case, but only when a separator follows it
// ("/VolumesX" stays); the result always ends in exactly one slash, and "/" stays "/".
TEST_F(ImportTest, ReferenceFolderOfTheHostForm) {
  const struct {
    const char* hostForm;
    const char* reference;
  } cases[] = {
      {"/Volumes/Data/docs", "/Data/docs/"},
      {"/volumes/Data/docs/", "/Data/docs/"},
      {"/Linux HD/tmp", "/Linux HD/tmp/"},
      {"/VolumesX/docs", "/VolumesX/docs/"},
      {"/", "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(ContainerReferenceFolder(UniString(c.hostForm))), c.reference) << c.hostForm;
}

// The folder link is followed when opening the file, so the bytes of the real file are imported.
TEST_F(ImportTest, ThroughALinkedFolder) {
  fs::create_directory(Path("real"));
  zqvtest::WriteBytes(Path("real/f.txt"), "linked");
  fs::create_directory_symlink(Path("real"), Path("link"));
  ASSERT_EQ(Import(Path("link/f.txt")), "");
  EXPECT_EQ(StreamBytes(m_result.GetBinaryData(), "FILE"), "linked");
}

// An empty name, a folder, a missing file, a missing parent folder, an embedded 0 unit and a lone
// low surrogate (0xDC00) are each answered with an error and leave the result unchanged.
TEST_F(ImportTest, RefusedArguments) {
  fs::create_directory(Path("folder"));
  const struct {
    UniString file;
    std::string answer;
  } cases[] = {
      {UniString(), "ERROR: File_Import: You must specify the File to Import ('File' parameter)."},
      {UniString(Path("folder").c_str()),
       "ERROR: File_Import: You cannot specify a Folder to import; you must specify a File."},
      {UniString(Path("missing.txt").c_str()), "ERROR: File_Import: File does not exist."},
      {UniString(Path("none/missing.txt").c_str()),
       "ERROR: File_Import: File Name is invalid: One of the Parent Folders does not exist: none"},
      {UniString(Path("a").c_str()) + Units(std::u16string(1, u'\0')) + UniString("/b"),
       "ERROR: File_Import: Invalid File or Folder Name; MacError: -50 (Parameter Error)"},
      {UniString(Path("a").c_str()) + Units(std::u16string(1, 0xDC00)),
       "ERROR: File_Import: Invalid File or Folder Name; MacError: -50 (Parameter Error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(Import(c.file), c.answer);
    EXPECT_TRUE(ResultUnchanged());
  }
}

TEST_F(ImportTest, AFifoOrADeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // Without a writer, opening the FIFO to read would wait for ever.
  EXPECT_EQ(Import(Path("pipe")), "ERROR: File_Import: Could not open File for reading. (2)");
  // A character device gets the same answer as the FIFO.
  EXPECT_EQ(Import(std::string("/dev/null")), "ERROR: File_Import: Could not open File for reading. (2)");
  EXPECT_TRUE(ResultUnchanged());
}

TEST_F(ImportTest, ReadsThatFallShort) {
  const std::string file = Path("shrinking.bin");
  // The file shrinks between the size being taken and the read.
  {
    zqvtest::WriteBytes(file, std::string(10000, 'x'));
    zqvtest::ScopedFileCallHook hook([&](FileCalls::enumFileCall call, const std::string& path) {
      // The hook cuts the file to 100 bytes at the moment of the read and returns 0, so the read
      // itself goes through but gets fewer bytes than the size taken before.
      if (call == FileCalls::fcRead && path == file) truncate(file.c_str(), 100);
      return 0;
    });
    EXPECT_EQ(Import(file), "ERROR: File_Import: Could not read the whole File.");
    EXPECT_TRUE(ResultUnchanged());
  }
  // The read itself fails.
  {
    zqvtest::WriteBytes(file, std::string(10000, 'x'));
    zqvtest::ScopedFileCallHook hook(
        [&](FileCalls::enumFileCall call, const std::string&) { return call == FileCalls::fcRead ? EIO : 0; });
    EXPECT_EQ(Import(file), "ERROR: File_Import: Could not read the whole File.");
    EXPECT_TRUE(ResultUnchanged());
  }
}

TEST_F(ImportTest, FilesBeyondAContainerOrMemory) {
  // A sparse file one byte over what a stream can hold: refused before any
  // byte is read or any memory taken.
  const std::string big = Path("big.bin");
  zqvtest::WriteBytes(big, "");
  // 0x100000000 is 2^32 bytes, one more than 0xFFFFFFFF; resize_file makes it without writing
  // data.
  fs::resize_file(big, 0x100000000ULL);
  EXPECT_EQ(Import(big), "ERROR: File_Import: The File is too large for a Container.");
  EXPECT_TRUE(ResultUnchanged());

  zqvtest::WriteBytes(Path("small.bin"), std::string(5000, 's'));
  // The 4096-byte limit is below the 5000-byte file, so taking the buffer for its data fails.
  zqvtest::ScopedAllocationLimit limit(4096);
  EXPECT_EQ(Import(Path("small.bin")), "ERROR: File_Import: Could not allocate memory for File Data.");
  EXPECT_TRUE(ResultUnchanged());
}
