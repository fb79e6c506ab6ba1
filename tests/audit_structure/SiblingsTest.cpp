// How occurrences alike in every field relate, told from one record read by
// its ID through each: the rules of one question, and what a group's array
// learns and infers from the questions asked, on scripted answers of the
// host's SQL.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audit/structure/ModelTree.h"
#include "tests/audit_structure/ScriptedHost.h"

namespace {

using namespace structuretest;

// The model's calculations as XScriptedHost answers them, and each record
// read ("... FROM "<occurrence>" WHERE rowid=<n>") from a script per
// occurrence and record: its answers in turn (the last one stays), none
// when there is no record.
class XSqlHost : public XScriptedHost {
 public:
  std::map<std::pair<std::string, std::string>, std::deque<stcAnswer>> records;
  std::vector<std::string> statements;

  fmx::errcode ExecuteSQL(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result, fmx::uint16,
                          fmx::uint16) override {
    const std::string statement = expression.GetUTF8();
    statements.push_back(statement);
    const size_t from = statement.find(" FROM \"");
    const size_t where = statement.find("\" WHERE rowid=");
    stcAnswer answer;
    if (from != std::string::npos && where != std::string::npos) {
      const auto found = records.find({statement.substr(from + 7, where - from - 7), statement.substr(where + 14)});
      if (found != records.end() && !found->second.empty()) {
        answer = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
      }
    }
    if (answer.error) return answer.error;
    fmx::Text text;
    text.Assign(answer.text.c_str(), fmx::Text::kEncoding_UTF8);
    result.SetAsText(text, fmx::Locale());
    return 0;
  }

  void Record(const std::string& occurrence, const std::string& id, std::vector<stcAnswer> answers) {
    records[{occurrence, id}] = std::deque<stcAnswer>(answers.begin(), answers.end());
  }
};

// A record's answer: its trigger's length, its time stamp and its trigger.
stcAnswer Row(const std::string& trigger, const std::string& stamp = "1/2/2024 10:00:00") {
  return {std::to_string(trigger.size()) + "," + stamp + "," + trigger};
}

// "Orders" (11), "Recent" (12) and "Archive" (13), alike in every field, the
// audit fields among them: one audited group as the load leaves it.
class Siblings : public ::testing::Test {
 protected:
  Siblings() {
    host.occurrences.text = Lines({"3", "Orders", "Recent", "Archive", "11", "12", "13", "h1", "h1", "h1"});
    std::vector<std::string> answer;
    for (const char* name : {"Orders", "Recent", "Archive"}) {
      for (const char* line : {name, "3", "Item", "ZQV Audit Timestamp", "ZQV Audit Trigger", "1", "2", "3",
                               "Standard Text Indexed 1", "Standard Timestamp Indexed 1", "Standard Text Indexed 1"})
        answer.push_back(line);
    }
    for (const char* line : {"<LAYOUTS>", "0"}) answer.push_back(line);
    host.fields.text = Lines(answer);
    EXPECT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), false)), "");
  }

  clsMultiVar& Group() {
    clsMultiVar* table = nullptr;
    EXPECT_EQ(U8(FindTable(vars.m_udtVars, U("Shop"), U("Orders"), &table)), "");
    return *table;
  }

  std::string OneTableWith(const std::string& occurrence, std::int64_t record) {
    UniStringList ids;
    vars.OneTableWith(environment, U("Shop"), Group(), U(occurrence), record, &ids);
    std::string text;
    for (const UniString& id : ids) text += (text.empty() ? "" : " ") + U8(id);
    return text;
  }

  XSqlHost host;
  clsPluginVars vars;
  fmx::ExprEnv environment;
};

TEST_F(Siblings, OneRecordTellsHowTwoOccurrencesRelate) {
  EXPECT_EQ(host.statements.size(), 0u);  // the load reads no record
  EXPECT_EQ(StoredSiblingRelation(Group()), enumSiblingRelation::undecided);
  const stcAnswer none, row = Row("Last Audit Timestamp: 1"), other = Row("Last Audit Timestamp: 2");
  const struct {
    const char* label;
    std::vector<stcAnswer> first;  // the first occurrence's reads in turn
    stcAnswer further;
    enumSiblingRelation relation;
  } cases[] = {
      {"the same record with a trigger", {row}, row, enumSiblingRelation::oneTable},
      {"the same record without a trigger", {Row("")}, Row(""), enumSiblingRelation::undecided},
      {"no record through either", {none}, none, enumSiblingRelation::undecided},
      {"a record through the first only", {row}, none, enumSiblingRelation::twins},
      {"a record through the further one only", {none}, Row(""), enumSiblingRelation::twins},
      {"another trigger", {row}, other, enumSiblingRelation::twins},
      {"another time stamp", {row}, Row("Last Audit Timestamp: 1", "1/2/2024 10:00:01"), enumSiblingRelation::twins},
      {"a trigger holding commas and returns", {Row("a,b\rc")}, Row("a,b\rc"), enumSiblingRelation::oneTable},
      {"a write between the two reads", {row, other}, other, enumSiblingRelation::undecided},
      {"a failing read", {{"", 8}}, row, enumSiblingRelation::undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    host.Record("Orders", "5", c.first);
    host.Record("Archive", "5", {c.further});
    XLogCapture log(dlFull);
    clsFuncDebug trace(U("Test"), dlFull);
    EXPECT_EQ(clsPluginVars::AskSiblingRelation(environment, U("Orders"), U("Archive"), 5, trace), c.relation);
  }
  // Without a record ID nothing is read.
  host.statements.clear();
  clsFuncDebug trace(U("Test"), dlFull);
  EXPECT_EQ(clsPluginVars::AskSiblingRelation(environment, U("Orders"), U("Archive"), 0, trace),
            enumSiblingRelation::undecided);
  EXPECT_EQ(host.statements.size(), 0u);
}

// What one entry's record showed serves every later question: a pair known,
// directly or through a third occurrence, is not read again.
TEST_F(Siblings, TheGroupKeepsWhatItsRecordsShowed) {
  const stcAnswer row = Row("Last Audit Timestamp: 1");
  host.Record("Orders", "5", {row});
  host.Record("Recent", "5", {row});
  host.Record("Archive", "5", {Row("Last Audit Timestamp: 9")});
  EXPECT_EQ(OneTableWith("12", 5), "11 12");
  EXPECT_EQ(StoredSiblingRelation(Group()), enumSiblingRelation::twins);
  host.statements.clear();
  EXPECT_EQ(OneTableWith("11", 7), "11 12");  // 11 and 13 apart through 12
  EXPECT_EQ(OneTableWith("13", 7), "13");
  EXPECT_EQ(host.statements.size(), 0u);
  // A further load forgets it.
  ASSERT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), true)), "");
  EXPECT_EQ(StoredSiblingRelation(Group()), enumSiblingRelation::undecided);
  EXPECT_EQ(OneTableWith("11", 8), "11");
  EXPECT_EQ(host.statements.size(), 4u);  // two reads for each further occurrence
}

// A record that cannot tell is not read again for the same pair; another
// record is, and once every occurrence showed one table the group is one.
TEST_F(Siblings, AnUndecidedPairIsAskedOncePerRecord) {
  EXPECT_EQ(OneTableWith("11", 5), "11");
  const size_t reads = host.statements.size();
  EXPECT_EQ(reads, 4u);
  EXPECT_EQ(OneTableWith("11", 5), "11");
  EXPECT_EQ(host.statements.size(), reads);
  for (const char* occurrence : {"Orders", "Recent", "Archive"}) host.Record(occurrence, "6", {Row("x")});
  EXPECT_EQ(OneTableWith("11", 6), "11 12 13");
  EXPECT_EQ(StoredSiblingRelation(Group()), enumSiblingRelation::oneTable);
  host.statements.clear();
  EXPECT_EQ(OneTableWith("13", 9), "11 12 13");
  // An occurrence outside the group's list has itself alone.
  EXPECT_EQ(OneTableWith("77", 9), "77");
  EXPECT_EQ(host.statements.size(), 0u);
}

}  // namespace
