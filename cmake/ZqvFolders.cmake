# Helpers shared by the folder CMakeLists files.

# The platform half of a folder, beside its neutral code: posix/ or win/.
if(WIN32)
  set(ZQV_PLATFORM_HALF win)
else()
  set(ZQV_PLATFORM_HALF posix)
endif()

# zqv_folder_library(<target> [NEUTRAL] [DEPS <targets>...])
# One static library from the *.cpp of the calling folder and of its platform half
# (posix/ or win/); NEUTRAL: the folder's own sources only (its platform folder,
# if any, is a target of its own).
function(zqv_folder_library target)
  cmake_parse_arguments(ARG "NEUTRAL" "" "DEPS" ${ARGN})
  set(half ${CMAKE_CURRENT_SOURCE_DIR}/${ZQV_PLATFORM_HALF}/*.cpp)
  if(ARG_NEUTRAL)
    set(half)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${half})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# zqv_test_suite(<target> [LABEL <label>] [RESOURCE_GROUPS <groups>]
#                [WHOLE_SHARDS <n>] DEPS <targets>...)
# One GoogleTest program from the *.cpp of the calling tests folder and of its
# platform half (posix/ or win/); every test becomes a ctest test carrying the
# label (unit by default; wine for every test of the Windows build). ctest runs each
# test in a process of its own, which hides what one test leaves behind for the
# next (a leak, a changed global, a handler not put back); so the whole program
# runs once more as the test <target>.whole, all tests in one process in a
# random order (the seed is in its output). The Windows build makes only that
# run (see below). WHOLE_SHARDS: that run is split
# into n tests <target>.whole.<i>, each running every n-th test in one process,
# so that they run side by side. RESOURCE_GROUPS: what each test holds of the
# machine while it runs (ctest's resource groups, for example winprefix:1), so
# that no two tests share it. The one-process runs are the longest tests of
# their program: they are started first (COST), so that a parallel run does
# not end waiting for them alone.
function(zqv_test_suite target)
  cmake_parse_arguments(ARG "" "LABEL;RESOURCE_GROUPS;WHOLE_SHARDS" "DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(WIN32)
    set(ARG_LABEL wine)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${ZQV_PLATFORM_HALF}/*.cpp)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zqv_testmain)
  # Under wine a process that dies of a second fault (one inside the system's
  # own exception dispatch) ends with code 0: a test passes only when the
  # program got as far as its summary.
  set(properties LABELS ${ARG_LABEL})
  if(WIN32)
    list(APPEND properties PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
         FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
  if(ARG_RESOURCE_GROUPS)
    list(APPEND properties RESOURCE_GROUPS ${ARG_RESOURCE_GROUPS})
  endif()
  # Under wine, starting a process costs more than most tests take: there
  # only the one-process runs are made (each test runs once, in them), and
  # the isolated runs stay with the Linux build.
  if(NOT WIN32)
    gtest_discover_tests(${target}
      PROPERTIES ${properties}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
  endif()
  if(ARG_WHOLE_SHARDS)
    math(EXPR last "${ARG_WHOLE_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.whole.${shard} COMMAND ${target} --gtest_shuffle)
      set_tests_properties(${target}.whole.${shard} PROPERTIES ${properties} COST 1000
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_WHOLE_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${target}.whole COMMAND ${target} --gtest_shuffle)
    set_tests_properties(${target}.whole PROPERTIES ${properties} COST 1000)
  endif()
  zqv_label_programs(${ARG_LABEL} ${target})
endfunction()

# zqv_label_programs(<label> <targets>...): the programs that the tests of a
# label run. zqv_label_build_targets() makes of each label the target
# tests_<label>, which builds exactly those programs and what they depend on,
# so that a build tree that runs some labels only (the sanitizer build) builds
# nothing else.
function(zqv_label_programs label)
  set_property(GLOBAL APPEND PROPERTY ZQV_LABEL_PROGRAMS_${label} ${ARGN})
  get_property(labels GLOBAL PROPERTY ZQV_TEST_LABELS)
  if(NOT label IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY ZQV_TEST_LABELS ${label})
  endif()
endfunction()

function(zqv_label_build_targets)
  get_property(labels GLOBAL PROPERTY ZQV_TEST_LABELS)
  foreach(label IN LISTS labels)
    get_property(programs GLOBAL PROPERTY ZQV_LABEL_PROGRAMS_${label})
    add_custom_target(tests_${label})
    add_dependencies(tests_${label} ${programs})
  endforeach()
endfunction()

# zqv_benchmark(<name> [SMOKE <regex>] DEPS <targets>...): bench/<name>.cpp as
# a Google Benchmark program. With tests on, the ctest test bench.<name>
# (label bench) runs it once as a smoke run, so that no benchmark rots: every
# benchmark whose name the regex matches (all by default; a program names its
# smallest sizes), each for a single round; no figure is checked, but a
# benchmark that ends with an error (SkipWithError) fails the test.
function(zqv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SMOKE;DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if(ZQV_TESTS)
    if(NOT ARG_SMOKE)
      set(ARG_SMOKE ".")
    endif()
    # One test per filter: the smoke runs of a program's several filters run
    # side by side, each in a process (and a temporary folder) of its own.
    list(LENGTH ARG_SMOKE filters)
    set(part 0)
    foreach(filter IN LISTS ARG_SMOKE)
      set(test bench.${name})
      if(filters GREATER 1)
        math(EXPR part "${part} + 1")
        set(test bench.${name}.${part})
      endif()
      add_test(NAME ${test} COMMAND bench_${name} "--benchmark_filter=${filter}" --benchmark_min_time=0)
      set_tests_properties(${test} PROPERTIES LABELS bench FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
    endforeach()
    zqv_label_programs(bench bench_${name})
  endif()
endfunction()
