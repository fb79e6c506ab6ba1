// What the tests that drive console children share: a folder of the test's
// own with the preferences folder in it (every child's cache lives there),
// the file "Shop" the children open, and the start of a child.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/support/TestEnv.h"

class XConsoleTest : public ::testing::Test {
 protected:
  explicit XConsoleTest(const char* folder)
      : m_root(zqvtest::MakeTempDir(folder)),
        m_config(m_root + "/config"),
        m_env("XDG_CONFIG_HOME", m_config.c_str()),
        m_display("DISPLAY", nullptr) {
    // A child that dies while a line is on its way must not end the test.
    m_previousPipe = signal(SIGPIPE, SIG_IGN);
  }
  ~XConsoleTest() override { signal(SIGPIPE, m_previousPipe); }

  // "Shop": "Things" (Name, audited) with a record of each name, closed
  // again for the children.
  void MakeShop(const std::vector<std::string>& names = {"one", "two", "three"}) {
    std::unique_ptr<zqvhost::clsDatabaseFile> file;
    ASSERT_EQ(zqvhost::clsDatabaseFile::Create(ShopPath(), &file), "");
    zqvhost::clsFileBuilder builder(*file);
    builder.Table("Things").Field("Name", zqvhost::kValueText).AuditFields();
    builder.Layout("Things", "Things", {"Name"});
    for (const std::string& name : names) builder.Record({{"Name", name}});
    ASSERT_EQ(builder.Error(), "");
  }

  std::string ShopPath() const { return m_root + "/Shop.zqvdb"; }
  std::string ErrorFile() const { return m_root + "/stderr.txt"; }
  std::string ConfigFolder() const { return m_config; }
  std::string CacheFolder() const { return m_config + "/ZQV/ZQV Audit"; }
  std::string CachePath() const { return CacheFolder() + "/cache.db"; }

  // Starts a child and reads its greeting; a run fault, when given, is set
  // before anything opens the cache (a child opens it at its first capture or
  // StartupFile, not when it starts). No child starts while another holds a
  // step (XHold): starting a process takes longer the busier the machine is,
  // and a copy whose capture or move waits for the held step waits only so
  // long (the cache's busy time, the salvage's wait) before it answers an
  // error; a test starts every copy it needs before it holds a step.
  std::unique_ptr<XConsoleChild> StartChild(const std::string& fault = "") {
    EXPECT_EQ(s_holds, 0) << "a copy started while another holds a step: start it before the hold";
    auto child = std::make_unique<XConsoleChild>(ShopPath(), ErrorFile());
    std::string greeting;
    EXPECT_TRUE(child->Started());
    EXPECT_TRUE(child->ReadLine(&greeting));
    EXPECT_EQ(greeting, "File \"Shop\" is open; type .help for the commands.") << ReadErrors();
    if (!fault.empty()) {
      EXPECT_EQ(child->Ask("ZQVTest_RunFault(\"" + fault + "\")"), "OK");
    }
    return child;
  }

  // What the children wrote to their error output.
  std::string ReadErrors() const {
    std::string text;
    if (FILE* f = fopen(ErrorFile().c_str(), "rb")) {
      char chunk[4096];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
      fclose(f);
    }
    return text;
  }

  // The values of one field of one of the file's tables (the file is opened
  // while no child runs).
  std::vector<std::string> Column(const std::string& table, const std::string& field) {
    return e2e::ClosedFileColumn(ShopPath(), table, field);
  }

  // A function's whole answer on one line, its lines joined by " | ".
  static std::string AskAll(XConsoleChild& child, const std::string& calculation) {
    return child.Ask("Substitute ( " + calculation + " ; \"\xC2\xB6\" ; \" | \" )");
  }

  // Quits a child and expects it to end well.
  static void Quit(XConsoleChild& child) {
    child.Send(".quit\n");
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // Has a child move the cache's entries batch by batch until a batch moves
  // nothing (2,000 batches at most); answers that batch's "ZQVTest_Move".
  static std::string MoveWhatIsLeft(XConsoleChild& child) {
    std::string answer;
    for (int i = 0; i < 2000; ++i) {
      answer = child.Ask("ZQVTest_Move(0)");
      if (answer.rfind("0;", 0) == 0) break;
    }
    return answer;
  }

  // The names of a list, each after a blank, for a failure's message.
  static std::string Listed(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) text += " " + name;
    return text;
  }

  // A child holds the next time its mover (or capture) reaches the step (or
  // its salvage, with "ZQVTest_SalvageAt"); the line that gets it there is
  // sent (not waited for) and the test goes on once it holds, whatever the
  // timing. Release lets it go on. From its start to its release (or its
  // end) no child starts (StartChild): what runs while a step is held is
  // what the other copies do, never a process's start.
  class XHold {
   public:
    XHold(XConsoleChild& child, const std::string& step, const std::string& line,
          const std::string& function = "ZQVTest_HoldAt")
        : m_folder(zqvtest::MakeTempDir("hold")), m_child(child) {
      ++s_holds;
      EXPECT_EQ(child.Ask(function + "(\"" + step + "\";\"" + m_folder + "\")"), "OK");
      EXPECT_TRUE(child.Send(line + "\n"));
      for (int i = 0; i < 3000 && !std::filesystem::exists(m_folder + "/held"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      m_held = std::filesystem::exists(m_folder + "/held");
      EXPECT_TRUE(m_held) << step << " never reached";
    }
    ~XHold() { Ended(); }
    XHold(const XHold&) = delete;
    XHold& operator=(const XHold&) = delete;
    // Lets the copy go on, without waiting for its answer.
    void Go() {
      std::ofstream(m_folder + "/go").put('1');
      Ended();
    }
    // Lets the copy go on; answers the held line's answer.
    std::string Release() {
      Go();
      std::string answer;
      if (!m_child.ReadLine(&answer)) return "(none)";
      return answer;
    }
   private:
    // The hold no longer keeps children from starting.
    void Ended() {
      if (m_counted) --s_holds;
      m_counted = false;
    }
    std::string m_folder;
    XConsoleChild& m_child;
    bool m_held = false;
    bool m_counted = true;
  };

 private:
  std::string m_root, m_config;
  zqvtest::ScopedEnv m_env;
  zqvtest::ScopedEnv m_display;  // no window can open in a child
  void (*m_previousPipe)(int) = SIG_DFL;
  // The holds (XHold) not yet released in this test.
  static inline int s_holds = 0;
};
