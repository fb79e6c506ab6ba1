# cmake -DSOURCE_DIR=<top> -P CheckRegexIncludes.cmake
# Fails when a source file includes a Boost.Regex header other than through
# core/BoostRegex.h: every unit that matches must do so with the same state
# limit and with the matcher instantiated in the project's own code.
#
# Only the project's own folders are searched: build trees (build*) and hidden
# folders hold generated files and third-party sources by the thousand.
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(found "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^(build|\\.)" OR NOT IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${entry}/*.h" "${SOURCE_DIR}/${entry}/*.hpp"
       "${SOURCE_DIR}/${entry}/*.c" "${SOURCE_DIR}/${entry}/*.cpp")
  foreach(source IN LISTS sources)
    if(source STREQUAL "core/BoostRegex.h")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]boost/regex")
    if(lines)
      list(APPEND found "${source}")
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "Boost.Regex included other than through core/BoostRegex.h:\n  ${found}")
endif()
