// The harness drives the fixture plug-in module: loading, every message,
// registered functions called through the registry, refusals and unloading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCallbacks.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "tests/support/HostValues.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

using zqvtest::NumberValue;
using zqvtest::TextValue;

// Host context that carries a file name; the environment provider attaches one to each environment
// made current, and the evaluator gets it back with dynamic_pointer_cast, answering 100 when the
// environment holds none.
struct FileContext : fmx::HostContext {
  std::string file;
};

// Each test gets a new fixture, so settings, registry, bridge and driver start empty; the bridge
// and the driver share one registry, which is how functions the plug-in registers during Init
// become callable through Call.
class Harness : public ::testing::Test {
 protected:
  Harness() : bridge(registry), driver(settings, registry) {}
  // The call-back hooks are static and outlive the fixture; clearing them keeps one test's
  // provider or starter, such as a lambda that captures a local of its test by reference, from
  // serving the next test.
  ~Harness() override {
    clsHostCallbacks::SetEnvironmentProvider(nullptr);
    clsHostCallbacks::SetScriptStarter(nullptr);
  }

  // ASSERT_EQ here returns only from this helper, so after a failed load the caller carries on and
  // its next check fails instead.
  void LoadFixture() { ASSERT_EQ(driver.Load(ZQV_FIXTURE_PLUGIN), ""); }

  // Answers the code the plug-in put into answer during Init; it stays 0 when Init does not reach
  // the plug-in.
  fmx::int32 LoadAndInit() {
    LoadFixture();
    fmx::int32 answer = 0;
    EXPECT_EQ(driver.Init(&answer), "");
    return answer;
  }

  // Calls a registered function in the current environment; answers the
  // error code and puts the result's text into `text`.
  fmx::errcode Call(const std::string& name, const fmx::DataVect& args, std::string* text) {
    // The code AttachCurrentEnvironment answers is not checked, so a call still runs with no file
    // open; the status then reports env=100.
    fmx::ExprEnv env;
    clsHostCallbacks::AttachCurrentEnvironment(env);
    fmx::Data result;
    fmx::errcode code = registry.Call(name, env, args, result);
    // With a null text only the error code is kept, which is all the bound and lookup checks below
    // need.
    if (text) *text = result.GetAsText().GetUTF8();
    return code;
  }

  // Fixture_Status takes no arguments (one argument draws kErrTooManyArguments) and answers the
  // fixture's message counters as one line.
  std::string Status() {
    std::string text;
    EXPECT_EQ(Call("Fixture_Status", fmx::DataVect(), &text), 0);
    return text;
  }

  // Members are built in declaration order, so settings and registry exist before the constructor
  // hands them to bridge and driver.
  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge;
  clsMessageDriver driver;
};

TEST_F(Harness, AnswersIdentificationStringsBeforeInit) {
  LoadFixture();
  EXPECT_EQ(driver.State(), kPluginState_Loaded);
  struct Case {
    fmx::uint32 id;
    const char* expected;
  };
  const Case cases[] = {
      {kStringID_Name, "ZQV Fixture"},
      {kStringID_Configuration, "ZQV Fixture 1.0 - A plug-in that tests its host."},
      {kStringID_Options, "ZQVf1YnYYnn"},
      {130, ""},  // unknown: the buffer stays untouched
  };
  // An empty answer from the driver means the message went through; the id is streamed so that a
  // failure names its case.
  for (const Case& c : cases) {
    fmx::Text text;
    EXPECT_EQ(driver.GetString(c.id, &text), "") << c.id;
    EXPECT_EQ(text.GetUTF8(), c.expected) << c.id;
  }
  fmx::Text text;
  EXPECT_NE(driver.GetString(300, &text), "");  // does not fit the record
  EXPECT_NE(driver.Idle(0), "");                // not before Init
  // Functions are registered only during Init, so a module that is merely loaded leaves the
  // registry empty.
  EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(Harness, RunsThroughEveryMessageAndUnloads) {
  ASSERT_EQ(LoadAndInit(), fmx::kInitLoaded);
  ASSERT_EQ(driver.State(), kPluginState_Running);
  std::vector<stcRegisteredFunction> functions = registry.List();
  // Init registers nine functions and List keeps their order, with Fixture_Echo first; its bounds
  // "0..any" let Echo take any number of arguments.
  ASSERT_EQ(functions.size(), 9u);
  EXPECT_EQ(functions[0].NameUTF8(), "Fixture_Echo");
  EXPECT_EQ(functions[0].pluginId.GetString(), "ZQVf");
  EXPECT_EQ(functions[0].ArgumentBounds(), "0..any");
  EXPECT_EQ(functions[0].flags, 0xFF01u);

  // Three idle messages, then one preferences request and five ignored messages, which the status
  // below counts as idle=3 levels=0,3,4 prefs=1 ignored=5; the refused shutdown is not counted.
  for (fmx::uint8 level : {0, 3, 4}) EXPECT_EQ(driver.Idle(level), "");
  EXPECT_EQ(driver.DoAppPreferences(), "");
  for (fmx::uint8 message : {2, 3, 6, 8, 200}) EXPECT_EQ(driver.SendIgnored(message), "");
  EXPECT_NE(driver.SendIgnored(fmx::kFMXT_Shutdown), "");  // not a message to ignore
  fmx::Text name;
  // This request is the one counted as strings=1 in the status line.
  EXPECT_EQ(driver.GetString(kStringID_Name, &name), "");  // also while running
  // No file is open: the current-environment call-back answers 100.
  EXPECT_EQ(Status(), "init=1 idle=3 levels=0,3,4 prefs=1 ignored=5 strings=1 env=100 file=");

  // Shutdown unloads the module and empties the registry, after which Idle is refused as it was
  // before Init.
  EXPECT_EQ(driver.Shutdown(), "");
  EXPECT_EQ(driver.State(), kPluginState_NotLoaded);
  EXPECT_FALSE(driver.Loader().IsLoaded());
  EXPECT_EQ(registry.Count(), 0u);
  // No leftovers, because the fixture unregistered each of its own functions, unlike in the swap
  // test below.
  EXPECT_EQ(driver.LeftoverFunctions(), 0u);
  EXPECT_NE(driver.Idle(0), "");
}

TEST_F(Harness, CallsFunctionsWithinTheirArgumentBounds) {
  ASSERT_EQ(LoadAndInit(), fmx::kInitLoaded);
  fmx::DataVect two;
  two.PushBack(NumberValue(2.5));
  two.PushBack(TextValue("4"));
  std::string text;
  // Adding the number 2.5 and the text "4" gives 6.5, so the text argument is taken as its number.
  EXPECT_EQ(Call("Fixture_Add", two, &text), 0);
  EXPECT_EQ(text, "6.5");
  // The lower-case name still finds Fixture_Echo, and Echo writes each argument as type:value,
  // number 2 and text 1, joined by "|".
  EXPECT_EQ(Call("fixture_echo", two, &text), 0);
  EXPECT_EQ(text, "2:2.5|1:4");

  fmx::DataVect one;
  one.PushBack(NumberValue(1));
  // Fixture_Add takes exactly two arguments, so one is too few and three too many, while
  // Fixture_Status refuses any argument.
  EXPECT_EQ(Call("Fixture_Add", one, nullptr), kErrTooFewArguments);
  fmx::DataVect three = two;
  three.PushBack(NumberValue(1));
  EXPECT_EQ(Call("Fixture_Add", three, nullptr), kErrTooManyArguments);
  EXPECT_EQ(Call("Fixture_Status", one, nullptr), kErrTooManyArguments);
  EXPECT_EQ(Call("Fixture_Nothing", one, nullptr), kErrFunctionNotFound);
  // A callback that fails reaches the caller as kErrCallbackFailed rather than as a result.
  EXPECT_EQ(Call("Fixture_Throw", fmx::DataVect(), nullptr), kErrCallbackFailed);
}

TEST_F(Harness, CallbackMayUnregisterItselfAndRegisterAnother) {
  ASSERT_EQ(LoadAndInit(), fmx::kInitLoaded);
  std::string text;
  // Fixture_Swap unregisters itself and registers Fixture_Late during its own call, so the
  // registry has to allow changes while it runs a callback.
  EXPECT_EQ(Call("Fixture_Swap", fmx::DataVect(), &text), 0);
  EXPECT_EQ(text, "swapped 0 0");
  // Find with a null output only tells whether the name is registered.
  EXPECT_FALSE(registry.Find("Fixture_Swap", nullptr));
  EXPECT_EQ(Call("Fixture_Late", fmx::DataVect(), &text), 0);
  EXPECT_EQ(text, "late");
  EXPECT_EQ(Call("Fixture_Swap", fmx::DataVect(), nullptr), kErrFunctionNotFound);

  // The fixture forgets Fixture_Late at shutdown; the host drops it with the
  // module, so that no callback points into unloaded code.
  EXPECT_EQ(driver.Shutdown(), "");
  // Fixture_Late is counted as the one leftover, yet the registry ends empty all the same.
  EXPECT_EQ(driver.LeftoverFunctions(), 1u);
  EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(Harness, EnvironmentAndScriptCallBacksReachTheHost) {
  std::string scriptCall;
  // Every environment made current gets a FileContext for "Invoices", so the status reads env=0
  // file=Invoices where the earlier test read env=100 and an empty file.
  clsHostCallbacks::SetEnvironmentProvider([](fmx::ExprEnv& env) {
    auto context = std::make_shared<FileContext>();
    context->file = "Invoices";
    env.SetHostContext(context);
    return fmx::errcode(0);
  });
  // Records each script request as file/script/control/parameter, with "none" for a null
  // parameter; "Invoices/Nightly/3/p" below shows what the fixture passes.
  clsHostCallbacks::SetScriptStarter([&](const fmx::Text& file, const fmx::Text& script,
                                         fmx::uint8 control, const fmx::Data* parameter) {
    scriptCall = file.GetUTF8() + "/" + script.GetUTF8() + "/" + std::to_string(control) + "/" +
                 (parameter ? parameter->GetAsText().GetUTF8() : "none");
    return fmx::errcode(0);
  });
  // Answers 100 without a FileContext, 1208 for any expression but Get(FileName), and the
  // context's file name otherwise.
  bridge.SetEvaluator([](const fmx::ExprEnv& env, const fmx::Text& expression, fmx::Data& result) {
    auto context = std::dynamic_pointer_cast<FileContext>(env.GetHostContext());
    if (!context) return fmx::errcode(100);
    if (expression.GetUTF8() != "Get(FileName)") return fmx::errcode(1208);
    fmx::Text t;
    t.Assign(context->file.c_str());
    result.SetAsText(t, fmx::Locale());
    return fmx::errcode(0);
  });
  ASSERT_EQ(LoadAndInit(), fmx::kInitLoaded);
  EXPECT_EQ(driver.Idle(1), "");
  EXPECT_EQ(Status(), "init=1 idle=1 levels=1 prefs=0 ignored=0 strings=0 env=0 file=Invoices");

  std::string text;
  EXPECT_EQ(Call("Fixture_Env", fmx::DataVect(), &text), 0);
  EXPECT_EQ(text, "Invoices");
  fmx::DataVect unknown;
  unknown.PushBack(TextValue("Bogus()"));
  // The evaluator's 1208 for "Bogus()" comes back inside the text, while the call itself succeeds
  // with 0.
  EXPECT_EQ(Call("Fixture_Env", unknown, &text), 0);
  EXPECT_EQ(text, "error 1208");

  fmx::DataVect script;
  script.PushBack(TextValue("Invoices"));
  script.PushBack(TextValue("Nightly"));
  EXPECT_EQ(Call("Fixture_Script", script, &text), 0);
  // "0" is the code the script starter answered.
  EXPECT_EQ(text, "0");
  EXPECT_EQ(scriptCall, "Invoices/Nightly/3/p");
}

TEST_F(Harness, RefusedInitIsNotKept) {
  struct Case {
    const char* why;
    fmx::int16 api;
    fmx::uint8 appType;
    int refuseRegistration;  // 0: none
    fmx::int32 expected;
  };
  // API 49 and 256 fall outside what the host accepts while 50 and 52 pass; a server is refused,
  // and refusing the third registration refuses the whole Init.
  const Case cases[] = {
      {"API 49", 49, kAppType_Pro, 0, fmx::kInitBadVersion},
      {"API 256", 256, kAppType_Pro, 0, fmx::kInitBadVersion},
      {"server", 52, kAppType_Server, 0, fmx::kInitRefused},
      {"third registration refused", 52, kAppType_Pro, 3, fmx::kInitRefused},
      {"runtime, API 50", 50, kAppType_Runtime, 0, fmx::kInitLoaded},
  };
  // One driver and one registry serve every case, so each case must leave the driver NotLoaded and
  // the registry empty for the next Load.
  for (const Case& c : cases) {
    settings.apiVersion = c.api;
    settings.appType = c.appType;
    if (c.refuseRegistration) {
      registry.RefuseNthRegistration(c.refuseRegistration, fmx::kErrCommandUnavailable);
    } else {
      // Clearing the hook keeps the refusal set by the previous case from reaching this one.
      registry.ClearRefusalHook();
    }
    EXPECT_EQ(LoadAndInit(), c.expected) << c.why;
    if (c.expected == fmx::kInitLoaded) {
      EXPECT_EQ(driver.State(), kPluginState_Running) << c.why;
      EXPECT_EQ(driver.Shutdown(), "") << c.why;
    } else {
      EXPECT_EQ(driver.State(), kPluginState_NotLoaded) << c.why;
      EXPECT_FALSE(driver.Loader().IsLoaded()) << c.why;
      EXPECT_NE(driver.Shutdown(), "") << c.why;  // nothing to shut down
    }
    // Even when the third registration is refused, the two registered before it are gone again.
    EXPECT_EQ(registry.Count(), 0u) << c.why;
  }
}

TEST_F(Harness, LoaderReportsModulesThatCannotServe) {
  std::string error = driver.Load("/nonexistent/ZQV_Missing.so");
  EXPECT_EQ(error, "The plug-in \"/nonexistent/ZQV_Missing.so\" does not exist.");
  // A file that is not a module, and a folder.
  const std::string folder = zqvtest::MakeTempDir("loader");
  std::ofstream(folder + "/notes.so") << "not a module\n";
  error = driver.Load(folder + "/notes.so");
  // Only part of the message is checked, because its tail carries the system loader's own text.
  EXPECT_NE(error.find("\": it is not a module that loads here ("), std::string::npos) << error;
  EXPECT_EQ(driver.Load(folder), "The plug-in \"" + folder + "\" is a folder, not a module.");
  // A bare name is a file of the current folder, not one of the library search.
  const std::filesystem::path before = std::filesystem::current_path();
  // The copy is loaded by its bare name from the current folder; the folder is restored before the
  // check, so a failure still leaves later tests in the original folder.
  std::filesystem::copy_file(ZQV_FIXTURE_PLUGIN_FILE, folder + "/fixture.so");
  std::filesystem::current_path(folder);
  error = driver.Load("fixture.so");
  std::filesystem::current_path(before);
  EXPECT_EQ(error, "");
  // A real shared library without the entry point.
  error = driver.Load(ZQV_SDK_LIBRARY);
  // The driver ends NotLoaded here, so the fixture copy loaded just before is not kept after this
  // failed load.
  EXPECT_NE(error.find("has no entry point FMExternCallProc"), std::string::npos) << error;
  EXPECT_EQ(driver.State(), kPluginState_NotLoaded);
  // answer starts at 7 to show that Init without a module writes 0 into it as well as refusing.
  fmx::int32 answer = 7;
  EXPECT_NE(driver.Init(&answer), "");
  EXPECT_EQ(answer, 0);
}

TEST_F(Harness, DestroyingTheDriverShutsTheRunningPlugInDown) {
  {
    // A second driver on the same registry; leaving the block destroys it, which shuts the plug-in
    // down and takes its nine functions out of the registry.
    clsMessageDriver second(settings, registry);
    ASSERT_EQ(second.Load(ZQV_FIXTURE_PLUGIN), "");
    fmx::int32 answer = 0;
    ASSERT_EQ(second.Init(&answer), "");
    ASSERT_EQ(answer, fmx::kInitLoaded);
    EXPECT_EQ(registry.Count(), 9u);
  }
  EXPECT_EQ(registry.Count(), 0u);
}

}  // namespace
