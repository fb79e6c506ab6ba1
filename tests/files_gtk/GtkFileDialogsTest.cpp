// XFileSpec's dialogs on the GTK file chooser, under a real display: a script
// acts on the chooser as a user would (picks a type, a file or a folder, or
// cancels) and the operation answers what was chosen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/FileDialogBackEnd.h"
#include "files/XFileSpec.h"
#include "files/gtk/GtkFileDialogs.h"
#include "files/posix/PosixPath.h"
#include "gtkcommon/GtkStartup.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// Wraps a native POSIX path in an FSRef and hands its address to Set. Each test starts its dialog
// from such a spec: its folder is where the Open and Choose Folder dialogs start, and its file
// name picks the preselected type.
XFileSpec At(const std::string& native) {
  XFileSpec spec;
  FSRef ref{native};
  spec.Set(&ref);
  return spec;
}

// Keeps GTK away from the session bus, the settings daemon and the
// accessibility bridge, which a test display does not have.
void QuietEnvironment() {
  // The last argument 1 overwrites any value already in the environment; SetUp calls this before
  // EnsureGtkStarted so that GTK sees these values when it starts.
  setenv("GIO_USE_VFS", "local", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
}

// Runs the main loop until the condition holds (false after five seconds).
bool WaitUntil(const std::function<bool()>& condition) {
  // steady_clock is used so that a change to the wall clock can neither stretch nor cut the
  // five-second limit.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // Sleeps 10 ms between rounds so the loop does not spin; that allows about 500 rounds in the
    // five seconds, plus the time spent on events.
    g_usleep(10000);
  }
  return true;
}

// GTK returns a newly allocated string or null. Null becomes "", so a comparison with a path
// simply fails until the chooser has a selection. The copy is released once it has been turned
// into a std::string.
std::string Filename(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  const std::string text = name ? name : "";
  g_free(name);
  return text;
}

// Reads the folder the same way; it stays "" until the chooser has settled on one, which is why
// the scripts poll it with WaitUntil.
std::string CurrentFolder(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_current_folder(chooser);
  const std::string text = name ? name : "";
  g_free(name);
  return text;
}

// Copies the chooser's filters in the order the chooser lists them. Only the list cells are freed;
// the filters stay with the chooser.
std::vector<GtkFileFilter*> Filters(GtkFileChooser* chooser) {
  std::vector<GtkFileFilter*> filters;
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* item = list; item; item = item->next) filters.push_back(GTK_FILE_FILTER(item->data));
  g_slist_free(list);
  return filters;
}

// Fills in only the display name, so only the filter's name patterns can match; every other field
// of the zero-initialised info stays empty.
bool Admits(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info = {};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info) != FALSE;
}

// Without a display every dialog answers that it could not be made. In a fresh
// process, where no other test has started GTK before, whatever their order.
TEST(GtkFileDialogsNoDisplayTest, AnswersCouldNotCreate) {
  // The threadsafe style starts the test binary afresh for the child, so GTK starts there from
  // nothing. The child asks all three dialogs in turn and exits 0 only if the three error strings
  // match exactly. Its answers are written to stderr, and the empty matcher accepts whatever
  // stderr holds.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        UseGtkFileDialogs();
        UniStringList types;
        types.Add(UniString("Text Files|.txt|TEXT"));
        XFileSpec spec = At(zqvtest::MakeTempDir("gtk-nodisplay"));
        std::string answers;
        answers += spec.SelectFileNameDlg(0, &types, nullptr, false, UniString()) ? "chosen" : "";
        answers += Utf8(spec.ErrorString()) + "\n";
        answers += spec.SelectFileNameDlg(1, &types, nullptr, false, UniString()) ? "chosen" : "";
        answers += Utf8(spec.ErrorString()) + "\n";
        answers += spec.SelectDirNameDlg(UniString()) ? "chosen" : "";
        answers += Utf8(spec.ErrorString()) + "\n";
        const bool expected = answers ==
                              "Could not create Get File Dialog.\n"
                              "Could not create Put File Dialog.\n"
                              "Could not create Choose Folder Dialog.\n";
        std::fputs(answers.c_str(), stderr);
        std::exit(expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Each test gets a fresh temp folder holding sub, report.txt and page.html, and two type records
// in m_types. A test is skipped when GTK cannot start.
class GtkFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietEnvironment();
    if (!EnsureGtkStarted()) GTEST_SKIP() << "no display";
    UseGtkFileDialogs();
    m_dir = zqvtest::MakeTempDir("gtk-dialogs");
    fs::create_directory(m_dir + "/sub");
    std::ofstream(m_dir + "/report.txt") << "r";
    std::ofstream(m_dir + "/page.html") << "p";
    // A record is text in three parts split by '|': the name the chooser shows as a filter,
    // extensions separated by '/', and a third field.
    m_types.Add(UniString("Text Files|.txt|TEXT"));
    m_types.Add(UniString("HTML Files|.htm/.html|MOSS"));
  }
  // Clears the script and the back end, because the script is a lambda that captures this test's
  // locals by reference, and those are gone once the test ends.
  void TearDown() override {
    SetGtkFileDialogScript(nullptr);
    SetFileDialogBackEnd(nullptr);
  }

  std::string m_dir;
  UniStringList m_types;
};

// The script records what the chooser shows, picks the HTML filter, selects page.html and accepts.
// Each captured flag starts at the opposite of the expected value, so a script that never runs
// fails the checks.
TEST_F(GtkFileDialogsTest, OpenAnswersTheScriptedChoice) {
  std::vector<std::string> names;
  GtkFileFilter* initial = nullptr;
  std::vector<GtkFileFilter*> filters;
  bool separatorAdmits = true, textAdmitsTxt = false, textAdmitsHtml = true, selected = false;
  const std::string target = m_dir + "/page.html";
  SetGtkFileDialogScript([&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    filters = Filters(chooser);
    for (GtkFileFilter* filter : filters) names.push_back(gtk_file_filter_get_name(filter));
    initial = gtk_file_chooser_get_filter(chooser);
    // The script acts only when the expected four filters exist; any other list fails the
    // assertions after the dialog instead of indexing out of range here.
    if (filters.size() == 4) {
      separatorAdmits = Admits(filters[1], "report.txt");
      textAdmitsTxt = Admits(filters[2], "report.TXT");
      textAdmitsHtml = Admits(filters[2], "page.html");
      gtk_file_chooser_set_filter(chooser, filters[3]);  // the user picks "HTML Files"
    }
    // Selection is applied asynchronously, so the script waits until the filename reads back as
    // the target before it accepts.
    gtk_file_chooser_select_filename(chooser, target.c_str());
    selected = WaitUntil([&] { return Filename(chooser) == target; });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });

  XFileSpec spec = At(m_dir + "/report.txt");
  // -1 fails the check unless the dialog writes the index. The expected 1 is the position of the
  // HTML record in m_types, not of its filter in the chooser, which is 3.
  int index = -1;
  ASSERT_TRUE(spec.SelectFileNameDlg(0, &m_types, &index, false, UniString("Pick a page")))
      << Utf8(spec.ErrorString());
  EXPECT_EQ(names, (std::vector<std::string>{"All Readable Files", "-", "Text Files", "HTML Files"}));
  ASSERT_EQ(filters.size(), 4u);
  EXPECT_EQ(initial, filters[2]);  // report.txt preselects the text record
  // The "-" entry admits nothing, and the text filter matches the extension regardless of case, so
  // report.TXT passes while page.html does not.
  EXPECT_FALSE(separatorAdmits);
  EXPECT_TRUE(textAdmitsTxt);
  EXPECT_FALSE(textAdmitsHtml);
  EXPECT_TRUE(selected);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), target);
}

// The Save dialog proposes the spec's last name and shows only the two records, so filters[1] is
// HTML. Choosing it swaps the extension for .htm, the HTML record's first extension. The script
// then moves into sub before accepting, so the answer is sub joined with the renamed file.
TEST_F(GtkFileDialogsTest, SaveRenamesOnTypeChoiceAndAddsTheName) {
  std::string proposed, renamed;
  bool confirms = false, moved = false;
  SetGtkFileDialogScript([&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    proposed = name ? name : "";
    g_free(name);
    confirms = gtk_file_chooser_get_do_overwrite_confirmation(chooser) != FALSE;
    const std::vector<GtkFileFilter*> filters = Filters(chooser);
    if (filters.size() == 2) gtk_file_chooser_set_filter(chooser, filters[1]);
    // The name is read again after the filter change to catch the rename the dialog made.
    name = gtk_file_chooser_get_current_name(chooser);
    renamed = name ? name : "";
    g_free(name);
    gtk_file_chooser_set_current_folder(chooser, (m_dir + "/sub").c_str());
    moved = WaitUntil([&] { return CurrentFolder(chooser) == m_dir + "/sub"; });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });

  XFileSpec spec = At(m_dir);
  spec.AddFileOrDirName(UniString("my a/b.txt"));  // shown decoded: "my a:b.txt"
  // Starting at 0, only a write of 1 by the dialog passes.
  int index = 0;
  ASSERT_TRUE(spec.SelectFileNameDlg(1, &m_types, &index, false, UniString())) << Utf8(spec.ErrorString());
  EXPECT_EQ(proposed, "my a:b.txt");
  EXPECT_TRUE(confirms);
  EXPECT_EQ(renamed, "my a:b.htm");
  EXPECT_TRUE(moved);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), m_dir + "/sub/my a:b.htm");
}

TEST_F(GtkFileDialogsTest, ChooseFolderAndCancel) {
  bool ready = false;
  const std::string sub = m_dir + "/sub";
  SetGtkFileDialogScript([&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Waiting for m_dir shows that the dialog opens in the folder holding the spec's file, not in
    // the file itself.
    ready = WaitUntil([&] { return CurrentFolder(chooser) == m_dir; });
    gtk_file_chooser_select_filename(chooser, sub.c_str());
    ready = ready && WaitUntil([&] { return Filename(chooser) == sub; });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  XFileSpec spec = At(m_dir + "/report.txt");
  ASSERT_TRUE(spec.SelectDirNameDlg(UniString("Where to?"))) << Utf8(spec.ErrorString());
  EXPECT_TRUE(ready);
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), sub);

  // The script stays set until TearDown, so this one cancel serves both dialogs below. Each
  // answers false with "Dialog Canceled." and leaves kept's path as it was.
  SetGtkFileDialogScript([](GtkWidget* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); });
  XFileSpec kept = At(m_dir + "/report.txt");
  EXPECT_FALSE(kept.SelectDirNameDlg(UniString()));
  EXPECT_EQ(Utf8(kept.ErrorString()), "Dialog Canceled.");
  EXPECT_FALSE(kept.SelectFileNameDlg(0, &m_types, nullptr, false, UniString()));
  EXPECT_EQ(Utf8(kept.ErrorString()), "Dialog Canceled.");
  EXPECT_EQ(Utf8(kept.GetPath(psPosix, true)), m_dir + "/report.txt");
}

}  // namespace
