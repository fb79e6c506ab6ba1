// File_Export: the stream chosen and its extension, texts and referenced
// files, names that are taken, failures that leave no cut file, and targets
// that are symbolic links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "filefuncs/ContainerInfo.h"
#include "filefuncs/FNAMParser.h"
#include "filefuncs/ImportExport.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"
#include "tests/filefuncs/posix/FileCallHook.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Container;
using zqvtest::ReadBytes;
using zqvtest::TextValue;
using zqvtest::Units;
using zqvtest::Utf8;
using zqvtest::Values;
using zqvtest::WriteBytes;

namespace {

// Container data whose file reference names the file.
fmx::Data WithReference(const std::vector<std::pair<const char*, std::string>>& streams, const char* fileName) {
  fmx::Data value = Container(streams);
  // Sets the reference on a copy of the data, then stores that copy back, so the value carries the
  // new FNAM stream.
  fmx::BinaryData data = value.GetBinaryData();
  EXPECT_EQ(Utf8(SetContainerFileInfo_BinaryData(data, UniString(), UniString("/HD/"), UniString(fileName))), "");
  value.SetBinaryData(data, true);
  return value;
}

// Container data whose file reference holds the name exactly as given (any
// unit), as a damaged or hostile container may.
fmx::Data WithRawName(const std::u16string& name) {
  // Builds the stream through the parser alone, so the name reaches it unescaped and with any
  // unit, zero units and lone surrogates included.
  clsFNAMParser parser;
  parser.Protocol().Assign("filemac");
  parser.Path().Assign("/HD/");
  parser.FileName().AssignUnicode(reinterpret_cast<const fmx::unichar16*>(name.data()),
                                  static_cast<fmx::uint32>(name.size()));
  unsigned length = 0;
  // length receives the stream's size, which sizes the FNAM string.
  std::unique_ptr<unsigned char[]> stream = parser.Get(&length);
  return Container({{"FILE", "x"}, {"FNAM", std::string(reinterpret_cast<char*>(stream.get()), length)}});
}

std::string Export(const fmx::Data& container, const UniString& path, const UniString& saveAs = UniString(),
                   const char* reqType = nullptr) {
  // All three named values are always passed, an absent request type as an empty text.
  clsMultiVar values = Values({{"Path", path}, {"SaveAs", saveAs}, {"ReqType", UniString(reqType ? reqType : "")}});
  const clsSingleVar answer = DoFileExport(container, &values);
  EXPECT_EQ(answer.GetType(), 1);  // always a text
  return Utf8(answer.GetStringValue());
}

std::string Export(const fmx::Data& container, const std::string& path, const char* saveAs = "",
                   const char* reqType = nullptr) {
  // Forwards narrow strings to the UniString form.
  return Export(container, UniString(path.c_str()), UniString(saveAs), reqType);
}

// The entries of a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  // Only names are kept, and they are sorted, so comparisons do not depend on the order the folder
  // is listed in.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder.
  ExportTest() : m_dir(zqvtest::MakeTempDir("export")) {}
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string m_dir;
};

}  // namespace

TEST_F(ExportTest, ChoosesTheStreamAndItsExtension) {
  // A PICT export is the stream behind 512 zero bytes.
  const std::string pict = std::string(512, '\0') + "pict";
  // Each case gives the container, the SaveAs and ReqType values, and either the single file
  // expected or the error text. Per the cases, GIF wins over JPEG and so does EPS, and a requested
  // type is found even when padded ("snd" finds "snd "). A .jpe ending counts as a JPEG extension
  // only when no type is requested.
  const struct {
    const char* what;
    fmx::Data container;
    const char* saveAs;
    const char* reqType;
    const char* file;   // the file written, or null
    std::string bytes;  // its contents, or the answer after "ERROR: File_Export: "
  } cases[] = {
      {"GIF before JPEG", Container({{"JPEG", "jpeg"}, {"GIFf", "gif"}}), "pic", nullptr, "pic.gif", "gif"},
      {"JPEG last, named by the reference", WithReference({{"JPEG", "jpeg"}, {"SIZE", "1234"}}, "photo"), "", nullptr,
       "photo.jpg", "jpeg"},
      {"a .jpe name is kept", WithReference({{"JPEG", "jpeg"}}, "photo.jpe"), "", nullptr, "photo.jpe", "jpeg"},
      {"a .JPG name is kept", Container({{"JPEG", "jpeg"}}), "Photo.JPG", nullptr, "Photo.JPG", "jpeg"},
      {"no reference, no name", Container({{"PNG ", "png"}}), "", nullptr, "Untitled.png", "png"},
      {"PNGf scanned as PNG", Container({{"PNGf", "pngf"}}), "scan", nullptr, "scan.png", "pngf"},
      {"PNGf requested: bare", Container({{"PNGf", "pngf"}}), "", "PNGf", "Untitled", "pngf"},
      {"PICT gets its header", Container({{"PICT", "pict"}}), "", nullptr, "Untitled.pct", pict},
      {"the first FILE, no extension", WithReference({{"SIZE", "1234"}, {"FILE", "notes"}, {"GIFf", "g"}}, "notes.txt"),
       "", nullptr, "notes.txt", "notes"},
      {"EPS before JPEG", Container({{"JPEG", "j"}, {"EPS ", "eps"}}), "doc", nullptr, "doc.eps", "eps"},
      {"requested JPEG: .jpe does not count", Container({{"JPEG", "j"}}), "x.jpe", "JPEG", "x.jpe.jpg", "j"},
      {"requested sound, padded", Container({{"snd ", "s"}, {"GIFf", "g"}}), "tone", "snd", "tone.snd", "s"},
      {"requested and named already", Container({{"XMLO", "x"}}), "layout.xml", "XMLO", "layout.xml", "x"},
      {"requested type missing", Container({{"JPEG", "j"}}), "", "XMLO", nullptr,
       "The Requested Container Type was not found in the container."},
      {"no known type", Container({{"ABCD", "?"}, {"SIZE", "1234"}}), "", nullptr, nullptr,
       "No known Container Type existed in the container."},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, numbered from 1, so Entries sees only that case's output.
    const std::string folder = Path("out" + std::to_string(++round));
    fs::create_directory(folder);
    const std::string answer = Export(c.container, folder, c.saveAs, c.reqType);
    if (c.file) {
      EXPECT_EQ(answer, "Exported file to: " + folder + "/" + c.file);
      EXPECT_EQ(ReadBytes(folder + "/" + c.file), c.bytes);
      // Exactly one entry: nothing but the exported file is left behind.
      EXPECT_EQ(Entries(folder), std::vector<std::string>{c.file});
    } else {
      EXPECT_EQ(answer, "ERROR: File_Export: " + c.bytes);
      // A refused export creates nothing in the folder.
      EXPECT_TRUE(Entries(folder).empty());
    }
  }
}

TEST_F(ExportTest, ImportedFileComesBackWhole) {
  std::string bytes;
  // 70000 bytes whose values cycle through all 256, so any cut, gap or reordering changes the
  // contents.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
  WriteBytes(Path("photo.jpg"), bytes);
  clsMultiVar values = Values({{"File", UniString(Path("photo.jpg").c_str())}});
  fmx::Data container;
  // The import stores the file's name in the container, so the export names it photo.jpg without a
  // SaveAs.
  ASSERT_EQ(Utf8(DoFileImport(&values, container)), "");
  fs::create_directory(Path("out"));
  EXPECT_EQ(Export(container, Path("out")), "Exported file to: " + Path("out/photo.jpg"));
  EXPECT_EQ(ReadBytes(Path("out/photo.jpg")), bytes);
}

TEST_F(ExportTest, RefusedArguments) {
  // A container with a FILE stream and no reference, valid apart from what each case breaks.
  const fmx::Data data = Container({{"FILE", "x"}});
  const UniString folder(m_dir.c_str());
  const UniString invalid("Invalid File or Folder Name; MacError: -50 (Parameter Error)");
  // The cases cover empty values, an absent or missing folder, and zero units and a lone surrogate
  // in the path, the SaveAs or a reference name. They also cover "." and "..", and an FNAM that
  // counts seven protocol units yet holds none.
  const struct {
    fmx::Data container;
    UniString path, saveAs;
    UniString answer;
  } cases[] = {
      {Container({}), folder, UniString(), UniString("Container is Empty.")},
      {TextValue(""), folder, UniString(), UniString("Container is Empty.")},
      {data, UniString(), UniString(),
       UniString("You must specify the Path to export the file to ('Path' parameter).")},
      {data, UniString(Path("missing").c_str()), UniString(),
       UniString("Folder does not exist: ") + UniString(Path("missing").c_str())},
      {data, folder + Units(std::u16string(1, u'\0')) + UniString("x"), UniString(), invalid},
      {data, folder + Units(u"/\xD800"), UniString(), invalid},
      {data, folder, UniString("a") + Units(std::u16string(1, u'\0')) + UniString("b"), invalid},
      {data, folder, UniString("."), UniString("Invalid File or Folder Name: .; MacError: -50 (Parameter Error)")},
      {data, folder, UniString(".."), UniString("Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)")},
      {WithReference({{"FILE", "x"}}, ".."), folder, UniString(),
       UniString("Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)")},
      {WithRawName(std::u16string(u"a\0b", 3)), folder, UniString(), invalid},
      {WithRawName(std::u16string{u'a', 0xDBFF, u'b'}), folder, UniString(), invalid},
      {Container({{"FNAM", std::string("\0\0\0\1\7", 5)}}), folder, UniString(),
       UniString("There was an error getting the file info from the container: The FileName Stream is damaged.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.answer));
    EXPECT_EQ(Export(c.container, c.path, c.saveAs), "ERROR: File_Export: " + Utf8(c.answer));
  }
  // No case may leave anything in the folder.
  EXPECT_TRUE(Entries(m_dir).empty());
}

TEST_F(ExportTest, ExistingFilesAreNeverReplaced) {
  WriteBytes(Path("taken.gif"), "old");
  // A file already holding the target name is never replaced, and the answer names the full target
  // path.
  EXPECT_EQ(
      Export(Container({{"GIFf", "new"}}), m_dir, "taken"),
      "ERROR: File_Export: A File with the specified File Name already exists in the Folder: " + Path("taken.gif"));
  EXPECT_EQ(ReadBytes(Path("taken.gif")), "old");
  // A folder of the target name makes the creation itself fail.
  fs::create_directory(Path("dir.gif"));
  EXPECT_EQ(Export(Container({{"GIFf", "new"}}), m_dir, "dir"),
            "ERROR: File_Export: Could not create the Exported File in the Folder: " + Path("dir.gif"));
}

TEST_F(ExportTest, TextWithoutAReference) {
  // Lines are separated by CR. The saved file has LF in their place, the empty line included.
  const fmx::Data text = TextValue("first line\rsecond line\r\rlast");
  // A name without an extension gets .txt, while one with its own, such as notes.md, keeps it.
  const struct {
    const char* saveAs;
    const char* file;
  } cases[] = {{"", "Untitled.txt"}, {"notes", "notes.txt"}, {"notes.md", "notes.md"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Export(text, m_dir, c.saveAs), "Exported Text to " + Path(c.file));
    EXPECT_EQ(ReadBytes(Path(c.file)), "first line\nsecond line\n\nlast");
  }
  // A text export replaces a file of its name.
  EXPECT_EQ(Export(TextValue("again"), m_dir, "notes"), "Exported Text to " + Path("notes.txt"));
  EXPECT_EQ(ReadBytes(Path("notes.txt")), "again");
}

TEST_F(ExportTest, ReferencedFileIsCopied) {
  fs::create_directory(Path("src"));
  fs::create_directory(Path("out"));
  WriteBytes(Path("src/ref.txt"), "referenced");
  // A text reference: the "file:" line names the file to copy, and the "size:" line is passed
  // over.
  const fmx::Data reference = TextValue("size:1,2\rfile:" + Path("src/ref.txt"));
  EXPECT_EQ(Export(reference, Path("out")), "Copied By Reference File to " + Path("out/ref.txt"));
  EXPECT_EQ(ReadBytes(Path("out/ref.txt")), "referenced");
  EXPECT_EQ(Export(reference, Path("out"), "renamed.txt"), "Copied By Reference File to " + Path("out/renamed.txt"));
  EXPECT_EQ(ReadBytes(Path("out/renamed.txt")), "referenced");
  // Exporting into the folder the file already lives in answers without the error prefix.
  EXPECT_EQ(Export(reference, Path("src")),
            "The By Reference File already existed in the export location: " + Path("src/ref.txt"));

  // ref.txt now exists in out, so the copy fails. Only the start of the answer is compared;
  // whatever follows the colon is not.
  const std::string again = Export(reference, Path("out"));
  EXPECT_EQ(again.rfind("ERROR: File_Export: Could not copy By Reference File to '" + Path("out/ref.txt") + "': ", 0),
            0u)
      << again;
  EXPECT_EQ(Export(TextValue("file:" + Path("src/gone.txt")), Path("out")),
            "ERROR: File_Export: The Referenced File in the Container does not exist.");
}

TEST_F(ExportTest, AFailedWriteLeavesNoFile) {
  // Enough bytes that the buffered stream writes during the copy, too.
  const fmx::Data data = Container({{"FILE", std::string(40000, 'd')}});
  // Each round fails one of write, sync or close, only on the target path.
  for (FileCalls::enumFileCall failing : {FileCalls::fcWrite, FileCalls::fcSync, FileCalls::fcClose}) {
    SCOPED_TRACE(failing);
    const std::string target = Path("cut");
    // The close of the creation itself goes through; the write's close fails.
    int closes = 0;
    zqvtest::ScopedFileCallHook hook([&](FileCalls::enumFileCall call, const std::string& path) {
      // Other calls and paths return 0 and go on untouched.
      if (call != failing || path != target) return 0;
      // When close is the failing call, the first close on the target, that of its creation,
      // passes and the second gets ENOSPC. Write and sync fail every time.
      return call == FileCalls::fcClose && ++closes == 1 ? 0 : ENOSPC;
    });
    EXPECT_EQ(Export(data, m_dir, "cut"), "ERROR: File_Export: Error writing Data to File.");
    // symlink_status sees even a dangling link, so nothing at all may remain at the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  }
}

TEST_F(ExportTest, AFailedTextSaveIsReportedAndKeepsTheOldFile) {
  WriteBytes(Path("keep.txt"), "old text");
  // Every rename fails with EIO, while other calls go through.
  zqvtest::ScopedFileCallHook hook(
      [](FileCalls::enumFileCall call, const std::string&) { return call == FileCalls::fcRename ? EIO : 0; });
  const std::string answer = Export(TextValue("new text"), m_dir, "keep.txt");
  EXPECT_EQ(answer.rfind("ERROR: File_Export: Could not write the Text File: Error Saving to " + Path("keep.txt"), 0),
            0u)
      << answer;
  // The old text stays and no second file is left, so the failed save changed keep.txt in no way
  // and left nothing else behind.
  EXPECT_EQ(ReadBytes(Path("keep.txt")), "old text");
  EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"keep.txt"});
}

// Container exports refuse a target name held by a link, dangling or not, and leave both the link
// and what it names untouched. Text exports replace a link to a file, whether that file exists or
// not, with a file of their own, and fail on a link to a folder.
TEST_F(ExportTest, TargetsThatAreLinks) {
  fs::create_directory(Path("elsewhere"));
  WriteBytes(Path("elsewhere/target.txt"), "target");
  const struct {
    const char* what;
    const char* linkTo;  // relative to m_dir
    const char* containerAnswer;
  } cases[] = {
      {"a link to a file", "elsewhere/target.txt",
       "A File with the specified File Name already exists in the Folder: "},
      {"a dangling link", "elsewhere/missing.txt",
       "A File with the specified File Name already exists in the Folder: "},
      {"a link to a folder", "elsewhere", "Could not create the Exported File in the Folder: "},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "link" + std::to_string(++round);
    const std::string link = Path(name + ".gif");
    // The link points to an absolute path inside the test folder.
    fs::create_symlink(Path(c.linkTo), link);
    EXPECT_EQ(Export(Container({{"GIFf", "new"}}), m_dir, name.c_str()),
              std::string("ERROR: File_Export: ") + c.containerAnswer + link);
    EXPECT_TRUE(fs::is_symlink(link));
    // The link still points where it did.
    EXPECT_EQ(fs::read_symlink(link), Path(c.linkTo));
    EXPECT_EQ(ReadBytes(Path("elsewhere/target.txt")), "target");
    EXPECT_EQ(Entries(Path("elsewhere")), std::vector<std::string>{"target.txt"});
  }

  // A text export replaces a link of its name itself, never what it names.
  for (const char* linkTo : {"elsewhere/target.txt", "elsewhere/missing.txt"}) {
    SCOPED_TRACE(linkTo);
    const std::string link = Path("text.txt");
    // Removing first lets the same name serve both rounds.
    fs::remove(link);
    fs::create_symlink(Path(linkTo), link);
    EXPECT_EQ(Export(TextValue("text"), m_dir, "text.txt"), "Exported Text to " + link);
    // The link is gone: a plain file now holds the text.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(link), "text");
    EXPECT_EQ(ReadBytes(Path("elsewhere/target.txt")), "target");
    EXPECT_EQ(Entries(Path("elsewhere")), std::vector<std::string>{"target.txt"});
  }
  fs::remove(Path("text.txt"));
  // Now the name links to a folder.
  fs::create_symlink(Path("elsewhere"), Path("text.txt"));
  const std::string answer = Export(TextValue("text"), m_dir, "text.txt");
  EXPECT_EQ(answer.rfind("ERROR: File_Export: Could not write the Text File: ", 0), 0u) << answer;
  // The failed save leaves the link as it was and adds nothing to the folder.
  EXPECT_TRUE(fs::is_symlink(Path("text.txt")));
  EXPECT_EQ(Entries(Path("elsewhere")), std::vector<std::string>{"target.txt"});
}

TEST_F(ExportTest, IntoALinkedFolder) {
  fs::create_directory(Path("real"));
  // via is a link to the folder real.
  fs::create_directory_symlink(Path("real"), Path("via"));
  // The answer keeps the path as given, through the link.
  EXPECT_EQ(Export(Container({{"FILE", "through"}}), Path("via"), "f.bin"), "Exported file to: " + Path("via/f.bin"));
  EXPECT_EQ(ReadBytes(Path("real/f.bin")), "through");
}
