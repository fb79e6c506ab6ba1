# cmake -DOBJDUMP=<objdump> -DBINARY=<exe or dll> [-DEXPECT=absent] -P CheckNoFileSqlImports.cmake
# A Windows binary of the plug-in must import none of the host's six optional
# file-SQL entry points: an older host's library lacks them, and a DLL that
# imports a missing name does not load at all. It reaches them through its own
# forwarders (hostdata/win/FMWrapperEntryPoints.cpp).
# With EXPECT=absent: the binary (an older host's library) exports none of them.
set(names FM_RowVect_Constructor1 FM_RowVect_Size FM_RowVect_IsEmpty FM_RowVect_At FM_RowVect_Delete
          FM_ExprEnv_ExecuteFileSQL)
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${BINARY}")
endif()
if(EXPECT STREQUAL "absent")
  if(NOT headers MATCHES "FMExternCallProc|ExprEnv")
    message(FATAL_ERROR "${BINARY} shows no export table: the check would prove nothing")
  endif()
  foreach(name ${names})
    if(headers MATCHES "${name}")
      message(FATAL_ERROR "${BINARY} exports ${name}")
    endif()
  endforeach()
  return()
endif()
if(NOT headers MATCHES "DLL Name: FMWrapper.dll")
  message(FATAL_ERROR "${BINARY} does not import from FMWrapper.dll at all: the check would prove nothing")
endif()
foreach(name ${names})
  if(headers MATCHES "[ \t]${name}\n")
    message(FATAL_ERROR "${BINARY} imports ${name}")
  endif()
endforeach()
