/*
 * Wires each test into the module's globals and unwinds them afterwards. The constructor saves and
 * replaces the call record and the product value, sends log files to a temporary folder and
 * chooses every function; the destructor puts all of it back. Call packs its arguments into a
 * DataVect and goes straight to FileFuncCallback, so a test sees the result as the host would. The
 * bridge records each request before answering it.
 */
#include "tests/filefuncs/FileFuncCallTest.h"

#include <filesystem>

#include "core/HostCall.h"
#include "filefuncs/FileFuncModule.h"
#include "files/LogFiles.h"
#include "files/XFileSpec.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXFixPt.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace filefunctest {

fmx::Data Text(const std::string& utf8) { return zqvtest::TextValue(utf8); }

fmx::Data Number(double value) { return zqvtest::NumberValue(value); }

fmx::errcode RecordingBridge::Evaluate(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) {
  // Any other expression answers error 1 and leaves the result untouched.
  if (expression.GetUTF8() != "Get(FilePath)") return 1;
  result = Text(filePath);
  return 0;
}

fmx::errcode RecordingBridge::RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                                       const fmx::Text& functionName,
                                                       const fmx::Text& functionPrototype, fmx::int16 minArgs,
                                                       fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                                       fmx::ExtPluginType callback) {
  // A wrong plugin id fails the test, but the registration still goes on.
  EXPECT_EQ(pluginId.GetString(), "ZQVa");
  attempts.push_back(functionId);
  // The request is in attempts before Keep answers, so refused ones are listed too.
  return Keep(functionId, functionName, functionPrototype, minArgs, maxArgs, compatibleFlags, callback);
}

fmx::errcode RecordingBridge::UnRegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId) {
  EXPECT_EQ(pluginId.GetString(), "ZQVa");
  unregistered.push_back(functionId);
  return 0;
}

FileFuncCallTest::FileFuncCallTest()
    : m_dir(zqvtest::MakeTempDir("filefuncs")),
      m_logs(zqvtest::MakeTempDir("filefunc-logs")),
      m_previousRecord(gFMX_ExternCallPtr),
      m_product(g_fudtFMProduct) {
  record.extnVersion = 52;
  // The environment call-back always succeeds.
  record.currentEnv = [](fmx::ExprEnv*) -> fmx::errcode { return 0; };
  gFMX_ExternCallPtr = &record;
  g_fudtFMProduct = 1;
  // Every log place resolves to m_logs. The resolver captures this, so the destructor must clear
  // it before the fixture goes away.
  SetLogPlaceResolver([this](enumLogPlace, XFileSpec* folder) { return folder->Set(UniString(m_logs.c_str())); });
  ChooseFileFuncs(kAllFileFuncs);
}

FileFuncCallTest::~FileFuncCallTest() {
  SetLogPlaceResolver(LogPlaceResolver());
  gFMX_ExternCallPtr = m_previousRecord;
  g_fudtFMProduct = m_product;
}

std::string FileFuncCallTest::Call(fmx::int16 id, const std::vector<fmx::Data>& arguments, fmx::Data* out) {
  fmx::DataVect vect;
  for (const fmx::Data& argument : arguments) vect.PushBack(argument);
  fmx::ExprEnv environment;
  fmx::Data result;
  // A non-zero error fails the test, yet its result is still handed back.
  EXPECT_EQ(FileFuncCallback(id, environment, vect, result), 0);
  if (out) *out = result;
  return result.GetAsText().GetUTF8();
}

std::string FileFuncCallTest::Call(fmx::int16 id, const std::vector<std::string>& arguments, fmx::Data* out) {
  std::vector<fmx::Data> data;
  for (const std::string& argument : arguments) data.push_back(Text(argument));
  return Call(id, data, out);
}

std::string FileFuncCallTest::CrashLog() const { return zqvtest::ReadBytes(zqvtest::Utf8(g_ustrCrashLogFileName)); }

}  // namespace filefunctest
