// The host's function registry: keys, duplicates, refusals and the argument
// bounds of a call.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/FunctionRegistry.h"

namespace {

using zqvhost::clsFunctionRegistry;
using zqvhost::stcRegisteredFunction;

// Answers id*100 plus the argument count, so a result shows which entry ran and how many arguments
// it got; for example, id 3 with 9 arguments gives 309.
fmx::errcode CountArguments(fmx::int16 id, const fmx::ExprEnv&, const fmx::DataVect& args,
                            fmx::Data& result) {
  fmx::FixPt n(id * 100 + static_cast<fmx::int64>(args.Size()));
  result.SetAsNumber(n);
  return 0;
}

// Always throws, to check that the registry turns an exception into an error code.
fmx::errcode Throws(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) {
  throw std::logic_error("boom");
}

// The last letter of the plug-in id lets a test make entries of different plug-ins; every entry
// uses CountArguments as its callback.
stcRegisteredFunction Entry(const char* name, fmx::int16 id, fmx::int16 min, fmx::int16 max,
                            char pluginLast = 'a') {
  stcRegisteredFunction e;
  e.pluginId = fmx::QuadChar('Z', 'Q', 'V', pluginLast);
  e.functionId = id;
  e.name.Assign(name);
  e.prototype.Assign(name);
  e.minArgs = min;
  e.maxArgs = max;
  e.flags = 0xFF01;
  e.callback = &CountArguments;
  return e;
}

TEST(FunctionRegistry, RefusesDuplicatesAndInvalidEntries) {
  clsFunctionRegistry registry;
  ASSERT_EQ(registry.Register(Entry("ZQVAudit_Record", 40, 1, -1)), 0);
  struct Case {
    const char* why;
    stcRegisteredFunction entry;
    fmx::errcode expected;
  };
  stcRegisteredFunction noCallback = Entry("X_NoCallback", 1, 0, 0);
  noCallback.callback = nullptr;
  // The key is plug-in id plus function id, and names clash regardless of case. The same function
  // id under another plug-in is accepted.
  const std::vector<Case> cases = {
      {"same key", Entry("ZQVAudit_Other", 40, 0, 0), zqvhost::kErrAlreadyRegistered},
      {"same name, other case", Entry("zqvaudit_RECORD", 41, 0, 0),
       zqvhost::kErrAlreadyRegistered},
      {"no callback", noCallback, fmx::kErrCommandInvalid},
      {"empty name", Entry("", 2, 0, 0), fmx::kErrCommandInvalid},
      {"negative minimum", Entry("X_Min", 3, -1, 0), fmx::kErrCommandInvalid},
      {"maximum below minimum", Entry("X_Max", 4, 2, 1), fmx::kErrCommandInvalid},
      {"maximum below -1", Entry("X_Any", 5, 0, -2), fmx::kErrCommandInvalid},
      {"same id, other plug-in", Entry("ZQVOther_Record", 40, 0, 0, 'b'), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Register(c.entry), c.expected) << c.why;
  // Only the first entry and the other plug-in's entry were kept.
  EXPECT_EQ(registry.Count(), 2u);

  EXPECT_EQ(registry.Unregister(fmx::QuadChar('Z', 'Q', 'V', 'a'), 40), 0);
  // A second Unregister of the same key finds nothing.
  EXPECT_EQ(registry.Unregister(fmx::QuadChar('Z', 'Q', 'V', 'a'), 40),
            zqvhost::kErrFunctionNotDefined);
  // After Unregister, both the key and the name can be registered again.
  EXPECT_EQ(registry.Register(Entry("ZQVAudit_Record", 40, 1, -1)), 0);  // free again
}

TEST(FunctionRegistry, HookRefusesTheNthRegistrationOnly) {
  clsFunctionRegistry registry;
  // The second attempt is refused with code 3; attempts are counted whether or not they succeed.
  registry.RefuseNthRegistration(2, 3);
  EXPECT_EQ(registry.Register(Entry("F_One", 1, 0, 0)), 0);
  EXPECT_EQ(registry.Register(Entry("F_Two", 2, 0, 0)), 3);
  EXPECT_EQ(registry.Register(Entry("F_Three", 3, 0, 0)), 0);
  // The refused attempt left no trace, so F_Two registers on the fourth attempt.
  EXPECT_EQ(registry.Register(Entry("F_Two", 2, 0, 0)), 0);  // attempt 4
  std::vector<stcRegisteredFunction> list = registry.List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].NameUTF8(), "F_One");
  // The list is in registration order: F_One, F_Three, F_Two.
  EXPECT_EQ(list[2].NameUTF8(), "F_Two");  // order of registration
  registry.ClearRefusalHook();
  EXPECT_EQ(registry.Register(Entry("F_Four", 4, 0, 0)), 0);
}

TEST(FunctionRegistry, CallChecksTheArgumentBounds) {
  clsFunctionRegistry registry;
  ASSERT_EQ(registry.Register(Entry("F_None", 1, 0, 0)), 0);
  ASSERT_EQ(registry.Register(Entry("F_One", 2, 1, 1)), 0);
  ASSERT_EQ(registry.Register(Entry("F_OneOrMore", 3, 1, -1)), 0);
  ASSERT_EQ(registry.Register(Entry("F_UpToTwo", 4, 0, 2)), 0);
  struct Case {
    const char* name;
    int arguments;
    fmx::errcode expected;
  };
  // A maximum of -1 means no upper bound, and lookup by name ignores case.
  const std::vector<Case> cases = {
      {"F_None", 0, 0},        {"F_None", 1, zqvhost::kErrTooManyArguments},
      {"F_One", 0, zqvhost::kErrTooFewArguments}, {"F_One", 1, 0},
      {"F_One", 2, zqvhost::kErrTooManyArguments}, {"f_oneormore", 1, 0},
      {"F_OneOrMore", 0, zqvhost::kErrTooFewArguments}, {"F_OneOrMore", 9, 0},
      {"F_UpToTwo", 2, 0},     {"F_UpToTwo", 3, zqvhost::kErrTooManyArguments},
      {"F_Missing", 0, zqvhost::kErrFunctionNotFound},
  };
  fmx::ExprEnv env;
  for (const Case& c : cases) {
    fmx::DataVect args;
    // Only the number of arguments matters to the bounds check and to CountArguments.
    for (int i = 0; i < c.arguments; ++i) args.PushBack(fmx::Data());
    fmx::Data result;
    EXPECT_EQ(registry.Call(c.name, env, args, result), c.expected)
        << c.name << " with " << c.arguments;
    if (c.expected == 0) {
      stcRegisteredFunction e;
      ASSERT_TRUE(registry.Find(c.name, &e));
      // For example, F_UpToTwo has id 4, so with 2 arguments the result is 402.
      EXPECT_EQ(result.GetAsNumber().AsLong(), e.functionId * 100 + c.arguments);
    } else {
      EXPECT_FALSE(result.IsValid()) << "the callback must not run";
    }
  }
}

TEST(FunctionRegistry, CallbackExceptionBecomesAnErrorAndRemoveIfPicks) {
  clsFunctionRegistry registry;
  stcRegisteredFunction bad = Entry("F_Throws", 1, 0, 0);
  bad.callback = &Throws;
  ASSERT_EQ(registry.Register(bad), 0);
  ASSERT_EQ(registry.Register(Entry("F_Fine", 2, 0, 0)), 0);
  fmx::ExprEnv env;
  fmx::DataVect args;
  fmx::Data result;
  // The exception does not escape Call; it answers kErrCallbackFailed.
  EXPECT_EQ(registry.Call("F_Throws", env, args, result), zqvhost::kErrCallbackFailed);
  // RemoveIf answers how many entries it removed; only the throwing entry matches.
  EXPECT_EQ(registry.RemoveIf([](const stcRegisteredFunction& e) { return e.callback == &Throws; }),
            1u);
  EXPECT_FALSE(registry.Find("F_Throws", nullptr));
  EXPECT_TRUE(registry.Find("F_Fine", nullptr));
}

}  // namespace
