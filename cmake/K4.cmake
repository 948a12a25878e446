# Compiler settings shared by every target of ours.
include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)
set(K4_WARNINGS -Wall -Wextra)
if(K4_WERROR)
  list(APPEND K4_WARNINGS -Werror)
endif()

# Build speed (docs/testing.md). Debug information: line tables (-g1) are what a failure report
# needs (sanitizer and crash stack traces keep file:line) at a fraction of -g's size and time.
set(K4_DEBUG_INFO "-g1" CACHE STRING "Debug information option of the Debug and RelWithDebInfo builds (empty: the build type's own)")
if(K4_DEBUG_INFO)
  add_compile_options("$<$<CONFIG:Debug,RelWithDebInfo>:${K4_DEBUG_INFO}>")
endif()
# Paths inside the source tree are written relative to it (debug information, __FILE__), so an
# object compiled in one clone is the same in a clone in another folder: a compiler cache with
# its base folder at the clone's root then serves both.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
# The linker: mold links the many test programs in a fraction of the time of ld.bfd.
set(K4_LINKER "auto" CACHE STRING "Linker for -fuse-ld= (auto: mold when installed; empty: the compiler's default)")
set(K4_LINKER_USED "${K4_LINKER}")
if(K4_LINKER STREQUAL "auto")
  find_program(K4_MOLD_PROGRAM mold)
  if(K4_MOLD_PROGRAM)
    set(K4_LINKER_USED mold)
  else()
    set(K4_LINKER_USED "")
  endif()
endif()
if(K4_LINKER_USED)
  add_link_options(-fuse-ld=${K4_LINKER_USED})
endif()
# The test programs' own code (not the product they test) may be compiled at another optimisation
# level than the build type's: a test spends its time in the product, Mesa and the child
# programs, and most of a test object's compile is the optimisation of GoogleTest's expanded
# assertions (docs/testing.md). Empty: the build type's own level.
set(K4_TEST_OPTIMIZE "" CACHE STRING "Optimisation option of the test programs' own sources (for example -O0; empty: the build type's)")
# Precompiled headers: one for all the test programs (GoogleTest and the common standard
# headers, compiled once per tree in k4_test_main). g++ only: clang's precompiled header as CMake
# builds it names the build folder on its compile line, so no clone would reuse another's
# objects from the compiler cache, and the clang tree gains more from the cache than from it.
# Off by default: with it, g++ 12 at -O2 reports a false -Warray-bounds in std::string's
# concatenation (tests/ui/TouchConfigTest.cpp), an error under -Werror.
option(K4_PCH "Precompiled headers for the tests (g++ trees)" OFF)
set(K4_PCH_USED OFF)
if(K4_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(K4_PCH_USED ON)
endif()

if(K4_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(K4_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(K4_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
# In a tree that builds the fuzz targets, libFuzzer's coverage instrumentation is needed by the
# code the targets run (the product and the targets), not by the test programs' own code, which
# no fuzzer runs: without it a test object compiles in about four fifths of the time and is a
# third smaller. Their sanitizers stay. OFF instruments the tests too.
option(K4_TEST_FUZZ_COVERAGE_OFF "No libFuzzer coverage instrumentation for the test programs' own code (K4_FUZZ trees)" ON)
set(K4_TEST_EXTRA_OPTIONS)
if(K4_FUZZ AND K4_TEST_FUZZ_COVERAGE_OFF)
  list(APPEND K4_TEST_EXTRA_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# k4_library(NAME folder DEPS ...): one static library per subsystem folder, made of every
# source below that folder except its own tests (which live under tests/).
function(k4_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # The patterns are matched against the path below the project ("/platform/gfx/..."), so that
  # a checkout whose own path holds such a name keeps its sources.
  set(kept)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    set(keep TRUE)
    foreach(ex ${A_EXCLUDE})
      if("/${rel}" MATCHES "${ex}")
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(srcs ${kept})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${K4_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  k4_unity(${name} ${K4_UNITY_LIBRARY_BATCH_SIZE})
endfunction()

# k4_test_settings(NAME): what every test program shares: the warnings, the test entry and the
# build paths (library k4_test_main, cmake/TestPaths.cmake), and the tests' precompiled header,
# compiled once per tree in k4_test_main. The test programs are built without -fPIE of their own,
# like k4_test_main, so that its precompiled header fits them (both get the compiler's default).
function(k4_test_settings name)
  target_compile_options(${name} PRIVATE ${K4_WARNINGS})
  target_link_libraries(${name} PRIVATE k4_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  # SDL's compile flags define _REENTRANT; every test program defines it, so the one
  # precompiled header fits those that use SDL and those that do not.
  target_compile_options(${name} PRIVATE -D_REENTRANT)
  if(K4_TEST_OPTIMIZE)
    target_compile_options(${name} PRIVATE ${K4_TEST_OPTIMIZE})
  endif()
  target_compile_options(${name} PRIVATE ${K4_TEST_EXTRA_OPTIONS})
  if(K4_PCH_USED)
    target_precompile_headers(${name} REUSE_FROM k4_test_main)
  else()
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/TestPaths.h)
  endif()
  set_property(GLOBAL APPEND PROPERTY K4_BUILD_PATH_USERS ${name})
  k4_unity(${name} ${K4_UNITY_BATCH_SIZE})
endfunction()

# How ctest runs the cases of a test program: "case", a ctest test for every case, each its own
# program start (gtest_discover_tests, after each link); "program", K4_TEST_SHARDS ctest tests for
# every program ("NAME.1of4" ...), each running its share of the cases (gtest's sharding) in one
# program start that forks a child per case (tests/TestMain.cpp): each case still starts from the
# program's fresh state in a fresh working folder, bounded by K4_TEST_CASE_TIMEOUT (300 s) in the
# parent, but a sanitized program's start is paid once a shard instead of once a case. The
# ThreadSanitizer tree runs a case per start: its tests are few and about threads, and a forked
# child would carry the runtime's own state (its background thread, its locks) into them.
set(K4_TEST_GROUPING "case" CACHE STRING "How ctest runs a test program's cases: case (a test each) or program (a few tests a program, a forked child per case)")
set_property(CACHE K4_TEST_GROUPING PROPERTY STRINGS case program)
set(K4_TEST_SHARDS 4 CACHE STRING "ctest tests for each test program when K4_TEST_GROUPING is program")
set(K4_TEST_GROUPING_USED "${K4_TEST_GROUPING}")
if(K4_TSAN)
  set(K4_TEST_GROUPING_USED case)
endif()
if(NOT K4_TEST_GROUPING_USED MATCHES "^(case|program)$")
  message(FATAL_ERROR "K4_TEST_GROUPING must be case or program, not ${K4_TEST_GROUPING}")
endif()
if(NOT K4_TEST_SHARDS MATCHES "^[1-9][0-9]?$")
  message(FATAL_ERROR "K4_TEST_SHARDS must be a number from 1 to 99, not ${K4_TEST_SHARDS}")
endif()

set(K4_TEST_LONG_SHARDS 16 CACHE STRING "ctest tests for each LONG test program when K4_TEST_GROUPING is program")
if(NOT K4_TEST_LONG_SHARDS MATCHES "^[1-9][0-9]?$")
  message(FATAL_ERROR "K4_TEST_LONG_SHARDS must be a number from 1 to 99, not ${K4_TEST_LONG_SHARDS}")
endif()

# k4_add_tests(NAME [LONG] [TURNS filter] [UNSANITIZED filter] [SANITIZED filter] [LABELS label...] [ENVIRONMENT VAR=value...]): the
# ctest tests of the test program NAME, as K4_TEST_GROUPING says. A case's bound is 300 s either
# way (but see LONG); a grouped test's own bound (ctest's TIMEOUT) is an hour, for all its cases.
# LONG: a program whose cases take minutes (the client runs); grouped, it gets K4_TEST_LONG_SHARDS
# shards and they start first (COST), so that they do not end the run alone on a core, and its
# cases a bound of 600 s: some take turns on the account port of 127.0.0.1, and a case's bound
# holds its wait for another's turn too (on two sanitized cores a client run and its wait came to
# 273 s).
# TURNS: a GoogleTest filter of the cases that take turns on something the machine has one of
# (the account port on 127.0.0.1). Grouped, they run one after another in a test of their own
# (NAME.turns), started before every other; a test a case, ctest runs them one at a time
# (RESOURCE_LOCK), the first of them before the other tests. Either way no job of ctest waits
# idle for another job's turn; a case left out of the filter still passes, it only waits.
# UNSANITIZED, SANITIZED: GoogleTest filters of the cases that run in one of the two trees the
# test command runs whole: UNSANITIZED only where K4_SANITIZE is off (the main tree), SANITIZED
# only where it is on (the sanitizer tree). For the client program's long runs whose checks the
# other tree holds too: each case's checks stay in at least one tree, and docs/testing.md ("Which
# tree runs a case") lists them and why.
function(k4_add_tests name)
  cmake_parse_arguments(A "LONG" "TURNS;UNSANITIZED;SANITIZED" "ENVIRONMENT;LABELS" ${ARGN})
  set(props TIMEOUT 300)
  # The negative part of the filters below: the cases this tree leaves out.
  set(skip)
  if(K4_SANITIZE)
    set(skip "${A_UNSANITIZED}")
  else()
    set(skip "${A_SANITIZED}")
  endif()
  set(skip_sep)
  if(skip)
    set(skip_sep ":")
  endif()
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(K4_TEST_GROUPING_USED STREQUAL "case")
    # The settings go through env: gtest_discover_tests would split a list of them into
    # further property names, so only the first would reach the test.
    if(A_ENVIRONMENT)
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${A_ENVIRONMENT}")
    endif()
    if(A_TURNS)
      # A case that takes turns may wait for a run of another tree on the machine: its bound
      # holds that wait too, as a grouped LONG case's does.
      set(turn_props TIMEOUT 300)
      if(A_LONG)
        set(turn_props TIMEOUT 600)
      endif()
      if(A_LABELS)
        list(APPEND turn_props LABELS "${A_LABELS}")
      endif()
      set(turns_filter "${A_TURNS}")
      if(skip)
        string(APPEND turns_filter "-${skip}")
      endif()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${A_TURNS}${skip_sep}${skip}" PROPERTIES ${props})
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${turns_filter}" TEST_LIST ${name}_TURNS
                           PROPERTIES ${turn_props} RESOURCE_LOCK k4_turns_${name} COST 1000)
    elseif(skip)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${skip}" PROPERTIES ${props})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    endif()
    return()
  endif()
  set(shards ${K4_TEST_SHARDS})
  set(extra)
  if(A_LONG)
    set(shards ${K4_TEST_LONG_SHARDS})
    set(extra K4_TEST_CASE_TIMEOUT=600)
  endif()
  set(tests)
  if(A_TURNS)
    set(test ${name}.turns)
    add_test(NAME ${test} COMMAND ${name})
    set(turns_filter "${A_TURNS}")
    if(skip)
      string(APPEND turns_filter "-${skip}")
    endif()
    set(env K4_TEST_FORK_CASES=1 "GTEST_FILTER=${turns_filter}" ${A_ENVIRONMENT} ${extra})
    set_tests_properties(${test} PROPERTIES TIMEOUT 3600 COST 2000 ENVIRONMENT "${env}")
    list(APPEND tests ${test})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    set(test ${name}.${n}of${shards})
    add_test(NAME ${test} COMMAND ${name})
    set(env K4_TEST_FORK_CASES=1 GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${i} ${A_ENVIRONMENT} ${extra})
    if(A_TURNS)
      list(APPEND env "GTEST_FILTER=-${A_TURNS}${skip_sep}${skip}")
    elseif(skip)
      list(APPEND env "GTEST_FILTER=-${skip}")
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 3600 ENVIRONMENT "${env}")
    if(A_LONG)
      set_tests_properties(${test} PROPERTIES COST 1000)
    endif()
    list(APPEND tests ${test})
  endforeach()
  if(A_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# k4_test(NAME SOURCES ... LIBS ... [LONG] [TURNS filter] [UNSANITIZED filter] [SANITIZED filter] [ENVIRONMENT VAR=value...] [LABELS
# label...]): a GoogleTest program, its cases run as k4_add_tests says, each in a fresh temporary
# working folder (see tests/TestMain.cpp).
function(k4_test name)
  cmake_parse_arguments(A "LONG" "TURNS;UNSANITIZED;SANITIZED" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  k4_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(long)
  if(A_LONG)
    set(long LONG)
  endif()
  if(A_TURNS)
    list(APPEND long TURNS "${A_TURNS}")
  endif()
  if(A_UNSANITIZED)
    list(APPEND long UNSANITIZED "${A_UNSANITIZED}")
  endif()
  if(A_SANITIZED)
    list(APPEND long SANITIZED "${A_SANITIZED}")
  endif()
  k4_add_tests(${name} ${long} ENVIRONMENT ${A_ENVIRONMENT} LABELS ${A_LABELS})
endfunction()

# k4_fuzz(NAME source LIBS ...): a libFuzzer target.
function(k4_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${K4_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY K4_FUZZ_TARGETS ${name})
endfunction()

# k4_bench(NAME sources... LIBS ...): a Google Benchmark program. It may name build paths
# (tests/TestPaths.h) as the tests do.
function(k4_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${K4_WARNINGS} -include ${PROJECT_SOURCE_DIR}/tests/TestPaths.h)
  target_link_libraries(${name} PRIVATE ${A_LIBS} k4_build_paths benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY K4_BUILD_PATH_USERS ${name})
endfunction()
