# Project-wide compile options and the helpers every folder uses.

# Numbers must come out bit-identical on x86_64 and aarch64: IEEE arithmetic
# with no contraction into fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-strict-aliasing)

# lld links the many test binaries several times faster than the default
# linker; without it the default one serves.
find_program(PLUMO_LLD ld.lld)
if(PLUMO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(PLUMO_SANITIZE "" CACHE STRING
    "Sanitizer build: empty, 'address' (ASan + UBSan) or 'thread' (TSan)")
if(PLUMO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(PLUMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PLUMO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PLUMO_SANITIZE must be empty, 'address' or 'thread'")
endif()

# plumo_library(NAME SOURCES... [DEPS libs...])
# A static library of one layer; its include root is the source tree, so
# headers are named by folder ("gc/heap/GCHeap.h").
function(plumo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# plumo_test(NAME [TSAN] [SHARDS N] SOURCES... [DEPS libs...])
# A GoogleTest binary, registered with CTest as one test that runs every case
# in one process, or with SHARDS as N tests that each run one GoogleTest shard
# of the cases (the long binaries, so the sanitizer pass spreads over the
# cores). A failing case is named in the test's output; run one case with
# `BINARY --gtest_filter=Suite.Case`. TSAN marks a binary whose cases also run
# in the thread-sanitizer pass (label "tsan", built by the target
# plumo_tsan_tests).
add_custom_target(plumo_tsan_tests)
function(plumo_test name)
  cmake_parse_arguments(ARG "TSAN" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # The optimised build compiles the test bodies at -Og: they call into the
  # libraries at -O2, and optimising the bodies themselves costs more build
  # time than it saves at run time.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -Og)
  endif()
  set(label unit)
  if(ARG_TSAN)
    set(label tsan)
    add_dependencies(plumo_tsan_tests ${name})
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name})
    set_tests_properties(${name}/${index} PROPERTIES LABELS ${label}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# plumo_test_definitions(TARGET NAME=VALUE...)
# Compile definitions of a test binary that name paths of this checkout or
# build: each is given only to the sources that use its name, so the other
# sources hash alike in every clone and a second clone's build is served from
# the compiler cache.
function(plumo_test_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(definition ${ARGN})
    string(REGEX REPLACE "=.*" "" macro "${definition}")
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      file(STRINGS ${source} uses REGEX "${macro}" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
      endif()
    endforeach()
  endforeach()
endfunction()

# plumo_benchmark(NAME SOURCES... [DEPS libs...])
function(plumo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
endfunction()

# plumo_fuzzer(NAME SOURCES... [DEPS libs...])
# A libFuzzer target, built only with PLUMO_FUZZ (the asan preset: clang with
# the address sanitizer); run it as build/asan/<folder>/NAME -runs=N.
option(PLUMO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(PLUMO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PLUMO_FUZZ needs clang (libFuzzer)")
endif()
# The target plumo_fuzzers builds them all; runs of them carry the label "fuzz".
add_custom_target(plumo_fuzzers)
function(plumo_fuzzer name)
  if(NOT PLUMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(plumo_fuzzers ${name})
endfunction()
