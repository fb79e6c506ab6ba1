// fmx::ExprEnv forwards every request to the installed host bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/FMWrapper.h"

namespace {

// The host state a test attaches to an ExprEnv, which the bridge recovers by dynamic cast.
struct Context : fmx::HostContext {
  std::string file;
};

// Records what reaches the host and answers from the attached context.
class RecordingBridge : public fmx::HostBridge {
 public:
  // Fails with 100 unless the env's host context is a Context. Otherwise it answers the file, a
  // colon and the expression, e.g. "Invoices:Get(FileName)".
  fmx::errcode Evaluate(const fmx::ExprEnv& env, const fmx::Text& expression,
                        fmx::Data& result) override {
    auto context = std::dynamic_pointer_cast<Context>(env.GetHostContext());
    if (!context) return 100;
    fmx::Text answer;
    answer.Assign((context->file + ":" + expression.GetUTF8()).c_str());
    result.SetAsText(answer, fmx::Locale());
    return 0;
  }
  // Records the separators as "column/row" and returns 8, so the test sees the bridge's own code
  // pass through unchanged.
  fmx::errcode ExecuteSQL(const fmx::ExprEnv&, const fmx::Text&, fmx::Data&,
                          fmx::uint16 columnSeparator, fmx::uint16 rowSeparator) override {
    separators = std::to_string(columnSeparator) + "/" + std::to_string(rowSeparator);
    return 8;
  }
  // Records the code, function number and name as "id/number/name" for the test to compare.
  fmx::errcode RegisterExternalFunction(const fmx::QuadChar& id, fmx::int16 functionId,
                                        const fmx::Text& name, const fmx::Text&, fmx::int16,
                                        fmx::int16, fmx::uint32, fmx::ExtPluginType) override {
    registered = id.GetString() + "/" + std::to_string(functionId) + "/" + name.GetUTF8();
    return 0;
  }
  std::string separators, registered;
};

// Each ExprEnv call, instance or static, reaches whatever bridge SetHostBridge installed last.
TEST(ExprEnv, ForwardsToTheBridgeAndAnswersNotImplementedWithoutOne) {
  fmx::ExprEnvAutoPtr env;
  fmx::DataAutoPtr result;
  fmx::TextAutoPtr calc;
  calc->Assign("Get(FileName)");
  // With no bridge installed, both Evaluate and the static UnRegisterExternalFunction answer
  // kErrNotImplemented.
  fmx::SetHostBridge(nullptr);
  EXPECT_EQ(env->Evaluate(*calc, *result), fmx::kErrNotImplemented);
  EXPECT_EQ(fmx::ExprEnv::UnRegisterExternalFunction(fmx::QuadChar('Z', 'Q', 'V', 'a'), 1),
            fmx::kErrNotImplemented);

  RecordingBridge bridge;
  fmx::SetHostBridge(&bridge);
  EXPECT_EQ(env->Evaluate(*calc, *result), 100);  // not attached to any host state
  auto context = std::make_shared<Context>();
  context->file = "Invoices";
  env->SetHostContext(context);
  EXPECT_EQ(env->Evaluate(*calc, *result), 0);
  EXPECT_EQ(result->GetAsText().GetUTF8(), "Invoices:Get(FileName)");

  fmx::ExprEnv copy = *env;  // a copy is attached to the same state
  EXPECT_EQ(copy.Evaluate(*calc, *result), 0);

  EXPECT_EQ(env->ExecuteSQL(*calc, *result, 44, 13), 8);
  EXPECT_EQ(bridge.separators, "44/13");
  fmx::DataVect parameters;
  fmx::RowVect rows;
  EXPECT_EQ(env->ExecuteFileSQL(*calc, fmx::Text(), parameters, rows),
            fmx::kErrNotImplemented);  // the bridge's default

  fmx::TextAutoPtr name, prototype;
  name->Assign("ZQVAudit_Version");
  EXPECT_EQ(fmx::ExprEnv::RegisterExternalFunction(fmx::QuadChar('Z', 'Q', 'V', 'a'), 1000,
                                                   *name, *prototype, 0, -1, 0xFF01, nullptr),
            0);
  EXPECT_EQ(bridge.registered, "ZQVa/1000/ZQVAudit_Version");
  // Uninstalls the bridge so that no later test reaches this stack object after it is destroyed.
  fmx::SetHostBridge(nullptr);
}

}  // namespace
