// Scheduled host scripts: a queue of scripts that the idle step starts
// through the host's start-script call-back, at most one per idle call.
//
// An item is due at once (kind 0), at a date and time (1), every so many
// seconds (2), or once the user has been idle for a while (3). The runner
// keeps the item it works on as the current item across idle calls, so that
// a script the host refuses is tried again at the next idle call, up to 21
// times. Nothing in the plug-in schedules a script: the queue stays empty and
// the idle step finds nothing to do. Tests fill it through AppendEvent.
#pragma once

#include <cstdint>

#include "core/DateTime.h"
#include "core/UniString.h"

// An item is eligible only when its priority is at least the priority asked for.
enum enumScriptPriority : std::int32_t {
  spNormal = 0,
};

// The kinds of item.
enum : std::uint32_t {
  kScriptImmediate = 0,
  kScriptAtDateTime = 1,
  kScriptInterval = 2,
  kScriptAfterIdle = 3,
};

// One scheduled script; owned by the queue that holds it.
class clsFMPScriptItem {
 public:
  clsFMPScriptItem() = default;
  ~clsFMPScriptItem() = default;
  clsFMPScriptItem(const clsFMPScriptItem&) = delete;
  clsFMPScriptItem& operator=(const clsFMPScriptItem&) = delete;

  std::uint32_t m_ulngKind = kScriptImmediate;
  std::int32_t m_intFailures = 0;  // failed starts since it was last chosen
  UniString m_ustrEventName;       // carried, not read by the queue
  UniString m_ustrFileName;        // the database file that holds the script
  UniString m_ustrScriptName;
  UniString m_ustrParameter;       // empty: no parameter
  clsDateTime m_udtDateTime;       // kind 1: when it is due; kind 2: when it last ran
  std::uint32_t m_ulngInterval = 0;  // seconds: kind 2 the interval, kind 3 the idle time
  bool m_bolRepeat = false;          // kinds 2 and 3: stays in the queue after it ran
  enumScriptPriority m_intPriority = spNormal;
  std::uint8_t m_bytControl = 0;     // handed to the host with the start
  bool m_bolIdleFired = false;       // kind 3: ran in the current idle period
  clsFMPScriptItem* m_udtNext = nullptr;
};

// The queue: an immediate list and a timed list, each singly linked with a
// head and a tail.
class clsFMPScripts {
 public:
  clsFMPScripts() = default;
  ~clsFMPScripts();
  clsFMPScripts(const clsFMPScripts&) = delete;
  clsFMPScripts& operator=(const clsFMPScripts&) = delete;

  // The next due item of at least the priority, or null. idleSince: the time
  // (clsDateTime::GetAsSeconds) at which the user became idle, 0 for none.
  // Choosing an interval item restarts its interval; choosing an idle item
  // marks it as run in this idle period.
  clsFMPScriptItem* GetNextEvent(enumScriptPriority priority, unsigned long idleSince);
  // Unlinks the item from the list that holds it and deletes it; null or an
  // item of neither list does nothing. When it was the current item of the
  // runner, there is no current item any more.
  void RemEvent(clsFMPScriptItem* item);
  // Deletes every item of both lists (the runner's current item among them).
  void RemAllEvents();
  // Takes the item over and appends it to the immediate or the timed list.
  // Nothing in the plug-in schedules scripts; tests use this.
  void AppendEvent(clsFMPScriptItem* item, bool immediate);

  clsFMPScriptItem* m_udtImmediateHead = nullptr;
  clsFMPScriptItem* m_udtImmediateTail = nullptr;
  clsFMPScriptItem* m_udtTimedHead = nullptr;
  clsFMPScriptItem* m_udtTimedTail = nullptr;
};

// The plug-in's one queue, and the item the runner works on (null: none).
extern clsFMPScripts g_udtFMPScripts;
extern clsFMPScriptItem* g_udtCurrFMPScriptItem;

// The runner, called first by every idle step (run true, priority 0,
// idleSince 0): keeps or chooses the current item, starts it when run is true
// and it names a file and a script, and removes it from the queue unless it
// repeats. A refused start leaves it current for the next call until it was
// refused 21 times.
void ProcessFMPScripts(bool run, enumScriptPriority priority, unsigned long idleSince);

// Starts one host script through the current call record's start-script
// call-back; an empty parameter passes none. False when a name is empty,
// there is no call-back, or the host refused (logged at level Error).
bool DoFMPScript(const UniString& fileName, const UniString& scriptName, const UniString& parameter,
                 std::uint8_t control);
