# Project-wide compile options and the helpers every folder uses.

# Numbers must come out bit-identical on x86_64 and aarch64: IEEE arithmetic
# with no contraction into fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-strict-aliasing)
# A unity batch includes its sources, and GCC then counts a class of one of
# them that holds a type of the file's anonymous namespace as a header's.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
# GCC collects its own heap whenever it grew by a share of the last one, at
# least every 128 MB on this machine: a test batch, which reaches about
# 600 MB, spends a tenth of its processor time there. Collecting from 256 MB
# at a doubling saves about that (a cold build of binding/'s display and
# network tests measured: 8 % of their compile time), for about a fifth more
# memory a compile; the objects are the same.
add_compile_options("$<$<COMPILE_LANG_AND_ID:CXX,GNU>:--param=ggc-min-expand=100;--param=ggc-min-heapsize=262144>"
                    "$<$<COMPILE_LANG_AND_ID:C,GNU>:--param=ggc-min-expand=100;--param=ggc-min-heapsize=262144>")
# Each function in a section of its own, so that the optimised program's
# link can lay out the code that runs side by side (host/CMakeLists.txt);
# the code is the same. The sanitizer builds' programs are for checking, so
# their objects stay as they were and keep their compiler-cache entries.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-ffunction-sections>)

# lld links the many test binaries several times faster than the default
# linker; without it the default one serves. One thread a link: the build
# runs as many links and compiles at once as there are cores, so a link's
# own threads only contend with them, and they cost about a fifth more
# processor time than one (measured on the address tree's test binaries,
# where a lone link takes no longer in either way). mold was measured too:
# faster on the clock alone, but more processor time than lld.
find_program(PLUMO_LLD ld.lld)
if(PLUMO_LLD)
  add_link_options(-fuse-ld=lld -Wl,--threads=1)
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

# The libFuzzer targets (plumo_fuzzer, below) steer by the coverage of the
# code they run, so with PLUMO_FUZZ every library of the tree, and the
# precompiled header they share, is compiled with libFuzzer's edge counters
# and their table (PLUMO_FUZZ_COVERAGE); without them a fuzzer would see only
# its harness file. The tree's other tests load the same libraries, and pay
# for what the instrumentation does as they run: the counters cost the text
# engine's font and charstring tests about a sixth more time, comparison
# hooks (-fsanitize=fuzzer-no-link, which the harness files have) would have
# doubled it, so the libraries leave the comparisons to the harnesses.
# -DPLUMO_FUZZ_COVERAGE=-fsanitize=fuzzer-no-link gives a long campaign the
# hooks too. Programs that are not fuzzers find the counters' start-up calls
# in the sanitizer run time.
option(PLUMO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(PLUMO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PLUMO_FUZZ needs clang (libFuzzer)")
endif()
set(PLUMO_FUZZ_COVERAGE "-fsanitize-coverage=inline-8bit-counters,pc-table" CACHE STRING
    "The libraries' coverage instrumentation with PLUMO_FUZZ")
set(plumo_fuzz_coverage "")
if(PLUMO_FUZZ)
  separate_arguments(plumo_fuzz_coverage UNIX_COMMAND "${PLUMO_FUZZ_COVERAGE}")
endif()

# The libraries are shared in the build trees, so that the code of a layer
# lies on the disk once rather than in every test binary that links it (the
# address-sanitizer tree held some 15 GB of test binaries of 20 MB and more,
# nearly all of it the same libraries' code, linked over and over): a test
# binary holds its own cases, and each link step writes only those. The
# shipped program, plumo, still links every layer statically, from the same
# objects (plumo_static_program). OFF builds static libraries throughout.
option(PLUMO_SHARED_LIBRARIES "Build the project's libraries as shared libraries (plumo links them statically)" ON)
if(PLUMO_SHARED_LIBRARIES AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC would otherwise treat every function of a shared library as one
  # another library may replace, and inline none of them within their own
  # file; Clang assumes so already. The code then is the static build's.
  add_compile_options(-fno-semantic-interposition)
endif()
if(PLUMO_SHARED_LIBRARIES)
  # A program that links a shared library is not linked again when only the
  # library changed: it loads the new one as it starts.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
  # Thin archives: an archive names its objects instead of copying them.
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()

# Every library (and every benchmark, built with the same options) compiles
# with one precompiled header of the standard headers that most of the tree
# includes, built once a tree: it saves a fifth of a library batch's processor
# time. It holds only standard headers, so a change to a project header
# rebuilds no more than before, and no library sees a header of another floor.
# The C sources (the decoders' shims) reuse its C side, which is empty.
set(plumo_library_pch_headers algorithm array atomic bit chrono cmath cstddef cstdint cstdio cstdlib
    cstring deque fstream functional iterator limits map memory mutex optional random set span
    sstream string string_view thread tuple type_traits unordered_map utility vector)
list(TRANSFORM plumo_library_pch_headers REPLACE "(.+)" "#include <\\1>")
list(JOIN plumo_library_pch_headers "\n" plumo_library_pch_text)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/plumo_library_pch.h
     CONTENT "/* The libraries' precompiled header. */\n#ifdef __cplusplus\n${plumo_library_pch_text}\n#endif\n")
foreach(suffix cpp c)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/plumo_library_pch.${suffix}
       CONTENT "/* The translation unit that builds the libraries' precompiled header. */\n")
endforeach()
add_library(plumo_library_pch OBJECT ${PROJECT_BINARY_DIR}/plumo_library_pch.cpp
            ${PROJECT_BINARY_DIR}/plumo_library_pch.c)
set_target_properties(plumo_library_pch PROPERTIES UNITY_BUILD OFF)
target_compile_options(plumo_library_pch PRIVATE ${plumo_fuzz_coverage})
target_precompile_headers(plumo_library_pch PRIVATE ${PROJECT_BINARY_DIR}/plumo_library_pch.h)
# The shared libraries' code is position-independent, and so must be the
# header they all compile with (a compiler sets a header made with other
# settings aside, or refuses it).
if(PLUMO_SHARED_LIBRARIES)
  target_compile_options(plumo_library_pch PRIVATE -fPIC)
endif()

# plumo_build_tool(TARGET...)
# A program (or a library only programs link) that runs during the build to
# write sources, movies or tables: the sanitizer trees compile it without
# instrumentation, since nothing tests it there and instrumenting it costs
# build time. It still links the sanitizer's run time, so it may link
# instrumented libraries of the tree, and a leak in one still fails the step.
function(plumo_build_tool)
  if(NOT PLUMO_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
    # The shared precompiled header is made with the instrumentation.
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}" DISABLE_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# plumo_library(NAME SOURCES... [DEPS libs...])
# A library of one layer: shared (PLUMO_SHARED_LIBRARIES), else static; its
# include root is the source tree, so headers are named by folder
# ("gc/heap/GCHeap.h").
function(plumo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # Test support (a library of a testsupport/ or tests/ folder) stays static
  # whatever the tree: a test links only the parts it uses, so a program
  # without GoogleTest (a fuzzer) may link the parts that need none.
  set(support FALSE)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/(testsupport|tests)(/|$)")
    set(support TRUE)
  endif()
  if(PLUMO_SHARED_LIBRARIES AND support)
    add_library(${name} STATIC ${ARG_SOURCES})
    # Compiled with the shared header's settings.
    target_compile_options(${name} PRIVATE -fPIC)
  elseif(PLUMO_SHARED_LIBRARIES)
    add_library(${name} SHARED ${ARG_SOURCES})
    # No NAME_EXPORTS definition: nothing reads it, and every library's
    # sources would compile with a definition of their own.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "" PLUMO_LIBRARY ON)
    # Its objects as a static library, for the shipped program (plumo_static_program).
    add_library(${name}_archive STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}>)
    set_property(GLOBAL APPEND PROPERTY PLUMO_LIBRARY_ARCHIVES ${name}_archive)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${plumo_fuzz_coverage})
  target_precompile_headers(${name} REUSE_FROM plumo_library_pch)
  add_dependencies(${name} plumo_library_pch_checksum)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# The results of the slow oracles that depend only on what they are made
# from (the format check's passed files by their content, the glyph
# reference by its fonts and its script) are kept outside the checkout, as
# the compiler cache is, so every clone and build tree of the machine
# makes them once (without a home folder, the checkout's build folder).
if(DEFINED ENV{XDG_CACHE_HOME})
  set(plumo_test_cache_default "$ENV{XDG_CACHE_HOME}/plumo-tests")
elseif(DEFINED ENV{HOME})
  set(plumo_test_cache_default "$ENV{HOME}/.cache/plumo-tests")
else()
  set(plumo_test_cache_default "${PROJECT_SOURCE_DIR}/build/test-cache")
endif()
set(PLUMO_TEST_CACHE "${plumo_test_cache_default}" CACHE PATH "Folder of the tests' results that every checkout shares")

# The collection stress of a test run (the address-sanitizer pass sets it):
# PLUMO_TEST_GC_STRESS empty runs every test as the environment says; a
# number N runs the tests where rooting is the subject (ROOTING, or a folder
# that sets PLUMO_ROOTING_TESTS) with a collection at every allocation, and
# every other test with one at a seeded distance about every N-th allocation
# (PLUMO_TEST_GC_STRESS_SEED; HeapConfig::gcStressSeed), so the cost of the
# stress grows with a test's allocations and not with their product with its
# live heap. A failure replays with the two variables that its test's
# environment names (`ctest -V -R NAME` prints them).
set(PLUMO_TEST_GC_STRESS "" CACHE STRING "Collection stress interval of the tests that are not about rooting")
set(PLUMO_TEST_GC_STRESS_SEED "0" CACHE STRING "Seed of the tests' seeded collection stress")

# plumo_test(NAME [TSAN] [ROOTING] [GENERAL_PCH] [WAITS] [SHARDS N] [COST C] [BINARY B] [LAUNCHER command...]
#            SOURCES... [DEPS libs...])
# A GoogleTest binary, registered with CTest as one test that runs every case
# in one process, or with SHARDS as N tests that each run one GoogleTest shard
# of the cases (the long binaries, so the sanitizer pass spreads over the
# cores). A failing case is named in the test's output; run one case with
# `BINARY --gtest_filter=Suite.Case`. TSAN marks a binary whose cases also run
# in the thread-sanitizer pass (label "tsan", built by the target
# plumo_tsan_tests). ROOTING marks one whose subject is rooting (label
# "rooting": the full collection stress). GENERAL_PCH keeps plumo_test_pch
# where PLUMO_TEST_PCH names a folder's own (plumo_test_pch_of_fixtures).
# BINARY compiles the cases into the named binary of the folder, which
# several tests share (the first that names it makes it; all of them have
# the same TSAN mark and header): their sources then share its unity
# batches rather than compiling one by one, and each test runs only the
# cases defined in its own sources (--plumo_test_sources, base/tests/TestMain.cpp),
# with its own labels, environment and slots. Run one test's cases by hand
# with `BINARY --plumo_test_sources=File.cpp`.
# COST, a test's run time (about its seconds in the stressed
# address-sanitizer run, the longest; the shards share it), lets a parallel
# ctest start the long tests first on a fresh checkout, before it has
# measured them: a test of more than about 20 s names one, so it starts
# before the many short ones and does not end the run alone. LAUNCHER runs the binary through a command
# (the virtual display of host/tests/virtual_display.py for the tests that need one).
#
# A test takes two of ctest's slots (plumo_test_slots), and scripts/test.sh
# gives ctest two slots a core: a test marked WAITS, which spends most of
# its time waiting on sockets, timers and other processes rather than
# running, takes one, so that one of those shares a core with the busy
# tests instead of holding it idle. A short test added by add_test takes
# one as well; a long one names itself to plumo_test_slots.
add_custom_target(plumo_tsan_tests)

function(plumo_test_slots)
  set_tests_properties(${ARGN} PROPERTIES PROCESSORS 2)
endfunction()

# The test bodies are compiled unoptimised and without line tables in every
# tree: they call into the libraries at -O2 (-O1 under a sanitizer), and
# optimising the bodies themselves costs more build time than it saves at
# run time. Writing line tables is a seventh of a test batch's processor
# time under a sanitizer; a sanitizer's report still names a test body's
# frames by their functions and the libraries' frames by file and line, and
# a failed assertion names its line from the source as before. Nor do they
# need a section a function, which only the shipped program's link uses. In
# the optimised tree the three cut eight of the heaviest test batches'
# compile time by a seventh against -Og with line tables (124-128 s to
# 107-109 s), a cold build's test compiles by about 150 s; the tree's test
# run costs some 60 s more processor time for it (314 s to 379 s, most of it
# in the font, sound and number tests' own loops).
#
# The address tree's test bodies leave out three of the undefined-behaviour
# checks, which the libraries keep: the checks made at nearly every member
# access, member call and reference a test body writes. Every test body's
# compile together (186 objects, each compiled both ways back to back on
# one core) took 19 % less processor time without them, 1068 s to 862 s
# (18 % with null and alignment alone; repeated runs of one setting differ
# by about 5 %). What they catch in a test body is little: null, a member
# access or reference through a null pointer, where the access that follows
# faults and the address sanitizer reports it with its stack; alignment, a
# misaligned pointer used, where a body's casts are of buffers it made
# itself; vptr, a member call or downcast on an object of another dynamic
# type, where a body's downcasts are of the objects it made. The libraries'
# code keeps them, inline functions included where a library compiles
# them, and a body keeps the address checks and every other check.
function(plumo_test_body_options target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-function-sections)
  elseif(PLUMO_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -g0)
    if(PLUMO_SANITIZE STREQUAL "address")
      target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment,vptr)
    endif()
  endif()
endfunction()

# Every test binary compiles with one precompiled header of GoogleTest and
# the standard headers most tests reach, built once a tree: parsing them is
# a fifth of a test batch. The header is made with the test bodies' options,
# and a binary's own definitions name none of its macros. Clang makes it with
# its templates' instantiations (CMake passes -fpch-instantiate-templates);
# compiling its inline functions once, into an object each binary links
# (-fpch-codegen), took no less processor time in the address tree's test
# batches (ten batches, each compiled both ways: 0.3 % less, within the 5 %
# that repeats of one setting differ by), so they stay in each batch.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/plumo_test_pch.cpp
     CONTENT "// The translation unit that builds the test binaries' precompiled header.\n")
add_library(plumo_test_pch OBJECT ${PROJECT_BINARY_DIR}/plumo_test_pch.cpp)
target_link_libraries(plumo_test_pch PRIVATE GTest::gtest)
plumo_test_body_options(plumo_test_pch)
set(plumo_test_pch_headers
  <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <deque> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <sstream> <string> <unordered_map> <variant> <vector>)
target_precompile_headers(plumo_test_pch PRIVATE ${plumo_test_pch_headers})

# The test binaries' main: each run gets a scratch folder of its own, removed
# when the run ends (base/tests/TestMain.cpp).
add_library(plumo_test_main OBJECT ${PROJECT_SOURCE_DIR}/base/tests/TestMain.cpp)
target_link_libraries(plumo_test_main PRIVATE GTest::gtest)
plumo_test_body_options(plumo_test_main)

# plumo_test_pch_of_fixtures(NAME FIXTURE_HEADERS... DEPS libs...)
# A precompiled header for the test binaries of a folder whose batches
# nearly all include the same fixture headers: the test header's own set and
# those fixtures. A test binary made while PLUMO_TEST_PCH names NAME uses it
# instead of plumo_test_pch. A change to a header it holds rebuilds every
# binary that uses it, as it rebuilt the batches that included the fixture.
function(plumo_test_pch_of_fixtures name)
  cmake_parse_arguments(ARG "" "" "FIXTURE_HEADERS;DEPS" ${ARGN})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp
       CONTENT "// The translation unit that builds ${name}.\n")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  plumo_test_body_options(${name})
  list(TRANSFORM ARG_FIXTURE_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)
  target_precompile_headers(${name} PRIVATE ${plumo_test_pch_headers} ${ARG_FIXTURE_HEADERS})
  # The header holds this tree's own headers by their paths in this clone,
  # and the compiler cache finds a precompiled header the same in every
  # clone: one clone would be handed another's, whose headers the compiler
  # then takes for other files and includes twice. It is built here, without
  # the cache (the objects that use it are still cached, by its checksum).
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "" C_COMPILER_LAUNCHER "")
  plumo_pch_checksum(${name})
endfunction()

# Clang's driver finds a header's precompiled form beside it (-include H
# uses H.pch), as GCC's does; CMake's own Clang options name both files after
# -Xclang, where the compiler cache leaves their absolute paths as they are,
# so every object that used a precompiled header missed the cache in each new
# clone. The cache rewrites a plain -include's path relative to the tree.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
  endforeach()
endif()

# plumo_pch_checksum(TARGET)
# A precompiled header holds the paths of the build folder it was made in
# (Clang's always, GCC's once it holds a header of the tree, as the
# fixtures' do), so the compiler cache, which hashes the header an object
# includes, missed every object that uses one in each new clone. It hashes
# the header's checksum instead (CCACHE_PCH_EXTSUM in the launcher), which
# PchChecksum.cmake writes beside the header of TARGET (a target that builds
# one) from the header's preprocessed text and options, the same in every
# clone. A user of the header depends on TARGET_checksum, so none compiles
# before the cache can find the checksum.
function(plumo_pch_checksum target)
  add_custom_target(${target}_checksum)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(pch_suffix .pch)
  else()
    set(pch_suffix .gch)
  endif()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(dir ${binary_dir}/CMakeFiles/${target}.dir)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  # The options are the target's own; a $<COMPILE_LANGUAGE> among them would
  # not evaluate in a custom command.
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(target_options "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>"
      "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>")
  # The include folders only find the headers; their paths differ by clone
  # and stay out of the checksum. They pass as one argument, joined by "|".
  set(includes "$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>")
  set(sums "")
  foreach(lang CXX C)
    if(lang STREQUAL "CXX")
      set(header ${dir}/cmake_pch.hxx)
      set(standard -std=c++${CMAKE_CXX_STANDARD})
      set(language c++)
    else()
      # The C side only where the target has one (a C source of its own).
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.c$")
      if(NOT sources)
        continue()
      endif()
      set(header ${dir}/cmake_pch.h)
      set(standard "")
      set(language c)
    endif()
    separate_arguments(flags UNIX_COMMAND "${CMAKE_${lang}_FLAGS} ${CMAKE_${lang}_FLAGS_${config}}")
    # One argument, joined by "|": expanded, each option would be an argument
    # of the script's own command line ("-DNDEBUG" a definition of it).
    set(options "$<JOIN:${flags};${target_options};${standard},|>")
    set(sum ${header}${pch_suffix}.sum)
    add_custom_command(OUTPUT ${sum}
      COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_${lang}_COMPILER}
              "-DCOMPILER_ID=${CMAKE_${lang}_COMPILER_ID} ${CMAKE_${lang}_COMPILER_VERSION}"
              -DLANGUAGE=${language} "-DOPTIONS=${options}" "-DINCLUDE_DIRS=${includes}"
              -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DHEADER=${header} -DOUTPUT=${sum}
              -P ${PROJECT_SOURCE_DIR}/cmake/PchChecksum.cmake
      DEPENDS ${header}${pch_suffix} ${PROJECT_SOURCE_DIR}/cmake/PchChecksum.cmake
      COMMENT "The checksum of ${target}'s precompiled header for the compiler cache (${lang})"
      COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND sums ${sum})
  endforeach()
  add_custom_target(${target}_sum DEPENDS ${sums})
  add_dependencies(${target}_checksum ${target}_sum)
endfunction()
plumo_pch_checksum(plumo_test_pch)
plumo_pch_checksum(plumo_library_pch)

function(plumo_test name)
  cmake_parse_arguments(ARG "TSAN;ROOTING;GENERAL_PCH;WAITS" "SHARDS;COST;BINARY" "SOURCES;DEPS;LAUNCHER" ${ARGN})
  set(pch plumo_test_pch)
  if(PLUMO_TEST_PCH AND NOT ARG_GENERAL_PCH)
    set(pch ${PLUMO_TEST_PCH})
  endif()
  set(binary ${name})
  set(arguments "")
  if(ARG_BINARY)
    # The cases join the shared binary; the test runs those of its sources.
    set(binary ${ARG_BINARY})
    set(files "")
    foreach(source ${ARG_SOURCES})
      cmake_path(GET source FILENAME file)
      list(APPEND files ${file})
    endforeach()
    list(JOIN files "," files)
    set(arguments --plumo_test_sources=${files})
    set_property(DIRECTORY PROPERTY PLUMO_TEST_BINARY_OF_${name} ${binary})
  endif()
  if(TARGET ${binary})
    get_target_property(settings ${binary} PLUMO_TEST_SETTINGS)
    if(NOT settings STREQUAL "${pch}|${ARG_TSAN}")
      message(FATAL_ERROR "plumo_test(${name}): the binary ${binary} is built with another header or TSAN mark")
    endif()
    # A support source that several of the tests list compiles once.
    get_target_property(present ${binary} SOURCES)
    set(sources ${ARG_SOURCES})
    list(REMOVE_ITEM sources ${present})
    target_sources(${binary} PRIVATE ${sources})
    target_link_libraries(${binary} PRIVATE ${ARG_DEPS})
  else()
    add_executable(${binary} ${ARG_SOURCES})
    set_target_properties(${binary} PROPERTIES PLUMO_TEST_SETTINGS "${pch}|${ARG_TSAN}")
    if(PLUMO_TEST_UNITY_BUILD_BATCH_SIZE)
      set_target_properties(${binary} PROPERTIES UNITY_BUILD_BATCH_SIZE ${PLUMO_TEST_UNITY_BUILD_BATCH_SIZE})
    endif()
    target_link_libraries(${binary} PRIVATE ${ARG_DEPS} GTest::gtest plumo_test_main)
    target_include_directories(${binary} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    plumo_test_body_options(${binary})
    target_precompile_headers(${binary} REUSE_FROM ${pch})
    add_dependencies(${binary} ${pch}_checksum)
    if(ARG_TSAN)
      add_dependencies(plumo_tsan_tests ${binary})
    endif()
  endif()
  set(labels unit)
  if(ARG_TSAN)
    set(labels tsan)
  endif()
  set(environment "")
  if(ARG_ROOTING OR PLUMO_ROOTING_TESTS)
    list(APPEND labels rooting)
    if(NOT PLUMO_TEST_GC_STRESS STREQUAL "")
      list(APPEND environment PLUMO_GC_STRESS=1)
    endif()
  elseif(NOT PLUMO_TEST_GC_STRESS STREQUAL "")
    list(APPEND environment PLUMO_GC_STRESS=${PLUMO_TEST_GC_STRESS} PLUMO_GC_STRESS_SEED=${PLUMO_TEST_GC_STRESS_SEED})
  endif()
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(cost 1)
  if(ARG_COST)
    math(EXPR cost "${ARG_COST} / ${shards}")
  endif()
  set(slots 2)
  if(ARG_WAITS)
    set(slots 1)
  endif()
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${binary}> ${arguments})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" COST ${cost} ENVIRONMENT "${environment}"
      PROCESSORS ${slots})
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(shard_environment ${environment} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    add_test(NAME ${name}/${index} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${binary}> ${arguments})
    set_tests_properties(${name}/${index} PROPERTIES LABELS "${labels}" COST ${cost}
      ENVIRONMENT "${shard_environment}" PROCESSORS ${slots})
  endforeach()
endfunction()

# plumo_test_definitions(TARGET NAME="VALUE"...)
# Compile definitions of a test binary that name files of this checkout or
# its build: a path inside either tree is given relative to the binary's
# build folder, where CTest runs it (run a binary by hand from there too), so
# the definitions, and with them the compiler cache's hashes, are the same in
# every clone and the binary's sources still join its unity batches. Other
# values (a program found on the system) stay as they are.
function(plumo_test_definitions target)
  # A test of a shared binary (plumo_test's BINARY) gives the definitions to it.
  get_property(binary DIRECTORY PROPERTY PLUMO_TEST_BINARY_OF_${target})
  if(binary)
    set(target ${binary})
  endif()
  get_target_property(here ${target} BINARY_DIR)
  foreach(definition ${ARGN})
    string(REGEX MATCH "^([A-Z0-9_]+)=\"(.*)\"$" matched "${definition}")
    if(NOT matched)
      message(FATAL_ERROR "plumo_test_definitions: ${definition} is not NAME=\"VALUE\"")
    endif()
    set(macro ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(value MATCHES "^\\$<")
      set(value "$<PATH:RELATIVE_PATH,${value},${here}>")
    elseif(IS_ABSOLUTE "${value}")
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${value}" in_source)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${value}" in_build)
      if(in_source OR in_build)
        cmake_path(RELATIVE_PATH value BASE_DIRECTORY ${here})
      endif()
    endif()
    target_compile_definitions(${target} PRIVATE "${macro}=\"${value}\"")
  endforeach()
endfunction()

# plumo_benchmark(NAME [NO_SHARED_PCH] SOURCES... [DEPS libs...])
# A benchmark binary; it links the benchmarks' support (plumo_bench_support,
# the ratio reporter compiled once) and compiles with their precompiled
# header (plumo_bench_pch: the libraries' standard headers, Google
# Benchmark and the ratio reporter), both declared in bench/.
# NO_SHARED_PCH compiles the benchmark without that header, for one whose
# dependencies bring compile flags the header was not made with:
# pkg-config's -pthread defines _REENTRANT, and GCC then sets the header
# aside with a warning.
function(plumo_benchmark name)
  cmake_parse_arguments(ARG "NO_SHARED_PCH" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} plumo_bench_support benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(ARG_NO_SHARED_PCH)
    return()
  endif()
  target_precompile_headers(${name} REUSE_FROM plumo_bench_pch)
  add_dependencies(${name} plumo_bench_pch_checksum)
  if(PLUMO_SHARED_LIBRARIES)
    # Compiled with the header's settings (a program may be position-independent code).
    target_compile_options(${name} PRIVATE -fPIC)
  endif()
endfunction()

# plumo_fuzzer(NAME SOURCES... [DEPS libs...] [SEEDS folders...] [SECONDS n]
#              [OPTIONS flags...])
# A libFuzzer target, built only with PLUMO_FUZZ (the asan preset: clang with
# the address and undefined-behaviour sanitizers, and every library
# instrumented for coverage); the target plumo_fuzzers builds them all.
#
# A target declares its run in the test command with SEEDS: one or more
# folders of checked-in inputs, relative to the calling folder (an input that
# once found a fault goes there too, so that every run meets it). The run is
# the test NAME, labelled "fuzz": it reads the seeds and then mutates them for
# SECONDS seconds of the clock (libFuzzer's -max_total_time, counted from the
# start; PLUMO_FUZZ_SECONDS when not given), keeps what it finds in the build
# folder NAME_corpus and fails on the first crash, sanitizer report, leak,
# input slower than PLUMO_FUZZ_TIMEOUT seconds or growth past 2 GB, leaving
# the input as NAME-crash-* (and the like) beside it. OPTIONS are more
# libFuzzer flags: -max_len=N, -dict=FILE, -detect_leaks=0, -reduce_inputs=0.
# The fuzz phase's share of the test command's budget (scripts/check_budget.py)
# is the targets' seconds over the cores: a target takes the default unless
# its parser is slow to reach, and what one takes beyond it another gives up.
# The test fuzz_runs_registered fails while a target has no such run.
#
#   build/asan/<folder>/NAME -max_total_time=600 CORPUS SEEDS   a longer campaign
set(PLUMO_FUZZ_SECONDS 5 CACHE STRING "Seconds of each fuzz target's run in the test command")
set(PLUMO_FUZZ_TIMEOUT 30 CACHE STRING "Seconds one input of a fuzz target's run may take")
add_custom_target(plumo_fuzzers)
# The fuzzers compile with a precompiled header of the libraries' standard
# headers of their own: Clang refuses the libraries' one in a file compiled
# with -fsanitize=fuzzer, whose comparison hooks it was not made with. It
# saves about a quarter of the fuzzers' compile time (all their compiles,
# measured twice: 190 and 160 processor seconds without it, 138 and 116
# with it), for 2 s to build it.
if(PLUMO_FUZZ)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/plumo_fuzzer_pch.cpp
       CONTENT "// The translation unit that builds the fuzzers' precompiled header.\n")
  add_library(plumo_fuzzer_pch OBJECT ${PROJECT_BINARY_DIR}/plumo_fuzzer_pch.cpp)
  set_target_properties(plumo_fuzzer_pch PROPERTIES UNITY_BUILD OFF)
  target_compile_options(plumo_fuzzer_pch PRIVATE -fsanitize=fuzzer)
  target_precompile_headers(plumo_fuzzer_pch PRIVATE ${PROJECT_BINARY_DIR}/plumo_library_pch.h)
  plumo_pch_checksum(plumo_fuzzer_pch)
endif()
function(plumo_fuzzer name)
  if(NOT PLUMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;DEPS;SEEDS;OPTIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_precompile_headers(${name} REUSE_FROM plumo_fuzzer_pch)
  add_dependencies(${name} plumo_fuzzer_pch_checksum)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(plumo_fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY PLUMO_FUZZERS ${name})
  if(NOT ARG_SEEDS)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${PLUMO_FUZZ_SECONDS})
  endif()
  set(seeds "")
  foreach(folder ${ARG_SEEDS})
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${folder})
      message(FATAL_ERROR "plumo_fuzzer(${name}): no seed folder ${folder}")
    endif()
    list(APPEND seeds ${folder})
  endforeach()
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=${PLUMO_FUZZ_TIMEOUT} -rss_limit_mb=2048
                   -seed=1 -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                   ${ARG_OPTIONS} ${corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# Once every folder is declared: the test that every fuzz target built has a
# run in the fuzz phase (a fuzz-labelled test that starts its program with a
# time bound), from the list of plumo_fuzzers' members written at generation.
function(plumo_fuzz_runs_check)
  get_property(fuzzers GLOBAL PROPERTY PLUMO_FUZZERS)
  set(paths "")
  foreach(fuzzer ${fuzzers})
    string(APPEND paths "${fuzzer}\t$<TARGET_FILE:${fuzzer}>\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers.txt CONTENT "${paths}")
  add_test(NAME fuzz_runs_registered
           COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check_fuzz_runs.py ${CMAKE_CTEST_COMMAND}
                   ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/fuzzers.txt)
  set_tests_properties(fuzz_runs_registered PROPERTIES LABELS fuzz)
endfunction()
if(PLUMO_FUZZ)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL plumo_fuzz_runs_check)
endif()

# plumo_unity_batches()
# Writes the unity batches of every target that builds in batches, once all
# folders have declared their targets. CMake's own batches include their
# sources by absolute path, so a second clone at another path misses the
# compiler cache for every batch; these include each source by its path
# relative to the batch file, and ccache (CCACHE_BASEDIR) sees the same text
# in every clone. A batch holds up to the target's UNITY_BUILD_BATCH_SIZE
# sources of one language (CMAKE_UNITY_BUILD_BATCH_SIZE; a test binary's is
# PLUMO_TEST_UNITY_BUILD_BATCH_SIZE where that is set), in the target's
# order, as CMake would group them; a source with compile settings of its
# own, a generated one or a lone one compiles by itself. Each batch file is
# rewritten only when its text changes, so a new configure recompiles
# nothing that did not change.
function(plumo_unity_batches)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  # Sources already batched for another target of the same folder: their
  # HEADER_FILE_ONLY is this function's own.
  set(batched_before "")
  set(directories ${PROJECT_SOURCE_DIR})
  set(targets "")
  while(directories)
    list(POP_FRONT directories directory)
    get_property(here DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${here})
    get_property(below DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${below})
  endwhile()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    # The target's own size: plumo_test gives a test binary the tests' one.
    get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT batch_size)
      set(batch_size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(batched_c "")
    set(batched_cxx "")
    foreach(source ${sources})
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      if(NOT EXISTS ${path})
        continue()
      endif()
      set(alone FALSE)
      set(properties COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                     SKIP_UNITY_BUILD_INCLUSION GENERATED)
      if(NOT "${source_dir}|${path}" IN_LIST batched_before)
        list(APPEND properties HEADER_FILE_ONLY)
      endif()
      foreach(property ${properties})
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
      if(alone)
        continue()
      endif()
      if(path MATCHES "\\.c$")
        list(APPEND batched_c ${path})
      else()
        list(APPEND batched_cxx ${path})
      endif()
    endforeach()
    set(unity_dir ${binary_dir}/unity)
    foreach(language c cxx)
      set(batched ${batched_${language}})
      list(LENGTH batched count)
      set(index 0)
      while(count GREATER 0)
        if(count LESS 2)
          break()
        elseif(count GREATER batch_size)
          list(SUBLIST batched 0 ${batch_size} batch)
          list(SUBLIST batched ${batch_size} -1 batched)
        else()
          set(batch ${batched})
          set(batched "")
        endif()
        list(LENGTH batched count)
        set(text "/* One unity batch of ${target}, written by the build. */\n")
        foreach(path ${batch})
          file(RELATIVE_PATH relative ${unity_dir} ${path})
          string(APPEND text "#include \"${relative}\"\n")
        endforeach()
        set(file ${unity_dir}/${target}_${index}.${language})
        set(old "")
        if(EXISTS ${file})
          file(READ ${file} old)
        endif()
        if(NOT old STREQUAL text)
          file(WRITE ${file} "${text}")
        endif()
        set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
        foreach(path ${batch})
          list(APPEND batched_before "${source_dir}|${path}")
        endforeach()
        target_sources(${target} PRIVATE ${file})
        math(EXPR index "${index} + 1")
      endwhile()
    endforeach()
  endforeach()
endfunction()

# plumo_static_program(TARGET...)
# A program that links the project's libraries statically even where they
# are shared (PLUMO_SHARED_LIBRARIES): the shipped program needs none of them
# beside it. Each library NAME has an archive of its own objects beside it
# (NAME_archive, a thin archive that names them rather than copying them, so
# it costs no disk and no compile of its own), which links what NAME links,
# a library by its archive; the program links the archives in place of the
# libraries. Call it once every folder is declared.
function(plumo_static_program)
  if(NOT PLUMO_SHARED_LIBRARIES)
    return()
  endif()
  get_property(archives GLOBAL PROPERTY PLUMO_LIBRARY_ARCHIVES)
  foreach(archive ${archives})
    string(REGEX REPLACE "_archive$" "" library ${archive})
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    # The objects of an object library it links are its own, and so, like
    # them, position-independent code.
    foreach(item ${links})
      if(TARGET ${item})
        get_target_property(type ${item} TYPE)
        get_target_property(imported ${item} IMPORTED)
        if(type STREQUAL "OBJECT_LIBRARY" AND NOT imported)
          set_target_properties(${item} PROPERTIES POSITION_INDEPENDENT_CODE ON)
          target_sources(${archive} PRIVATE $<TARGET_OBJECTS:${item}>)
        endif()
      endif()
    endforeach()
    plumo_archives_of(links ${links})
    # A name links as in the library's own folder, where the archive lies;
    # a link of another folder's target_link_libraries keeps its markers.
    set_target_properties(${archive} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
  endforeach()
  foreach(program ${ARGN})
    get_target_property(links ${program} LINK_LIBRARIES)
    plumo_archives_of(links ${links})
    set_target_properties(${program} PROPERTIES LINK_LIBRARIES "${links}")
    # The C++ run time too, for the same reason as the libraries below.
    if(NOT PLUMO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endforeach()
endfunction()

# The external libraries that only the shipped program's own code calls link
# into it from their static archives where the system has them (in the
# optimised tree; the libraries and tests of the build trees link the shared
# ones). A shared library costs the program's start its relocations, its
# symbol lookups and the pages read around every first touch of its code:
# for TLS, cryptography, SQL, ICU, PCRE2 and the JPEG, GIF and MP3 decoders,
# most of them idle until a movie asks, and the C++ run time, the journey's
# peak was 3.5 MB larger (34.7 -> 31.5 MB) and the first frame's 3.5 MB.
# fontconfig, FreeType, libpng and zlib stay shared: fontconfig loads
# FreeType, and FreeType the other two, whatever the program links. An
# entry is the archive's name (libNAME.a) and, after a colon, what its code
# needs beside it (comma-separated; +NAME: the archive of an entry before).
set(plumo_static_externals
    "crypto:-pthread,${CMAKE_DL_LIBS}" "ssl:+crypto" "sqlite3:m,-pthread,${CMAKE_DL_LIBS}" "icudata:"
    "icuuc:+icudata,-pthread,${CMAKE_DL_LIBS}" "icui18n:+icuuc" "pcre2-8:" "pcre2-16:" "jpeg:" "gif:" "mad:")
function(plumo_static_externals)
  if(NOT PLUMO_SHARED_LIBRARIES OR PLUMO_SANITIZE)
    return()
  endif()
  foreach(entry ${plumo_static_externals})
    string(REGEX MATCH "^([^:]+):(.*)$" entry "${entry}")
    set(name ${CMAKE_MATCH_1})
    string(REPLACE "," ";" needs "${CMAKE_MATCH_2}")
    unset(archive)
    find_library(archive NAMES lib${name}.a NO_CACHE)
    # Only with the archives it needs.
    list(TRANSFORM needs REPLACE "^\\+" "plumo_static_")
    foreach(need ${needs})
      if(need MATCHES "^plumo_static_" AND NOT TARGET ${need})
        set(archive "")
      endif()
    endforeach()
    if(archive)
      add_library(plumo_static_${name} STATIC IMPORTED GLOBAL)
      set_target_properties(plumo_static_${name} PROPERTIES IMPORTED_LOCATION ${archive}
                                                             INTERFACE_LINK_LIBRARIES "${needs}")
    endif()
  endforeach()
endfunction()
plumo_static_externals()

# plumo_static_external_of(VARIABLE ITEM): the archive's form of a link item
# that is an external library above (an imported target, or a path, whose
# file is libNAME.so), else the item. Only the program's link uses it, so
# the target's other usage requirements are not carried over. (The top
# folder sets the imported targets of find_package global, so that they are
# seen here.)
function(plumo_static_external_of variable item)
  set(${variable} "${item}" PARENT_SCOPE)
  set(path "${item}")
  if(TARGET ${item})
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(NOT imported)
      return()
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(path ${item} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(path ${item} IMPORTED_LOCATION)
      if(NOT path)
        get_target_property(path ${item} IMPORTED_LOCATION_RELEASE)
      endif()
    endif()
  endif()
  if(NOT path MATCHES "^[^;]*/lib([^/;]+)\\.so(\\.[0-9.]+)?$")
    return()
  endif()
  set(twin plumo_static_${CMAKE_MATCH_1})
  if(NOT TARGET ${twin})
    return()
  endif()
  set(${variable} ${twin} PARENT_SCOPE)
endfunction()

# plumo_archives_of(VARIABLE ITEMS...): the link items with each library of
# the project replaced by its archive.
function(plumo_archives_of variable)
  set(result "")
  foreach(item ${ARGN})
    if(TARGET ${item} AND TARGET ${item}_archive)
      get_target_property(library ${item} PLUMO_LIBRARY)
      if(library)
        set(item ${item}_archive)
      endif()
    else()
      plumo_static_external_of(item "${item}")
    endif()
    list(APPEND result "${item}")
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()
