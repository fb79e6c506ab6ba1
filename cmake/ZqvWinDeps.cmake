# The libraries of the Windows build, compiled here from the sources that
# scripts/win-deps.sh keeps in the cache ZQV_WIN_CACHE (Debian's own source
# packages), under the names the folders link on every platform:
#   Boost::regex       the headers of Boost 1.81 (its regex is header-only)
#   PkgConfig::SODIUM  libsodium, static
#   SQLite::SQLite3    SQLite, static
#   GTest::gtest       GoogleTest from /usr/src/googletest
# Included by the top-level CMakeLists.txt when the target is Windows.

set(ZQV_WIN_CACHE "$ENV{ZQV_WIN_CACHE}" CACHE PATH "The cache that scripts/win-deps.sh fills")
if(NOT ZQV_WIN_CACHE)
  set(ZQV_WIN_CACHE /var/cache/zqv-win CACHE PATH "The cache that scripts/win-deps.sh fills" FORCE)
endif()
foreach(part sqlite/sqlite3.c libsodium/src/libsodium boost/usr/include/boost)
  if(NOT EXISTS ${ZQV_WIN_CACHE}/${part})
    message(FATAL_ERROR "${ZQV_WIN_CACHE}/${part} is missing: run scripts/win-deps.sh first")
  endif()
endforeach()

# Third-party code is compiled with its own warnings off.
set(zqv_quiet -w)

# Boost.Regex: header-only since 1.76.
add_library(zqv_boost_regex INTERFACE)
target_include_directories(zqv_boost_regex SYSTEM INTERFACE ${ZQV_WIN_CACHE}/boost/usr/include)
add_library(Boost::regex ALIAS zqv_boost_regex)

# libsodium: every C file of the library with the portable code paths (no
# assembler, no compiler-specific vector units), as its own Windows project
# builds it; version.h comes ready-made with that project (it goes beside the
# other headers there, so its include of export.h is given the folder here).
set(sodium_src ${ZQV_WIN_CACHE}/libsodium/src/libsodium)
set(sodium_generated ${CMAKE_BINARY_DIR}/libsodium/include)
file(READ ${ZQV_WIN_CACHE}/libsodium/builds/msvc/version.h sodium_version_h)
string(REPLACE "#include \"export.h\"" "#include \"sodium/export.h\"" sodium_version_h "${sodium_version_h}")
file(CONFIGURE OUTPUT ${sodium_generated}/sodium/version.h CONTENT "${sodium_version_h}" @ONLY)
file(GLOB_RECURSE sodium_sources ${sodium_src}/*.c)
add_library(zqv_sodium STATIC ${sodium_sources})
target_include_directories(zqv_sodium SYSTEM
  PUBLIC ${sodium_generated} ${sodium_src}/include
  PRIVATE ${sodium_generated}/sodium ${sodium_src}/include/sodium)
target_compile_definitions(zqv_sodium PUBLIC SODIUM_STATIC PRIVATE NATIVE_LITTLE_ENDIAN)
target_compile_options(zqv_sodium PRIVATE ${zqv_quiet})
# The random source of libsodium is the system's (RtlGenRandom in advapi32).
target_link_libraries(zqv_sodium PUBLIC advapi32)
set_target_properties(zqv_sodium PROPERTIES C_VISIBILITY_PRESET default)
add_library(PkgConfig::SODIUM ALIAS zqv_sodium)

# SQLite: the amalgamation made from Debian's source package.
add_library(zqv_sqlite STATIC ${ZQV_WIN_CACHE}/sqlite/sqlite3.c)
target_include_directories(zqv_sqlite SYSTEM PUBLIC ${ZQV_WIN_CACHE}/sqlite)
target_compile_definitions(zqv_sqlite PRIVATE
  SQLITE_ENABLE_COLUMN_METADATA SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(zqv_sqlite PRIVATE ${zqv_quiet})
add_library(SQLite::SQLite3 ALIAS zqv_sqlite)

# GoogleTest from the sources that libgtest-dev installs.
if(ZQV_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE ${zqv_quiet})
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
  endif()
endif()
