// The frame every external-function callback of the plug-in runs in.
//
// The host calls a callback with the function ID, a calculation environment,
// the arguments and a result slot. The frame, in this order:
//   - opens a trace object under the callback's name (level Full) and sets the
//     crash label to that name + " main try/catch";
//   - makes sure the parameter extractor exists ("ERROR: PluginFunctionCallback:
//     Could not allocate memory for Parameter Extractor!" when it cannot);
//   - runs the callback's dispatch, which reads the arguments into named values
//     (ReadArgument), calls the worker and leaves its answer or an error text in
//     the frame; the dispatch names the function it serves in the crash label;
//   - takes the locale of the first argument, when there is one, for the answer;
//   - puts the answer into the result slot with Function_SetResult and traces
//     it (see enumAnswerTrace);
//   - turns any exception into a crash log record under the crash label and the
//     answer "ERROR: " + crash name + ": Crash Log Generated: " + the crash log's
//     path (or the number 0, for a callback that answers numbers); when even
//     that fails, a desktop host shows a message box naming the crash log. On
//     Windows the work runs inside the structured-exception guard
//     (FaultGuard.h), so that a fault (an access violation, a division by
//     zero, a stack overflow) is recorded, with its registers and frames, and
//     answered the same way.
// The callback answers 0 to the host in every case; no exception leaves it.
#pragma once

#include <functional>
#include <string>

#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "core/ParameterExtractor.h"
#include "core/UniString.h"
#include "sdk/FMXData.h"
#include "sdk/FMXTypes.h"

// How the answer of a call is traced.
enum enumAnswerTrace : int {
  // A success at level Result (a list not at all), an error at level Error.
  atErrorsAtError = 0,
  // Every answer, errors included, at level Result (a list not at all).
  atEveryAnswerAtResult = 1,
};

// How one callback names itself and answers.
struct stcCallbackStyle {
  const char* name;       // trace object and crash label: "PluginFunctionCallback"
  const char* crashName;  // in the crash answer and message: "PluginFunctionCallback"
  enumAnswerTrace trace;
  bool numberOnCrash;     // a crash answers the number 0 instead of the crash text
};

class clsCallbackFrame {
 public:
  clsCallbackFrame(const stcCallbackStyle& style, const fmx::DataVect& arguments);
  clsCallbackFrame(const clsCallbackFrame&) = delete;
  clsCallbackFrame& operator=(const clsCallbackFrame&) = delete;

  // ----- for the dispatch
  // The number of arguments the host passed, and whether one is empty (a
  // missing one counts as empty).
  fmx::uint32 ArgumentCount() const;
  bool IsEmptyArgument(fmx::uint32 index) const;
  const fmx::DataVect& Arguments() const { return m_udtArguments; }

  // Reads argument `index` (0-based) as `type` and appends it to the
  // parameters under `name`; false when there is no such argument or the
  // extractor does not take it. With secret the extractor does not show the
  // value in the debug log.
  bool ExtractArgument(fmx::uint32 index, const UniString& name, enumPEType type, bool secret = false);
  // The same, but a failure sets the error "ERROR: " + label + ": The '" +
  // name + "' parameter must be " + (type Boolean: "true or false." else
  // "text.").
  bool ReadArgument(fmx::uint32 index, const UniString& label, const UniString& name,
                    enumPEType type, bool secret = false);
  // The error "ERROR: " + label + ": Incorrect number of parameters.".
  void SetCountError(const UniString& label);

  // The error text; empty when there is none. A dispatch that finds an error
  // sets it and does not call the worker.
  void SetError(const UniString& error) { m_ustrError = error; }
  const UniString& Error() const { return m_ustrError; }

  // The named values read so far, and the answer (the result holder).
  clsMultiVar& Parameters() { return m_udtParameters; }
  clsSingleVar& Answer() { return m_udtAnswer; }

  // Names the function being served in crash records from now on.
  void SetCrashLabel(const std::string& label) { m_strCrashLabel = label; }
  const std::string& CrashLabel() const { return m_strCrashLabel; }

  // The answer's value is secret: it is traced as "<hidden>".
  void HideAnswerInTrace() { m_bolHideAnswer = true; }

  // A line through the callback's trace object.
  void Trace(enumDebugLevel level, const UniString& text);

 private:
  friend fmx::errcode RunCallbackFrame(const stcCallbackStyle&, const fmx::DataVect&, fmx::Data&,
                                       const std::function<void(clsCallbackFrame&)>&) noexcept;

  const stcCallbackStyle& m_udtStyle;
  const fmx::DataVect& m_udtArguments;
  clsMultiVar m_udtParameters;
  clsSingleVar m_udtScratch;
  clsSingleVar m_udtAnswer;
  UniString m_ustrError;
  std::string m_strCrashLabel;
  bool m_bolHideAnswer = false;
  clsFuncDebug* m_pTrace = nullptr;
};

// The dispatch of one callback: reads the arguments, calls the worker and
// leaves the answer (or an error text) in the frame.
using CallbackDispatch = std::function<void(clsCallbackFrame& frame)>;

// Runs one callback call in the frame; answers 0.
fmx::errcode RunCallbackFrame(const stcCallbackStyle& style, const fmx::DataVect& arguments,
                              fmx::Data& result, const CallbackDispatch& dispatch) noexcept;

// The answer of a failed allocation of the parameter extractor, the same in
// every callback of the plug-in.
extern const char kNoParameterExtractor[];
