// Shared fixture of the core tests: a TestRuntime per test (a fresh heap
// and collector, entered through a heap entry and a collector scope, with a
// TestCore made inside them; a derived fixture may ask for more in its
// constructor through runtime.options), and helpers that read a string's
// units.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vm/core/strings/String.h"
#include "vm/core/tests/TestRuntime.h"

namespace velmora::test {

// The units of a string, whatever its width.
inline std::u16string unitsOf(const String* s) {
  std::u16string units;
  for (int32_t i = 0; i < s->length(); ++i) units.push_back(static_cast<char16_t>(s->unitAt(i)));
  return units;
}

// Latin-1 text as units.
inline std::u16string latin1Units(const std::string& text) {
  std::u16string units;
  for (unsigned char c : text) units.push_back(c);
  return units;
}

class CoreTest : public ::testing::Test {
 protected:
  // TearDown has left the scope; the member's leave can no longer throw.
  ~CoreTest() noexcept override {}
  void SetUp() override { runtime.start(); }
  void TearDown() override { runtime.stop(); }

  // An own 8-bit copy of Latin-1 text.
  String* own(const char* text) { return newConstantString(core, text); }
  String* own16(const std::u16string& units) { return String::createUtf16(core, units, kWidth16); }

  TestRuntime runtime;
  // The runtime's parts under the names the tests use.
  gc::HeapConfig& config = runtime.collector.config;
  int& mode = runtime.collector.mode;
  gc::GCHeap*& heap = runtime.collector.heap;
  gc::GC*& gc = runtime.collector.gc;
  uint64_t& fixedBytesBefore = runtime.collector.fixedBytesBefore;
  std::optional<gc::GCScope>& scope = runtime.scope;
  TestCore*& core = runtime.core;
};

}  // namespace velmora::test
