// The host's SQL through DoSQL and DoFileSQL, and the deferred schema queue,
// on real files open in the emulated host.
#include "hostdata/HostSQL.h"

#include <gtest/gtest.h>

#include "hostdata/SchemaQueries.h"
#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::Items;
using hostdatatest::U;
using hostdatatest::U8;

// Audit is opened last, so it is in front and env is attached to it; Sales stays open behind it.
class HostSQL : public hostdatatest::XHostDataTest {
 protected:
  HostSQL() {
    Open(kFixtureTwoOccurrences, "Sales");
    Open(kFixtureOneTable, "Audit");  // in front
  }

  // DoSQL (text form) with a comma and a return: the error, the answer in *answer.
  std::string Sql(const std::string& statement, std::string* answer, bool immediate = false, bool force = false) {
    // The output is filled in advance so that each test can see whether DoSQL cleared or kept it.
    // The values 44 and 13 produce the commas and returns seen in the answers.
    UniString result = U("left over");
    const std::string error = U8(DoSQL(env, U(statement), &result, 44, 13, immediate, force));
    *answer = U8(result);
    return error;
  }

  std::string FileSql(const std::string& file, const std::string& statement, std::string* answer,
                      bool immediate = false, bool force = false) {
    // Same as Sql, but through DoFileSQL: it names the file and passes no parameters.
    UniString result = U("left over");
    const std::string error =
        U8(DoFileSQL(env, U(file), U(statement), fmx::DataVect(), &result, 44, 13, immediate, force));
    *answer = U8(result);
    return error;
  }

  bool HasTable(const std::string& file, const std::string& table) {
    // The file must be open. The lookup reads the host's own catalogue, not SQL, so it sees tables
    // that were created by statements run from the queue.
    return files.Find(file)->Catalogue().FindOccurrence(table) != nullptr;
  }
};

// Tracing the table: under 8.0 a create table waits only when forced; under 8.5 and 11 it waits by
// default; under 10 and 12 "immediate" runs it at once; under 11 "forced" makes it wait even when
// immediate is set. Only statements that begin with create table or alter table, ignoring leading
// spaces and letter case, count as schema changes. The words appearing inside a literal or a where
// clause do not count, and neither does create index.
TEST_F(HostSQL, OnlySchemaChangesWait) {
  struct {
    const char* profile;
    bool immediate, force;
    bool createWaits;  // the create table statement; every other statement runs at once
  } const modes[] = {
      {"8.0", false, false, false}, {"8.0", false, true, true},  {"8.5", false, false, true},
      {"10", true, false, false},   {"11", false, false, true},  {"11", true, true, true},
      {"12", true, false, false},
  };
  struct {
    const char* statement;
    bool schemaChange;
  } const statements[] = {
      {"create table \"Things\" (\"Name\" varchar)", true},
      {"  ALTER TABLE \"Things\" ADD \"Size\" numeric", true},
      {"create index \"ByName\" on \"Contacts\" (\"Last Name\")", false},
      {"insert into \"Table Log\" (\"Date Created\", \"What\") values (date '2024-06-15', 'drop table Notes')", false},
      {"select \"FieldName\" from \"FileMaker_Fields\" where upper(\"TableName\")=upper('DROP Things')", false},
      {"update \"Table Log\" set \"What\" = 'alter table' where rowid = 1", false},
  };
  std::string answer;
  // Under profile 11, immediate without force runs the create at once, so Table Log exists for the
  // inserts and the update in the loop.
  ASSERT_EQ(Sql("create table \"Table Log\" (\"Date Created\" date, \"What\" varchar)", &answer, true), "");
  for (const auto& m : modes) {
    UseProfile(m.profile);
    for (const auto& s : statements) {
      SCOPED_TRACE(std::string(m.profile) + (m.immediate ? " immediate" : "") + (m.force ? " forced" : "") + ": " +
                   s.statement);
      // Statements queued earlier in the same mode are still waiting, so the count is compared
      // with its value before this statement.
      const size_t waiting = SQLQueueCount();
      const std::string error = Sql(s.statement, &answer, m.immediate, m.force);
      if (s.schemaChange && m.createWaits) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(answer, "SQL Queued.");
        EXPECT_EQ(SQLQueueCount(), waiting + 1);
      } else {
        // Errors are not checked here: a create or alter that runs at once can fail because Things
        // already exists, or does not exist yet.
        EXPECT_NE(answer, "SQL Queued.");
        EXPECT_EQ(SQLQueueCount(), waiting);
      }
    }
    // Drops the statements that are still waiting, unrun, so that the next profile starts with an
    // empty queue.
    CleanUpSQLQueue();
  }
  // The record statements really ran.
  EXPECT_EQ(Sql("select \"What\" from \"Table Log\" where rowid = 1", &answer), "");
  // Every mode inserted a row, but the update touched only row 1, so row 1 now holds the updated
  // text.
  EXPECT_EQ(answer, "alter table");
}

TEST_F(HostSQL, AQueuedStatementRunsAgainstItsOwnFile) {
  for (const std::string profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    const std::string table = "Made On " + profile;
    Front("Sales");
    std::string answer;
    ASSERT_EQ(Sql("create table \"" + table + "\" (\"X\" varchar)", &answer), "");
    ASSERT_EQ(answer, "SQL Queued.");
    Front("Audit");
    if (profile == "10") {
      // Without file SQL the statement can only reach the front file: it
      // waits until its own file is in front.
      EXPECT_FALSE(ProcessSQLQueue(env));
      EXPECT_EQ(SQLQueueCount(), 1u);
      Front("Sales");
    }
    // Returns true when an entry ran. Under profile 11 the entry reaches Sales through file SQL
    // while Audit is in front.
    EXPECT_TRUE(ProcessSQLQueue(env));
    EXPECT_TRUE(HasTable("Sales", table));
    EXPECT_FALSE(HasTable("Audit", table));
    EXPECT_EQ(SQLQueueCount(), 0u);
    // An empty queue reports that nothing ran.
    EXPECT_FALSE(ProcessSQLQueue(env));
  }
}

// Five entries are queued: Sales t1, Audit t1, then alter t1, drop t1 and create t2 on Sales.
TEST_F(HostSQL, TheQueueRunsOneStatementPerCallInOrder) {
  for (const std::string profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    const std::string t1 = "First " + profile, t2 = "Second " + profile;
    std::string answer;
    Front("Sales");
    ASSERT_EQ(Sql("create table \"" + t1 + "\" (\"A\" varchar)", &answer), "");
    Front("Audit");
    ASSERT_EQ(Sql("create table \"" + t1 + "\" (\"A\" varchar)", &answer), "");
    Front("Sales");
    // Each statement needs the one before it.
    ASSERT_EQ(Sql("alter table \"" + t1 + "\" add \"B\" numeric", &answer), "");
    ASSERT_EQ(Sql("drop table \"" + t1 + "\"", &answer), "");
    ASSERT_EQ(Sql("create table \"" + t2 + "\" (\"A\" varchar)", &answer), "");
    ASSERT_EQ(SQLQueueCount(), 5u);

    EXPECT_TRUE(ProcessSQLQueue(env));
    EXPECT_TRUE(HasTable("Sales", t1));
    if (profile == "11") {
      // Under profile 11 the entries run strictly in order, whichever file is in front.
      EXPECT_TRUE(ProcessSQLQueue(env));  // the entry for Audit, from any front file
      EXPECT_TRUE(HasTable("Audit", t1));
    }
    // Under profile 10, with Sales in front, Audit's entry is passed over and the next Sales entry
    // runs instead. The order is kept within each file.
    EXPECT_TRUE(ProcessSQLQueue(env));
    EXPECT_TRUE(FieldExists(env, U("Sales"), U(t1), U("B"), false));
    EXPECT_TRUE(ProcessSQLQueue(env));
    EXPECT_FALSE(HasTable("Sales", t1));
    EXPECT_TRUE(ProcessSQLQueue(env));
    EXPECT_TRUE(HasTable("Sales", t2));
    if (profile == "10") {
      // Audit's entry waited while Sales was in front.
      EXPECT_FALSE(ProcessSQLQueue(env));
      EXPECT_FALSE(HasTable("Audit", t1));
      Front("Audit");
      EXPECT_TRUE(ProcessSQLQueue(env));
      EXPECT_TRUE(HasTable("Audit", t1));
    }
    EXPECT_EQ(SQLQueueCount(), 0u);
  }
}

TEST_F(HostSQL, QueuedFileNamesAndStatementsAreNeverReadFromTheText) {
  // A file whose name holds a colon, and a statement that begins "FILE:".
  std::unique_ptr<clsDatabaseFile> file;
  // The file's name contains a colon, so a name and a statement packed together into one text
  // could not be split apart reliably.
  ASSERT_EQ("", CreateFixture(kFixtureTwoOccurrences, PathOf("Q1: Sales"), &file));
  Open(std::move(file));
  Front("Audit");
  std::string answer;
  // The surrounding space and tab are trimmed: " Q1: Sales\t" finds the open file "Q1: Sales".
  // Force makes the statement wait even though the file is named.
  ASSERT_EQ(FileSql(" Q1: Sales\t", "create table \"Colon\" (\"X\" varchar)", &answer, false, true), "");
  ASSERT_EQ(answer, "SQL Queued.");
  ASSERT_EQ(Sql("FILE:Sales:create table \"Prefixed\" (\"X\" varchar)", &answer, true, true), "");
  ASSERT_EQ(answer, "SQL Queued.");

  // The capture starts here at dlInfo, so the success line of the next run is kept.
  hostdatatest::XDebugCapture log(dlInfo);
  EXPECT_TRUE(ProcessSQLQueue(env));
  EXPECT_TRUE(HasTable("Q1: Sales", "Colon"));
  EXPECT_NE(log.Text().find("ProcessSQLQueue: Success."), std::string::npos);
  // The prefixed statement goes to the host whole, against the file it was
  // queued in, which refuses it; the entry is dropped all the same.
  EXPECT_TRUE(ProcessSQLQueue(env));
  EXPECT_FALSE(HasTable("Sales", "Prefixed"));
  EXPECT_FALSE(HasTable("Audit", "Prefixed"));
  EXPECT_NE(log.Text().find("ProcessSQLQueue: Error Executing File SQL; FileMaker Error: "), std::string::npos);
  EXPECT_EQ(SQLQueueCount(), 0u);
}

TEST_F(HostSQL, AStatementWhoseFileCannotBeToldIsRefused) {
  fmx::ExprEnv detached;
  UniString result;
  // Even forced, a schema change is not queued when the environment cannot name its file; the
  // error is 100 and the output is cleared.
  EXPECT_EQ(U8(DoSQL(detached, U("create table \"X\" (\"Y\" varchar)"), &result, 44, 13, false, true)),
            "Error Evaluating; FileMaker Error: File is missing (100)");
  EXPECT_EQ(U8(result), "");
  EXPECT_EQ(SQLQueueCount(), 0u);

  // Shutdown drops what still waits.
  std::string answer;
  // This statement is queued against Audit, the front file, and the cleanup drops it without ever
  // running it.
  ASSERT_EQ(Sql("create table \"X\" (\"Y\" varchar)", &answer), "");
  CleanUpSQLQueue();
  EXPECT_EQ(SQLQueueCount(), 0u);
  EXPECT_FALSE(ProcessSQLQueue(env));
  EXPECT_FALSE(HasTable("Audit", "X"));
}

// A caller that queued a schema change learns how it ended: waiting, then
// succeeded, or failed with the host's error; a statement dropped at
// shutdown, or a number never given, is unknown.
TEST_F(HostSQL, TheOutcomeOfAQueuedStatementIsLearnt) {
  std::string answer;
  const std::uint64_t before = LastQueuedSQLNumber();
  ASSERT_EQ(Sql("create table \"Made\" (\"X\" varchar)", &answer), "");
  const std::uint64_t made = LastQueuedSQLNumber();
  // The same create is queued a second time. It runs after the first has made the table, so it
  // fails.
  ASSERT_EQ(Sql("create table \"Made\" (\"X\" varchar)", &answer), "");
  const std::uint64_t twice = LastQueuedSQLNumber();
  // Each queued statement takes the next number, one higher than the last.
  EXPECT_EQ(made, before + 1);
  EXPECT_EQ(twice, made + 1);
  UniString error;
  EXPECT_EQ(QueuedSQLOutcome(made, &error), qoWaiting);
  EXPECT_TRUE(ProcessSQLQueue(env));
  EXPECT_EQ(QueuedSQLOutcome(made, &error), qoSucceeded);
  EXPECT_EQ(QueuedSQLOutcome(twice, &error), qoWaiting);
  EXPECT_TRUE(ProcessSQLQueue(env));
  EXPECT_EQ(QueuedSQLOutcome(twice, &error), qoFailed);
  EXPECT_NE(U8(error).find("Error Executing File SQL; FileMaker Error: "), std::string::npos) << U8(error);
  // A number that was never given out is reported as unknown.
  EXPECT_EQ(QueuedSQLOutcome(twice + 1, nullptr), qoUnknown);

  ASSERT_EQ(Sql("create table \"Dropped\" (\"X\" varchar)", &answer), "");
  CleanUpSQLQueue();
  EXPECT_EQ(QueuedSQLOutcome(LastQueuedSQLNumber(), nullptr), qoUnknown);
  // The cleanup also forgets outcomes that were already recorded: the statement that succeeded is
  // now unknown too.
  EXPECT_EQ(QueuedSQLOutcome(made, nullptr), qoUnknown);
}

// A host without the file SQL call is told from one that has it; before host
// 11 the plug-in does not use the call.
TEST_F(HostSQL, AHostWithoutTheFileSqlCallIsTold) {
  EXPECT_FALSE(HostLacksFileSQL(env, U("Audit")));
  sql.SetFileSqlAvailable(false);
  EXPECT_TRUE(HostLacksFileSQL(env, U("Audit")));
  UseProfile("10");
  // With profile 10 this reports false even though file SQL is switched off.
  EXPECT_FALSE(HostLacksFileSQL(env, U("Audit")));
}

// Each row is joined with commas between columns and returns between rows. A row whose only value
// is empty gives "", and two empty columns give ",". No matching row also gives "" without an
// error.
TEST_F(HostSQL, AnswersOfDoSQL) {
  struct {
    const char* statement;
    const char* answer;
    const char* error;  // the start of the error text
  } const cases[] = {
      {"select \"First Name\", \"Amount\" from \"Contacts\"", "Ada,12.5\rCharles,30", ""},
      {"select \"Born\" from \"Contacts\" where rowid = 2", "", ""},  // one empty value
      {"select \"Born\", \"Alarm\" from \"Contacts\" where rowid = 2", ",", ""},
      {"select \"Born\" from \"Contacts\" where rowid = 99", "", ""},
      {"select \"Nickname\" from \"Contacts\"", "", "Error Executing SQL; FileMaker Error: "},
      {"", "left over", "You must specify an SQL Expression."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    std::string answer;
    const std::string error = Sql(c.statement, &answer);
    // Only the start of an error is compared, because the rest comes from the host; an error is
    // expected exactly when the case gives one.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    // The empty statement keeps "left over", so it is refused before the output is cleared.
    EXPECT_EQ(error.empty(), *c.error == 0) << error;
    EXPECT_EQ(answer, c.answer);
  }
  // The host's own description of the error, then its code.
  std::string answer;
  const std::string error = Sql("select \"Nickname\" from \"Contacts\"", &answer);
  EXPECT_NE(error.find("Nickname"), std::string::npos) << error;
  // The error ends with the host's code: a missing field gives 102.
  EXPECT_EQ(error.substr(error.size() - 6), " (102)");

  UniStringList lines;
  EXPECT_EQ(U8(DoSQL(env, U("select \"First Name\", \"Last Name\" from \"Contacts\""), &lines, 44, 13, false, false)),
            "");
  EXPECT_EQ(Items(lines), (std::vector<std::string>{"Ada,Lovelace", "Charles,Babbage"}));
  EXPECT_EQ(U8(DoSQL(env, U("select \"Born\" from \"Contacts\" where rowid = 2"), &lines, 44, 13, false, false)), "");
  // In the list form, a single row holding one empty value yields no items at all.
  EXPECT_TRUE(Items(lines).empty());
  UniString text;
  EXPECT_EQ(U8(DoSQL(env, U("select 1 from \"Contacts\""), static_cast<UniString*>(nullptr), 44, 13, false, false)),
            "Output String is NULL.");
  EXPECT_EQ(U8(DoSQL(env, U("select 1 from \"Contacts\""), static_cast<UniStringList*>(nullptr), 44, 13, false, false)),
            "Output List is NULL.");
}

// The executor returns an error code with an empty text, so the words come from the error list: -1
// is not in it, 1223 is.
TEST_F(HostSQL, AHostErrorWithoutItsOwnTextIsNamedFromTheErrorList) {
  for (const fmx::errcode code : {-1, 1223}) {
    bridge.SetSQLExecutor([code](const fmx::ExprEnv&, const fmx::Text&, fmx::Data& result, fmx::uint16, fmx::uint16) {
      result.Clear(fmx::Data::kDTText);
      return code;
    });
    std::string answer;
    EXPECT_EQ(Sql("select 1 from \"Contacts\"", &answer),
              code == -1 ? "Error Executing SQL; FileMaker Error: Unknown Error (-1)"
                         : "Error Executing SQL; FileMaker Error: The function is not implemented (1223)");
    EXPECT_EQ(answer, "");
  }
}

TEST_F(HostSQL, AnswersOfDoFileSQL) {
  std::string answer;
  // Against a file that is not in front, rows joined as DoSQL joins them.
  EXPECT_EQ(FileSql("Sales", "select \"Number\", \"Customer\" from \"Invoices\"", &answer), "");
  EXPECT_EQ(answer, "1001,Ada\r1002,Charles");
  // An empty file name means the front file, Audit, whose second contact has no birth date.
  EXPECT_EQ(FileSql("", "select \"First Name\", \"Born\" from \"Contacts\" where rowid = 2", &answer), "");
  EXPECT_EQ(answer, "Charles,");
  // Spaces around the file name are trimmed.
  EXPECT_EQ(FileSql(" Sales ", "select \"Customer\" from \"Invoices\" where rowid = 9", &answer), "");
  EXPECT_EQ(answer, "");
  const std::string error = FileSql("Sales", "select \"First Name\" from \"Contacts\"", &answer);
  // 43 is the length of the prefix being compared. Sales has no Contacts table, so the host's text
  // names it, followed by the code 106.
  EXPECT_EQ(error.substr(0, 43), "Error Executing File SQL; FileMaker Error: ");
  EXPECT_EQ(error.substr(error.size() - 6), " (106)");
  EXPECT_NE(error.find("Contacts"), std::string::npos);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(FileSql("Sales", "", &answer), "You must specify an SQL Expression.");

  UniStringList lines;
  EXPECT_EQ(U8(DoFileSQL(env, U("Sales"), U("select \"Note\" from \"Notes\""), fmx::DataVect(), &lines, 44, 13, false,
                         false)),
            "");
  EXPECT_EQ(Items(lines), (std::vector<std::string>{"First note"}));

  // A host without the file SQL.
  sql.SetFileSqlAvailable(false);
  EXPECT_EQ(FileSql("Sales", "select \"Note\" from \"Notes\"", &answer),
            "Error Executing File SQL; FileMaker Error: The function is not implemented (1223)");
  // File SQL is switched back on so that the check below sees only the effect of the profile.
  sql.SetFileSqlAvailable(true);

  // Before host 11 there is no file SQL at all, whatever is asked.
  UseProfile("10");
  EXPECT_EQ(FileSql("Sales", "select \"Note\" from \"Notes\"", &answer),
            "This function is not available with this version of FileMaker.");
  // Before host 11, even an empty file and an empty statement get the version message, so the
  // version check comes before any other check.
  EXPECT_EQ(FileSql("", "", &answer), "This function is not available with this version of FileMaker.");
}

// Rows are padded to the widest row: with a widest row of 3 values, ["c"] becomes "c,," and an
// empty row becomes ",,". One empty row, or no rows, gives "", and two empty rows give one return.
TEST_F(HostSQL, FileSqlRowsAreReadWithinTheirOwnSize) {
  typedef std::vector<std::vector<std::string>> Rows;
  struct {
    fmx::errcode code;
    Rows rows;
    const char* answer;
    const char* error;
  } const cases[] = {
      {0, {{"a", "b"}, {"c"}, {}, {"d", "e", "f"}}, "a,b,\rc,,\r,,\rd,e,f", ""},
      {0, {{}}, "", ""},
      {0, {{}, {}}, "\r", ""},
      {0, {{""}}, "", ""},
      {0, {}, "", ""},
      {1207, {{}}, "", "Error Executing File SQL; FileMaker Error: Unbalanced parenthesis (1207)"},
      {1207, {}, "", "Error Executing File SQL; FileMaker Error: Unbalanced parenthesis (1207)"},
      {1207, {{"", "x"}}, "", "Error Executing File SQL; FileMaker Error: Unbalanced parenthesis (1207)"},
      {1207, {{"Near \"(\""}}, "", "Error Executing File SQL; FileMaker Error: Near \"(\" (1207)"},
  };
  for (const auto& c : cases) {
    // The executor replaces the host's file SQL and answers each case from the case it captures by
    // reference.
    bridge.SetFileSQLExecutor([&c](const fmx::ExprEnv&, const fmx::Text&, const fmx::Text&, const fmx::DataVect&,
                                   fmx::RowVect& result) {
      for (const auto& values : c.rows) {
        fmx::DataVect row;
        for (const std::string& value : values) {
          fmx::Data data;
          fmx::Text text;
          text.Assign(value.c_str());
          data.SetAsText(text, fmx::Locale());
          row.PushBack(data);
        }
        result.PushBack(row);
      }
      return c.code;
    });
    std::string answer;
    EXPECT_EQ(FileSql("Sales", "select", &answer), c.error);
    // On an error, the first value of the first row supplies the words if it is non-empty;
    // otherwise the words come from the error list. No rows reach the answer.
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
