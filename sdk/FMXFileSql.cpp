/*
 * Implements the header's C entry points: row vectors are created, queried and freed here, and the
 * file SQL call forwards to ExprEnv::ExecuteFileSQL. Null pointers become empty or invalid answers
 * instead of being dereferenced.
 */
#include "sdk/FMXFileSql.h"

#include <new>

#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXText.h"

// Nothing may unwind through these C entry points: every failure becomes an
// answer, and a C++ exception also sets the caller's exception record.

namespace {
constexpr fmx::errcode kErrMemory = 2;  // "Memory error"
}  // namespace

fmx::RowVect* FM_RowVect_Constructor1(fmx::_fmxcpt& _x) {
  // Nothrow new turns an allocation failure into a null return plus kBadAlloc in the record, with
  // no exception raised.
  fmx::RowVect* rows = new (std::nothrow) fmx::RowVect();
  if (!rows) _x.m_code = fmx::_fmxcpt::kBadAlloc;
  return rows;
}

fmx::uint32 FM_RowVect_Size(const fmx::RowVect* rows, fmx::_fmxcpt&) { return rows ? rows->Size() : 0; }

bool FM_RowVect_IsEmpty(const fmx::RowVect* rows, fmx::_fmxcpt&) { return !rows || rows->IsEmpty(); }

const fmx::DataVect* FM_RowVect_At(const fmx::RowVect* rows, fmx::uint32 position, fmx::_fmxcpt&) {
  // Position is 0-based, so a vector of 3 rows answers null for 3 and above.
  if (!rows || position >= rows->Size()) return nullptr;
  return &rows->At(position);
}

void FM_RowVect_Delete(fmx::RowVect* rows, fmx::_fmxcpt&) { delete rows; }

fmx::errcode FM_ExprEnv_ExecuteFileSQL(const fmx::ExprEnv* environment, const fmx::Text* statement,
                                       const fmx::Text* fileName, const fmx::DataVect* parameters,
                                       fmx::RowVect* result, fmx::_fmxcpt& _x) {
  if (!environment || !statement || !fileName || !parameters || !result)
    return fmx::kErrCommandInvalid;
  try {
    return environment->ExecuteFileSQL(*statement, *fileName, *parameters, *result);
  } catch (const std::bad_alloc&) {
    // Whatever result held when the exception struck is dropped, so the caller sees an empty
    // vector alongside the error code.
    result->Clear();
    _x.m_code = fmx::_fmxcpt::kBadAlloc;
    return kErrMemory;
  } catch (...) {
    result->Clear();
    _x.m_code = fmx::_fmxcpt::kUnknown;
    return fmx::kErrCommandInvalid;
  }
}
