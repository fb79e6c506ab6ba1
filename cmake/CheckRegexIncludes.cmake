# cmake -DSOURCE_DIR=<top> -P CheckRegexIncludes.cmake
# Fails when a source file includes a Boost.Regex header other than through
# core/BoostRegex.h: every unit that matches must do so with the same state
# limit and with the matcher instantiated in the project's own code.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cpp")
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "^build[^/]*/" OR source STREQUAL "core/BoostRegex.h")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]boost/regex")
  if(lines)
    list(APPEND found "${source}")
  endif()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "Boost.Regex included other than through core/BoostRegex.h:\n  ${found}")
endif()
