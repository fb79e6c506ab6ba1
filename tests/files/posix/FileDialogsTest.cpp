// XFileSpec::SelectFileNameDlg and SelectDirNameDlg through a scripted back
// end: where the dialog starts, what it is asked to show, and what becomes of
// the location and the type index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "files/FileDialogBackEnd.h"
#include "files/XFileSpec.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// Plays one scripted dialog: keeps the request, lets the script act on the
// model as a user would, and answers the scripted reply.
class XScriptedDialogs : public XFileDialogBackEnd {
 public:
  // The constructor installs this object as the dialog back end and keeps the one it replaces, and
  // the destructor puts that one back, so each instance is in effect for exactly its own lifetime
  // and nested instances unwind in reverse order.
  XScriptedDialogs() : m_udtPrevious(SetFileDialogBackEnd(this)) {}
  ~XScriptedDialogs() override { SetFileDialogBackEnd(m_udtPrevious); }

  // Every request field is recorded before the script runs, so startMenuIndex is the entry the
  // caller preselected rather than the one the script picks. The reply is copied from answer only
  // after the script, so the script cannot change the reply for this call.
  void Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) override {
    ++runs;
    kind = request.kind;
    prompt = Utf8(request.prompt);
    startFolder = request.startFolder;
    proposedName = Utf8(request.proposedName);
    startMenuIndex = request.model->ChosenMenuIndex();
    menuSize = request.model->MenuEntries().size();
    if (script) script(request.model);
    *reply = answer;
  }

  // Tests compare runs before and after a call to prove that no dialog was shown.
  int runs = 0;
  // A value of -1 here and in startMenuIndex means no request has been seen yet.
  int kind = -1;
  std::string prompt, startFolder, proposedName;
  int startMenuIndex = -1;
  size_t menuSize = 0;
  // When script is empty, Run leaves the model as the back end received it.
  std::function<void(XFileDialogModel*)> script;
  stcFileDialogReply answer;

 private:
  XFileDialogBackEnd* m_udtPrevious;
};

// Builds the location through FSRef, the way locations that come from the system are set.
XFileSpec At(const std::string& native) {
  XFileSpec spec;
  FSRef ref{native};
  spec.Set(&ref);
  return spec;
}

std::string Native(XFileSpec& spec) { return Utf8(spec.GetPath(psPosix, true)); }

class FileDialogsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder holding one subfolder and two files. The type list
  // holds two records that are already in generated "name|extensions|code" form.
  FileDialogsTest() : m_dir(zqvtest::MakeTempDir("dialogs")) {
    fs::create_directory(m_dir + "/sub");
    std::ofstream(m_dir + "/report.txt") << "r";
    std::ofstream(m_dir + "/page.html") << "p";
    m_types.Add(UniString("Text Files|.txt|TEXT"));
    m_types.Add(UniString("HTML Files|.htm/.html|MOSS"));
  }

  std::string m_dir;
  UniStringList m_types;
};

// In the open menu the type records start at entry 2. Preselecting text therefore shows as entry
// 2, and choosing entry 3 answers type index 1, the HTML record.
TEST_F(FileDialogsTest, OpenStartsBesideTheFileAndAnswersTheChoice) {
  XScriptedDialogs dialogs;
  bool shownWhileText = true, htmlShownAfterChoice = false;
  // This checks the model's filter as a user would see it: page.html is hidden while the text type
  // is chosen, and visible once HTML is chosen.
  dialogs.script = [&](XFileDialogModel* model) {
    shownWhileText = model->ShowsFile(UniString("page.html"), UniString());
    model->ChooseMenuEntry(3, UniString());
    htmlShownAfterChoice = model->ShowsFile(UniString("page.html"), UniString());
  };
  dialogs.answer.outcome = fdoChosen;
  dialogs.answer.path = m_dir + "/page.html";

  // The location is a file, so the dialog must start in that file's folder.
  XFileSpec spec = At(m_dir + "/report.txt");
  // The index starts at -1 so that the later check proves the call wrote the chosen type into it.
  int index = -1;
  ASSERT_TRUE(spec.SelectFileNameDlg(fdkOpen, &m_types, &index, false, UniString("Pick one"))) << Utf8(spec.ErrorString());
  EXPECT_EQ(dialogs.kind, fdkOpen);
  EXPECT_EQ(dialogs.prompt, "Pick one");
  EXPECT_EQ(dialogs.startFolder, m_dir);
  EXPECT_EQ(dialogs.startMenuIndex, 2);  // report.txt preselects the text record
  EXPECT_FALSE(shownWhileText);
  EXPECT_TRUE(htmlShownAfterChoice);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Native(spec), m_dir + "/page.html");
  EXPECT_EQ(Utf8(spec.ErrorString()), "");

  // "All Readable Files" answers -2; a folder location starts in itself.
  dialogs.script = [](XFileDialogModel* model) { model->ChooseMenuEntry(0, UniString()); };
  // Reuses the same back end and answer, but the location is now a folder.
  XFileSpec folder = At(m_dir + "/sub");
  ASSERT_TRUE(folder.SelectFileNameDlg(fdkOpen, &m_types, &index, false, UniString()));
  EXPECT_EQ(dialogs.startFolder, m_dir + "/sub");
  EXPECT_EQ(index, -2);
}

// In the save menu the types start at entry 0, so entry 1 is HTML itself. When ChooseMenuEntry is
// given a name, it returns that name with its extension swapped for the chosen type's first
// extension (".txt" becomes ".htm").
TEST_F(FileDialogsTest, SaveProposesTheDecodedNameAndAddsTheTypedOne) {
  XScriptedDialogs dialogs;
  std::string renamed;
  dialogs.script = [&](XFileDialogModel* model) {
    renamed = Utf8(model->ChooseMenuEntry(1, UniString(dialogs.proposedName.c_str())));
  };
  dialogs.answer.outcome = fdoChosen;
  dialogs.answer.path = m_dir + "/sub";
  dialogs.answer.name = "new.htm";

  XFileSpec spec = At(m_dir);
  spec.AddFileOrDirName(UniString("50% a/b.txt"));  // stored as "50%25 a%2Fb.txt"
  int index = 0;
  ASSERT_TRUE(spec.SelectFileNameDlg(fdkSave, &m_types, &index, false, UniString())) << Utf8(spec.ErrorString());
  // The proposed name is the stored name decoded: "%25" becomes "%", and the encoded slash appears
  // as ":".
  EXPECT_EQ(dialogs.proposedName, "50% a:b.txt");
  EXPECT_EQ(dialogs.startFolder, m_dir);
  EXPECT_EQ(renamed, "50% a:b.htm");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Native(spec), m_dir + "/sub/new.htm");

  // The save dialog needs types unless its menu is hidden.
  XFileSpec other = At(m_dir + "/x.txt");
  // Records the run count so the next check can show the refused call never reached the back end.
  const int runs = dialogs.runs;
  EXPECT_FALSE(other.SelectFileNameDlg(fdkSave, nullptr, nullptr, false, UniString()));
  EXPECT_EQ(Utf8(other.ErrorString()), "You must specify at least one File Type for 'Save As' dialogs.");
  EXPECT_EQ(dialogs.runs, runs);
  dialogs.script = nullptr;
  // With the menu hidden, no types are needed. The script is cleared and the earlier answer
  // (sub/new.htm) is reused, so the call succeeds.
  EXPECT_TRUE(other.SelectFileNameDlg(fdkSave, nullptr, nullptr, true, UniString()));

  // A name that is no single entry name is refused.
  for (const char* bad : {"x/y", "", ".."}) {
    // Each bad answer must fail and keep the location's old path. A fresh location per name keeps
    // one case from affecting the next.
    dialogs.answer.name = bad;
    XFileSpec kept = At(m_dir + "/x.txt");
    EXPECT_FALSE(kept.SelectFileNameDlg(fdkSave, &m_types, nullptr, false, UniString())) << bad;
    EXPECT_EQ(Utf8(kept.ErrorString()), "Selected Item was not Valid.");
    EXPECT_EQ(Native(kept), m_dir + "/x.txt");
  }
}

// Each case gives either no back end, which exercises the creation failures, or a back end whose
// reply carries error -50. The expected texts show that only the show-error and no-selection
// outcomes append that error; cancelation does not.
TEST_F(FileDialogsTest, FailuresLeaveTheLocation) {
  const struct {
    bool backEnd;
    int kind;
    enumFileDialogOutcome outcome;
    const char* text;
  } cases[] = {
      {false, fdkOpen, fdoChosen, "Could not create Get File Dialog."},
      {false, fdkSave, fdoChosen, "Could not create Put File Dialog."},
      {false, fdkChooseFolder, fdoChosen, "Could not create Choose Folder Dialog."},
      {true, fdkOpen, fdoCanceled, "Dialog Canceled."},
      {true, fdkChooseFolder, fdoCanceled, "Dialog Canceled."},
      {true, fdkOpen, fdoShowError, "Error Showing Dialog; MacError: -50 (Parameter Error)"},
      {true, fdkChooseFolder, fdoNoSelection, "Could not get Selected Folder; MacError: -50 (Parameter Error)"},
      {true, 5, fdoChosen, "Unknown Dialog Type."},
  };
  // A unique_ptr holds each case's back end, so it is uninstalled at the end of its iteration and
  // the next case starts from the previous back end.
  for (const auto& c : cases) {
    std::unique_ptr<XScriptedDialogs> dialogs;
    if (c.backEnd) {
      dialogs.reset(new XScriptedDialogs());
      dialogs->answer.outcome = c.outcome;
      dialogs->answer.err = -50;
      dialogs->answer.path = m_dir + "/page.html";
    }
    // Every case starts at report.txt so the final check can show that a failure leaves the
    // location where it was.
    XFileSpec spec = At(m_dir + "/report.txt");
    // The folder kind goes through SelectDirNameDlg, because SelectFileNameDlg refuses that kind.
    const bool answer = c.kind == fdkChooseFolder
                            ? spec.SelectDirNameDlg(UniString())
                            : spec.SelectFileNameDlg(c.kind, &m_types, nullptr, false, UniString());
    EXPECT_FALSE(answer) << c.text;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.text);
    EXPECT_EQ(Native(spec), m_dir + "/report.txt");
  }
  // The folder kind belongs to SelectDirNameDlg.
  XScriptedDialogs dialogs;
  XFileSpec spec = At(m_dir + "/report.txt");
  // A back end is installed here, so runs staying 0 shows the kind is refused before any dialog is
  // run.
  EXPECT_FALSE(spec.SelectFileNameDlg(fdkChooseFolder, nullptr, nullptr, false, UniString()));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Unknown Dialog Type.");
  EXPECT_EQ(dialogs.runs, 0);
}

// The folder dialog starts in the file's folder, offers an empty type menu, and on success the
// location becomes the chosen folder itself.
TEST_F(FileDialogsTest, ChooseFolder) {
  XScriptedDialogs dialogs;
  dialogs.answer.outcome = fdoChosen;
  dialogs.answer.path = m_dir + "/sub";
  XFileSpec spec = At(m_dir + "/report.txt");
  ASSERT_TRUE(spec.SelectDirNameDlg(UniString("Where?"))) << Utf8(spec.ErrorString());
  EXPECT_EQ(dialogs.kind, fdkChooseFolder);
  EXPECT_EQ(dialogs.prompt, "Where?");
  EXPECT_EQ(dialogs.startFolder, m_dir);
  EXPECT_EQ(dialogs.menuSize, 0u);
  EXPECT_EQ(Native(spec), m_dir + "/sub");
}

}  // namespace
