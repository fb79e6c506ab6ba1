// The host's file SQL and row vectors as the six C entry points: what they
// forward, and that no argument makes them read past a vector or unwind.
#include "sdk/FMXFileSql.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sdk/FMWrapper.h"

namespace {

// Answers two rows, or throws, as asked.
class FileSqlBridge : public fmx::HostBridge {
 public:
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv&, const fmx::Text& statement, const fmx::Text& fileName,
                              const fmx::DataVect& parameters, fmx::RowVect& result) override {
    if (statement.GetUTF8() == "throw") throw std::runtime_error("host failure");
    seen = fileName.GetUTF8() + ":" + statement.GetUTF8() + ":" + std::to_string(parameters.Size());
    for (const char* value : {"a", "b"}) {
      fmx::Data data;
      fmx::Text text;
      text.Assign(value);
      data.SetAsText(text, fmx::Locale());
      fmx::DataVect row;
      row.PushBack(data);
      result.PushBack(row);
    }
    return 0;
  }
  std::string seen;
};

fmx::Text T(const char* s) {
  fmx::Text t;
  t.Assign(s);
  return t;
}

TEST(FileSql, EntryPointsForwardToTheHostAndReadWithinTheVector) {
  FileSqlBridge bridge;
  fmx::SetHostBridge(&bridge);
  fmx::ExprEnv env;
  const fmx::Text statement = T("select"), file = T("Sales");
  fmx::DataVect parameters;
  parameters.PushBack(fmx::Data());

  fmx::_fmxcpt x;
  fmx::RowVect* rows = FM_RowVect_Constructor1(x);
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(FM_RowVect_IsEmpty(rows, x));
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, rows, x), 0);
  EXPECT_EQ(bridge.seen, "Sales:select:1");
  EXPECT_FALSE(FM_RowVect_IsEmpty(rows, x));
  ASSERT_EQ(FM_RowVect_Size(rows, x), 2u);
  ASSERT_NE(FM_RowVect_At(rows, 1, x), nullptr);
  EXPECT_EQ(FM_RowVect_At(rows, 1, x)->AtAsText(0).GetUTF8(), "b");
  EXPECT_EQ(FM_RowVect_At(rows, 2, x), nullptr);

  // A host failure becomes an error code, never an exception.
  const fmx::Text failing = T("throw");
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &failing, &file, &parameters, rows, x), 5);
  EXPECT_TRUE(FM_RowVect_IsEmpty(rows, x));
  EXPECT_EQ(x.m_code, fmx::_fmxcpt::kUnknown);
  x.m_code = fmx::_fmxcpt::kNoErr;
  FM_RowVect_Delete(rows, x);

  // Null arguments.
  EXPECT_EQ(FM_RowVect_Size(nullptr, x), 0u);
  EXPECT_TRUE(FM_RowVect_IsEmpty(nullptr, x));
  EXPECT_EQ(FM_RowVect_At(nullptr, 0, x), nullptr);
  FM_RowVect_Delete(nullptr, x);
  fmx::RowVect other;
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(nullptr, &statement, &file, &parameters, &other, x), 5);
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, nullptr, x), 5);

  // Without a host bridge the call is missing: 1223.
  fmx::SetHostBridge(nullptr);
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, &other, x), 1223);
}

}  // namespace
