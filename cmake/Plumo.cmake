# Project-wide compile options and the helpers every folder uses.

# Numbers must come out bit-identical on x86_64 and aarch64: IEEE arithmetic
# with no contraction into fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-strict-aliasing)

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

# plumo_test(NAME [TSAN] SOURCES... [DEPS libs...])
# A GoogleTest binary registered with CTest case by case. TSAN marks a binary
# whose cases also run in the thread-sanitizer pass (label "tsan", built by the
# target plumo_tsan_tests).
add_custom_target(plumo_tsan_tests)
function(plumo_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # One label only: a list would be flattened on its way into the
  # discovered tests' properties.
  set(label unit)
  if(ARG_TSAN)
    set(label tsan)
    add_dependencies(plumo_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
endfunction()

# plumo_benchmark(NAME SOURCES... [DEPS libs...])
function(plumo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
endfunction()

# plumo_fuzzer(NAME SOURCES... [DEPS libs...])
# A libFuzzer target, built only with PLUMO_FUZZ (the fuzz preset: clang with
# the address sanitizer); run it as build/fuzz/<folder>/NAME -runs=N.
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
