# cmake -DBINARY=<file> -DPATHS=<dir;dir...> -P CheckNoBuildPaths.cmake
# A shipped binary names none of the build machine's folders (the sources, the
# build tree, the cache of the libraries compiled for it): its debug data
# lives apart.
if(NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "${BINARY} does not exist")
endif()
foreach(dir ${PATHS})
  if(dir STREQUAL "")
    continue()
  endif()
  file(STRINGS "${BINARY}" found REGEX "${dir}" LIMIT_COUNT 3)
  if(found)
    list(JOIN found "\n  " shown)
    message(FATAL_ERROR "${BINARY} names the build folder ${dir}:\n  ${shown}")
  endif()
endforeach()
file(SIZE "${BINARY}" size)
message(STATUS "${BINARY}: ${size} bytes, no build folder named")
