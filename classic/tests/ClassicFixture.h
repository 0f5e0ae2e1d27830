// Test support: a collector per test and a player double that answers the
// classic values' services (access allowed unless a test refuses it, one
// empty string, a name table).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "classic/values/ClassicNameTable.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/tests/GCFixture.h"

namespace classic::test {

struct TestPlayer : ClassicPlayerServices {
  gc::GC* collector = nullptr;
  bool allowAccess = true;
  StringRep16* empty = nullptr;
  gc::GC* gc() override { return collector; }
  bool canAccessObject(gc::RCObject*) override { return allowAccess; }
  StringRep16* emptyString() override { return empty; }
  void internStringRep16(ScriptAtom& out, StringRep16* string) override {
    out.m_data = ScriptAtom::taggedWord(names->intern(*this, string), kAtomName);
  }
  void attach(gc::GC* to) {
    collector = to;
    empty = new (to) StringRep16();
    empty->setLowerTwin(empty);
    names = std::make_unique<ClassicNameTable>(to);
  }
  std::unique_ptr<ClassicNameTable> names;
};

// Collection stays off: the cases keep collected strings and objects in
// C-library memory that marking does not see (the kept strings of
// StringRep16Test's walk, for one).
class ClassicTest : public gc::test::GCTest {
 protected:
  void SetUp() override {
    GCTest::SetUp();
    player.attach(gc);
  }
  // A name with its lower-case twin: lower-case names are their own twin.
  StringRep16* name(const char16_t* text, StringRep16* twin = nullptr) {
    auto* s = new (gc) StringRep16(text, -1, 0);
    s->setLowerTwin(twin ? twin : s);
    return s;
  }
  TestPlayer player;
};

}  // namespace classic::test
