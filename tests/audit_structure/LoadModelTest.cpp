// Loading a file's model from scripted host answers: the three calculations
// as the host receives them, answers cut short at every point, and the type
// texts the model keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/structure/FileModel.h"
#include "tests/audit_structure/ScriptedHost.h"

namespace {

using namespace structuretest;

const std::string kP = "\xC2\xB6";  // the host's value separator in a calculation

// Lets the expected texts spell the host's separator as the readable marker "<PM>", so that each
// raw string can be compared with the host's text byte for byte.
std::string WithSeparator(std::string text) {
  // 4 is the length of "<PM>". The next search starts just past the inserted separator, so the
  // scan never looks through text it has already replaced.
  for (size_t at = text.find("<PM>"); at != std::string::npos; at = text.find("<PM>", at + kP.size()))
    text.replace(at, 4, kP);
  return text;
}

// Each calculation is compared as a whole, so any change to its text, however small, must also be
// made here.
TEST(ModelCalculations, AsTheHostReceivesThem) {
  // The first line is the first card address. The IP list and card list follow it, each under its
  // label line.
  EXPECT_EQ(U8(MachineAddressCalculation()),
            WithSeparator(R"X(GetValue(Get(SystemNICAddress),1)&"<PM>IPs:<PM>"&Get(SystemIPAddress)&"<PM>NICs:<PM>"&Get(SystemNICAddress))X"));
  // It begins with an & and the "<LAYOUTS>" marker line, which the scripted fields answers carry
  // before the layout count, names and IDs.
  EXPECT_EQ(U8(LayoutsCalculation()),
            WithSeparator(R"X(&<PM>&"<LAYOUTS>"&<PM>&Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&<PM>&LN&<PM>&LayoutIDs(Get(FileName))))X"));
  // The occurrences and a table's fields: the texts as they stand, but for
  // the names, which the host escapes before they enter the nested
  // calculation (a paragraph mark in a name too, which would be a line break
  // there).
  const std::string escapedNames =
      R"X(Substitute(Substitute(Substitute(Substitute(NAMES;"\\";"\\\\");"\"";"\\\"");"\<PM>";"\\\<PM>");)X";
  // The answer is built as count, names, IDs, then one nested Let per occurrence. That Let yields
  // the field count and the first, middle (at FC/2) and last field's name, ID and type, which is
  // the hash line.
  std::string occurrences = R"X(Let(TN=TableNames(Get(FileName));ValueCount(TN)&<PM>&TN&<PM>&TableIDs(Get(FileName))&<PM>&Evaluate("Let([LTN=\""&Substitute(TN;"<PM>";"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)&\"\<PM>\"&Let([LTN=\"")&"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)")))X";
  // 14 is the length of "Substitute(TN;". escapedNames.substr(0, 44) is its four opening
  // "Substitute(" calls, each 11 characters long. substr(49) is what follows the 5 characters of
  // NAMES. So TN reaches the splitting Substitute already escaped.
  occurrences.replace(occurrences.find("Substitute(TN;"), 14, escapedNames.substr(0, 44) + "TN" + escapedNames.substr(49));
  EXPECT_EQ(U8(OccurrencesCalculation()), WithSeparator(occurrences));
  // Names, IDs and types follow only when the count is above 0. The types come from one FieldType
  // call per field, made by turning each separator in the name list into a call boundary.
  std::string table = R"X("<TABLENAME>"&<PM>&Let([FN=FieldNames(Get(FileName);"<TABLENAME>");FC=ValueCount(FN)];FC&If(FC>0;<PM>&FN&<PM>&FieldIDs(Get(FileName);"<TABLENAME>")&<PM>&Evaluate("FieldType(Get(FileName);\"<TABLENAME>::"&Substitute(FN;"<PM>";"\")&\<PM>&FieldType(Get(FileName);\"<TABLENAME>::")&"\")"))))X";
  // "Substitute(FN;" is also 14 characters long, and the same splice escapes the field names.
  table.replace(table.find("Substitute(FN;"), 14, escapedNames.substr(0, 44) + "FN" + escapedNames.substr(49));
  // 11 is the length of "<TABLENAME>". The search restarts from the beginning because "Invoices"
  // cannot form the marker again.
  for (size_t at = table.find("<TABLENAME>"); at != std::string::npos; at = table.find("<TABLENAME>")) table.replace(at, 11, "Invoices");
  EXPECT_EQ(U8(TableFieldsCalculation(U("Invoices"))), WithSeparator(table));
  // A name with a quote, a backslash and a separator: once escaped in the
  // outer text constants, twice inside the nested one.
  const std::string special = U8(TableFieldsCalculation(U("a\"b\\c" + kP)));
  // An rfind at 0 tests whether the text starts with the name as a quoted outer constant, with the
  // quote and backslash escaped once.
  EXPECT_EQ(special.rfind("\"a\\\"b\\\\c\\" + kP + "\"&", 0), 0u) << special;
  // Inside the text that Evaluate receives, each escape is itself escaped, so the name's quote
  // becomes \\\" and its backslash becomes four backslashes.
  EXPECT_NE(special.find("FieldType(Get(FileName);\\\"a\\\\\\\"b\\\\\\\\c\\\\\\" + kP + "::\""), std::string::npos)
      << special;
}

// Only the first two words count. Storage and calculation words choose the prefix, and the result
// type takes an initial capital. Text without a known storage word gives "Unknown".
TEST(ModelTypeTexts, FromTheHostsTypeTexts) {
  struct Case {
    const char* host;
    const char* model;
  } cases[] = {
      {"Standard Text Indexed 1", "Text"},
      {"Standard Number Indexed 1", "Number"},
      {"Standard Date Indexed 1", "Date"},
      {"Standard Time Indexed 1", "Time"},
      {"Standard Timestamp Indexed 1", "Timestamp"},
      {"Standard Container Unindexed 1", "Container"},
      {"Summary Number Unindexed 1", "Summary"},
      {"UnstoredCalc Number Unindexed 1", "Calculation (Number)"},
      {"StoredCalc timestamp Indexed 1", "Calculation (Timestamp)"},
      {"GlobalCalc Text Unindexed 1", "Global Calculation (Text)"},
      {"Global Number Unindexed 1", "Global Number"},
      {"Calc", "Calculation ()"},
      {"", "Unknown"},
      {"Standard Blob", "Unknown"},
  };
  for (const Case& c : cases) {
    // Labels each failing expectation with the host text that produced it.
    SCOPED_TRACE(c.host);
    EXPECT_EQ(U8(ModelTypeText(U(c.host))), c.model);
  }
}

// Answers cut short or failing: the load answers its error and stores
// nothing; occurrences whose hash line is missing are left out.
TEST(ModelAnswers, ShortAndFailingAnswers) {
  // A well-formed occurrences answer has 3N + 1 lines: here the count 1, the name, ID 11 and one
  // hash line.
  const std::string okOccurrences = Lines({"1", "A", "11", "h"});
  // Table A with one text field F (ID 1), then the layouts marker and a layout count of 0.
  const std::string okFields = Lines({"A", "1", "F", "1", "Standard Text Indexed 1", "<LAYOUTS>", "0"});
  struct Case {
    const char* name;
    stcAnswer occurrences;
    stcAnswer fields;
    std::string error;
    bool stored;
  } cases[] = {
      {"whole", {okOccurrences}, {okFields}, "", true},
      {"occurrences fail", {"", 1202}, {okFields}, "Could not get Table Names, Table IDs, and Field Hashes: ", false},
      {"no occurrence lines", {""}, {okFields}, "No Tables Returned!", false},
      {"no occurrences", {"0"}, {okFields}, "No Tables Found!", false},
      // Under 3N + 1 lines: only the occurrences with a hash line count.
      {"one hash missing", {Lines({"2", "A", "B", "11", "12", "h"})}, {okFields}, "", true},
      {"no hash at all", {Lines({"1", "A", "11"})}, {okFields}, "", false},
      {"fields fail", {okOccurrences}, {"", 1202}, "Could not get Field Count/Names/IDs/Types: ", false},
      {"no field lines", {okOccurrences}, {""}, "No Fields Returned!", false},
      {"unknown table", {okOccurrences}, {Lines({"Z", "0", "<LAYOUTS>", "0"})},
       "Could not find Table to add Field Count/Names/IDs/Types.", false},
      {"no field count", {okOccurrences}, {"A"}, "Error parsing Field Count/Names/IDs/Types. (2)", false},
      {"names cut", {okOccurrences}, {Lines({"A", "2", "F"})}, "Error parsing Field Count/Names/IDs/Types. (3)", false},
      {"IDs cut", {okOccurrences}, {Lines({"A", "2", "F", "G", "1"})}, "Error parsing Field Count/Names/IDs/Types. (4)",
       false},
      {"types cut", {okOccurrences}, {Lines({"A", "2", "F", "G", "1", "2", "Text"})},
       "Error parsing Field Count/Names/IDs/Types. (5)", false},
      {"no layouts line", {okOccurrences}, {Lines({"A", "0"})}, "Error parsing Layout Names/IDs. (1)", false},
      {"layout names cut", {okOccurrences}, {Lines({"A", "0", "<LAYOUTS>", "2", "L"})},
       "Error parsing Layout Names/IDs. (2)", false},
      {"layout IDs cut", {okOccurrences}, {Lines({"A", "0", "<LAYOUTS>", "2", "L", "M", "21"})},
       "Error parsing Layout Names/IDs. (3)", false},
      {"huge occurrence count", {Lines({"2147483647", "A", "11", "h"})}, {okFields}, "", false},
      {"huge field count", {okOccurrences}, {Lines({"A", "2147483647", "F"})},
       "Error parsing Field Count/Names/IDs/Types. (3)", false},
      {"huge layout count", {okOccurrences}, {Lines({"A", "0", "<LAYOUTS>", "2147483647"})},
       "Error parsing Layout Names/IDs. (2)", false},
  };
  // Each case gets a new host and new state, so no earlier load can mark the file as loaded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host registers itself as the bridge on construction and unregisters on destruction, so
    // it must outlive the load.
    XScriptedHost host;
    host.occurrences = c.occurrences;
    host.fields = c.fields;
    clsPluginVars vars;
    fmx::ExprEnv environment;
    const std::string error = U8(vars.LoadCurrentFile(environment, U("Shop"), false));
    // Only the expected prefix is checked, so any host text after the colon in the failure
    // messages may vary.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    // An empty prefix matches anything, so a case meant to succeed must return exactly the empty
    // text.
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    }
    // Whether table A reached the tree, which is true only for loads that succeeded and kept an
    // occurrence with a hash line.
    EXPECT_EQ(vars.CheckForTable(U("Shop"), U("A")), c.stored);
    // B is never stored; in "one hash missing" it lacks its hash line and is left out.
    EXPECT_FALSE(vars.CheckForTable(U("Shop"), U("B")));
  }
}

// A forced load that fails has already removed the old branch; a load
// without force of a loaded file asks the host nothing.
TEST(ModelAnswers, LoadedFilesAndForcedLoads) {
  XScriptedHost host;
  ScriptOrders(host);
  clsPluginVars vars;
  fmx::ExprEnv environment;
  ASSERT_EQ(U8(vars.LoadCurrentFile(environment, U("Shop"), false)), "");
  const size_t asked = host.calculations.size();
  // The first load asks for the machine address, the occurrences and the fields with layouts.
  EXPECT_EQ(asked, 3u);
  // The file name matches regardless of case, and without force a loaded file is answered from the
  // tree.
  ASSERT_EQ(U8(vars.LoadCurrentFile(environment, U("shop"), false)), "");
  EXPECT_EQ(host.calculations.size(), asked);
  // The next fields calculation fails with a host error.
  host.fields = {"", 1202};
  EXPECT_NE(U8(vars.LoadCurrentFile(environment, U("Shop"), true)), "");
  // The failed forced load has already dropped the file's previous tables.
  EXPECT_FALSE(vars.CheckForTable(U("Shop"), U("Orders")));
}

}  // namespace
