// The file reference of a container: read from its "FNAM" stream or its text
// lines, and written into container data.
#include <gtest/gtest.h>

#include <string>

#include "filefuncs/ContainerInfo.h"
#include "filefuncs/FNAMParser.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

using zqvtest::Code;
using zqvtest::Container;
using zqvtest::StreamBytes;
using zqvtest::StreamCodes;
using zqvtest::TextValue;
using zqvtest::Utf8;

namespace {

// protocol "filemac", path "/HD/", file name "a.txt"
const std::string kExample(
    "\x00\x00\x00\x01\x07\x3C\x33\x36\x3F\x37\x3B\x39\x04\x41\x32\xDA\x12\x1E\xDA\x05\x3B\x74\x2E\x22\x2E", 25);

// answer is the error text, empty on success. isText tells whether the reference came from text
// lines rather than an FNAM stream.
struct stcReference {
  std::string answer, protocol, path, fileName;
  bool isText = false;
};

stcReference Read(const fmx::Data& container, bool quiet) {
  // Outputs start as "x" and isText as true, so a test sees whether a failed read clears them and
  // sets isText false.
  UniString protocol("x"), path("x"), fileName("x");
  bool isText = true;
  stcReference read;
  read.answer = Utf8(GetContainerFileInfo(container, &protocol, &path, &fileName, &isText, quiet));
  read.protocol = Utf8(protocol);
  read.path = Utf8(path);
  read.fileName = Utf8(fileName);
  read.isText = isText;
  return read;
}

stcReference ReadData(const fmx::BinaryData& data) {
  UniString protocol, path, fileName;
  stcReference read;
  // Reads container data directly, with no isText output.
  read.answer = Utf8(GetContainerFileInfo_BinaryData(data, &protocol, &path, &fileName, false));
  read.protocol = Utf8(protocol);
  read.path = Utf8(path);
  read.fileName = Utf8(fileName);
  return read;
}

}  // namespace

TEST(ContainerInfoTest, FromTheFileNameStream) {
  // The FNAM stream is found though it is not the first stream.
  const stcReference read = Read(Container({{"JPEG", "x"}, {"FNAM", kExample}}), false);
  EXPECT_EQ(read.answer, "");
  EXPECT_EQ(read.protocol, "filemac");
  EXPECT_EQ(read.path, "/HD/");
  EXPECT_EQ(read.fileName, "a.txt");
  EXPECT_FALSE(read.isText);

  // Outputs that are not asked for may be null.
  EXPECT_EQ(Utf8(GetContainerFileInfo(Container({{"FNAM", kExample}}), nullptr, nullptr, nullptr, nullptr, false)), "");
}

// With quiet set, data without FNAM and an empty container answer empty, while a missing text
// reference or a damaged or empty stream still answers.
TEST(ContainerInfoTest, WithoutAReference) {
  const struct {
    const char* what;
    fmx::Data container;
    bool quiet;
    const char* answer;
  } cases[] = {
      {"data without FNAM, quiet", Container({{"JPEG", "x"}}), true, ""},
      {"data without FNAM", Container({{"JPEG", "x"}}), false, "The Container did not have a File Name Stream."},
      {"empty container, quiet", Container({}), true, ""},
      {"empty container", Container({}), false, "Container is empty."},
      {"text without a reference line", TextValue("just some words\rimagine:/x/y"), true, "No Path Found."},
      {"damaged FNAM", Container({{"FNAM", kExample.substr(0, 20)}}), true, "The FileName Stream is damaged."},
      {"empty FNAM", Container({{"FNAM", ""}}), true, "The FileName Stream is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const stcReference read = Read(c.container, c.quiet);
    EXPECT_EQ(read.answer, c.answer);
    // All three outputs must have been cleared from their "x".
    EXPECT_EQ(read.protocol + read.path + read.fileName, "");  // outputs stay empty
    EXPECT_FALSE(read.isText);
  }
}

// Per the cases, a drive colon and the leading "/Linux HD" of a filemac or IMAGEMAC line are
// dropped from the path, and the path keeps no trailing slash.
TEST(ContainerInfoTest, FromTheTextLines) {
  const struct {
    const char* text;
    const char* protocol;
    const char* path;
    const char* fileName;
  } cases[] = {
      {"image:picture.jpg\rimagewin:/C:/Pictures/picture.jpg", "imagewin", "/C/Pictures", "picture.jpg"},
      // The order of the names decides, not the order of the lines.
      {"file:/tmp/f.txt\rimage:picture.jpg\rimagewin:/C:/P/w.jpg\rIMAGEMAC:/Linux HD/tmp/m.jpg\r", "IMAGEMAC", "/tmp",
       "m.jpg"},
      {"movie:/a/m.mov\rfilewin:/x/y.txt", "filewin", "/x", "y.txt"},
      // A backslash belongs to the name; slashes of a name come escaped.
      {"size:1,2\r  file:/tmp/a\\b.txt  ", "file", "/tmp", "a%5Cb.txt"},
      {"filemac:/Linux HD/tmp/a%2Fb%25c.txt", "filemac", "/tmp", "a%2Fb%25c.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const stcReference read = Read(TextValue(c.text), false);
    EXPECT_EQ(read.answer, "");
    EXPECT_EQ(read.protocol, c.protocol);
    EXPECT_EQ(read.path, c.path);
    EXPECT_EQ(read.fileName, c.fileName);
    EXPECT_TRUE(read.isText);
  }
}

TEST(ContainerInfoTest, TextReferenceWithAZeroUnitIsRefused) {
  fmx::Text text;
  // The literal holds 19 units with its terminator. 18 keeps the embedded zero after "a" and drops
  // only the terminator.
  const char16_t units[] = u"file:/tmp/a\0/b.txt";
  text.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(units), 18);
  fmx::Data value;
  value.SetAsText(text, fmx::Locale());
  const stcReference read = Read(value, true);
  // The zero unit is refused as a parameter error even though quiet is set.
  EXPECT_EQ(read.answer, "Invalid File or Folder Name; MacError: -50 (Parameter Error)");
  EXPECT_FALSE(read.isText);
}

TEST(ContainerInfoTest, FileNamesAreEscapedBothWays) {
  fmx::BinaryData data;
  // The name is given escaped: %2F, %25 and %5C stand for slash, percent and backslash.
  ASSERT_EQ(Utf8(SetContainerFileInfo_BinaryData(data, UniString(), UniString("/HD/"), UniString("a%2Fb%25c%5Cd"))),
            "");
  clsFNAMParser parser;
  const std::string stream = StreamBytes(data, "FNAM");
  ASSERT_TRUE(parser.Set(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()));
  EXPECT_EQ(parser.FileName().GetUTF8(), "a/b%c\\d");  // stored as the name itself
  // Reading the binary data escapes the stored name again, so it comes back as it was given.
  EXPECT_EQ(ReadData(data).fileName, "a%2Fb%25c%5Cd");
}

TEST(ContainerInfoTest, SettingAReference) {
  // Without an old stream: the defaults of this build.
  fmx::BinaryData fresh;
  // Only a JPEG stream, so no old reference supplies defaults.
  fresh.Add(Code("JPEG"), 1, "x");
  // The blank protocol and the spaces around the name are trimmed away. Per the expectation, the
  // empty fields then take "filemac" and "/".
  ASSERT_EQ(Utf8(SetContainerFileInfo_BinaryData(fresh, UniString(" "), UniString(), UniString(" a.txt "))), "");
  stcReference read = ReadData(fresh);
  EXPECT_EQ(read.protocol + "|" + read.path + "|" + read.fileName, "filemac|/|a.txt");
  // The new FNAM stream is appended after the existing one.
  EXPECT_EQ(StreamCodes(fresh), (std::vector<std::string>{"JPEG", "FNAM"}));

  // Empty values are taken from the old stream, which is then replaced.
  fmx::BinaryData old;
  ASSERT_EQ(
      Utf8(SetContainerFileInfo_BinaryData(old, UniString("filemac"), UniString("/HD/docs/"), UniString("old%2Fname"))),
      "");
  // The empty protocol and path come from the stream just written.
  ASSERT_EQ(Utf8(SetContainerFileInfo_BinaryData(old, UniString(), UniString(), UniString("new.txt"))), "");
  read = ReadData(old);
  EXPECT_EQ(read.protocol + "|" + read.path + "|" + read.fileName, "filemac|/HD/docs/|new.txt");
  ASSERT_EQ(Utf8(SetContainerFileInfo_BinaryData(old, UniString("filewin"), UniString(), UniString())), "");
  read = ReadData(old);
  EXPECT_EQ(read.protocol + "|" + read.path + "|" + read.fileName, "filewin|/HD/docs/|new.txt");
  // One stream only: the old FNAM was replaced, not joined by a second.
  EXPECT_EQ(old.GetCount(), 1);
}

// Each case fails. The seven-byte stream counts one reference with three empty texts, so there is
// no name to fall back on. The 300-unit name exceeds 255.
TEST(ContainerInfoTest, AFailedSetKeepsTheOldReference) {
  const struct {
    const char* what;
    fmx::Data container;
    std::u16string fileName;
    const char* answer;
  } cases[] = {
      {"no file name anywhere", Container({{"FNAM", std::string("\0\0\0\1\0\0\0", 7)}}), u"",
       "A File Name was not supplied for the container."},
      {"a name too long for the stream", Container({{"FNAM", kExample}}), std::u16string(300, u'n'),
       "The FileName Stream cannot hold a text of more than 255 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // before is a copy, compared after the call to prove the data was left as it was.
    fmx::BinaryData data = c.container.GetBinaryData();
    const fmx::BinaryData before = data;
    EXPECT_EQ(Utf8(SetContainerFileInfo_BinaryData(data, UniString(), UniString(), zqvtest::Units(c.fileName))),
              c.answer);
    EXPECT_TRUE(data == before);
  }
}
