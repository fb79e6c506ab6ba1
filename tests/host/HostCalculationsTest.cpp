// Every calculation the plug-in hands to its host, evaluated on the fixtures,
// with the exact answers the plug-in reads back (one value per line).
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/CalcEngine.h"
#include "host/Fixtures.h"
#include "host/OpenFiles.h"
#include "tests/host/FilePathText.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

// The calculations, character for character as the plug-in writes them before
// it puts its value separator in place of "<PM>".
const char* const kRecordContext =
    R"calc(Let(t=Get(CurrentTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Let(t=Get(CurrentHostTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutTableName)&<PM>&Get(LayoutName)&<PM>&Get(FileName)&<PM>&Get(RecordID)&<PM>&FieldNames(Get(FileName);Get(LayoutName)))calc";
// Adds to the record context the record's ZQV Audit Timestamp, formatted like the first two parts
// or "?" when Evaluate answers "?", and its ZQV Audit Trigger with each value separator turned
// into the literal "<CR>", so the multi-line trigger stays one line; a record with empty audit
// fields gives "00/00/ :00:00", since Month, Day and Year of nothing are empty.
const char* const kRecordDeleteContext =
    R"calc(Let(t=Get(CurrentTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Let(t=Get(CurrentHostTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutTableName)&<PM>&Get(LayoutName)&<PM>&Get(FileName)&<PM>&Get(RecordID)&<PM>&Let(t=Evaluate("ZQV Audit Timestamp");If(t="?";"?";Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2)))&<PM>&Substitute(Evaluate("ZQV Audit Trigger"), "<PM>", "<CR>")&<PM>&FieldNames(Get(FileName);Get(LayoutName)))calc";
// Same parts as the RecordDelete context, but each Evaluate is first checked with EvaluationError
// and a failing one is replaced by "?"; on the fixtures both forms give the same lines.
const char* const kAccessLogContext =
    R"calc(Let(t=Get(CurrentTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Let(t=Get(CurrentHostTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutTableName)&<PM>&Get(LayoutName)&<PM>&Get(FileName)&<PM>&Get(RecordID)&<PM>&Let(t=If(EvaluationError(Evaluate("ZQV Audit Timestamp"))=0;Evaluate("ZQV Audit Timestamp");"?");If(t="?";"?";Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2)))&<PM>&Substitute(if(EvaluationError(Evaluate("ZQV Audit Trigger"))=0;Evaluate("ZQV Audit Trigger");"?"), "<PM>", "<CR>")&<PM>&FieldNames(Get(FileName);Get(LayoutName)))calc";
// Seven parts: the two time stamps, user, account, privilege set, layout and file, with no table,
// record or field names.
const char* const kInitContext =
    R"calc(Let(t=Get(CurrentTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Let(t=Get(CurrentHostTimeStamp);Right("00"&Month(t),2)&"/"&Right("00"&Day(t),2)&"/"&Year(t)&" "&Hour(t)&":"&Right("00"&Minute(t),2)&":"&Right("00"&Seconds(t),2))&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutName)&<PM>&Get(FileName))calc";
// The first NIC address alone, then a line "IPs:" followed by every IP address, and a line "NICs:"
// followed by every NIC address.
const char* const kMachineAddress =
    R"calc(GetValue(Get(SystemNICAddress),1)&"<PM>IPs:<PM>"&Get(SystemIPAddress)&"<PM>NICs:<PM>"&Get(SystemNICAddress))calc";
// Answers the occurrence count, names and ids, then one hash per occurrence: the outer Evaluate
// builds one Let per name by putting, in place of each separator of TN, the text that closes one
// Let and opens the next. Each hash joins the field count with name, id and type of the first,
// middle and last field, the middle being value FC/2, so six Contacts fields give value 3 (Amount,
// id 3) and five give 2.5, read as value 2.
const char* const kOccurrencesAndHashes =
    R"calc(Let(TN=TableNames(Get(FileName));ValueCount(TN)&<PM>&TN&<PM>&TableIDs(Get(FileName))&<PM>&Evaluate("Let([LTN=\""&Substitute(TN;"<PM>";"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)&\"\<PM>\"&Let([LTN=\"")&"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)")))calc";
// One table's part: its name, its field count and, only when there are fields, their names, ids
// and types; the types come from an Evaluate of one FieldType call per field, built by
// substituting each separator of FN, so a table without fields answers just its name and "0".
const char* const kTableFields =
    R"calc("<TABLENAME>"&<PM>&Let([FN=FieldNames(Get(FileName);"<TABLENAME>");FC=ValueCount(FN)];FC&If(FC>0;<PM>&FN&<PM>&FieldIDs(Get(FileName);"<TABLENAME>")&<PM>&Evaluate("FieldType(Get(FileName);\"<TABLENAME>::"&Substitute(FN;"<PM>";"\")&\<PM>&FieldType(Get(FileName);\"<TABLENAME>::")&"\")"))))calc";
// Starts with "&" so it appends after the last table part, and writes the literal "<LAYOUTS>" line
// before the layout count, names and ids.
const char* const kLayoutPart =
    R"calc(&<PM>&"<LAYOUTS>"&<PM>&Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&<PM>&LN&<PM>&LayoutIDs(Get(FileName))))calc";

// The value separator that Pm writes in place of each "<PM>".
const char* const kPilcrow = "\xC2\xB6";

// The search continues past the inserted text, so a replacement that contains from is not replaced
// again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Replaces every "<PM>", both between parts and inside quoted strings.
std::string Pm(const std::string& text) { return Replace(text, "<PM>", kPilcrow); }

// As the plug-in asks on hosts that know the current privilege set.
std::string CurrentPrivileges(const std::string& text) {
  return Replace(text, "Get(PrivilegeSetName)", "Get(CurrentPrivilegeSetName)");
}

// The fields-and-layouts calculation for the given base tables.
std::string FieldsAndLayouts(const std::vector<std::string>& tables) {
  std::string calc;
  for (const std::string& table : tables) {
    // Table parts are joined with "&", a separator and a return, so each table's lines follow
    // straight after the previous table's lines.
    if (!calc.empty()) calc += std::string("&") + kPilcrow + "&\r";
    // Pm runs before the table name goes in, so the name is inserted as it stands.
    calc += Replace(Pm(kTableFields), "<TABLENAME>", table);
  }
  // The layout part comes once, after all the tables.
  return calc + Pm(kLayoutPart);
}

// The custom log values calculation: each custom field's calculation (a line
// break written "<CR>") wrapped in Evaluate, its backslashes and returns
// escaped by the host, one line per field.
std::string CustomValues(const std::vector<std::string>& customFields) {
  std::string calc;
  for (const std::string& line : customFields) {
    if (!calc.empty()) calc += "&<PM>&";
    // The name before the first "=" is dropped, so "Empty=\"\"" leaves the calculation "\"\"".
    std::string inner = line.substr(line.find('=') + 1);
    // The "<CR>" markers become real returns before the escaping, so those returns travel inside
    // the quoted text.
    inner = Replace(inner, "<CR>", "\r");
    // Backslashes are doubled first, so that the backslashes added next for quotes and separators
    // are not doubled again.
    inner = Replace(inner, "\\", "\\\\");
    inner = Replace(inner, "\"", "\\\"");
    inner = Replace(inner, kPilcrow, std::string("\\") + kPilcrow);
    // Each line evaluates its text, doubles the value's backslashes and replaces each separator in
    // the value with a backslash and r; "back\\slash" in the calculation holds one backslash and
    // comes out with two, and "Bad=No Such Field" gives "?".
    calc += "Substitute(Substitute(GetAsText(Evaluate(\"" + inner + "\"));\"\\\\\";\"\\\\\\\\\");<PM>;\"\\\\r\")";
  }
  // Pm turns the "<PM>" between lines and inside each wrapper into separators once all lines are
  // joined, so each field gives one line.
  return Pm(calc);
}

// Joins with "\r", the separator the host writes between values in a result.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  return text;
}

// The first nine context lines on the one-table fixture, record 1.
const std::vector<std::string> kContext = {
    "06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Contacts", "Contacts", "Audit", "1"};
// The fields the Contacts layout shows, which close each record context.
const std::vector<std::string> kContactLayoutFields = {"First Name", "Last Name", "Amount", "Born",
                                                       "ZQV Audit Timestamp", "ZQV Audit Trigger"};
// Stored in record 1's ZQV Audit Trigger; the RecordDelete and AccessLog contexts read it back
// with each return written as "<CR>".
const std::string kTrigger =
    "Last Audit Timestamp: 06/15/2024 14:05:09\rTable Name: Contacts\rTable ID: 1000001\rLayout Name: "
    "Contacts\rLayout ID: 2000001";

// Flattens the parts in order into one list of expected lines.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Field types as FieldType writes them.
const std::string kStdText = "Standard Text Indexed 1";
const std::string kStdNumber = "Standard Number Indexed 1";
// The field hash of "Contacts" (its layout of the same name shows six fields).
const std::string kContactsHash = "6First Name1" + kStdText + "Amount3" + kStdNumber + "ZQV Audit Trigger11" + kStdText;
// The lines the fields-and-layouts part gives for Contacts: name, count, the six names, their ids
// 1, 2, 3, 4, 10 and 11, then the six types; kContactsHash takes from the same fields the first
// (id 1), the middle, value 3 (id 3), and the last (id 11).
const std::vector<std::string> kContactsFields = {
    "Contacts", "6", "First Name", "Last Name", "Amount", "Born", "ZQV Audit Timestamp", "ZQV Audit Trigger",
    "1", "2", "3", "4", "10", "11",
    kStdText, kStdText, kStdNumber, "Standard Date Indexed 1", "Standard Timestamp Indexed 1", kStdText};

// One calculation run on a new fixture; an expected "<path>" is replaced by the path of that run's
// file.
struct stcPartCase {
  const char* what;
  enumFixture fixture;
  const char* layout;  // "" keeps the first layout
  int64_t record;      // 0 keeps the first record
  std::string calculation;
  std::string expected;
};

class HostCalculations : public ::testing::Test {
 protected:
  // Builds new open files, settings and a new temporary file for each case, so no case sees
  // another's layout, record or changes; any step that fails answers its error text in place of a
  // value.
  std::string Evaluate(const stcPartCase& c, std::string* path) {
    clsOpenFiles files;
    clsOpenFileSettings settings(files);
    settings.now = 1718460309;  // 2024-06-15 14:05:09 UTC (the tests run in UTC)
    // The host runs an hour ahead, so 14:05:09 becomes 15:05:09 as the second context part.
    settings.hostOffset = 3600;
    settings.userName = "Ada L";
    settings.accountName = "ada";
    settings.privilegeSetName = "[Full Access]";
    // Two NICs and two IPs; the machine address case shows the first NIC alone and then every
    // address.
    settings.nicAddresses = {"00:11:22:33:44:55", "66:77:88:99:aa:bb"};
    settings.ipAddresses = {"192.168.1.10", "10.0.0.5"};

    std::unique_ptr<clsDatabaseFile> file;
    *path = zqvtest::MakeTempDir("parts") + "/Audit.zqvdb";
    std::string error = CreateFixture(c.fixture, *path, &file);
    if (!error.empty()) return "fixture: " + error;
    // The first contact carries the trigger text of an earlier capture.
    if (const stcOccurrence* contacts = file->Catalogue().FindOccurrence("Contacts")) {
      long trigger = file->Catalogue().FindField(contacts->baseTableId, "ZQV Audit Trigger")->id;
      error = file->SetFields(contacts->baseTableId, 1, {{trigger, clsHostValue::Text(kTrigger)}});
      if (!error.empty()) return "trigger: " + error;
    }
    clsDatabaseFile* open = nullptr;
    // Adopt takes the file over, and open receives a pointer to it.
    if (!(error = files.Adopt(std::move(file), &open)).empty()) return error;
    // A layout or a record is visited only when the case names one.
    if (*c.layout && !(error = files.GoToLayout("Audit", c.layout)).empty()) return error;
    if (c.record && !(error = files.GoToRecord("Audit", c.record)).empty()) return error;
    stcCalcContext context;
    // FrontContext answers nonzero when there is no front context to evaluate in.
    if (files.FrontContext(&settings, &context)) return "no context";
    clsHostValue result;
    // A nonzero code becomes "error N"; the unclosed Left, for one, gives "error 1207".
    int code = CalcEvaluate(c.calculation, context, &result);
    return code ? "error " + std::to_string(code) : result.AsText();
  }
};

}  // namespace

TEST_F(HostCalculations, EveryCalculationOfThePlugInAnswersWhatItParses) {
  // Five Invoices fields: the middle, value 2.5, is read as value 2, Customer with id 2.
  const std::string hashInvoices = "5Number1" + kStdNumber + "Customer2" + kStdText + "ZQV Audit Trigger5" + kStdText;
  const std::string hashNotes = "1Note1" + kStdText + "Note1" + kStdText;  // one field: no middle field
  const std::vector<stcPartCase> cases = {
      {"Full Access test", kFixtureOneTable, "", 0, "Get(CurrentPrivilegeSetName)", "[Full Access]"},
      {"Full Access test, older hosts", kFixtureOneTable, "", 0, "Get(PrivilegeSetName)", "[Full Access]"},
      {"front database location", kFixtureOneTable, "", 0, "Get(FilePath)", "<path>"},
      {"layout names", kFixtureLayoutLikeOccurrence, "", 0, "LayoutNames(Get(FileName))", "Contacts\rInvoices"},
      {"table names", kFixtureLayoutLikeOccurrence, "", 0, "TableNames(Get(FileName))", "Contacts\rInvoices"},
      {"field names of a layout", kFixturePortal, "", 0, "FieldNames(Get(FileName);\"Contact Details\")",
       "First Name\rLast Name\rInvoices::Number\rInvoices::Total\rZQV Audit Trigger"},
      {"field names of a table", kFixtureTwoOccurrences, "", 0, "FieldNames(Get(FileName);\"Invoice Archive\")",
       "Number\rCustomer\rTotal\rZQV Audit Timestamp\rZQV Audit Trigger"},
      {"field types, older hosts", kFixtureOneTable, "", 0,
       Pm("FieldType(Get(FileName);\"Contacts::First Name\")&<PM>&FieldType(Get(FileName);\"Contacts::Greeting\")&<PM>&"
          "FieldType(Get(FileName);\"Contacts::Full Name\")&<PM>&FieldType(Get(FileName);\"Contacts::Total Amount\")&<PM>&"
          "FieldType(Get(FileName);\"Contacts::ZQV Audit Timestamp\")&<PM>&FieldType(Get(FileName);\"Contacts::Photo\")"),
       Lines({kStdText, "Global Text Unindexed 1", "UnstoredCalc Text Unindexed 1", "Summary Number Unindexed 1",
              "Standard Timestamp Indexed 1", "Standard Container Unindexed 1"})},
      {"machine address", kFixtureOneTable, "", 0, Pm(kMachineAddress),
       "00:11:22:33:44:55\rIPs:\r192.168.1.10\r10.0.0.5\rNICs:\r00:11:22:33:44:55\r66:77:88:99:aa:bb"},
      {"occurrences and hashes: two occurrences of one base table", kFixtureTwoOccurrences, "", 0,
       Pm(kOccurrencesAndHashes),
       Lines({"3", "Invoices", "Invoice Archive", "Notes", "1000001", "1000002", "1000003", hashInvoices, hashInvoices,
              hashNotes})},
      {"occurrences and hashes: a layout named like an occurrence", kFixtureLayoutLikeOccurrence, "", 0,
       Pm(kOccurrencesAndHashes),
       Lines({"2", "Contacts", "Invoices", "1000001", "1000002", kContactsHash, "3First Name1First Name1Amount3"})},
      {"occurrences and hashes: a table without fields", kFixtureTableWithoutFields, "", 0, Pm(kOccurrencesAndHashes),
       Lines({"2", "Contacts", "Empty", "1000001", "1000002", kContactsHash, "0"})},
      {"fields and layouts: two occurrences of one base table", kFixtureTwoOccurrences, "", 0,
       FieldsAndLayouts({"Invoices", "Notes"}),
       Lines({"Invoices", "5", "Number", "Customer", "Total", "ZQV Audit Timestamp", "ZQV Audit Trigger", "1", "2", "3",
              "4", "5", kStdNumber, kStdText, kStdNumber, "Standard Timestamp Indexed 1", kStdText, "Notes", "1", "Note",
              "1", kStdText, "<LAYOUTS>", "3", "Invoice List", "Archive", "Note List", "2000001", "2000002",
              "2000003"})},
      {"fields and layouts: a layout named like an occurrence", kFixtureLayoutLikeOccurrence, "", 0,
       FieldsAndLayouts({"Contacts", "Invoices"}),
       Lines(Concat({kContactsFields,
                     {"Invoices", "3", "First Name", "Invoices::Total", "Amount", "1", "1000002::3", "3", "", "", "",
                      "<LAYOUTS>", "2", "Contacts", "Invoices", "2000001", "2000002"}}))},
      {"fields and layouts: a table without fields", kFixtureTableWithoutFields, "", 0,
       FieldsAndLayouts({"Contacts", "Empty"}),
       Lines(Concat({kContactsFields, {"Empty", "0", "<LAYOUTS>", "2", "Contacts", "Empty", "2000001", "2000002"}}))},
      {"Record's context", kFixtureOneTable, "", 0, CurrentPrivileges(Pm(kRecordContext)),
       Lines(Concat({kContext, kContactLayoutFields}))},
      {"Record's context on a layout with a portal", kFixturePortal, "", 0, Pm(kRecordContext),
       Lines(Concat({{"06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Contacts",
                      "Contact Details", "Audit", "1"},
                     {"First Name", "Last Name", "Invoices::Number", "Invoices::Total", "ZQV Audit Trigger"}}))},
      {"RecordDelete's context", kFixtureOneTable, "", 0, CurrentPrivileges(Pm(kRecordDeleteContext)),
       Lines(Concat({kContext, {"06/15/2024 14:05:09", Replace(kTrigger, "\r", "<CR>")}, kContactLayoutFields}))},
      {"RecordDelete's context on a record with empty audit fields", kFixtureOneTable, "", 2,
       Pm(kRecordDeleteContext),
       Lines(Concat({{"06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Contacts",
                      "Contacts", "Audit", "2", "00/00/ :00:00", ""},
                     kContactLayoutFields}))},
      {"RecordDelete's context on a table without the audit fields", kFixtureTwoOccurrences, "Note List", 0,
       Pm(kRecordDeleteContext),
       Lines({"06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Notes", "Note List",
              "Audit", "1", "?", "?", "Note"})},
      {"AccessLog's context", kFixtureOneTable, "", 0, CurrentPrivileges(Pm(kAccessLogContext)),
       Lines(Concat({kContext, {"06/15/2024 14:05:09", Replace(kTrigger, "\r", "<CR>")}, kContactLayoutFields}))},
      {"AccessLog's context on a table without the audit fields", kFixtureTwoOccurrences, "Note List", 0,
       Pm(kAccessLogContext),
       Lines({"06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Notes", "Note List",
              "Audit", "1", "?", "?", "Note"})},
      {"Init's context", kFixtureOneTable, "", 0, Pm(kInitContext),
       Lines({"06/15/2024 14:05:09", "06/15/2024 15:05:09", "Ada L", "ada", "[Full Access]", "Contacts", "Audit"})},
      {"custom log values with quotes, backslashes and returns", kFixtureOneTable, "", 0,
       CustomValues({"Who=Get(UserName) & \" @ \" & Get(FileName)",
                     "Quote=\"He said \\\"hi\\\"\"<CR>& \xC2\xB6 & \"back\\\\slash\"",
                     "Empty=\"\"",
                     "Bad=No Such Field"}),
       Lines({"Ada L @ Audit", "He said \"hi\"\\rback\\\\slash", "", "?"})},
      {"a developer's calculation of several lines", kFixtureOneTable, "", 0,
       "Let(\r  [x = Amount;\r   y = First Name]\r;\r  y & \": \" & x * 2\r)", "Ada: 25"},
      {"a developer's calculation with an error", kFixtureOneTable, "", 0, "Left(First Name;\r2", "error 1207"},
  };
  // Each case runs on its own file, and its description tags any failure.
  for (const stcPartCase& c : cases) {
    std::string path;
    std::string answer = Evaluate(c, &path);
    std::string expected = c.expected;
    // The temporary folder differs from run to run, so the expected path is built from this run's
    // file.
    if (expected == "<path>") expected = ExpectedFilePath(path);
    EXPECT_EQ(expected, answer) << c.what;
  }
}
