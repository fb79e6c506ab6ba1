// The emulated host's calculation engine.
//
// A calculation text is read into tokens, parsed into a tree and evaluated on
// typed values (clsHostValue). It covers the part of the host's calculation
// language that plug-ins and a database's wiring use:
//   literals: numbers, texts in double quotes (\" \\ and \¶ inside; a bare ¶
//   inside a text is a return), the ¶ operand (a return), True and False;
//   operators, loosest first: or xor, and, not, comparisons (= ≠ <> < > ≤ <= ≥
//   >=), &, + -, * /, ^, unary - +; parentheses; comments /* */ and //;
//   function calls with ";" or "," between arguments and names in any case;
//   Let with one binding or a bracketed list (later bindings see earlier ones);
//   field references "Field Name" and "Occurrence::Field Name" (the longest run
//   of words that names a field, so names may hold blanks); functions that a
//   plug-in registered, through the services of the context (zero-argument
//   ones may be written without parentheses).
// Built-in functions: Let, If, Case, Evaluate, EvaluationError, GetAsText,
// GetAsNumber, GetValue, ValueCount, LeftValues, MiddleValues, RightValues,
// Substitute, Left, Middle, Right, Length, Upper, Lower, Trim, IsEmpty, Month,
// Day, Year, Hour, Minute, Seconds, TableNames, TableIDs, FieldNames, FieldIDs,
// FieldType, LayoutNames, LayoutIDs, and Get with FileName, FilePath,
// CurrentTimeStamp, CurrentHostTimeStamp, UserName, AccountName,
// PrivilegeSetName, CurrentPrivilegeSetName, LayoutTableName, LayoutName,
// RecordID, SystemNICAddress, SystemIPAddress.
//
// A failure is a host error code (the host's own numbers: 102 for a field that
// does not exist, 1201/1202 for too few/many arguments, 1203 to 1212 for
// syntax, 1215 for an unknown Get name, ...). Inside Evaluate() a failure gives
// the text "?" and keeps its code for EvaluationError().
//
// Limits: a text may hold at most kCalcMaxTextBytes bytes (a result that would
// be larger answers 1200, before it is made); nesting of every kind shares one
// budget per thread (clsCalcLevel in CalcTree.h: 1200 when spent); memory that
// runs out anyway answers 2.
//
// Lists are values separated by returns (CR), without a return after the last
// one; LeftValues, MiddleValues and RightValues put a return after each value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostValue.h"

namespace zqvhost {

class clsDatabaseFile;
class clsCalcServices;

// Error codes the engine answers.
enum enumCalcError {
  kCalcOk = 0,
  kCalcErrMemory = 2,              // memory ran out during the calculation
  kCalcErrNoFile = 100,            // no file to evaluate in
  kCalcErrRecordMissing = 101,
  kCalcErrFieldMissing = 102,
  kCalcErrGeneric = 1200,          // nesting too deep, a text too large, and the like
  kCalcErrTooFewArguments = 1201,
  kCalcErrTooManyArguments = 1202,
  kCalcErrUnexpectedEnd = 1203,
  kCalcErrOperandExpected = 1204,  // number, text constant, field name or "(" expected
  kCalcErrComment = 1205,          // comment is not terminated
  kCalcErrTextEnd = 1206,          // text constant must end with a quotation mark
  kCalcErrParenthesis = 1207,      // unbalanced parenthesis
  kCalcErrFunction = 1208,         // operator missing, function not found or "(" not expected
  kCalcErrNameMissing = 1209,
  kCalcErrOperatorExpected = 1212,
  kCalcErrLetDuplicate = 1213,
  kCalcErrGetParameter = 1215,
  kCalcErrOwnFormula = 1219,       // a field used in its own formula
};

// The largest text (in UTF-8 bytes) that a calculation makes.
constexpr size_t kCalcMaxTextBytes = size_t(64) << 20;

// The host's message for an error code the engine answers ("Unknown Error"
// for others).
const char* CalcErrorText(int code);

// Where a calculation runs: a file, the layout of its window, the occurrence
// through which fields are read and the record they are read from.
struct stcCalcContext {
  clsDatabaseFile* file = nullptr;
  long layoutId = 0;      // 0: none ("Get(LayoutName)" is empty)
  long occurrenceId = 0;  // 0: none (every field reference is missing)
  int64_t recordId = 0;   // 0: no record (fields read empty)
  clsCalcServices* services = nullptr;  // null: defaults (see clsCalcServices)
};

// A function that a plug-in registered, as the engine sees it.
struct stcCalcFunction {
  std::string name;
  int minArgs = 0;
  int maxArgs = 0;  // -1: any number
};

// What the engine asks of the host beyond the file: facts about the user and
// the machine, the clock, the other open files and the plug-ins' functions.
// The defaults answer empty texts, the system clock, no other file and no
// functions.
class clsCalcServices {
 public:
  virtual ~clsCalcServices();
  virtual std::string UserName() const;
  virtual std::string AccountName() const;
  virtual std::string PrivilegeSetName() const;
  // Seconds since 1970-01-01 UTC of the local clock and of the host's clock.
  virtual int64_t Now() const;
  virtual int64_t HostNow() const;
  virtual std::vector<std::string> NicAddresses() const;
  virtual std::vector<std::string> IpAddresses() const;
  // An open file by name (ASCII case ignored); null when none is open.
  virtual clsDatabaseFile* FindFile(const std::string& name) const;
  // A registered function by name (ASCII case ignored); false when none.
  virtual bool FindFunction(const std::string& name, stcCalcFunction* out) const;
  // Whether any plug-in function is registered at all.
  virtual bool HasFunctions() const;
  // A stamp (CalcStamp.h) that changes whenever FindFunction may answer
  // otherwise; 0 when the services cannot tell, and then no parsed
  // calculation is kept for them.
  virtual std::uint64_t FunctionsStamp() const;
  // Calls a registered function; answers its error code.
  virtual int CallFunction(const stcCalcFunction& function, const stcCalcContext& context,
                           const std::vector<clsHostValue>& arguments, clsHostValue* result);
};

// Services with plain settable values, for tests, the console and as the
// host's base.
class clsCalcSettings : public clsCalcServices {
 public:
  std::string userName = "Admin";
  std::string accountName = "Admin";
  std::string privilegeSetName = "[Full Access]";
  int64_t now = 0;              // 0: the system clock
  int64_t hostOffset = 0;       // added to the local clock for the host's clock
  std::vector<std::string> nicAddresses;
  std::vector<std::string> ipAddresses;

  std::string UserName() const override { return userName; }
  std::string AccountName() const override { return accountName; }
  std::string PrivilegeSetName() const override { return privilegeSetName; }
  int64_t Now() const override;
  int64_t HostNow() const override { return Now() + hostOffset; }
  std::vector<std::string> NicAddresses() const override { return nicAddresses; }
  std::vector<std::string> IpAddresses() const override { return ipAddresses; }
};

struct stcCalcNode;

// A parsed calculation, to be evaluated as often as needed. Field references
// are resolved when it is parsed, against the context's file and occurrence.
class clsCalculation {
 public:
  ~clsCalculation();
  clsCalculation(const clsCalculation&) = delete;
  clsCalculation& operator=(const clsCalculation&) = delete;

  // Parses text; answers 0 or the error code (and, through errorOffset, the
  // byte offset where the error was found).
  static int Parse(const std::string& text, const stcCalcContext& context, std::unique_ptr<clsCalculation>* out,
                   size_t* errorOffset = nullptr);
  // Parse with the same answers, through the thread's cache of parsed
  // calculations (CalcCache.cpp): a text parsed before against the same
  // catalogue, occurrence and registered functions is not parsed again. What
  // a parse depends on beyond the text is in its key, so a changed field,
  // occurrence, layout or function parses anew.
  static int ParseShared(const std::string& text, const stcCalcContext& context,
                         std::shared_ptr<const clsCalculation>* out);
  // Evaluates in a context of the same file; answers 0 or the error code.
  int Evaluate(const stcCalcContext& context, clsHostValue* result) const;

 private:
  clsCalculation() = default;
  std::unique_ptr<stcCalcNode> m_root;
  size_t m_slots = 0;  // Let variables
};

// Parses (ParseShared) and evaluates in one go; answers 0 or the error code.
int CalcEvaluate(const std::string& text, const stcCalcContext& context, clsHostValue* result);

}  // namespace zqvhost
