// Small services of the operating system that the other subsystems need:
// letting the window system process events during a long operation, naming the
// system version for the logs, opening a web address in the user's browser and
// testing a key of the keyboard's state. Each operation has one name on every
// platform; each platform supplies its own body.
//
// The window system is reached through seams that the dialog back end fills
// (its event pump, its keyboard state, its URL opener). Until one is filled, the
// operations work without a window system: no events are waiting and no key is
// held.
#pragma once

#include "core/AnsiString.h"
#include "core/UniString.h"

// The state of 128 keys: bit (key code mod 8) of byte (key code / 8) is set while
// the key is held. Key codes of the modifier keys: Shift 0x38, Control 0x3B.
typedef unsigned char KeyMap[16];

constexpr short kKeyCodeShift = 0x38;
constexpr short kKeyCodeControl = 0x3B;

// A kind of window-system event (class and kind), as a filter of the event pump.
struct EventTypeSpec {
  unsigned int eventClass;
  unsigned int eventKind;
};

// Waits at most `seconds` for the next window-system event and handles it. At
// most one event is handled per call; with nothing pending and a short wait it
// returns at once. The filter is passed on to the event pump, which may ignore it.
void OSX_ProcessMessages(EventTypeSpec const* filter, double seconds);

// The name and version of the operating system, for example
// "Linux 6.1.0 (x86_64)"; the three version numbers go to the outputs given
// (each may be null; 0 when unknown). Empty when the system cannot be asked.
AnsiString GetMacOSVersion(int* major, int* minor, int* patch);

// Hands the address to the desktop's URL opener. Answers whether the opener was
// started. An empty address and one beginning with "-" (which the opener would
// take for an option) are refused.
bool SendURLToBrowser(UniString url);

// Reads the keyboard's state into keys (all clear when nothing supplies it).
void GetKeys(KeyMap keys);

// Whether the key's bit is set in the key map; false for a code outside 0..127.
bool IsKeyDown(KeyMap const keys, short keyCode);

// The system version text of a version in binary-coded decimal: major in the
// high byte (0x10 and up read as decimal), minor and patch in the nibbles of the
// low byte. 0x1048 gives "Mac OS X 10.4.8 (Intel)" and 10, 4, 8.
AnsiString DecodeSystemVersionBCD(unsigned long version, int* major, int* minor, int* patch);

// Seams for the dialog back end. Each setter answers the one it replaces; null
// removes it.
typedef void (*OSEventPump)(EventTypeSpec const* filter, double seconds);
typedef void (*OSKeyboardReader)(KeyMap keys);
// Opens a UTF-8 address; answers whether the opener was started.
typedef bool (*OSURLOpener)(char const* url);

OSEventPump SetOSEventPump(OSEventPump pump);
OSKeyboardReader SetOSKeyboardReader(OSKeyboardReader reader);
OSURLOpener SetOSURLOpener(OSURLOpener opener);
