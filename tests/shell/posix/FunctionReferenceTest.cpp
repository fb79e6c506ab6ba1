// docs/functions.md has an entry for every function the plug-in registers:
// its name as a heading and its prototype as the host shows it, read from the
// registration table, so that a new function without an entry fails here.
// It also quotes every error text the functions' own sources build, so that
// a new error text without its line on the page fails here too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Registration.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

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

// The table of argument counts gives, for every registered function, the
// fewest and the most arguments it is registered with ("any" for no limit).
TEST(FunctionReference, ArgumentCountsAreTheRegisteredOnes) {
  const std::string page = ReadFile(ZQV_SOURCE_DIR "/docs/functions.md");
  ASSERT_FALSE(page.empty()) << "docs/functions.md is missing";
  static const std::regex row(R"(\n\| `(ZQVAudit_\w+)` \| (\d+) \| (\d+|any) \|)");
  std::map<std::string, std::pair<std::string, std::string>> counts;
  for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
    EXPECT_TRUE(counts.emplace((*it)[1], std::make_pair((*it)[2], (*it)[3])).second) << (*it)[1] << " twice";
  std::size_t count = 0;
  const stcPluginFunction* functions = PluginFunctions(&count);
  EXPECT_EQ(counts.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = RegisteredName(functions[i]).GetAnsiString(1).c_str();
    const auto found = counts.find(name);
    if (found == counts.end()) {
      ADD_FAILURE() << name << " has no row of argument counts";
      continue;
    }
    EXPECT_EQ(found->second.first, std::to_string(functions[i].minArgs)) << name;
    EXPECT_EQ(found->second.second, functions[i].maxArgs < 0 ? "any" : std::to_string(functions[i].maxArgs)) << name;
  }
}

// One statement of a source: its code with the string literals taken out
// (each shows as ""), and the literals, adjacent ones joined, escapes read.
struct stcStatement {
  std::string code;
  std::vector<std::string> literals;
};

// The statements of a C++ source, cut at ";", "{" and "}"; comments and
// preprocessor lines are left out.
std::vector<stcStatement> Statements(const std::string& source) {
  std::vector<stcStatement> statements(1);
  bool lastWasLiteral = false;
  std::size_t i = 0;
  const std::size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    if (c == '#') {
      std::size_t start = i;
      while (start > 0 && (source[start - 1] == ' ' || source[start - 1] == '\t')) --start;
      if (start == 0 || source[start - 1] == '\n') {
        // To the end of the line and its continuations.
        while (i < n && source[i] != '\n') i += source[i] == '\\' ? 2 : 1;
        continue;
      }
    }
    if (c == '\'') {
      ++i;
      while (i < n && source[i] != '\'') i += source[i] == '\\' ? 2 : 1;
      ++i;
      statements.back().code += "'c'";
      lastWasLiteral = false;
      continue;
    }
    if (c == '"') {
      std::string literal;
      const bool raw = i > 0 && source[i - 1] == 'R';
      if (raw) {
        const std::size_t open = source.find('(', i);
        const std::string end = ")" + source.substr(i + 1, open - i - 1) + "\"";
        const std::size_t close = source.find(end, open);
        literal = source.substr(open + 1, close - open - 1);
        i = close + end.size();
      } else {
        for (++i; i < n && source[i] != '"'; ++i) {
          if (source[i] != '\\') {
            literal += source[i];
            continue;
          }
          const char e = source[++i];
          literal += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
        ++i;
      }
      stcStatement& statement = statements.back();
      if (lastWasLiteral) {
        statement.literals.back() += literal;
      } else {
        statement.literals.push_back(literal);
        statement.code += "\"\"";
      }
      lastWasLiteral = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) lastWasLiteral = false;
    if (c == ';' || c == '{' || c == '}') {
      statements.emplace_back();
    } else {
      statements.back().code += c;
    }
    ++i;
  }
  return statements;
}

bool BeginsAsError(const std::string& text) {
  return text.compare(0, 5, "ERROR") == 0 || text.compare(0, 6, "Error:") == 0;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A piece of an error text the page is to quote: words, not a separator.
bool IsQuotable(const std::string& piece) {
  int letters = 0;
  for (char c : piece) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
  return letters >= 4 && piece.find(' ') != std::string::npos;
}

// Runs of blanks and line ends as one blank, and markdown's escapes read, so
// that a quote may wrap at any blank.
std::string Flattened(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '|' || text[i + 1] == '\\')) c = text[++i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

// Whether the page quotes a piece; the page writes the host application's
// name as "[host]", and a piece may show it in place of one of its words.
bool Quotes(const std::string& page, const std::string& piece) {
  const std::string flat = Flattened(piece);
  if (page.find(flat) != std::string::npos) return true;
  for (std::size_t i = 0; i < flat.size();) {
    if (!std::isalpha(static_cast<unsigned char>(flat[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < flat.size() && std::isalpha(static_cast<unsigned char>(flat[end]))) ++end;
    if (page.find(flat.substr(0, i) + "[host]" + flat.substr(end)) != std::string::npos) return true;
    i = end;
  }
  return false;
}

// The error texts of the thirteen functions' own sources: the literals of
// the statements that build an error answer (a text beginning "ERROR" or
// "Error:", one handed to Failure, Fail, RecordError or SetError, one put
// after a function's error prefix or before a lower part's reason, a reason
// of a missing or invalid model entry), and the named constants such a
// statement uses. Lines of the debug log and messages are not answers.
TEST(FunctionReference, EveryErrorTextOfTheFunctionsIsQuoted) {
  const std::filesystem::path top(ZQV_SOURCE_DIR);
  const std::string page = Flattened(ReadFile(top / "docs/functions.md"));
  ASSERT_FALSE(page.empty()) << "docs/functions.md is missing";
  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(top / "audit/functions")) {
    if (entry.path().extension() == ".cpp") sources.push_back(entry.path());
  }
  for (const char* file : {"shell/Configure.cpp", "shell/Callbacks.cpp", "callframe/CallbackFrame.cpp",
                           "callframe/FunctionResult.cpp"})
    sources.push_back(top / file);
  // Texts of an error statement that only ever reach the debug log.
  const std::set<std::string> kDebugLogOnly = {"the answer has ", " lines for ", " custom fields."};

  static const std::regex constant(R"(^\s*(static\s+)?const\s+char\s*(\*\s*const\s+)?(k\w+)\s*(\[\s*\])?\s*=\s*""\s*$)");
  static const std::regex identifier(R"(\bk\w+)");
  static const std::regex onReason(R"(\+\s*\w*(error|Error|reason)\b|\w(error|Error)\s*=[^=])");
  std::size_t checked = 0;
  for (const std::filesystem::path& path : sources) {
    const std::string source = ReadFile(path);
    ASSERT_FALSE(source.empty()) << path;
    const std::vector<stcStatement> statements = Statements(source);
    std::map<std::string, std::string> constants;
    for (const stcStatement& s : statements) {
      std::smatch match;
      if (s.literals.size() == 1 && std::regex_match(s.code, match, constant)) constants[match[3]] = s.literals[0];
    }
    for (const stcStatement& s : statements) {
      const std::string& code = s.code;
      if (Contains(code, "DebugOutput(") || Contains(code, ".Output(") || Contains(code, "Warn(") ||
          Contains(code, "Trace(") || Contains(code, "MessageDialog("))
        continue;
      std::vector<std::string> pieces = s.literals;
      for (auto it = std::sregex_iterator(code.begin(), code.end(), identifier); it != std::sregex_iterator(); ++it) {
        const auto found = constants.find(it->str());
        if (found != constants.end() && !std::regex_match(code, constant)) pieces.push_back(found->second);
      }
      bool error = Contains(code, "Failure(") || Contains(code, "Fail(") || Contains(code, "RecordError(") ||
                   Contains(code, "SetError(") || Contains(code, "prefix +") || Contains(code, "case tlMissing") ||
                   Contains(code, "case tlInvalid") || std::regex_search(code, onReason);
      for (const std::string& piece : pieces) error = error || BeginsAsError(piece);
      if (!error) continue;
      for (const std::string& piece : pieces) {
        if (!IsQuotable(piece) || kDebugLogOnly.count(piece)) continue;
        ++checked;
        EXPECT_TRUE(Quotes(page, piece)) << path.filename().string() << ": docs/functions.md does not quote \""
                                         << piece << "\"";
      }
    }
  }
  // The reading of the sources found their error texts at all.
  EXPECT_GT(checked, 100u);
}

}  // namespace
