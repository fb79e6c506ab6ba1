// The fixture of the tests that call the file functions as the host does,
// through FileFuncCallback: a host bridge that records what the module
// registers and unregisters and answers "Get(FilePath)", a call record whose
// environment call-back succeeds, a temporary tree, and a folder of its own
// for crash logs. Every function of the module is chosen at the start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/FMXCallRecord.h"
#include "sdk/FMXData.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"
#include "tests/support/RecordingBridge.h"
#include "tests/support/TestEnv.h"

namespace filefunctest {

using zqvtest::stcRegistration;

// Records the registrations asked for and the unregistrations, and answers
// "Get(FilePath)".
class RecordingBridge : public zqvtest::XRecordingBridge {
 public:
  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result) override;
  fmx::errcode RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                        const fmx::Text& functionName, const fmx::Text& functionPrototype,
                                        fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                        fmx::ExtPluginType callback) override;
  fmx::errcode UnRegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId) override;

  std::vector<fmx::int16> attempts;      // every registration asked for
  std::vector<fmx::int16> unregistered;  // in the order asked for
  std::string filePath;                  // the answer to Get(FilePath)
};

fmx::Data Text(const std::string& utf8);
fmx::Data Number(double value);

class FileFuncCallTest : public ::testing::Test {
 protected:
  FileFuncCallTest();
  ~FileFuncCallTest() override;

  // Calls a function through FileFuncCallback; the result's text.
  std::string Call(fmx::int16 id, const std::vector<fmx::Data>& arguments, fmx::Data* result = nullptr);
  std::string Call(fmx::int16 id, const std::vector<std::string>& arguments, fmx::Data* result = nullptr);

  // A path inside the test's own folder.
  std::string Path(const std::string& relative) const { return zqvtest::NativeJoin(m_dir, relative); }
  // The newest crash log's contents.
  std::string CrashLog() const;

  RecordingBridge bridge;
  fmx::ExternCallRecord record{};
  std::string m_dir;

 private:
  std::string m_logs;
  fmx::ExternCallRecord* m_previousRecord;
  std::uint8_t m_product;
};

}  // namespace filefunctest
