# cmake -DOBJDUMP=<objdump> -DBINARY=<dll> -P CheckPluginExports.cmake
# A Windows plug-in DLL exports its entry point under exactly two names,
# FMExternCallProc and _FMExternCallProc, and nothing else (no symbol of a
# library it links).
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${BINARY}")
endif()
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${BINARY} has no table of exported names")
endif()
string(SUBSTRING "${headers}" ${start} -1 table)
# The table runs up to the first empty line; each line "[ n] name". Brackets
# go first: CMake's lists treat them as quoting.
string(REGEX MATCH "^[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" table "${table}")
string(REPLACE "[" " " table "${CMAKE_MATCH_1}")
string(REPLACE "]" " " table "${table}")
string(REGEX MATCHALL "[^ \t\n]+[ \t]*\n" lines "${table}")
set(names)
foreach(line ${lines})
  string(STRIP "${line}" name)
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "FMExternCallProc;_FMExternCallProc")
  message(FATAL_ERROR "${BINARY} exports [${names}]; exactly FMExternCallProc and _FMExternCallProc are allowed")
endif()
