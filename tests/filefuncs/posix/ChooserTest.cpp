// File_SelectFileWithDialog and File_SelectFolderWithDialog on a fake dialog
// back end that answers as the test says and shows what it was asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/FileDialogBackEnd.h"
#include "core/HostCall.h"
#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

namespace fs = std::filesystem;
using filefunctest::FileFuncCallTest;
using zqvtest::Utf8;

namespace {

constexpr fmx::int16 kSelectFile = 2115;
constexpr fmx::int16 kSelectFolder = 2116;

class FakeDialogs : public XFileDialogBackEnd {
 public:
  void Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) override {
    ++runs;
    kind = request.kind;
    prompt = Utf8(request.prompt);
    startFolder = request.startFolder;
    reply->outcome = outcome;
    reply->path = path;
  }
  int runs = 0;
  int kind = -1;
  std::string prompt, startFolder;
  enumFileDialogOutcome outcome = fdoCanceled;
  std::string path;
};

class ChooserTest : public FileFuncCallTest {
 protected:
  ChooserTest() : m_previous(SetFileDialogBackEnd(&dialogs)) {
    fs::create_directories(Path("start"));
    zqvtest::WriteBytes(Path("start/chosen.txt"), "c");
  }
  ~ChooserTest() override { SetFileDialogBackEnd(m_previous); }

  FakeDialogs dialogs;

 private:
  XFileDialogBackEnd* m_previous;
};

TEST_F(ChooserTest, ChosenAndCancelled) {
  dialogs.outcome = fdoChosen;
  dialogs.path = Path("start/chosen.txt");
  EXPECT_EQ(Call(kSelectFile, {Path("start"), std::string("  Pick one  ")}), Path("start/chosen.txt"));
  EXPECT_EQ(dialogs.kind, fdkOpen);
  EXPECT_EQ(dialogs.startFolder, Path("start"));
  EXPECT_EQ(dialogs.prompt, "Pick one");

  // The folder's path ends with a delimiter.
  dialogs.path = Path("start");
  EXPECT_EQ(Call(kSelectFolder, {Path("start")}), Path("start") + "/");
  EXPECT_EQ(dialogs.kind, fdkChooseFolder);

  // A cancelled file dialog is an error; a cancelled folder dialog answers empty.
  dialogs.outcome = fdoCanceled;
  fmx::Data result;
  EXPECT_EQ(Call(kSelectFile, std::vector<std::string>{}), "ERROR: File_SelectFileWithDialog: Dialog Canceled.");
  EXPECT_EQ(Call(kSelectFolder, std::vector<std::string>{}, &result), "");
  EXPECT_EQ(result.GetNativeType(), fmx::Data::kDTInvalid);
  EXPECT_EQ(dialogs.runs, 4);
}

// An empty start path shows the dialog without a start folder.
TEST_F(ChooserTest, EmptyStartPath) {
  dialogs.outcome = fdoChosen;
  dialogs.path = Path("start");
  for (fmx::int16 id : {kSelectFile, kSelectFolder}) {
    SCOPED_TRACE(id);
    dialogs.startFolder = "unchanged";
    Call(id, {std::string(), std::string("Where?")});
    EXPECT_EQ(dialogs.startFolder, "");
    EXPECT_EQ(dialogs.prompt, "Where?");
  }
}

TEST_F(ChooserTest, NoDialogOnAServer) {
  for (std::uint8_t product : {3, 4}) {
    g_fudtFMProduct = product;
    EXPECT_EQ(Call(kSelectFile, {Path("start")}),
              "ERROR: File_SelectFileWithDialog: This function is not available from FileMaker Server or the Web "
              "Publishing Engine.");
    EXPECT_EQ(Call(kSelectFolder, {Path("start")}),
              "ERROR: File_SelectFolderWithDialog: This function is not available from FileMaker Server or the Web "
              "Publishing Engine.");
  }
  EXPECT_EQ(dialogs.runs, 0);
}

// Without a back end the file dialog names the reason; the folder dialog
// answers empty.
TEST_F(ChooserTest, NoBackEnd) {
  SetFileDialogBackEnd(nullptr);
  EXPECT_EQ(Call(kSelectFile, std::vector<std::string>{}),
            "ERROR: File_SelectFileWithDialog: Could not create Get File Dialog.");
  EXPECT_EQ(Call(kSelectFolder, std::vector<std::string>{}), "");
}

}  // namespace
