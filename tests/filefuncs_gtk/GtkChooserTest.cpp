// File_SelectFileWithDialog and File_SelectFolderWithDialog on the GTK file
// chooser under a real display: a script acts on the chooser as a user would,
// and the function answers the choice.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "files/FileDialogBackEnd.h"
#include "files/gtk/GtkFileDialogs.h"
#include "gtkcommon/GtkStartup.h"
#include "tests/filefuncs/FileFuncCallTest.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

#ifndef ZQV_SCREENSHOT_DIR
// The screenshot folder defaults to the current folder when the build defines none.
#define ZQV_SCREENSHOT_DIR "."
#endif

namespace fs = std::filesystem;

namespace {

// Runs the main loop until the condition holds (false after five seconds).
bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(10000);
  }
  return true;
}

// The string returned by gtk_file_chooser_get_filename must be freed with g_free; a NULL (nothing
// chosen) becomes an empty text.
std::string Filename(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  const std::string text = name ? name : "";
  g_free(name);
  return text;
}

std::string CurrentFolder(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_current_folder(chooser);
  const std::string text = name ? name : "";
  g_free(name);
  return text;
}

// Saves what the dialog shows as a PNG in the screenshot folder.
bool Screenshot(GtkWidget* dialog, const std::string& name) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  if (!window) return false;
  WaitUntil([] { return true; });
  // The whole window is grabbed, from its origin to its full width and height.
  GdkPixbuf* pixels =
      gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  if (!pixels) return false;
  g_mkdir_with_parents(ZQV_SCREENSHOT_DIR, 0755);
  const std::string path = std::string(ZQV_SCREENSHOT_DIR) + "/" + name + ".png";
  const bool saved = gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr) != FALSE;
  g_object_unref(pixels);
  return saved;
}

class GtkChooserTest : public filefunctest::FileFuncCallTest {
 protected:
  void SetUp() override {
    // These are set before GTK starts: local file access only, no accessibility bridge, and
    // GSettings kept in memory so the user's settings are never read or written.
    setenv("GIO_USE_VFS", "local", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // A missing display fails SetUp, so the test body does not run.
    ASSERT_TRUE(EnsureGtkStarted()) << "needs an X display (the test command runs xvfb-run)";
    // The back end in use is kept so TearDown can put it back after the GTK one replaces it.
    m_previous = GetFileDialogBackEnd();
    UseGtkFileDialogs();
    fs::create_directories(Path("start/sub"));
    zqvtest::WriteBytes(Path("start/report.txt"), "r");
  }
  void TearDown() override {
    // The script is cleared so that a later test never runs a lambda whose captured locals are
    // gone.
    SetGtkFileDialogScript(nullptr);
    SetFileDialogBackEnd(m_previous);
  }

 private:
  XFileDialogBackEnd* m_previous = nullptr;
};

TEST_F(GtkChooserTest, AFileChosenInTheChooser) {
  const std::string target = Path("start/report.txt");
  bool started = false, selected = false, shot = false;
  std::string title;
  SetGtkFileDialogScript([&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The folder given as the function's first argument must become the chooser's current folder;
    // each wait runs the main loop for up to five seconds.
    started = WaitUntil([&] { return CurrentFolder(chooser) == Path("start"); });
    title = gtk_window_get_title(GTK_WINDOW(dialog)) ? gtk_window_get_title(GTK_WINDOW(dialog)) : "";
    gtk_file_chooser_select_filename(chooser, target.c_str());
    selected = WaitUntil([&] { return Filename(chooser) == target; });
    shot = Screenshot(dialog, "file-function-chooser");
    // Accepting ends the dialog, so the function called below can answer the chosen file.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  EXPECT_EQ(Call(2115, {Path("start"), std::string(" Choose the report ")}), target);
  EXPECT_TRUE(started);
  EXPECT_TRUE(selected);
  EXPECT_TRUE(shot);
  EXPECT_EQ(title, "Choose the report");  // the prompt, trimmed, is the chooser's title
}

TEST_F(GtkChooserTest, AFolderChosenAndCancelled) {
  const std::string sub = Path("start/sub");
  SetGtkFileDialogScript([&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    WaitUntil([&] { return CurrentFolder(chooser) == Path("start"); });
    gtk_file_chooser_select_filename(chooser, sub.c_str());
    WaitUntil([&] { return Filename(chooser) == sub; });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  // A chosen folder is answered with a trailing slash.
  EXPECT_EQ(Call(2116, {Path("start")}), sub + "/");

  // A script that cancels at once, without selecting anything.
  SetGtkFileDialogScript([](GtkWidget* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); });
  EXPECT_EQ(Call(2116, {Path("start")}), "");
  // On cancel, the folder function answers an empty text, while the file function answers an
  // error.
  EXPECT_EQ(Call(2115, {Path("start")}), "ERROR: File_SelectFileWithDialog: Dialog Canceled.");
}

}  // namespace
