// docs/functions.md has an entry for every function the plug-in registers:
// its name as a heading and its prototype as the host shows it, read from the
// registration table, so that a new function without an entry fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shell/Registration.h"

namespace {

TEST(FunctionReference, EveryRegisteredFunctionHasItsEntry) {
  std::ifstream file(ZQV_SOURCE_DIR "/docs/functions.md", std::ios::binary);
  ASSERT_TRUE(file) << "docs/functions.md is missing";
  std::ostringstream text;
  text << file.rdbuf();
  const std::string page = text.str();
  std::size_t count = 0;
  const stcPluginFunction* functions = PluginFunctions(&count);
  ASSERT_EQ(count, 13u);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = RegisteredName(functions[i]).GetAnsiString(1).c_str();
    const std::string prototype = RegisteredPrototype(functions[i], false).GetAnsiString(1).c_str();
    EXPECT_NE(page.find("\n## " + name + "\n"), std::string::npos) << name << " has no entry";
    EXPECT_NE(page.find("\n`" + prototype + "`\n"), std::string::npos) << name << ": no prototype " << prototype;
  }
}

}  // namespace
