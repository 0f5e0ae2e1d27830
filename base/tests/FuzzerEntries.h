// The two libFuzzer entries of a fuzz target whose state is a test fixture
// made once for the whole run: PLUMO_FUZZER_ENTRIES(Run) makes a Run, calls
// its SetUp before the first input and its TearDown at exit (before the leak
// check, which ran its own set-up first), and hands each input to
// Run::one(data, size). PLUMO_FUZZER_FRESH_ENTRY(Run) instead makes a fresh
// Run for each input (SetUp, one, TearDown), so nothing an input made
// outlives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#define PLUMO_FUZZER_ENTRIES(Run)                                           \
  namespace {                                                               \
  Run* fuzzerRun = nullptr;                                                 \
  }                                                                         \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                      \
    fuzzerRun = new Run;                                                    \
    fuzzerRun->SetUp();                                                     \
    std::atexit([] {                                                        \
      fuzzerRun->TearDown();                                                \
      delete fuzzerRun;                                                     \
    });                                                                     \
    return 0;                                                               \
  }                                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    fuzzerRun->one(data, size);                                             \
    return 0;                                                               \
  }

#define PLUMO_FUZZER_FRESH_ENTRY(Run)                                       \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    Run run;                                                                \
    run.SetUp();                                                            \
    run.one(data, size);                                                    \
    run.TearDown();                                                         \
    return 0;                                                               \
  }
