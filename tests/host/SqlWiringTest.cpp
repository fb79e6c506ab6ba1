// The host's SQL through the SDK layer: ExprEnv::ExecuteSQL with the caller's
// separators, ExprEnv::ExecuteFileSQL with rows of values, their errors, and
// the switch that makes the file SQL answer as a host without it.
#include <gtest/gtest.h>

#include "host/Fixtures.h"
#include "host/HostCallbacks.h"
#include "host/SqlWiring.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

fmx::Text T(const std::string& s) {
  fmx::Text t;
  t.Assign(s.c_str(), static_cast<fmx::uint32>(s.size()), fmx::Text::kEncoding_UTF8);
  return t;
}

class HostSql : public ::testing::Test {
 protected:
  HostSql() : bridge(registry), calc(bridge, settings, registry, files), sql(bridge, calc, files) {
    settings.SetClock(1718460309);  // 2024-06-15 14:05:09 UTC (TZ is UTC in tests)
    const std::string folder = zqvtest::MakeTempDir("hostsql");
    std::unique_ptr<clsDatabaseFile> file;
    EXPECT_EQ("", CreateFixture(kFixtureTwoOccurrences, folder + "/Sales.zqvdb", &file));
    EXPECT_EQ("", files.Adopt(std::move(file)));
    EXPECT_EQ("", CreateFixture(kFixtureOneTable, folder + "/Audit.zqvdb", &file));
    EXPECT_EQ("", files.Adopt(std::move(file)));  // in front
    EXPECT_EQ(0, clsHostCallbacks::AttachCurrentEnvironment(env));
  }

  // ExecuteSQL: the code, and the answer (or the description of the error).
  fmx::errcode Sql(const std::string& statement, std::string* answer, fmx::uint16 column = 44, fmx::uint16 row = 13) {
    fmx::Data result;
    fmx::errcode code = env.ExecuteSQL(T(statement), result, column, row);
    *answer = result.GetAsText().GetUTF8();
    return code;
  }

  // ExecuteFileSQL: the code, and the rows as "a|b" lines joined by "/".
  fmx::errcode FileSql(const std::string& fileName, const std::string& statement, std::string* answer,
                       const fmx::DataVect& parameters = fmx::DataVect()) {
    fmx::RowVect rows;
    fmx::errcode code = env.ExecuteFileSQL(T(statement), T(fileName), parameters, rows);
    answer->clear();
    for (fmx::uint32 r = 0; r < rows.Size(); ++r) {
      if (r) *answer += "/";
      for (fmx::uint32 c = 0; c < rows.At(r).Size(); ++c) *answer += (c ? "|" : "") + rows.At(r).AtAsText(c).GetUTF8();
    }
    return code;
  }

  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge;
  clsOpenFiles files;
  clsHostCalcWiring calc;
  clsHostSqlWiring sql;
  fmx::ExprEnv env;
};

}  // namespace

TEST_F(HostSql, ExecuteSQLAnswersOneTextWithTheCallersSeparators) {
  std::string answer;
  EXPECT_EQ(0, Sql(R"(select "First Name", "Amount", "Born" from "Contacts")", &answer));
  EXPECT_EQ(answer, "Ada,12.5,1815-12-10\rCharles,30,");
  EXPECT_EQ(0, Sql(R"(select "First Name", "Amount" from "Contacts")", &answer, 0xE700, 0xE701));
  EXPECT_EQ(answer, "Ada\xEE\x9C\x80" "12.5\xEE\x9C\x81" "Charles\xEE\x9C\x80" "30");
  EXPECT_EQ(0, Sql(R"(select "First Name" from "Contacts" where rowid = 99)", &answer));
  EXPECT_EQ(answer, "");

  // A write answers an empty text; its time stamp comes from the host's clock.
  EXPECT_EQ(0, Sql(R"(update "Contacts" set "Last Name" = 'King' where rowid = 1)", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(0, Sql(R"(select "ZQV Audit Timestamp" from "Contacts" where rowid = 1)", &answer));
  EXPECT_EQ(answer, "2024-06-15 14:05:09");

  // Errors: the code, and a description in the result.
  EXPECT_EQ(102, Sql(R"(select "Nickname" from "Contacts")", &answer));
  EXPECT_NE(answer.find("Nickname"), std::string::npos);
  EXPECT_EQ(106, Sql(R"(select * from "Invoices")", &answer));  // a table of the other file
  EXPECT_EQ(1223, Sql(R"(delete from "Contacts")", &answer));

  // An environment that is attached to nothing, or to a closed file.
  fmx::ExprEnv detached;
  fmx::Data result;
  EXPECT_EQ(100, detached.ExecuteSQL(T(R"(select "Note" from "Notes")"), result, 44, 13));
  ASSERT_EQ("", files.Close("Audit"));
  EXPECT_EQ(100, Sql(R"(select "First Name" from "Contacts")", &answer));
}

TEST_F(HostSql, ExecuteFileSQLAnswersRowsOfValuesFromANamedFile) {
  std::string answer;
  EXPECT_EQ(0, FileSql("", R"(select "First Name", "Amount", "Alarm" from "Contacts")", &answer));
  EXPECT_EQ(answer, "Ada|12.5|07:30:00/Charles|30|");
  EXPECT_EQ(0, FileSql("sales", R"(select rowid, "Customer", "Total" from "Invoice Archive")", &answer));
  EXPECT_EQ(answer, "1|Ada|250/2|Charles|99.95");
  EXPECT_EQ(0, FileSql("Sales", R"(select "Customer" from "Invoices" where rowid = 3)", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(0, FileSql("Sales", R"(insert into "Notes" ("Note") values ('second'))", &answer));
  EXPECT_EQ(0, FileSql("Sales", R"(select "Note" from "Notes")", &answer));
  EXPECT_EQ(answer, "First note/second");

  // Errors: the code, and a description as the first value of the first row.
  EXPECT_EQ(100, FileSql("Archive", R"(select "Note" from "Notes")", &answer));
  EXPECT_NE(answer.find("Archive"), std::string::npos);
  EXPECT_EQ(106, FileSql("Sales", R"(select "First Name" from "Contacts")", &answer));
  EXPECT_NE(answer.find("Contacts"), std::string::npos);

  // Switched off: 1223 and no rows, as a host without the call.
  sql.SetFileSqlAvailable(false);
  EXPECT_EQ(1223, FileSql("", R"(select "First Name" from "Contacts")", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(0, Sql(R"(select "First Name" from "Contacts" where rowid = 1)", &answer));
  EXPECT_EQ(answer, "Ada");
}

// The file SQL of hosts 11 and later takes the values of a statement's "?"
// placeholders in order: a number as a number, anything else as a text (a
// quote in it is no end of a literal). A placeholder without a value is a
// fault of the statement, and so is any placeholder for a profile before 11.
TEST_F(HostSql, ExecuteFileSQLTakesTheValuesOfPlaceholders) {
  auto number = [](fmx::int64 n) {
    fmx::Data data;
    data.SetAsNumber(fmx::FixPt(n, 0), fmx::Data::kDTNumber);
    return data;
  };
  auto text = [](const std::string& t) {
    fmx::Data data;
    data.SetAsText(T(t), fmx::Locale());
    return data;
  };
  fmx::DataVect idTwo, nameAndId, idOnly;
  idTwo.PushBack(number(2));
  nameAndId.PushBack(text("Ch'arles"));
  nameAndId.PushBack(number(2));
  idOnly.PushBack(number(1));
  struct Case {
    const char* statement;
    const fmx::DataVect* parameters;
    fmx::errcode code;
    const char* answer;
  } cases[] = {
      {R"(select rowid, "First Name" from "Contacts" where rowid = ?)", &idTwo, 0, "2|Charles"},
      {R"(update "Contacts" set "First Name" = ? where rowid = ?)", &nameAndId, 0, ""},
      {R"(select "First Name" from "Contacts" where "First Name" = ?)", &nameAndId, 0, "Ch'arles"},
      {R"(select "First Name" from "Contacts" where rowid = ? or rowid = ?)", &idOnly, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::string answer;
    EXPECT_EQ(c.code, FileSql("", c.statement, &answer, *c.parameters));
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
    }
  }
  EXPECT_EQ(settings.ApplyProfile("10"), "");
  std::string answer;
  EXPECT_NE(0, FileSql("", R"(select "First Name" from "Contacts" where rowid = ?)", &answer, idOnly));
}

// The observer sees each statement with the file it runs against, failed
// ones and ones for a file that is not open included.
TEST_F(HostSql, TheObserverSeesEveryStatement) {
  std::vector<std::string> seen;
  sql.SetObserver(
      [&seen](const std::string& file, const std::string& statement) { seen.push_back(file + ": " + statement); });
  std::string answer;
  EXPECT_EQ(0, Sql(R"(select "First Name" from "Contacts")", &answer));
  EXPECT_NE(0, Sql("select nothing", &answer));
  EXPECT_EQ(0, FileSql("", R"(select "First Name" from "Contacts")", &answer));
  EXPECT_EQ(0, FileSql("sales", R"(select "Customer" from "Invoices")", &answer));
  EXPECT_NE(0, FileSql("Gone", "select 1", &answer));
  EXPECT_EQ(seen, (std::vector<std::string>{"Audit: select \"First Name\" from \"Contacts\"",
                                            "Audit: select nothing",
                                            "Audit: select \"First Name\" from \"Contacts\"",
                                            "Sales: select \"Customer\" from \"Invoices\"", "Gone: select 1"}));
}
