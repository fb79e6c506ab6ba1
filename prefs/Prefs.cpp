// The preferences store: typed reads, updates and the name rules. The files
// behind the two sets are read and written in PrefsFiles.cpp.
#include "prefs/Prefs.h"

#include <new>
#include <utility>

#include "core/DebugLog.h"
#include "core/ProductInfo.h"
#include "core/StoredSecret.h"
#include "files/LogFiles.h"

clsPrefs g_udtPrefs;

namespace {

// What the debug log shows in place of a password preference's value.
const char* const kHiddenValue = "<hidden>";

// The trimmed text as a whole decimal number that fits 32 bits: an optional
// minus sign and digits, nothing else.
bool ReadWholeNumber(const UniString& text, long* value) {
  const UniString trimmed = text.Trim();
  const int length = trimmed.Length();
  const unsigned short* units = trimmed.GetBytes();
  int i = (length > 0 && units[0] == '-') ? 1 : 0;
  if (i == length) return false;
  long long number = 0;
  for (; i < length; ++i) {
    if (units[i] < '0' || units[i] > '9') return false;
    number = number * 10 + (units[i] - '0');
    if (number > 2147483648LL) return false;
  }
  if (units[0] == '-') number = -number;
  if (number > 2147483647LL) return false;
  *value = static_cast<long>(number);
  return true;
}

// The trimmed text as a decimal number with one point ("1.5", "-.5", "3."),
// answered as its whole part when that fits 32 bits.
bool ReadDecimalWholePart(const UniString& text, long* value) {
  const UniString trimmed = text.Trim();
  const int length = trimmed.Length();
  const unsigned short* units = trimmed.GetBytes();
  int points = 0, digits = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit == '.')
      ++points;
    else if (unit >= '0' && unit <= '9')
      ++digits;
    else if (!(i == 0 && unit == '-'))
      return false;
  }
  if (points != 1 || digits == 0) return false;
  const double number = trimmed.ToFloat();
  if (!(number > -2147483649.0 && number < 2147483648.0)) return false;
  *value = static_cast<long>(number);
  return true;
}

// A boolean word (any case) or an empty text.
bool ReadBooleanWord(const UniString& text, bool* value) {
  const UniString word = text.Trim().UpperCase();
  for (const char* yes : {"T", "TRUE", "Y", "YES", "ON"}) {
    if (word == UniString(yes)) {
      *value = true;
      return true;
    }
  }
  for (const char* no : {"F", "FALSE", "N", "NO", "OFF", ""}) {
    if (word == UniString(no)) {
      *value = false;
      return true;
    }
  }
  return false;
}

// A whole part that fits 32 bits of a float value.
bool FloatWholePart(double number, long* value) {
  if (!(number > -2147483649.0 && number < 2147483648.0)) return false;
  *value = static_cast<long>(number);
  return true;
}

}  // namespace

clsPrefs::clsPrefs() {
  clsFuncDebug trace("clsPrefs Constructor", dlFull);
  m_udtPlaces[0].set = &m_udtLocalPrefs;
  m_udtPlaces[0].folder = &m_udtLocalPrefsFolder;
  m_udtPlaces[0].path = &m_ustrLocalPrefsPath;
  m_udtPlaces[0].loaded = &m_bolLocalPrefsLoaded;
  m_udtPlaces[1].set = &m_udtSystemPrefs;
  m_udtPlaces[1].folder = &m_udtSystemPrefsFolder;
  m_udtPlaces[1].path = &m_ustrSystemPrefsPath;
  m_udtPlaces[1].loaded = &m_bolSystemPrefsLoaded;
}

clsPrefs::~clsPrefs() { clsFuncDebug trace("clsPrefs Destructor", dlFull); }

bool clsPrefs::IsPasswordName(const UniString& name) { return name.Pos(UniString("password"), true) > 0; }

UniString clsPrefs::ShownValue(const UniString& name, const UniString& value) {
  return IsPasswordName(name) ? UniString(kHiddenValue) : value;
}

void clsPrefs::LogSet(const char* title, const clsMultiVar& set) {
  if (!DebugLevelWanted(dlFull)) return;
  clsMultiVar shown(set);
  for (clsSingleVar& variable : shown)
    if (IsPasswordName(variable.GetName())) variable.SetStringValue(UniString(kHiddenValue));
  DebugOutput(dlFull, title);
  shown.OutputToDebug();
}

bool clsPrefs::IsStorableName(const UniString& name) {
  // Control characters (CR, LF and NUL among them) are no part of a file name
  // on every platform.
  const UniString forbidden("=\"'${};/\\:*?<>|");
  for (int i = 0; i < name.Length(); ++i) {
    const unsigned short unit = name.GetBytes()[i];
    if (unit < 32 || forbidden.Pos(unit) > 0) return false;
  }
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return false;
  // The list file "ZQV Audit " + name must be neither the main file nor a log.
  const UniString file = (UniString(kProductName) + UniString(" ") + trimmed).UpperCase();
  return trimmed.UpperCase() != UniString("PREFS") && file != DebugLogFileName().UpperCase() &&
         file != CrashLogFileName().UpperCase();
}

void clsPrefs::SetSteadyClock(SteadyClock clock) { m_fnClock = std::move(clock); }

void clsPrefs::SetRootSource(RootSource source) {
  m_fnRootSource = std::move(source);
  for (stcPrefsPlace& place : m_udtPlaces) {
    place.path->Clear();
    place.folder->Clear();
  }
}

// ------------------------------------------------------------------ reads

bool clsPrefs::FindPref(const UniString& name, clsMultiVar::iterator& found) {
  return m_udtLocalPrefs.GetVar(name, found) || m_udtSystemPrefs.GetVar(name, found);
}

bool clsPrefs::PrefExists(UniString name) const {
  return m_udtLocalPrefs.HasVar(name) || m_udtSystemPrefs.HasVar(name);
}

bool clsPrefs::GetBooleanPref(UniString name, bool defaultValue) {
  LoadPrefs();
  clsMultiVar::iterator it;
  if (!FindPref(name, it)) return defaultValue;
  long number = 0;
  switch (it->GetType()) {
    case pvtInteger:
      return it->GetIntegerValue() > 0;
    case pvtFloat:
      return FloatWholePart(it->GetFloatValue(), &number) ? number > 0 : defaultValue;
    case pvtString:
    case pvtVariable: {
      const UniString text = it->GetStringValue();
      bool value = false;
      bool parsed = ReadBooleanWord(text, &value);
      if (!parsed && ReadWholeNumber(text, &number)) {
        value = number > 0;
        parsed = true;
      }
      if (parsed) {
        // A boolean in words or digits is kept as the integer it stands for.
        it->SetIntegerValue(value ? 1 : 0);
        return value;
      }
      if (ReadDecimalWholePart(text, &number)) return number > 0;
      return defaultValue;
    }
    default:
      return defaultValue;
  }
}

long clsPrefs::GetIntegerPref(UniString name, long defaultValue) {
  LoadPrefs();
  clsMultiVar::iterator it;
  if (!FindPref(name, it)) return defaultValue;
  long number = 0;
  switch (it->GetType()) {
    case pvtInteger:
      return it->GetIntegerValue();
    case pvtFloat:
      return FloatWholePart(it->GetFloatValue(), &number) ? number : defaultValue;
    case pvtString:
    case pvtVariable:
      if (ReadWholeNumber(it->GetStringValue(), &number)) {
        it->SetIntegerValue(number);
        return number;
      }
      // A decimal text would lose its fraction as an integer: it stays text.
      return ReadDecimalWholePart(it->GetStringValue(), &number) ? number : defaultValue;
    default:
      return defaultValue;
  }
}

clsSingleVar clsPrefs::GetPref(UniString name, clsSingleVar defaultValue, UniString* error) {
  if (error) error->Clear();
  LoadPrefs();
  clsMultiVar::iterator it;
  if (!FindPref(name, it)) return defaultValue;
  clsSingleVar copy(*it);
  // A list of a password (a file of an older version) is answered as it is.
  if (IsPasswordName(name) && (it->GetType() == pvtString || it->GetType() == pvtVariable)) {
    AnsiString plain;
    const UniString reason = DecryptSecret(it->GetStringValue().GetAnsiString(1), &plain);
    if (reason.IsNotEmpty()) {
      DebugOutput(dlError, UniString("GetPref: The stored password ") + it->GetName() +
                               UniString(" cannot be read: ") + reason);
      if (error) *error = reason;
    }
    copy.SetStringValue(UniString(plain.c_str(), 1));
  }
  return copy;
}

// ------------------------------------------------------------------ updates

clsMultiVar::iterator clsPrefs::PrefForUpdate(const UniString& name, bool* found) {
  clsMultiVar::iterator it = m_udtSystemPrefs.end();
  *found = FindPref(name, it);
  return it;
}

UniString clsPrefs::SetStringPref(UniString name, UniString value) {
  if (IsPasswordName(name) && value.IsNotEmpty()) {
    AnsiString stored;
    const UniString error = EncryptSecret(value.GetAnsiString(1), &stored);
    // Without its stored form a password is not kept at all (never in the clear).
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString("SetStringPref: The password ") + name + UniString(" could not be sealed: ") +
                               error);
      return error;
    }
    value = UniString(stored.c_str(), 1);
  }
  DebugOutput(dlFull, UniString("SetStringPref: ") + name + UniString(" = ") + ShownValue(name, value));
  bool found = false;
  const clsMultiVar::iterator it = PrefForUpdate(name, &found);
  if (found)
    it->SetStringValue(value);
  else
    m_udtSystemPrefs.AddStringVar(name, value, true);
  return UniString();
}

void clsPrefs::SetIntegerPref(UniString name, long value) {
  DebugOutput(dlFull,
              UniString("SetIntegerPref: ") + name + UniString(" = ") + ShownValue(name, UniString(value)));
  bool found = false;
  const clsMultiVar::iterator it = PrefForUpdate(name, &found);
  if (found)
    it->SetIntegerValue(value);
  else
    m_udtSystemPrefs.AddIntegerVar(name, value, true);
}

void clsPrefs::SetBooleanPref(UniString name, bool value) { SetIntegerPref(name, value ? 1 : 0); }

UniString clsPrefs::SetListPref(UniString name, UniString text) {
  // A password of several lines is sealed whole: no list of it reaches a file.
  if (IsPasswordName(name)) return SetStringPref(name, text);
  UniStringList* list = new (std::nothrow) UniStringList();
  const UniString noMemory("Could not allocate memory for the List Preference.");
  if (list == nullptr) return noMemory;
  try {
    list->AddText(&text);
  } catch (const std::bad_alloc&) {
    delete list;
    return noMemory;
  }
  DebugOutput(dlFull, UniString("SetListPref: ") + name + UniString(" (") +
                          UniString(static_cast<long>(list->Count())) + UniString(" items)"));
  bool found = false;
  const clsMultiVar::iterator it = PrefForUpdate(name, &found);
  if (found)
    it->SetListValue(list, true);
  else
    m_udtSystemPrefs.AddListVar(name, list, true, true);
  return UniString();
}
