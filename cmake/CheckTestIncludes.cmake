# cmake -DSOURCE_DIR=<top> -P CheckTestIncludes.cmake
# Fails when a source file outside tests/ includes a GoogleTest or Google Mock
# header: test code stays out of the product.
cmake_minimum_required(VERSION 3.25)  # links are not followed (a wine prefix links to /)
# The source folders only: the tests, the build trees and hidden folders are
# left out before they are searched.
file(GLOB sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cpp")
file(GLOB children RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES true "${SOURCE_DIR}/*")
foreach(child IN LISTS children)
  if(child MATCHES "^(tests|build[^/]*|\\..*)$" OR NOT IS_DIRECTORY "${SOURCE_DIR}/${child}")
    continue()
  endif()
  file(GLOB_RECURSE below RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${child}/*.h" "${SOURCE_DIR}/${child}/*.hpp" "${SOURCE_DIR}/${child}/*.c"
       "${SOURCE_DIR}/${child}/*.cpp")
  list(APPEND sources ${below})
endforeach()
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtest|gmock)/")
  if(lines)
    list(APPEND found "${source}")
  endif()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "Test headers included outside tests/:\n  ${found}")
endif()
