// The front database's location through the host call in progress, and the
// relative host paths resolved against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/XFileSpec.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXExprEnv.h"
#include "core/HostCall.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// A host that answers every calculation with one text.
class FakeHost : public fmx::HostBridge {
 public:
  // Narrows each UTF-16 unit to one char, which only preserves ASCII expressions, and keeps the
  // result for checks. It then answers m_answer as text with m_error as the result code, whatever
  // the expression is.
  fmx::errcode Evaluate(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) override {
    ++m_evaluations;
    std::string text;
    for (fmx::uint32 i = 0; i < expression.GetSize(); ++i) {
      fmx::unichar16 unit;
      expression.GetUnicode(&unit, i, 1);
      text += static_cast<char>(unit);
    }
    m_expression = text;
    fmx::TextAutoPtr answer;
    answer->Assign(m_answer.c_str(), fmx::Text::kEncoding_UTF8);
    fmx::LocaleAutoPtr locale;
    result.SetAsText(*answer, *locale);
    return m_error;
  }

  std::string m_answer;
  fmx::errcode m_error = 0;
  int m_evaluations = 0;
  std::string m_expression;
};

// AttachEnvironment returns this value. The fixture installs AttachEnvironment as the call
// record's environment hook, so tests can make attaching fail.
fmx::errcode g_attachError = 0;
fmx::errcode AttachEnvironment(fmx::ExprEnv*) { return g_attachError; }

class FrontDatabase : public ::testing::Test {
 protected:
  // Only Test.fp7 exists in db. The host bridge and the global call record are installed here and
  // cleared in the destructor, so no test leaks them into another.
  FrontDatabase() : m_dir(zqvtest::MakeTempDir("frontdb")) {
    fs::create_directories(m_dir + "/db");
    std::ofstream(m_dir + "/db/Test.fp7") << "x";
    m_record.currentEnv = &AttachEnvironment;
    fmx::SetHostBridge(&m_host);
    gFMX_ExternCallPtr = &m_record;
    g_attachError = 0;
  }
  ~FrontDatabase() override {
    gFMX_ExternCallPtr = nullptr;
    fmx::SetHostBridge(nullptr);
  }

  // The folder of the running executable is the fallback base for relative host paths.
  std::string AppFolder() { return fs::canonical("/proc/self/exe").parent_path().string(); }

  std::string m_dir;
  FakeHost m_host;
  fmx::ExternCallRecord m_record{};
};

// The host answers "filemac:/Linux HD" followed by a native path. The volume name is dropped, and
// the location keeps the "filemac" protocol and that path.
TEST_F(FrontDatabase, TheHostsAnswerParsed) {
  m_host.m_answer = "filemac:/Linux HD" + m_dir + "/db/Test.fp7";
  XFileSpec front = GetFrontDatabaseLocation();
  EXPECT_EQ(m_host.m_expression, "Get(FilePath)");
  EXPECT_EQ(Utf8(front.GetProtocol()), "filemac");
  EXPECT_EQ(Utf8(front.GetPath(psPosix, true)), m_dir + "/db/Test.fp7");

  // Relative host paths are resolved against its folder.
  XFileSpec relative;
  // The protocol matches regardless of case, and both relative forms resolve inside the front
  // database's folder.
  ASSERT_TRUE(relative.Set(UniString("FILEMAC:sub/a.txt")));
  EXPECT_EQ(Utf8(relative.GetPath(psPosix, true)), m_dir + "/db/sub/a.txt");
  ASSERT_TRUE(relative.Set(UniString("file:Other.fp7")));
  EXPECT_EQ(Utf8(relative.GetPath(psPosix, true)), m_dir + "/db/Other.fp7");
}

TEST_F(FrontDatabase, WithoutAnEnvironmentTheLocationIsEmpty) {
  m_host.m_answer = "filemac:/Linux HD" + m_dir + "/db/Test.fp7";
  const struct {
    bool record;
    fmx::errcode attach, evaluate;
  } cases[] = {{false, 0, 0}, {true, 3, 0}, {true, 0, 5}};
  for (const auto& c : cases) {
    gFMX_ExternCallPtr = c.record ? &m_record : nullptr;
    g_attachError = c.attach;
    m_host.m_error = c.evaluate;
    XFileSpec front = GetFrontDatabaseLocation();
    EXPECT_FALSE(front.IsValid(nullptr, nullptr, false)) << c.record << c.attach << c.evaluate;
    EXPECT_EQ(Utf8(front.ErrorString()), "A Path has not been defined.");

    // Relative host paths then fall back to the application's folder.
    XFileSpec relative;
    // With no front database, this host path's colons become "/" under the application's folder.
    ASSERT_TRUE(relative.Set(UniString("FILEMAC:Macintosh HD:Users:x")));
    EXPECT_EQ(Utf8(relative.GetPath(psPosix, true)), AppFolder() + "/Macintosh HD/Users/x");
  }
}

// The host names Gone.fp7, which does not exist, so even a relative "image:" path resolves against
// the application's folder.
TEST_F(FrontDatabase, MissingFrontFileFallsBackToTheApplication) {
  m_host.m_answer = "filemac:/Linux HD" + m_dir + "/db/Gone.fp7";
  XFileSpec relative;
  ASSERT_TRUE(relative.Set(UniString("image:pic.png")));
  EXPECT_EQ(Utf8(relative.GetPath(psPosix, true)), AppFolder() + "/pic.png");
}

// The host's own answer is relative, so it is resolved against the application's folder with a
// single evaluation. The front database is not asked for again while resolving it.
TEST_F(FrontDatabase, RelativeAnswerOfTheHostDoesNotRecurse) {
  m_host.m_answer = "file:Test.fp7";
  XFileSpec front = GetFrontDatabaseLocation();
  EXPECT_EQ(m_host.m_evaluations, 1);
  EXPECT_EQ(Utf8(front.GetPath(psPosix, true)), AppFolder() + "/Test.fp7");

  m_host.m_evaluations = 0;
  // Setting a relative path asks the host exactly once, then falls back to the application's
  // folder.
  XFileSpec relative;
  ASSERT_TRUE(relative.Set(UniString("file:a.txt")));
  EXPECT_EQ(m_host.m_evaluations, 1);
  EXPECT_EQ(Utf8(relative.GetPath(psPosix, true)), AppFolder() + "/a.txt");
}

}  // namespace
