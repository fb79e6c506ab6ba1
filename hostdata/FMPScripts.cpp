/*
 * Queues and runs host scripts that the plug-in schedules. g_udtFMPScripts owns two singly linked
 * lists of heap items: an immediate queue and a timed queue of date-time, interval and after-idle
 * items. ProcessFMPScripts asks GetNextEvent for an eligible item and starts it through
 * DoFMPScript and the host's startScript call-back. It then deletes the item unless it is a
 * repeating interval or idle item. g_udtCurrFMPScriptItem holds an item whose start failed so that
 * later calls retry it. RemEvent and RemAllEvents clear that pointer before deleting the item it
 * names.
 */
#include "hostdata/FMPScripts.h"

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "sdk/FMXData.h"
#include "sdk/FMXText.h"

clsFMPScripts g_udtFMPScripts;
// Refers to an item owned by g_udtFMPScripts and never owns it. It is set only while an item is
// being processed or retried.
clsFMPScriptItem* g_udtCurrFMPScriptItem = nullptr;

namespace {

// Seconds are compared as unsigned numbers, in 64 bits so that a time plus an
// interval cannot wrap around.
std::uint64_t NowSeconds() {
  clsDateTime now;
  now.SetToNow();
  return now.GetAsSeconds();
}

// The failed starts after which the runner gives an item up.
constexpr std::int32_t kMaxRetries = 20;

fmx::Text HostText(const UniString& text) {
  fmx::Text out;
  if (text.IsNotEmpty()) out.AssignUnicode(text.GetBytes(), static_cast<fmx::uint32>(text.Length()));
  return out;
}

// Unlinks `item` from the list of `head` and `tail`; false when it is not there.
bool Unlink(clsFMPScriptItem*& head, clsFMPScriptItem*& tail, clsFMPScriptItem* item) {
  clsFMPScriptItem* previous = nullptr;
  for (clsFMPScriptItem* it = head; it; previous = it, it = it->m_udtNext) {
    if (it != item) continue;
    (previous ? previous->m_udtNext : head) = it->m_udtNext;
    // Removing the last node moves the tail back to its predecessor, or to null when the list
    // becomes empty.
    if (tail == it) tail = previous;
    return true;
  }
  return false;
}

}  // namespace

clsFMPScripts::~clsFMPScripts() { RemAllEvents(); }

// Immediate items come first, in queue order. An item qualifies when its priority is at least the
// one asked for, so a lower request accepts more items.
clsFMPScriptItem* clsFMPScripts::GetNextEvent(enumScriptPriority priority, unsigned long idleSince) {
  if (m_udtImmediateHead) {
    if (m_udtImmediateHead->m_intPriority >= priority) {
      DebugOutput(dlFull, "Found an Immediate Event (top)");
      return m_udtImmediateHead;
    }
    for (clsFMPScriptItem* it = m_udtImmediateHead->m_udtNext; it; it = it->m_udtNext) {
      if (it->m_intPriority >= priority) {
        DebugOutput(dlFull, "Found an Immediate Event");
        return it;
      }
    }
  }
  // The clock is read only when there are timed items, and once per call, so every item is judged
  // against the same moment.
  const std::uint64_t now = m_udtTimedHead ? NowSeconds() : 0;
  for (clsFMPScriptItem* it = m_udtTimedHead; it; it = it->m_udtNext) {
    if (it->m_intPriority < priority) continue;
    switch (it->m_ulngKind) {
      case kScriptImmediate:
        DebugOutput(dlFull, "Found an Immediate Event (in Timed Event Queue?)");
        return it;
      case kScriptAtDateTime:
        if (now >= it->m_udtDateTime.GetAsSeconds()) {
          DebugOutput(dlFull, "Found a Date Time Event.");
          return it;
        }
        break;
      case kScriptInterval:
        // An interval item fires when its interval has passed since its stored time. Firing then
        // resets that time to now. For example, a stored time of 1000 and an interval of 60 fire
        // at 1060 or later, and the next firing is 60 seconds after that.
        if (now >= std::uint64_t(it->m_udtDateTime.GetAsSeconds()) + it->m_ulngInterval) {
          it->m_udtDateTime.SetToNow();
          DebugOutput(dlFull, "Found an Internval Event.");
          return it;
        }
        break;
      case kScriptAfterIdle:
        // An idleSince of zero means no idle period is under way, so idle items neither fire nor
        // reset.
        if (idleSince == 0) break;
        if (now >= std::uint64_t(idleSince) + it->m_ulngInterval) {
          // The flag lets an idle item fire once per idle period. With idleSince 500 and an
          // interval of 30, it fires at 530. It fires again only after an idle period shorter than
          // 30 seconds has cleared the flag, and a later one has run long enough.
          if (!it->m_bolIdleFired) {
            it->m_bolIdleFired = true;
            DebugOutput(dlFull, "Found an Idle Event.");
            return it;
          }
        } else if (it->m_bolIdleFired) {
          it->m_bolIdleFired = false;
          DebugOutput(dlFull, "Reset an Idle Event.");
        }
        break;
      default:
        break;
    }
  }
  return nullptr;
}

void clsFMPScripts::RemEvent(clsFMPScriptItem* item) {
  if (!item) return;
  // The item is deleted only if one of the lists held it, so a pointer this owner does not hold is
  // left alone.
  if (!Unlink(m_udtImmediateHead, m_udtImmediateTail, item) && !Unlink(m_udtTimedHead, m_udtTimedTail, item)) return;
  if (g_udtCurrFMPScriptItem == item) g_udtCurrFMPScriptItem = nullptr;
  delete item;
}

void clsFMPScripts::RemAllEvents() {
  for (clsFMPScriptItem* head : {m_udtImmediateHead, m_udtTimedHead}) {
    while (head) {
      clsFMPScriptItem* next = head->m_udtNext;
      if (g_udtCurrFMPScriptItem == head) g_udtCurrFMPScriptItem = nullptr;
      delete head;
      head = next;
    }
  }
  m_udtImmediateHead = m_udtImmediateTail = m_udtTimedHead = m_udtTimedTail = nullptr;
}

void clsFMPScripts::AppendEvent(clsFMPScriptItem* item, bool immediate) {
  if (!item) return;
  item->m_udtNext = nullptr;
  clsFMPScriptItem*& head = immediate ? m_udtImmediateHead : m_udtTimedHead;
  clsFMPScriptItem*& tail = immediate ? m_udtImmediateTail : m_udtTimedTail;
  (tail ? tail->m_udtNext : head) = item;
  // Items go at the tail, so each queue runs in the order items were added.
  tail = item;
}

void ProcessFMPScripts(bool run, enumScriptPriority priority, unsigned long idleSince) {
  clsFMPScriptItem* item = g_udtCurrFMPScriptItem;
  if (item) {
    // A current item failed before; it stays current while still eligible.
    const bool eligible = item->m_ulngKind == kScriptAfterIdle
                              ? NowSeconds() >= std::uint64_t(idleSince) + item->m_ulngInterval
                              : item->m_intPriority >= priority;
    if (!eligible) item = nullptr;
  }
  // A new item starts with no failures and becomes current before it runs, so a failed start can
  // be retried on the next call.
  if (!item) {
    g_udtCurrFMPScriptItem = nullptr;
    item = g_udtFMPScripts.GetNextEvent(priority, idleSince);
    if (!item) return;
    item->m_intFailures = 0;
    g_udtCurrFMPScriptItem = item;
  }

  // With run false or either name empty, no script is started, but the item is still consumed
  // below as if it had run.
  if (run && item->m_ustrFileName.IsNotEmpty() && item->m_ustrScriptName.IsNotEmpty()) {
    if (DoFMPScript(item->m_ustrFileName, item->m_ustrScriptName, item->m_ustrParameter, item->m_bytControl)) {
      DebugOutput(dlInfo, UniString("ProcessFMPScripts: Called script \"") + item->m_ustrScriptName +
                              UniString("\" in db \"") + item->m_ustrFileName + UniString("\"."));
    } else {
      ++item->m_intFailures;
      DebugOutput(dlError, "ProcessFMPScripts: failed to call script");
      // A failure returns with the item still current. The first start plus kMaxRetries retries
      // make 21 failed starts before it is given up.
      if (item->m_intFailures <= kMaxRetries) return;
      DebugOutput(dlError, "ProcessFMPScripts: failure: giving up");
    }
  }

  // Repeating interval and idle items stay queued after running or being given up; every other
  // item is deleted here.
  const bool repeats = (item->m_ulngKind == kScriptInterval || item->m_ulngKind == kScriptAfterIdle) && item->m_bolRepeat;
  if (!repeats) g_udtFMPScripts.RemEvent(item);
  g_udtCurrFMPScriptItem = nullptr;
}

bool DoFMPScript(const UniString& fileName, const UniString& scriptName, const UniString& parameter,
                 std::uint8_t control) {
  if (fileName.IsEmpty() || scriptName.IsEmpty()) return false;
  if (!gFMX_ExternCallPtr || !gFMX_ExternCallPtr->startScript) {
    DebugOutput(dlError, "DoFMPScript: the host gave no script call-back.");
    return false;
  }
  const fmx::Text file = HostText(fileName);
  const fmx::Text script = HostText(scriptName);
  fmx::Data value;
  const bool withParameter = parameter.IsNotEmpty();
  // The parameter is set as text with the system locale and passed only when it is not empty;
  // otherwise the call-back gets null.
  if (withParameter) value.SetAsText(HostText(parameter), fmx::Locale(fmx::Locale::kType_System), fmx::Data::kDTText);
  const fmx::errcode code = gFMX_ExternCallPtr->startScript(&file, &script, control, withParameter ? &value : nullptr);
  if (code == 0) return true;
  DebugOutput(dlError, UniString("DoFMPScript: FMX_StartScript returned an error: ") + UniString(long(code)));
  return false;
}
