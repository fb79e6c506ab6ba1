// The salvage of a damaged cache killed at each of its steps, in a child
// "zqvhost console": the entries it recovered are never lost and never moved
// twice, and the notice of the damage reaches the user once, told by the
// next StartupFile (of the next run: the killed one never answered).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"

namespace {

namespace fs = std::filesystem;

class CacheSalvage : public XConsoleTest {
 protected:
  CacheSalvage() : XConsoleTest("salvage") {}

  // The entries of the folder whose name begins so (their companions left
  // out).
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CacheFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
        names.push_back(name);
    }
    return names;
  }

  // The lines a call answers (the console writes one line of the answer
  // per line): those before the answer of an idle message sent after it.
  static std::vector<std::string> Answer(XConsoleChild& child, const std::string& call) {
    std::vector<std::string> lines;
    EXPECT_TRUE(child.Send(call + "\n.idle 0\n"));
    std::string line;
    while (child.ReadLine(&line) && line != "Idle 0.") lines.push_back(line);
    return lines;
  }
};

const int kEntries = 5;

// The cache holds five entries when its header is found to forbid writing
// (damage that leaves every row readable). The run that salvages it is
// killed: holding its locks before it read anything (they drop with it, and
// the next run salvages the file), with the new cache whole under its own
// name only (the next run salvages the damaged file again), between moving
// the damaged file aside and putting the salvage in place (the next run puts
// it in place), or once it is in place, before StartupFile answers. The next run's StartupFile
// tells the damage once, every entry moves once, and the damaged file is
// kept once.
TEST_F(CacheSalvage, TheNoticeAndTheEntriesSurviveKills) {
  const struct stcCase {
    const char* step;
    bool cacheLeft;    // "cache.db" is there after the kill
    bool salvageLeft;  // "cache.db.salvage" is there after the kill
  } cases[] = {{"locked", true, false}, {"committed", true, false}, {"aside", false, true}, {"placed", true, false}};
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.step);
    fs::remove_all(ConfigFolder());
    fs::remove(ShopPath());
    MakeShop();
    {
      auto child = StartChild();
      for (int i = 0; i < kEntries; ++i)
        ASSERT_EQ(child->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"v" + std::to_string(i) + "\";1)"), "OK");
      EXPECT_TRUE(child->Send(".quit\n"));
      ASSERT_EQ(child->Wait(), 0) << ReadErrors();
    }
    {
      // The file's write version, one this SQLite does not know.
      std::fstream file(CachePath(), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(18);
      file.put('\3');
    }

    {
      auto killed = StartChild();
      EXPECT_EQ(killed->Ask(std::string("ZQVTest_StopSalvageAt(\"") + c.step + "\")"), "OK");
      EXPECT_EQ(killed->Ask("ZQVAudit_StartupFile"), "(none)");
      const int status = killed->Wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    EXPECT_EQ(fs::exists(CachePath()), c.cacheLeft);
    EXPECT_EQ(fs::exists(CacheFolder() + "/cache.db.salvage"), c.salvageLeft);

    auto next = StartChild();
    const std::string told = "The audit cache was damaged and has been made anew; 5 cached entries were recovered "
                             "and none was lost. The damaged file was kept as " +
                             CacheFolder() + "/cache.db.bad-";
    const std::vector<std::string> loaded = Answer(*next, "ZQVAudit_StartupFile");
    ASSERT_EQ(loaded.size(), 2u) << ReadErrors();
    EXPECT_EQ(loaded[0], "Shop loaded.");
    EXPECT_EQ(loaded[1].rfind(told, 0), 0u) << loaded[1];
    EXPECT_EQ(Answer(*next, "ZQVAudit_StartupFile"), std::vector<std::string>{"Shop loaded."});
    EXPECT_EQ(MoveWhatIsLeft(*next), "0;0;0;");
    EXPECT_TRUE(next->Send(".quit\n"));
    EXPECT_EQ(next->Wait(), 0) << ReadErrors();

    std::map<std::string, int> logged;
    for (const std::string& value : Column("ZQV Audit Log", "Field Value")) ++logged[value];
    std::map<std::string, int> expected;
    for (int i = 0; i < kEntries; ++i) expected["v" + std::to_string(i)] = 1;
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(Named("cache.db.bad-").size(), 1u);
    EXPECT_FALSE(fs::exists(CacheFolder() + "/cache.db.salvage"));
  }
}

}  // namespace
