# cmake -DSOURCE_DIR=<top> -P CheckTestIncludes.cmake
# Fails when a source file outside tests/ includes a GoogleTest or Google Mock
# header: test code stays out of the product.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cpp")
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(tests|build[^/]*)/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtest|gmock)/")
  if(lines)
    list(APPEND found "${source}")
  endif()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "Test headers included outside tests/:\n  ${found}")
endif()
