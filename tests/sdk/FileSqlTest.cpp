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

  fmx::RowVect* rows = FM_RowVect_Constructor1();
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(FM_RowVect_IsEmpty(rows));
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, rows), 0);
  EXPECT_EQ(bridge.seen, "Sales:select:1");
  EXPECT_FALSE(FM_RowVect_IsEmpty(rows));
  ASSERT_EQ(FM_RowVect_Size(rows), 2u);
  ASSERT_NE(FM_RowVect_At(rows, 1), nullptr);
  EXPECT_EQ(FM_RowVect_At(rows, 1)->AtAsText(0).GetUTF8(), "b");
  EXPECT_EQ(FM_RowVect_At(rows, 2), nullptr);

  // A host failure becomes an error code, never an exception.
  const fmx::Text failing = T("throw");
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &failing, &file, &parameters, rows), 5);
  EXPECT_TRUE(FM_RowVect_IsEmpty(rows));
  FM_RowVect_Delete(rows);

  // Null arguments.
  EXPECT_EQ(FM_RowVect_Size(nullptr), 0u);
  EXPECT_TRUE(FM_RowVect_IsEmpty(nullptr));
  EXPECT_EQ(FM_RowVect_At(nullptr, 0), nullptr);
  FM_RowVect_Delete(nullptr);
  fmx::RowVect other;
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(nullptr, &statement, &file, &parameters, &other), 5);
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, nullptr), 5);

  // Without a host bridge the call is missing: 1223.
  fmx::SetHostBridge(nullptr);
  EXPECT_EQ(FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, &other), 1223);
}

}  // namespace
