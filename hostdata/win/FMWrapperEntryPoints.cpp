// The host's file-SQL entry points, bound at run time: forwarders of the same
// names as the host's, so the DLL's import table names none of them and it
// loads in hosts whose plug-in library lacks them.
#include "hostdata/FMWrapperEntryPoints.h"

#include <windows.h>

#include <atomic>

#include "sdk/FMXData.h"
#include "sdk/FMXFileSql.h"

namespace {

typedef fmx::RowVect* (*tRowVectConstructor1)(fmx::_fmxcpt&);
typedef fmx::uint32 (*tRowVectSize)(const fmx::RowVect*, fmx::_fmxcpt&);
typedef bool (*tRowVectIsEmpty)(const fmx::RowVect*, fmx::_fmxcpt&);
typedef const fmx::DataVect* (*tRowVectAt)(const fmx::RowVect*, fmx::uint32, fmx::_fmxcpt&);
typedef void (*tRowVectDelete)(fmx::RowVect*, fmx::_fmxcpt&);
typedef fmx::errcode (*tExecuteFileSQL)(const fmx::ExprEnv*, const fmx::Text*, const fmx::Text*,
                                        const fmx::DataVect*, fmx::RowVect*, fmx::_fmxcpt&);

// Bound once at initialisation, before any external function runs; atomic so
// that a rebinding (tests) is never seen half done by another thread.
std::atomic<tRowVectConstructor1> m_fnRowVectConstructor1{nullptr};
std::atomic<tRowVectSize> m_fnRowVectSize{nullptr};
std::atomic<tRowVectIsEmpty> m_fnRowVectIsEmpty{nullptr};
std::atomic<tRowVectAt> m_fnRowVectAt{nullptr};
std::atomic<tRowVectDelete> m_fnRowVectDelete{nullptr};
std::atomic<tExecuteFileSQL> m_fnExecuteFileSQL{nullptr};

template <typename T>
void Bind(std::atomic<T>& slot, HMODULE module, const char* name) {
  FARPROC address = module ? GetProcAddress(module, name) : nullptr;
  slot.store(reinterpret_cast<T>(reinterpret_cast<void*>(address)));
}

// The row a host without FM_RowVect_At answers: empty, and valid for the
// whole process, since a caller may read it after the call.
const fmx::DataVect& EmptyRow() {
  static const fmx::DataVect* const row = new fmx::DataVect();
  return *row;
}

}  // namespace

void BindFMWrapperEntryPoints(void* module) {
  HMODULE library = static_cast<HMODULE>(module);
  Bind(m_fnRowVectConstructor1, library, "FM_RowVect_Constructor1");
  Bind(m_fnRowVectSize, library, "FM_RowVect_Size");
  Bind(m_fnRowVectIsEmpty, library, "FM_RowVect_IsEmpty");
  Bind(m_fnRowVectAt, library, "FM_RowVect_At");
  Bind(m_fnRowVectDelete, library, "FM_RowVect_Delete");
  Bind(m_fnExecuteFileSQL, library, "FM_ExprEnv_ExecuteFileSQL");
}

void InitFMWrapperEntryPoints() { BindFMWrapperEntryPoints(GetModuleHandleA("FMWrapper.DLL")); }

fmx::RowVect* FM_RowVect_Constructor1(fmx::_fmxcpt& _x) {
  const tRowVectConstructor1 host = m_fnRowVectConstructor1.load();
  return host ? host(_x) : nullptr;
}

fmx::uint32 FM_RowVect_Size(const fmx::RowVect* rows, fmx::_fmxcpt& _x) {
  const tRowVectSize host = m_fnRowVectSize.load();
  return host ? host(rows, _x) : 0;
}

bool FM_RowVect_IsEmpty(const fmx::RowVect* rows, fmx::_fmxcpt& _x) {
  const tRowVectIsEmpty host = m_fnRowVectIsEmpty.load();
  return host ? host(rows, _x) : true;
}

const fmx::DataVect* FM_RowVect_At(const fmx::RowVect* rows, fmx::uint32 position, fmx::_fmxcpt& _x) {
  const tRowVectAt host = m_fnRowVectAt.load();
  return host ? host(rows, position, _x) : &EmptyRow();
}

void FM_RowVect_Delete(fmx::RowVect* rows, fmx::_fmxcpt& _x) {
  const tRowVectDelete host = m_fnRowVectDelete.load();
  if (host) host(rows, _x);
}

fmx::errcode FM_ExprEnv_ExecuteFileSQL(const fmx::ExprEnv* environment, const fmx::Text* statement,
                                       const fmx::Text* fileName, const fmx::DataVect* parameters,
                                       fmx::RowVect* result, fmx::_fmxcpt& _x) {
  const tExecuteFileSQL host = m_fnExecuteFileSQL.load();
  return host ? host(environment, statement, fileName, parameters, result, _x) : fmx::kErrNotImplemented;
}
