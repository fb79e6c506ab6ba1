// A notice of the cache told by an answer, with the run killed before the
// plug-in's next call, in a child "zqvhost console": the host may never have
// shown that answer, so the next run tells it again; once a call has
// followed the answer, the notice is gone for every later run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"

namespace {

const char kNotice[] = "Kept for the user.";

class NoticeKills : public XConsoleTest {
 protected:
  NoticeKills() : XConsoleTest("notice") {}

  // StartupFile's answer, its lines as many as expected, read without
  // sending anything after the call.
  static std::vector<std::string> Loaded(XConsoleChild& child, size_t lines) {
    std::vector<std::string> answer;
    EXPECT_TRUE(child.Send("ZQVAudit_StartupFile\n"));
    std::string line;
    while (answer.size() < lines && child.ReadLine(&line)) answer.push_back(line);
    return answer;
  }

  static void Killed(XConsoleChild& child) {
    child.Kill();
    const int status = child.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
};

// Killed right after the answer that told it, the notice is told by the next
// run too; killed after an idle message that followed the answer, it is not.
TEST_F(NoticeKills, ToldNoticesSurviveKillsUntilTheNextCall) {
  MakeShop();
  const std::vector<std::string> told = {"Shop loaded.", kNotice};
  {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVAudit_StartupFile"), "Shop loaded.");  // opens the cache
    EXPECT_EQ(child->Ask(std::string("ZQVTest_CacheSQL(\"INSERT INTO \\\"ZQV Cache Notices\\\" (\\\"Notice\\\") "
                                     "VALUES ('") +
                         kNotice + "')\")"),
              "");
    EXPECT_EQ(Loaded(*child, 2), told) << ReadErrors();
    Killed(*child);
  }
  {
    auto child = StartChild();
    EXPECT_EQ(Loaded(*child, 2), told) << ReadErrors();
    EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    Killed(*child);
  }
  auto child = StartChild();
  EXPECT_EQ(Loaded(*child, 1), std::vector<std::string>{"Shop loaded."});
  EXPECT_EQ(child->Ask("ZQVTest_CacheSQL(\"SELECT count(*) FROM \\\"ZQV Cache Notices\\\"\")"), "0");
  EXPECT_TRUE(child->Send(".quit\n"));
  EXPECT_EQ(child->Wait(), 0) << ReadErrors();
}

}  // namespace
