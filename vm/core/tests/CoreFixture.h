// Shared fixture of the core tests: a fresh heap and collector per test
// (the collector tests' fixture), entered through a heap entry and a
// collector scope, with a TestCore (an AvmCore with the embedding's
// operations) made inside them; and helpers that read a string's units.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gc/tests/GCFixture.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::testing {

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

// The embedding's operations for tests: a fixed default API and handlers
// that count their calls.
class TestCore : public AvmCore {
 public:
  explicit TestCore(gc::GC* gc) : AvmCore(gc) {}
  uint32_t defaultApiVersion() override { return 1; }
  void interrupt(MethodEnv*) override { events.push_back('i'); }
  void stackOverflow(MethodEnv*) override { events.push_back('o'); }
  // The top levels made raise errors as the test asks (TestToplevel).
  Toplevel* createToplevel(AbcEnv* abcEnv) override;

  // What the test sees of an error raised on one of its top levels: the
  // catcher first (it usually throws a record of the class and id), then,
  // if it returns, the machine's own raising, or with errorsAsText only the
  // text ("TypeError: Error #1009") in place of an object of the class.
  using ErrorCatcher = void (*)(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id,
                                String* arg1, String* arg2, String* arg3);
  ErrorCatcher errorCatcher = nullptr;
  bool errorsAsText = false;
  std::string events;  // 'i' for each interrupt, 'o' for each overflow
};

// The top level of a test core: raises through the core's catcher and
// switch.
class TestToplevel : public Toplevel {
 public:
  using Toplevel::Toplevel;
  void raiseErrorObject(ErrorClass errorClass, int32_t id, String* arg1, String* arg2,
                        String* arg3) override {
    auto* test = static_cast<TestCore*>(core());
    if (test->errorCatcher) test->errorCatcher(test, this, errorClass, id, arg1, arg2, arg3);
    if (!test->errorsAsText) Toplevel::raiseErrorObject(errorClass, id, arg1, arg2, arg3);
  }
};

inline Toplevel* TestCore::createToplevel(AbcEnv* abcEnv) { return new (gc()) TestToplevel(this, abcEnv); }

class CoreTest : public gc::test::GCTest {
 protected:
  // TearDown has left the scope; the member's leave can no longer throw.
  ~CoreTest() noexcept override {}
  void SetUp() override {
    gc::test::GCTest::SetUp();
    entry.emplace();
    ASSERT_TRUE(entry->entered());
    scope.emplace(gc);
    core = new TestCore(gc);
  }
  void TearDown() override {
    delete core;
    scope.reset();
    entry.reset();
    gc::test::GCTest::TearDown();
  }

  // An own 8-bit copy of Latin-1 text.
  String* own(const char* text) { return newConstantString(core, text); }
  String* own16(const std::u16string& units) {
    return String::createUtf16(core, units.data(), static_cast<int32_t>(units.size()), kWidth16);
  }

  std::optional<gc::HeapEntry> entry;
  std::optional<gc::GCScope> scope;
  TestCore* core = nullptr;
};

}  // namespace velmora::testing
