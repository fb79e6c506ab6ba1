// The host's file SQL and its row vectors as six plain C functions.
//
// Hosts of version 11 and later run an SQL statement against a named open
// file and answer one row of values per row (fmx::ExprEnv::ExecuteFileSQL,
// fmx::RowVect). Older hosts, and host libraries that lack these entry
// points, do not have them; so the plug-in reaches them only through the six
// functions below, each of which it can bind by name. Where a build binds them
// at run time and one is missing, its call answers as a host without it:
// no row vector, 0, true, no row, nothing, and host error 1223 ("The function
// is not implemented") for the SQL call.
//
// Each takes the host's exception record last (fmx::_fmxcpt): a C++
// exception inside sets its code instead of crossing the C boundary.
//
// FMWrapper defines and exports them. Outside FMWrapper the declarations carry
// no import marking, so a plug-in build may define forwarders of the same
// names that bind the host library's entry points at run time.
#pragma once

#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

#if defined(FMWRAPPER_BUILDING)
#  define FMX_FILESQL_API FMX_API
#else
#  define FMX_FILESQL_API
#endif

namespace fmx {
class DataVect;
class ExprEnv;
class RowVect;
class Text;
}  // namespace fmx

extern "C" {

// A new empty row vector, to be freed with FM_RowVect_Delete; null when it
// cannot be made.
FMX_FILESQL_API fmx::RowVect* FM_RowVect_Constructor1(fmx::_fmxcpt& _x);

// The number of rows; 0 for a null vector.
FMX_FILESQL_API fmx::uint32 FM_RowVect_Size(const fmx::RowVect* rows, fmx::_fmxcpt& _x);

// True when the vector holds no row, or is null.
FMX_FILESQL_API bool FM_RowVect_IsEmpty(const fmx::RowVect* rows, fmx::_fmxcpt& _x);

// The row at a 0-based position, owned by the vector; null past the end or
// for a null vector.
FMX_FILESQL_API const fmx::DataVect* FM_RowVect_At(const fmx::RowVect* rows, fmx::uint32 position,
                                                   fmx::_fmxcpt& _x);

// Frees a vector made by FM_RowVect_Constructor1; null does nothing.
FMX_FILESQL_API void FM_RowVect_Delete(fmx::RowVect* rows, fmx::_fmxcpt& _x);

// fmx::ExprEnv::ExecuteFileSQL: runs `statement` against the open file named
// `fileName` (an empty name: the environment's file) with `parameters` and
// fills `result` with one row per answered row. Answers the host error code,
// 0 on success; after an error the first value of the first row may describe
// it. A null argument answers 5 ("Command is invalid") and changes nothing.
FMX_FILESQL_API fmx::errcode FM_ExprEnv_ExecuteFileSQL(const fmx::ExprEnv* environment,
                                                       const fmx::Text* statement,
                                                       const fmx::Text* fileName,
                                                       const fmx::DataVect* parameters,
                                                       fmx::RowVect* result, fmx::_fmxcpt& _x);
}
