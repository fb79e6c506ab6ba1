// A scripted host for the audit structure: each calculation the model
// loader sends is answered from a script, chosen by how the calculation
// begins, so that every shape of answer (short, cut off, failing) can be
// given without a database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "sdk/FMXData.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"

namespace structuretest {

inline UniString U(const std::string& utf8) { return UniString(utf8.c_str(), 1, static_cast<int>(utf8.size())); }
inline std::string U8(const UniString& text) { return text.GetAnsiString(1).c_str(); }

// Lines joined by the host's return.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  return text;
}

// One scripted answer: a text, or a host error code.
struct stcAnswer {
  std::string text;
  fmx::errcode error = 0;
};

class XScriptedHost : public fmx::HostBridge {
 public:
  XScriptedHost() { fmx::SetHostBridge(this); }
  ~XScriptedHost() override { fmx::SetHostBridge(nullptr); }

  stcAnswer machine{"00:1b:63:84:45:E6\rIPs:\r10.0.0.1\rNICs:\r00:1b:63:84:45:E6"};
  stcAnswer occurrences;
  stcAnswer fields;
  std::vector<std::string> calculations;  // every calculation asked, in order

  fmx::errcode Evaluate(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) override {
    const std::string calculation = expression.GetUTF8();
    calculations.push_back(calculation);
    const stcAnswer* answer = &fields;
    if (calculation.rfind("GetValue(Get(SystemNICAddress)", 0) == 0) answer = &machine;
    if (calculation.rfind("Let(TN=", 0) == 0) answer = &occurrences;
    if (answer->error) return answer->error;
    fmx::Text text;
    text.Assign(answer->text.c_str(), fmx::Text::kEncoding_UTF8);
    result.SetAsText(text, fmx::Locale());
    return 0;
  }
};

// A model of three occurrences: "Orders" (11) and "Order Copy" (12) of one
// base table with five fields (one of them related, as a layout named like
// the occurrence shows it), and "Empty" (13) without fields; one layout.
inline void ScriptOrders(XScriptedHost& host) {
  host.occurrences.text = Lines({"3", "Orders", "Order Copy", "Empty", "11", "12", "13", "h1", "h1", "0"});
  const std::vector<std::string> orders = {
      "5", "Name", "Total", "Calc", "Sum", "Other::Link", "1", "2", "3", "4", "7",
      "Standard Text Indexed 1", "Global Number Unindexed 1", "GlobalCalc Text Unindexed 1",
      "Summary Number Unindexed 1", "Standard Text Indexed 1"};
  std::vector<std::string> answer = {"Orders"};
  answer.insert(answer.end(), orders.begin(), orders.end());
  answer.push_back("Order Copy");
  answer.insert(answer.end(), orders.begin(), orders.end());
  for (const char* line : {"Empty", "0", "<LAYOUTS>", "1", "Orders List", "21"}) answer.push_back(line);
  host.fields.text = Lines(answer);
}

// The debug log at a level, its lines kept in memory, for one scope.
class XLogCapture {
 public:
  explicit XLogCapture(int level) : m_intLevel(g_intDebugLevel) {
    g_intDebugLevel = level;
    InitDebug();
    m_sink.Clear();
  }
  ~XLogCapture() { g_intDebugLevel = m_intLevel; }
  XLogCapture(const XLogCapture&) = delete;
  XLogCapture& operator=(const XLogCapture&) = delete;

  std::string Text() const {
    std::string all;
    for (const UniString& line : m_sink.Lines()) all += U8(line) + "\n";
    return all;
  }

 private:
  int m_intLevel;
  XDebugCaptureSink m_sink;
};

}  // namespace structuretest
