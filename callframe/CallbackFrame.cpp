#include "callframe/CallbackFrame.h"

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "core/ProductInfo.h"
#include "dynwin/MessageDialog.h"
#include "files/LogFiles.h"
#include "sdk/FMXFixPt.h"
#include "callframe/FaultGuard.h"
#include "callframe/FunctionResult.h"

const char kNoParameterExtractor[] =
    "ERROR: PluginFunctionCallback: Could not allocate memory for Parameter Extractor!";

namespace {

const UniString kHidden("<hidden>");

// The host's application types up to this one are desktop hosts, which may
// show dialogs.
constexpr std::uint8_t kLastDesktopProduct = 2;

// The crash answer into the result slot, after the crash record (written
// here, or already by the platform's guard: recorded); when even that fails,
// a message box on desktop hosts. Never throws.
void AnswerCrash(const stcCallbackStyle& style, const std::string& label, fmx::Data& result,
                 const fmx::Locale& locale, bool recorded) noexcept {
  try {
    if (!recorded) DoCrashLog(UniString(label.c_str()));
    if (style.numberOnCrash) {
      result.SetAsNumber(fmx::FixPt(0, 16), fmx::Data::kDTNumber);
    } else {
      const UniString answer = UniString("ERROR: ") + UniString(style.crashName) +
                               UniString(": Crash Log Generated: ") + g_ustrCrashLogFileName;
      result.SetAsText(HostTextOf(answer), locale, fmx::Data::kDTText);
    }
  } catch (...) {
    try {
      if (g_fudtFMProduct <= kLastDesktopProduct) {
        const UniString message = UniString(kProductName) + UniString(" caught an error in the ") +
                                  UniString(style.crashName) + UniString(" Function.\nA Crash Log was created:\n") +
                                  g_ustrCrashLogFileName;
        MessageDialog(message, MsgDlg_OK, UniString(), nullptr, UniString(), 0);
      }
    } catch (...) {
      // Nothing more can be reported; the host still gets its answer 0.
    }
  }
}

}  // namespace

clsCallbackFrame::clsCallbackFrame(const stcCallbackStyle& style, const fmx::DataVect& arguments)
    : m_udtStyle(style), m_udtArguments(arguments), m_strCrashLabel(std::string(style.name) + " main try/catch") {}

fmx::uint32 clsCallbackFrame::ArgumentCount() const { return m_udtArguments.Size(); }

bool clsCallbackFrame::IsEmptyArgument(fmx::uint32 index) const {
  return index >= m_udtArguments.Size() || m_udtArguments.At(index).IsEmpty();
}

bool clsCallbackFrame::ExtractArgument(fmx::uint32 index, const UniString& name, enumPEType type, bool secret) {
  m_udtScratch.Clear(true);
  if (index >= m_udtArguments.Size() || !g_udtPE ||
      !g_udtPE->Extract(m_udtArguments.At(index), &m_udtScratch, type, secret)) {
    return false;
  }
  m_udtScratch.SetName(name);
  m_udtParameters.AddVar(&m_udtScratch, true);
  return true;
}

bool clsCallbackFrame::ReadArgument(fmx::uint32 index, const UniString& label, const UniString& name,
                                    enumPEType type, bool secret) {
  if (ExtractArgument(index, name, type, secret)) return true;
  m_ustrError = UniString("ERROR: ") + label + UniString(": The '") + name + UniString("' parameter must be ") +
                UniString(type == petBoolean ? "true or false." : "text.");
  return false;
}

void clsCallbackFrame::Trace(enumDebugLevel level, const UniString& text) {
  if (m_pTrace) m_pTrace->Output(level, text);
}

void clsCallbackFrame::SetCountError(const UniString& label) {
  m_ustrError = UniString("ERROR: ") + label + UniString(": Incorrect number of parameters.");
}

fmx::errcode RunCallbackFrame(const stcCallbackStyle& style, const fmx::DataVect& arguments, fmx::Data& result,
                              const CallbackDispatch& dispatch) noexcept {
  try {
    clsFuncDebug trace(UniString(style.name), dlFull);
    clsCallbackFrame frame(style, arguments);
    frame.m_pTrace = &trace;
    fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
    const bool ran = RunFaultGuarded(
        [&] {
          try {
            // The plug-in's resource file would be made current here on a
            // platform that has one; this one has none.
            if (!CreateParameterExtractor()) {
              frame.m_ustrError = UniString(kNoParameterExtractor);
              DebugOutput(dlError, frame.m_ustrError);
            } else {
              dispatch(frame);
            }
            if (arguments.Size() > 0) locale->Assign(arguments.At(0).GetLocale());

            clsSingleVar& answer = frame.m_udtAnswer;
            const bool failed = frame.m_ustrError.IsNotEmpty();
            if (failed) answer.SetStringValue(frame.m_ustrError);
            Function_SetResult(&answer, result, *locale);
            if (failed && style.trace == atErrorsAtError) {
              trace.Output(dlError, frame.m_ustrError);
            } else if (answer.GetType() != pvtList) {
              trace.Output(dlResult, frame.m_bolHideAnswer && !failed ? kHidden : answer.GetValue_AsString());
            }
          } catch (...) {
            AnswerCrash(style, frame.m_strCrashLabel, result, *locale, false);
          }
        },
        frame.m_strCrashLabel);
    // A fault that is no C++ exception: the guard wrote the record.
    if (!ran) AnswerCrash(style, frame.m_strCrashLabel, result, *locale, true);
  } catch (...) {
    // Setting the frame up failed (no memory for its holders): the result slot
    // stays as it was.
  }
  return 0;
}
