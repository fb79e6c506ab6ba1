#include "gtkcommon/GtkStartup.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

TEST(GtkStartup, StartsOnceOnTheDisplayAndOnlyOnX11) {
  ASSERT_TRUE(EnsureGtkStarted()) << "needs an X display (the test command runs xvfb-run)";
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(display), "GdkX11Display");
  EXPECT_TRUE(EnsureGtkStarted());
  EXPECT_EQ(gdk_display_get_default(), display);
}

TEST(GtkStartup, LeavesTheProcessLocaleAlone) {
  // A fresh process, so that GTK really starts here, with a locale in the
  // environment that the process has not chosen.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "C.UTF-8", 1);
        std::string const before = setlocale(LC_ALL, nullptr);
        bool const started = EnsureGtkStarted();
        std::exit(started && before == setlocale(LC_ALL, nullptr) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(GtkStartup, AnswersFalseWithoutADisplayAndRetriesLater) {
  // A fresh process, so that no earlier test has started GTK already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string const saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        unsetenv("DISPLAY");
        bool const unset = EnsureGtkStarted();
        setenv("DISPLAY", ":8765", 1);  // no server answers there
        bool const absent = EnsureGtkStarted();
        setenv("DISPLAY", saved.c_str(), 1);
        bool const present = !saved.empty() && EnsureGtkStarted();
        std::exit(!unset && !absent && present ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
