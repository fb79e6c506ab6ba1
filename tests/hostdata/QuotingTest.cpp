// Names and values into SQL statements and calculations: the quoting itself,
// and that what goes in through it comes back unchanged from the host on
// every host version.
#include "hostdata/Quoting.h"

#include <gtest/gtest.h>

#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::U;
using hostdatatest::U8;

class Quoting : public hostdatatest::XHostDataTest {};

TEST_F(Quoting, NamesTextsAndCalculationTexts) {
  EXPECT_EQ(U8(SQLName(U("Invoices"))), "\"Invoices\"");
  EXPECT_EQ(U8(SQLName(U("Say \"Hi\""))), "\"Say \"\"Hi\"\"\"");
  EXPECT_EQ(U8(SQLName(UniString())), "\"\"");
  EXPECT_EQ(U8(SQLName(U("it's a\\b"))), "\"it's a\\b\"");

  EXPECT_EQ(U8(CalcText(U("Say \"Hi\" a\\b ¶ \r"))), "\"Say \\\"Hi\\\" a\\\\b \\¶ \r\"");
  EXPECT_EQ(U8(CalcText(UniString())), "\"\"");

  struct {
    const char* profile;
    const char* text;
    const char* escaped;
  } const cases[] = {
      {"10", "it's", "it''s"},
      {"11", "it's", "it''s"},
      {"10", "a\\b'c", "a\\\\b''c"},  // hosts before 11 read a backslash as an escape
      {"11", "a\\b'c", "a\\b''c"},
      {"10", "100% _x_ \"q\"", "100% _x_ \"q\""},
      {"10", "", ""},
      {"12", "", ""},
  };
  for (const auto& c : cases) {
    UseProfile(c.profile);
    EXPECT_EQ(U8(EscapeSQL(U(c.text))), c.escaped) << c.profile << " " << c.text;
    EXPECT_EQ(U8(SQLText(U(c.text))), std::string("'") + c.escaped + "'");
  }
}

// Texts that would end or change a statement or calculation if they went in
// as they are.
const char* const kAwkward[] = {"it's", "Say \"Hi\"", "a\\b", "trailing \\", "\\'", "''", "pil¶crow \\¶",
                                "two\rlines", "", "ünïcödé 😀"};

TEST_F(Quoting, ValuesComeBackFromTheHostsSqlUnchanged) {
  Open(kFixtureTwoOccurrences, "Sales");
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    UseProfile(profile);
    for (const char* text : kAwkward) {
      SCOPED_TRACE(profile + " " + text);
      UniString answer;
      ASSERT_EQ(U8(DoSQL(env, U("insert into \"Notes\" (\"Note\") values (") + SQLText(U(text)) + U(")"), &answer, 44,
                         13, false, false)),
                "");
      ASSERT_EQ(U8(DoSQL(env, U("select \"Note\" from \"Notes\" where \"Note\" = ") + SQLText(U(text)), &answer,
                         0xE700, 0xE701, false, false)),
                "");
      EXPECT_EQ(U8(answer).substr(0, U8(answer).find("\xEE\x9C\x81")), text);
    }
  }
}

TEST_F(Quoting, TextsComeBackFromTheHostsCalculationsUnchanged) {
  Open(kFixtureTwoOccurrences, "Sales");
  for (const char* text : kAwkward) {
    UniString answer;
    EXPECT_EQ(U8(DoEvaluate(env, CalcText(U(text)), &answer, true)), "") << text;
    EXPECT_EQ(U8(answer), text);
  }
}

}  // namespace
