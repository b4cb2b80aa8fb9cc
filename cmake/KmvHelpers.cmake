# Helpers shared by every folder's CMakeLists.txt.

set(KMV_WARNINGS -Wall -Wextra)

# Headers that nearly every file includes. They are precompiled twice in all, once for the
# libraries and once for the test binaries, and every other target reuses one of the two:
# a precompiled header per target would cost ~100 MB of disk each, which a clean machine
# may not have. The headers use none of the per-target macros (QT_XML_LIB and the like),
# so gcc accepts the shared header in every target (-Winvalid-pch would say otherwise).
set(KMV_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex>
  <string> <vector> <QObject> <QString>)

# kmv_use_shared_pch(<target> <LIBRARY|TEST>): gives the target the shared header of its kind.
function(kmv_use_shared_pch target kind)
  if(kind STREQUAL "TEST")
    set(base kmv_pch_test)
  else()
    set(base kmv_pch_lib)
  endif()
  if(NOT TARGET ${base})
    set(src "${CMAKE_BINARY_DIR}/${base}.cpp")
    if(NOT EXISTS "${src}")
      file(WRITE "${src}" "// Only here to build the shared precompiled header.\n")
    endif()
    add_library(${base} OBJECT "${src}")
    if(kind STREQUAL "TEST")
      target_link_libraries(${base} PRIVATE Qt5::Core Qt5::Widgets GTest::gmock GTest::gtest)
      target_precompile_headers(${base} PRIVATE ${KMV_PCH_HEADERS} <gtest/gtest.h>)
    else()
      target_link_libraries(${base} PRIVATE Qt5::Core Qt5::Widgets)
      target_precompile_headers(${base} PRIVATE ${KMV_PCH_HEADERS})
    endif()
    target_compile_options(${base} PRIVATE ${KMV_WARNINGS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${base})
endfunction()

# kmv_add_library(<name> [OWN_PCH] [DIR <folder>] [LIBS <libs>...])
# One static library per folder: every .cpp/.h/.ui/.qrc under the folder, except in
# subfolders that have a CMakeLists.txt of their own. OWN_PCH is for a library whose
# definitions change the standard headers: gcc refuses the shared precompiled header there
# (silently but for -Winvalid-pch), so the library precompiles its own.
function(kmv_add_library name)
  cmake_parse_arguments(ARG "OWN_PCH" "DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c" "${ARG_DIR}/*.h" "${ARG_DIR}/*.ui" "${ARG_DIR}/*.qrc")
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE sublists "${ARG_DIR}/*/CMakeLists.txt")
  foreach(sublist ${sublists})
    get_filename_component(subdir "${sublist}" DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${KMV_WARNINGS})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_OWN_PCH)
    target_precompile_headers(${name} PRIVATE ${KMV_PCH_HEADERS})
  else()
    kmv_use_shared_pch(${name} LIBRARY)
  endif()
endfunction()

# Every test binary runs its tests twice in one process, in a shuffled order, so that state
# one run leaves behind (singletons, files, observers, a clock) fails the run that follows.
set(KMV_GTEST_ARGS --gtest_repeat=2 --gtest_shuffle)

# kmv_add_gtest(<name> SOURCES <files>... LIBS <libs>... [PER_BINARY] [LABELS <labels>...]
#               [TIMEOUT <seconds>])
# A GoogleTest binary with the shared test main (private data folders, offscreen Qt).
# Each test case becomes a ctest test, found when ctest runs; PER_BINARY registers the
# whole binary as one ctest test instead (for binaries with costly shared fixtures).
# Either way the binary runs with KMV_GTEST_ARGS.
function(kmv_add_gtest name)
  cmake_parse_arguments(ARG "PER_BINARY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KMV_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kmv_test_main GTest::gmock GTest::gtest)
  kmv_use_shared_pch(${name} TEST)
  # The binary knows its ctest limit, so that a child process it runs times out, and its
  # trace is printed, before ctest ends the whole binary (testing/app/child_run.h).
  set(env "QT_QPA_PLATFORM=offscreen" "LANG=C.UTF-8" "LC_ALL=C.UTF-8"
    "KMV_TEST_TIME_LIMIT_S=${ARG_TIMEOUT}")
  if(ARG_PER_BINARY)
    add_test(NAME ${name} COMMAND ${name} ${KMV_GTEST_ARGS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT}
      LABELS "${ARG_LABELS}")
  else()
    include(GoogleTest)
    # Discovery writes each element of a property's list as an argument of its own, so a
    # list of variables here would be paired with the properties after it and leave the
    # tests without their TIMEOUT and LABELS. Only the limit goes here: the shared test
    # main sets the offscreen platform, and scripts/test.sh the UTF-8 locale.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      EXTRA_ARGS ${KMV_GTEST_ARGS}
      PROPERTIES ENVIRONMENT "KMV_TEST_TIME_LIMIT_S=${ARG_TIMEOUT}" TIMEOUT ${ARG_TIMEOUT}
      LABELS "${ARG_LABELS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KMV_REPEATED_TEST_BINARIES ${name})
endfunction()

# kmv_add_gtest_command(<test name> <binary target> [LAUNCHER <command>...])
# Registers a GoogleTest binary built by hand (e.g. one that runs under xvfb-run) as one
# ctest test, with KMV_GTEST_ARGS; properties are set by the caller.
function(kmv_add_gtest_command test_name target)
  cmake_parse_arguments(ARG "" "" "LAUNCHER" ${ARGN})
  add_test(NAME ${test_name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${target}> ${KMV_GTEST_ARGS})
  set_property(GLOBAL APPEND PROPERTY KMV_REPEATED_TEST_BINARIES ${target})
endfunction()

# Fails the configuration when a GoogleTest binary under `dir` is not registered through
# kmv_add_gtest or kmv_add_gtest_command, that is, would run once and in order.
function(kmv_check_test_binaries dir)
  get_property(registered GLOBAL PROPERTY KMV_REPEATED_TEST_BINARIES)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs MATCHES "(^|;)(kmv_test_main|GTest::gtest|GTest::gtest_main|GTest::Main|GTest::GTest|gtest|gtest_main)(;|$)"
       AND NOT target IN_LIST registered)
      string(JOIN " " args ${KMV_GTEST_ARGS})
      message(FATAL_ERROR "${target} (${dir}) is a test binary not registered with "
        "kmv_add_gtest or kmv_add_gtest_command: it would not run with ${args}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    kmv_check_test_binaries("${subdir}")
  endforeach()
endfunction()

# kmv_add_bench(<name> SOURCES <files>... LIBS <libs>...): a Google Benchmark program.
function(kmv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KMV_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(kmv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# kmv_add_fuzz(<target> SOURCES <files...> [LIBS <libs...>] [INSTRUMENT <libs...>])
# A libFuzzer target with address and undefined-behaviour sanitizers; the INSTRUMENT
# libraries get the coverage and the sanitizers too, so the code under test is checked and
# not only the target's own file. Only with clang and -DKMV_FUZZ=ON (scripts/fuzz-*.sh).
option(KMV_FUZZ "Build the fuzz targets (clang only)" OFF)
function(kmv_add_fuzz name)
  if(NOT KMV_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KMV_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INSTRUMENT" ${ARGN})
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -g)
  foreach(lib IN LISTS ARG_INSTRUMENT)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${flags})
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${flags})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()
