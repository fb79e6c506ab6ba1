// The file functions in the emulated host: the product offers none of them;
// the test build offers all, and a file goes into a container field and out
// again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "host/HostCommandLine.h"
#include "host/HostConsole.h"
#include "tests/e2e/PluginHost.h"
#include "tests/support/TestEnv.h"

namespace {

class FileFunctions : public e2e::PluginHost {};

// zqvhost plugin ZQV_Audit.so --list (the command line brings its own host).
TEST(FileFunctionsListed, TheProductListsNone) {
  std::ostringstream out, err;
  ASSERT_EQ(zqvhost::RunHostCommandLine({"plugin", ZQV_AUDIT_MODULE, "--list"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("ZQVAudit_Version"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("File_"), std::string::npos) << out.str();
}

TEST_F(FileFunctions, TheProductOffersNone) {
  ASSERT_EQ(LoadAndInit(), 52);
  EXPECT_EQ(Eval("ZQVAudit_File_GetPathToDB"), "? error 102");
  EXPECT_EQ(Call("ZQVAudit_File_Size", {"/"}), "? error 1208");
}

}  // namespace

#ifdef ZQV_AUDIT_TEST_MODULE

namespace {

namespace fs = std::filesystem;

// The lines a zqvhost console prints for the input, with the test build of
// the plug-in loaded (a fresh copy, so that no load sees another's state),
// after its first line.
std::vector<std::string> Console(const std::vector<std::string>& options, const std::string& input) {
  const std::string folder = zqvtest::MakeTempDir("file-functions-module");
  const std::string module = zqvtest::NativeJoin(folder, fs::u8path(ZQV_AUDIT_TEST_MODULE).filename().u8string());
  fs::copy_file(ZQV_AUDIT_TEST_MODULE, module);
  std::vector<std::string> args = options;
  args.push_back("--plugin");
  args.push_back(module);
  std::istringstream in(input);
  std::ostringstream out, err;
  EXPECT_EQ(zqvhost::RunHostConsole(args, in, out, err), 0) << err.str();
  std::vector<std::string> lines;
  std::istringstream printed(out.str());
  for (std::string line; std::getline(printed, line);) lines.push_back(line);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

class TestBuildFileFunctions : public ::testing::Test {
 protected:
  TestBuildFileFunctions() : m_dir(zqvtest::MakeTempDir("file-functions")) {}
  std::string m_dir;

 private:
  zqvtest::ScopedNoDisplay m_noDisplay;  // no dialog can open
};

// A file imported into a container field, kept in the database file and
// exported again is byte for byte the same.
TEST_F(TestBuildFileFunctions, ImportKeepAndExport) {
  const std::string photo(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20) +
                          std::string("\xFF\xC0\0\x11\x08\0\x30\0\x40\x03\0\xFF\x00\x7F", 15) +
                          std::string("\xFF\xD9", 2));
  const std::string file = zqvtest::NativeJoin(m_dir, "photo.jpg");
  const std::string out = zqvtest::NativeJoin(m_dir, "out");
  const std::string exported = zqvtest::NativeJoin(out, "photo.jpg");
  std::ofstream(file, std::ios::binary) << photo;
  fs::create_directories(out);
  const std::string database = zqvtest::NativeJoin(m_dir, "Contacts.zqvdb");

  EXPECT_EQ(Console({"console", database, "--create", "one-table"},
                    ".set Photo = ZQVAudit_File_Import( \"" + file + "\" )\n"
                    "ZQVAudit_File_GetPathToDB\n"),
            (std::vector<std::string>{"Set \"Photo\".", m_dir}));

  // The file closed and opened again.
  EXPECT_EQ(Console({"console", database}, "ZQVAudit_File_Export( Photo ; \"" + out + "\" )\n"),
            std::vector<std::string>{"Exported file to: " + exported});
  std::ifstream in(exported, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), photo);
}

// A container whose file reference is damaged exports to an error.
TEST_F(TestBuildFileFunctions, ADamagedFileReferenceExportsToAnError) {
  const std::string database = m_dir + "/Contacts.zqvdb";
  {
    std::unique_ptr<zqvhost::clsDatabaseFile> file;
    ASSERT_EQ(zqvhost::CreateFixture(zqvhost::kFixtureOneTable, database, &file), "");
    const long table = file->Catalogue().FindOccurrence("Contacts")->baseTableId;
    const long photo = file->Catalogue().FindField(table, "Photo")->id;
    const std::vector<zqvhost::stcContainerStream> streams = {
        {"JPEG", "bytes"}, {"FNAM", std::string("\x07\0\0\x10\xFF\xFE", 6)}};
    ASSERT_EQ(file->SetFields(table, 1, {{photo, zqvhost::clsHostValue::Container("", streams)}}), "");
  }
  const std::vector<std::string> lines =
      Console({"console", database}, "ZQVAudit_File_Export( Photo ; \"" + m_dir + "\" )\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "ERROR: File_Export: There was an error getting the file info from the container: The FileName Stream is "
            "damaged.");
  // Nothing was written beside the database.
  for (const auto& entry : fs::directory_iterator(m_dir))
    EXPECT_EQ(entry.path().filename().string().rfind("Contacts.zqvdb", 0), 0u) << entry.path();
}

}  // namespace

#endif
