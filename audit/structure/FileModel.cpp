// The calculations that read a file's model, and the type text rule.
#include "audit/structure/FileModel.h"

#include "hostdata/Calculations.h"
#include "hostdata/Quoting.h"

namespace {


const char kMachineAddressCalc[] =
    R"CALC(GetValue(Get(SystemNICAddress),1)&"<PM>IPs:<PM>"&Get(SystemIPAddress)&"<PM>NICs:<PM>"&Get(SystemNICAddress))CALC";

const char kOccurrencesCalc[] =
    R"CALC(Let(TN=TableNames(Get(FileName));ValueCount(TN)&<PM>&TN&<PM>&TableIDs(Get(FileName))&<PM>&Evaluate("Let([LTN=\""&Substitute(TN;"<PM>";"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)&\"\<PM>\"&Let([LTN=\"")&"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)")))CALC";

const char kTableFieldsCalc[] =
    R"CALC("<TABLENAME>"&<PM>&Let([FN=FieldNames(Get(FileName);"<TABLENAME>");FC=ValueCount(FN)];FC&If(FC>0;<PM>&FN&<PM>&FieldIDs(Get(FileName);"<TABLENAME>")&<PM>&Evaluate("FieldType(Get(FileName);\"<TABLENAME>::"&Substitute(FN;"<PM>";"\")&\<PM>&FieldType(Get(FileName);\"<TABLENAME>::")&"\")"))))CALC";

const char kLayoutsCalc[] =
    R"CALC(&<PM>&"<LAYOUTS>"&<PM>&Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&<PM>&LN&<PM>&LayoutIDs(Get(FileName))))CALC";

// The constants write "<PM>" where the host's paragraph mark belongs, so each raw string stays on
// one source line; every occurrence of it becomes kPilcrow before the text is used.
UniString WithSeparator(const char* calculation) {
  return UniString(calculation).StrSub(UniString("<PM>"), UniString(kPilcrow), false);
}

// A text as the inside of a calculation's text constant (without its quotes).
UniString InsideTextConstant(const UniString& text) {
  // CalcText answers the text as a quoted constant. SubString looks 1-based here (Pos answers > 0
  // when found), so starting at 2 and taking Length() - 2 characters drops just the opening and
  // closing quotes.
  const UniString quoted = CalcText(text);
  return quoted.SubString(2, quoted.Length() - 2);
}

// Backslashes, double quotes and paragraph marks of a list of names escaped
// by the host itself before the names are joined into the text of a nested
// calculation (a bare paragraph mark there would be a line break).
UniString EscapedNames(const char* names) {
  // Backslashes are doubled first; if they came later, the backslashes added before quotes and
  // paragraph marks would be doubled again and the nested calculation would read them wrongly.
  const UniString mark(kPilcrow);
  return UniString(R"CALC(Substitute(Substitute(Substitute()CALC") + UniString(names) +
         UniString(R"CALC(;"\\";"\\\\");"\"";"\\\"");"\)CALC") + mark + UniString(R"CALC(";"\\\)CALC") + mark +
         UniString("\")");
}

}  // namespace

UniString MachineAddressCalculation() { return WithSeparator(kMachineAddressCalc); }

// The names list TN is wrapped in the host-side escaping before its paragraph marks are turned
// into the text that joins one Let per occurrence inside Evaluate.
UniString OccurrencesCalculation() {
  return WithSeparator(kOccurrencesCalc)
      .StrSub(UniString("Substitute(TN;"), UniString("Substitute(") + EscapedNames("TN") + UniString(";"));
}

// once escapes the name for a text constant in the outer calculation. twice escapes that result
// again for a constant written inside the Evaluate text, which is itself a constant.
UniString TableFieldsCalculation(const UniString& occurrence) {
  const UniString once = InsideTextConstant(occurrence);
  const UniString twice = InsideTextConstant(once);
  // The pattern \"<TABLENAME>:: is replaced before the bare <TABLENAME>. In the other order, the
  // general replacement would fill those places with the once-escaped name, where the nested
  // constant needs twice.
  return WithSeparator(kTableFieldsCalc)
      .StrSub(UniString("Substitute(FN;"), UniString("Substitute(") + EscapedNames("FN") + UniString(";"))
      .StrSub(UniString(R"CALC(\"<TABLENAME>::)CALC"), UniString(R"CALC(\")CALC") + twice + UniString("::"))
      .StrSub(UniString("<TABLENAME>"), once);
}

UniString LayoutsCalculation() { return WithSeparator(kLayoutsCalc); }

UniString FilePathCalculation() { return WithSeparator(R"CALC(Substitute(Get(FilePath);"<PM>";"<CR>"))CALC"); }

UniString ModelTypeText(const UniString& hostType) {
  const UniString upper = hostType.UpperCase();
  // Global storage is looked for in the whole text, whatever the type, and only adds the "Global "
  // prefix at the end.
  const bool global = upper.Pos(UniString("GLOBAL")) > 0;
  UniString type;
  // A calculation is recognised before the plain types, so a calculation with a Text result is not
  // taken for a Text field.
  if (upper.Pos(UniString("CALC")) > 0) {
    // The result type is the word after the first blank.
    UniString rest;
    // For example, "CALCULATION TEXT GLOBAL" has its blank at 12. The rest from 13 is "TEXT
    // GLOBAL", and cutting before its blank at 5 leaves "TEXT". The answer is "Global Calculation
    // (Text)".
    const int blank = upper.Pos(UniString(" "));
    // With no blank, rest stays empty and the answer is "Calculation ()".
    if (blank > 0) rest = upper.SubString(blank + 1, upper.Length() - blank);
    const int end = rest.Pos(UniString(" "));
    // With no second blank, the whole rest is the result type.
    if (end > 0) rest = rest.Left(end - 1);
    type = UniString("Calculation (") + rest.TitleCase() + UniString(")");
  } else {
    // The first word found decides; "TIMESTAMP" before "TIME".
    static const char* const kTypes[][2] = {
        {"SUMMARY", "Summary"}, {"TEXT", "Text"},           {"NUMBER", "Number"}, {"DATE", "Date"},
        {"TIMESTAMP", "Timestamp"}, {"TIME", "Time"}, {"CONTAINER", "Container"},
    };
    // This is kept when no listed word occurs anywhere in the text.
    type = UniString("Unknown");
    for (const auto& entry : kTypes) {
      if (upper.Pos(UniString(entry[0])) > 0) {
        type = UniString(entry[1]);
        break;
      }
    }
  }
  return global ? UniString("Global ") + type : type;
}
