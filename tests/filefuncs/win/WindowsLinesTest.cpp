// What the file functions do differently on Windows, called as the host
// calls them: help comments break lines with CR LF, answers carry Windows
// paths, an imported file's reference is a "filewin" one with the host form
// of its folder, and exported text ends its lines with CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filefuncs/ContainerInfo.h"
#include "filefuncs/FileFuncModule.h"
#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

namespace fs = std::filesystem;
using filefunctest::FileFuncCallTest;
using filefunctest::Text;
using zqvtest::Utf8;

namespace {

constexpr fmx::int16 kCopy = 2010, kExport = 2050, kImport = 2080, kSize = 2110;

// The host form of a Windows path: "/C:/a/b" for "C:\a\b".
std::string HostForm(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return "/" + path;
}

class WindowsLinesTest : public FileFuncCallTest {
 protected:
  const std::string* Prototype(fmx::int16 id) const {
    for (const auto& r : bridge.registered)
      if (r.id == id) return &r.prototype;
    return nullptr;
  }
};

TEST_F(WindowsLinesTest, HelpCommentsBreakLinesWithCrLf) {
  ASSERT_EQ(RegisterFileFuncs(true, true), 0);
  ASSERT_NE(Prototype(kCopy), nullptr);
  EXPECT_EQ(*Prototype(kCopy),
            "ZQVAudit_File_Copy( Source ; Destination )\r\n/*\r\n"
            "Source = The Path and File Name of the File you want to Copy.\r\n"
            "Destination = The Path to the Folder where you want the Copy. [You can optionally specify a File Name "
            "to Rename the File.]\r\n*/");
  ASSERT_NE(Prototype(kSize), nullptr);
  EXPECT_EQ(*Prototype(kSize),
            "ZQVAudit_File_Size( File )\r\n/*File = The Path and File Name of the File you need the size of.*/");
}

TEST_F(WindowsLinesTest, AnImportedFileIsReferencedAsFilewin) {
  zqvtest::WriteBytes(Path("notes.txt"), "some notes");
  fmx::Data imported;
  Call(kImport, {Path("notes.txt")}, &imported);
  ASSERT_EQ(imported.GetNativeType(), fmx::Data::kDTBinary);
  UniString protocol, folder, name;
  ASSERT_EQ(Utf8(GetContainerFileInfo_BinaryData(imported.GetBinaryData(), &protocol, &folder, &name, false)), "");
  EXPECT_EQ(Utf8(protocol), "filewin");
  EXPECT_EQ(Utf8(folder), HostForm(m_dir) + "/");
  EXPECT_EQ(Utf8(name), "notes.txt");

  // Exported again under another name, into the Windows path of a folder.
  fs::create_directories(Path("out"));
  EXPECT_EQ(Call(kExport, {imported, Text(Path("out")), Text("copy.txt")}),
            "Exported file to: " + Path("out\\copy.txt"));
  EXPECT_EQ(zqvtest::ReadBytes(Path("out\\copy.txt")), "some notes");
}

TEST_F(WindowsLinesTest, ExportedTextEndsItsLinesWithCrLf) {
  EXPECT_EQ(Call(kExport, {Text("first\rsecond\rthird"), Text(Path("")), Text("lines")}),
            "Exported Text to " + Path("lines.txt"));
  EXPECT_EQ(zqvtest::ReadBytes(Path("lines.txt")), "first\r\nsecond\r\nthird");
}

TEST_F(WindowsLinesTest, ATextReferenceIsReadAsAWindowsPath) {
  UniString protocol, folder, name;
  fmx::Text text;
  text.Assign("image:picture.jpg\rimagewin:/C:/Pictures/picture.jpg\r", fmx::Text::kEncoding_UTF8);
  ASSERT_EQ(Utf8(GetContainerFileInfo_Text(text, &protocol, &folder, &name, false)), "");
  EXPECT_EQ(Utf8(protocol), "imagewin");
  EXPECT_EQ(Utf8(folder), "C:\\Pictures");
  EXPECT_EQ(Utf8(name), "picture.jpg");
}

}  // namespace
