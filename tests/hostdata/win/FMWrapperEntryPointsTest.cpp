// The host's file-SQL entry points bound at run time: passed through when the
// host's library has them, harmless answers when it lacks them.
#include "hostdata/FMWrapperEntryPoints.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "sdk/FMXFileSql.h"
#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::U;
using hostdatatest::U8;

class FMWrapperEntryPoints : public hostdatatest::XHostDataTest {
 protected:
  FMWrapperEntryPoints() { Open(kFixtureTwoOccurrences, "Sales"); }
  ~FMWrapperEntryPoints() override { InitFMWrapperEntryPoints(); }

  std::string FileSql(const std::string& statement, std::string* answer) {
    UniString result;
    const std::string error =
        U8(DoFileSQL(env, U("Sales"), U(statement), fmx::DataVect(), &result, 44, 13, true, false));
    *answer = U8(result);
    return error;
  }
};

TEST_F(FMWrapperEntryPoints, BoundToTheHostLibraryTheyPassThrough) {
  ASSERT_NE(GetModuleHandleA("FMWrapper.DLL"), nullptr);
  std::string answer;
  ASSERT_EQ("", FileSql("select \"Customer\" from \"Invoices\"", &answer));
  EXPECT_EQ("Ada\rCharles", answer);

  fmx::_fmxcpt x;
  fmx::RowVect* rows = FM_RowVect_Constructor1(x);
  ASSERT_NE(rows, nullptr);
  fmx::Text statement, file;
  statement.Assign("select \"Customer\" from \"Invoices\"");
  file.Assign("Sales");
  const fmx::DataVect parameters;
  EXPECT_EQ(0, FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, rows, x));
  EXPECT_FALSE(FM_RowVect_IsEmpty(rows, x));
  EXPECT_EQ(2u, FM_RowVect_Size(rows, x));
  ASSERT_NE(nullptr, FM_RowVect_At(rows, 1, x));
  EXPECT_EQ("Charles", FM_RowVect_At(rows, 1, x)->AtAsText(0).GetUTF8());
  EXPECT_EQ(nullptr, FM_RowVect_At(rows, 2, x));  // the host's own answer past the end
  FM_RowVect_Delete(rows, x);
  EXPECT_EQ(fmx::_fmxcpt::kNoErr, x.m_code);
}

// A host library without the six names (a system DLL stands for it), and no
// library at all: nothing reaches the host, and every answer says "no rows".
TEST_F(FMWrapperEntryPoints, MissingEntryPointsAnswerAsAHostWithoutThem) {
  for (HMODULE library : {GetModuleHandleA("kernel32.dll"), HMODULE(nullptr)}) {
    BindFMWrapperEntryPoints(library);
    fmx::_fmxcpt x;
    x.m_code = 77;  // left untouched
    EXPECT_EQ(nullptr, FM_RowVect_Constructor1(x));
    fmx::RowVect hostRows;
    EXPECT_EQ(0u, FM_RowVect_Size(&hostRows, x));
    EXPECT_TRUE(FM_RowVect_IsEmpty(&hostRows, x));
    const fmx::DataVect* row = FM_RowVect_At(&hostRows, 0, x);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(0u, row->Size());
    FM_RowVect_Delete(nullptr, x);
    fmx::Text statement, file;
    statement.Assign("SELECT 1");
    const fmx::DataVect parameters;
    EXPECT_EQ(1223, FM_ExprEnv_ExecuteFileSQL(&env, &statement, &file, &parameters, &hostRows, x));
    EXPECT_EQ(77, x.m_code);

    std::string answer = "left over";
    const std::string error = FileSql("select \"Customer\" from \"Invoices\"", &answer);
    EXPECT_NE(std::string::npos, error.find("1223")) << error;
  }
}

}  // namespace
