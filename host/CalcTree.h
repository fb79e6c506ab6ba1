// Inside the calculation engine: the tree that the parser builds and the
// evaluator walks, and the tables of built-in functions and Get names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/CalcEngine.h"
#include "host/HostValue.h"

namespace zqvhost {

enum enumCalcNode {
  kNodeLiteral,   // literal
  kNodeField,     // occurrenceId, fieldId
  kNodeVariable,  // slot
  kNodeNegate,    // children[0]
  kNodeNot,       // children[0]
  kNodeChain,     // children[0] ops[0] children[1] ops[1] children[2] ...
  kNodeBuiltin,   // builtin, children: the arguments
  kNodeLet,       // slots[i] = children[i]; children.back(): the result
  kNodeGet,       // getName
  kNodeExternal,  // name, children: the arguments
};

enum enumCalcOp {
  kOpOr,
  kOpXor,
  kOpAnd,
  kOpEqual,
  kOpNotEqual,
  kOpLess,
  kOpLessEqual,
  kOpGreater,
  kOpGreaterEqual,
  kOpConcat,
  kOpAdd,
  kOpSubtract,
  kOpMultiply,
  kOpDivide,
  kOpPower,
};

enum enumCalcBuiltin {
  kFnIf,
  kFnCase,
  kFnEvaluate,
  kFnEvaluationError,
  kFnGetAsText,
  kFnGetAsNumber,
  kFnGetValue,
  kFnValueCount,
  kFnLeftValues,
  kFnMiddleValues,
  kFnRightValues,
  kFnSubstitute,
  kFnLeft,
  kFnMiddle,
  kFnRight,
  kFnLength,
  kFnUpper,
  kFnLower,
  kFnTrim,
  kFnIsEmpty,
  kFnMonth,
  kFnDay,
  kFnYear,
  kFnHour,
  kFnMinute,
  kFnSeconds,
  kFnTableNames,
  kFnTableIDs,
  kFnFieldNames,
  kFnFieldIDs,
  kFnFieldType,
  kFnLayoutNames,
  kFnLayoutIDs,
};

struct stcCalcBuiltinInfo {
  const char* name;
  enumCalcBuiltin id;
  int minArgs;
  int maxArgs;
};

// The built-in function of a name (any case); null when there is none.
const stcCalcBuiltinInfo* CalcFindBuiltin(const std::string& name);

enum enumCalcGet {
  kGetFileName,
  kGetFilePath,
  kGetCurrentTimeStamp,
  kGetCurrentHostTimeStamp,
  kGetUserName,
  kGetAccountName,
  kGetPrivilegeSetName,
  kGetCurrentPrivilegeSetName,
  kGetLayoutTableName,
  kGetLayoutName,
  kGetRecordID,
  kGetSystemNICAddress,
  kGetSystemIPAddress,
};

// The Get name of a word (any case); false when there is none.
bool CalcFindGet(const std::string& name, enumCalcGet* out);

struct stcCalcNode {
  enumCalcNode kind = kNodeLiteral;
  clsHostValue literal;
  long occurrenceId = 0;
  long fieldId = 0;
  size_t slot = 0;
  std::vector<size_t> slots;
  std::vector<enumCalcOp> ops;
  enumCalcBuiltin builtin = kFnIf;
  enumCalcGet getName = kGetFileName;
  std::string name;
  std::vector<std::unique_ptr<stcCalcNode>> children;
};

// A value during evaluation: the value and the code of an error that
// Evaluate() caught while making it (read by EvaluationError()).
struct stcCalcValue {
  clsHostValue value;
  int caught = 0;
};

// What one evaluation carries along.
struct stcCalcState {
  const stcCalcContext* context;
  clsCalcServices* services;  // never null
  std::vector<stcCalcValue> frame;  // Let variables
};

int CalcEvalNode(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out);
// A built-in function (CalcFunctions.cpp).
int CalcEvalBuiltin(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out);
// Get(name) (CalcFunctions.cpp).
int CalcEvalGet(enumCalcGet name, stcCalcState& state, stcCalcValue* out);
// The value of a field in the context (CalcEval.cpp).
int CalcReadField(long occurrenceId, long fieldId, stcCalcState& state, clsHostValue* out);

// One level of the stack budget that a thread's calculations share: each level
// of a parse (a bracket, an argument, an operand, a "not") and each node being
// evaluated holds one while it is open, across every parse and evaluation
// nested inside another (Evaluate(), calculation fields, a plug-in's function
// that calculates in turn). A level beyond the budget is spent: the
// calculation answers 1200 instead of going deeper, so that any mix of
// nesting stays within a stack of 1 MB.
class clsCalcLevel {
 public:
  clsCalcLevel();
  ~clsCalcLevel();
  clsCalcLevel(const clsCalcLevel&) = delete;
  clsCalcLevel& operator=(const clsCalcLevel&) = delete;
  bool Spent() const { return m_bolSpent; }

 private:
  bool m_bolSpent;
};

// How many levels of the budget were held at most, beyond those held when it
// began, while it lived (a parse's need, so that a kept parse is reused only
// where parsing again would not have spent the budget).
class clsCalcLevelPeak {
 public:
  clsCalcLevelPeak();
  ~clsCalcLevelPeak();
  clsCalcLevelPeak(const clsCalcLevelPeak&) = delete;
  clsCalcLevelPeak& operator=(const clsCalcLevelPeak&) = delete;
  int Levels() const;

 private:
  int m_intStart;
  int m_intOuterPeak;
};

// Whether this many more levels fit in the budget now.
bool CalcLevelsFit(int levels);

// Guards the depth of nested evaluations (Evaluate(), calculation fields).
class clsCalcDepthGuard {
 public:
  clsCalcDepthGuard();
  ~clsCalcDepthGuard();
  bool TooDeep() const;
};

}  // namespace zqvhost
