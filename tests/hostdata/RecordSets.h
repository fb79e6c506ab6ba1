// Named values for the record tests: criteria, values and sort orders made
// from short tables, and record sets written out as one text to compare.
#pragma once

#include <initializer_list>
#include <string>

#include "core/DateTime.h"
#include "core/NamedValues.h"
#include "tests/hostdata/HostDataHarness.h"

namespace hostdatatest {

// One named value: a text, an integer, a float, a date-time or a list of
// lines (the lines separated by "|").
struct stcVar {
  enum enumKind { kText, kInteger, kFloat, kDateTime, kList } kind = kText;
  std::string name;
  std::string text;
  long integer = 0;
  double number = 0;
  clsDateTime dateTime;
};

inline stcVar MakeVar(stcVar::enumKind kind, const std::string& name, const std::string& text = std::string()) {
  stcVar v;
  v.kind = kind;
  v.name = name;
  v.text = text;
  return v;
}
inline stcVar Text(const std::string& name, const std::string& text) { return MakeVar(stcVar::kText, name, text); }
inline stcVar Int(const std::string& name, long value) {
  stcVar v = MakeVar(stcVar::kInteger, name);
  v.integer = value;
  return v;
}
inline stcVar Float(const std::string& name, double value) {
  stcVar v = MakeVar(stcVar::kFloat, name);
  v.number = value;
  return v;
}
inline stcVar Lines(const std::string& name, const std::string& lines) { return MakeVar(stcVar::kList, name, lines); }

// 5 March 2009, 07:04:09 in the system time zone.
inline clsDateTime March5th2009() {
  clsDateTime value;
  value.EncodeDateTime(2009, 3, 5, 7, 4, 9);
  return value;
}
inline stcVar When(const std::string& name, const clsDateTime& value = March5th2009()) {
  stcVar v = MakeVar(stcVar::kDateTime, name);
  v.dateTime = value;
  return v;
}

// The values as variables, in order; the names are taken as they are (no
// name check), as the plug-in's own callers pass them.
inline clsMultiVar Vars(std::initializer_list<stcVar> vars) {
  clsMultiVar out;
  for (const stcVar& v : vars) {
    const UniString name = U(v.name);
    switch (v.kind) {
      case stcVar::kText: {
        clsSingleVar text;  // the text exactly, quotes included
        text.SetName(name.Trim());
        text.SetStringValue(U(v.text));
        out.AddVar(&text, true);
        break;
      }
      case stcVar::kInteger: out.AddIntegerVar(name, v.integer, true); break;
      case stcVar::kFloat: out.AddFloatVar(name, v.number, true); break;
      case stcVar::kDateTime: out.AddDateTimeVar(name, v.dateTime, true); break;
      case stcVar::kList: {
        UniStringList lines;
        lines.BreakApart(U(v.text), UniString("|"), false, batNone);
        if (v.text.empty()) lines.Clear();
        out.AddListVar(name, &lines, true, false);
        break;
      }
    }
  }
  return out;
}

// A set of records: one array variable per record.
inline clsMultiVar Records(std::initializer_list<clsMultiVar> records) {
  clsMultiVar out;
  for (const clsMultiVar& r : records) {
    clsMultiVar copy(r);
    out.AddArrayVar(UniString("record"), &copy, true, false);
  }
  return out;
}

// A record set, one record a line: its name, then each variable as
// name=value (a text) or name=[line|line] (a list).
inline std::string Dump(const clsMultiVar& records) {
  std::string out;
  for (const clsSingleVar& record : records) {
    out += U8(record.GetName()) + ":";
    if (const clsMultiVar* fields = record.GetArrayValue()) {
      for (const clsSingleVar& field : *fields) {
        out += " " + U8(field.GetName()) + "=";
        if (field.GetType() == pvtList) {
          out += "[";
          bool first = true;
          for (const UniString& line : *field.GetListValue()) {
            out += (first ? "" : "|") + U8(line);
            first = false;
          }
          out += "]";
        } else {
          out += U8(field.GetValue_AsString());
        }
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace hostdatatest
