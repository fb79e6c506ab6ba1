// File-type records from keywords and custom entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"

using zqvtest::Utf8;

namespace {

// Builds a list from the entries, lets GenerateFileTypeList rewrite it in place, and returns the
// resulting records as UTF-8 strings.
std::vector<std::string> Generate(const std::vector<const char*>& entries) {
  UniStringList list;
  for (const char* entry : entries) list.Add(UniString(entry));
  XFileSpec::GenerateFileTypeList(&list);
  std::vector<std::string> records;
  for (const UniString& record : list) records.push_back(Utf8(record));
  return records;
}

TEST(FileTypeList, KeywordsAndCustomEntries) {
  const struct {
    const char* entry;
    const char* record;  // null: the entry is dropped
  } cases[] = {
      {" jpg ", "JPEG Images|.jpg/.jpeg/.jpe/.jfif|JPEG"},
      {"Text", "Text Files|.txt|TEXT"},
      {"html", "HTML Files|.htm/.html|MOSS"},
      {"foo", nullptr},
      {"   ", nullptr},
      {"gif", "GIF Images|.gif|GIFf"},
      {"EPSI", "EPS Files|.eps/.epi/.epsi/.epsf|EPS "},
      {"QuickTimeImage", "QuickTime Images|.qif/.qtif/.qt/.qti|qtif"},
      {"SgiImage", "SGI Images|.sgi|.SGI"},
      {".sgi", "SGI Images|.sgi|.SGI"},
      {"acrobat", "Acrobat PDF Files|.pdf|PDF "},
      {"flic", "FLIC Animations|.flc/.fli/.flic|FLC "},
      {"QuickDrawGX", "QuickDraw GX Pictures|.qdgx|qdgx"},
      {"any", "All Files|.*|"},
      {"My Data | *.dat, *.bak ; *.old | DATA", "My Data|.dat/.bak/.old|DATA"},
      {"Logs|.log|", "Logs|.log|????"},
      {"Logs|.log|TX", "Logs|.log|TX  "},
      {"Logs|.log|TEXTFILE", "Logs|.log|TEXT"},
      {"Logs|.log", "Logs|.log|.log"},
      {"Win|*.a\\*.b|", "Win|.a/.b|????"},
      {"Typed||TEXT", "Typed||TEXT"},
      {"jpeg||", "JPEG Images|.jpg/.jpeg/.jpe/.jfif|JPEG"},
      {"Mine||", nullptr},
  };
  // Each entry is generated on its own, so every row shows one result or one drop.
  for (const auto& c : cases) {
    const std::vector<std::string> records = Generate({c.entry});
    if (c.record) {
      EXPECT_EQ(records, std::vector<std::string>{c.record}) << c.entry;
    } else {
      EXPECT_TRUE(records.empty()) << c.entry;
    }
  }
}

// Empty and unknown entries are removed and the survivors keep their order. The warning shows an
// unknown name in upper case ("FOO").
TEST(FileTypeList, OrderIsKeptAndDropsAreTraced) {
  zqvtest::ScopedDebugLevel debugLevel(dlWarning);
  InitDebug();
  XDebugCaptureSink sink;
  EXPECT_EQ(Generate({" jpg ", "", "foo", "Text", "html"}),
            (std::vector<std::string>{"JPEG Images|.jpg/.jpeg/.jpe/.jfif|JPEG", "Text Files|.txt|TEXT",
                                      "HTML Files|.htm/.html|MOSS"}));
  std::string all;
  for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
  EXPECT_NE(all.find("Warn: " + std::string(" ") + "XFileSpec::GenerateFileTypeList: Removing Empty Type"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("XFileSpec::GenerateFileTypeList: Unknown File Type: FOO; discarding"), std::string::npos)
      << all;

  // A null list is accepted, and an empty list stays empty.
  XFileSpec::GenerateFileTypeList(nullptr);
  UniStringList empty;
  XFileSpec::GenerateFileTypeList(&empty);
  EXPECT_EQ(empty.Count(), 0u);
  // A list of one empty line keeps no empty record.
  EXPECT_TRUE(Generate({""}).empty());
  EXPECT_TRUE(Generate({"", ""}).empty());
}

// A custom entry with a long extension text keeps every extension.
TEST(FileTypeList, LongExtensionTexts) {
  // 2000 extensions make an entry of many kilobytes. The record must keep all of them in order.
  std::string entry = "Many|";
  std::string expected = "Many|";
  for (int i = 0; i < 2000; ++i) {
    entry += " *.e" + std::to_string(i) + " ;";
    expected += ".e" + std::to_string(i) + "/";
  }
  EXPECT_EQ(Generate({(entry + "|MANY").c_str()}), std::vector<std::string>{expected + "|MANY"});
}

}  // namespace
