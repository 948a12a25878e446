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

# k4_library(NAME folder DEPS ...): one static library per subsystem folder, made of every
# source below that folder except its own tests (which live under tests/).
function(k4_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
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
  if(K4_PCH_USED)
    target_precompile_headers(${name} REUSE_FROM k4_test_main)
  else()
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/TestPaths.h)
  endif()
  set_property(GLOBAL APPEND PROPERTY K4_BUILD_PATH_USERS ${name})
  k4_unity(${name} ${K4_UNITY_BATCH_SIZE})
endfunction()

# k4_test(NAME SOURCES ... LIBS ... [ENVIRONMENT VAR=value...] [LABELS label...]): a GoogleTest program whose cases each run as their own
# ctest test, in a fresh temporary working folder (see tests/TestMain.cpp).
function(k4_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  k4_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  # The settings go through env: gtest_discover_tests would split a list of them into
  # further property names, so only the first would reach the test.
  if(A_ENVIRONMENT)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${A_ENVIRONMENT}")
  endif()
  if(A_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${A_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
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
