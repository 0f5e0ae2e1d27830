// Test support: a collector per test and a player double that answers the
// classic values' services (access allowed unless a test refuses it, one
// empty string, a name table).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "classic/values/ClassicNameTable.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"

namespace classic::test {

// What a case makes, kept alive across the collections of the stress: the
// cases hold values in locals and vectors, memory that marking does not
// see, so each helper that makes one records it in this rooted array.
class KeptValues {
 public:
  void attach(gc::GC* gc) {
    m_gc = gc;
    grow(1024);
  }
  void detach() {
    m_root.reset();
    m_retired.push_back(std::move(m_slots));
    m_slots.clear();
    m_count = 0;
    m_gc = nullptr;
  }
  template <class T>
  T* keep(T* made) {
    if (!made || !m_gc) return made;
    if (m_count == m_slots.size()) grow(2 * m_slots.size());
    m_slots[m_count++] = made;
    return made;
  }
  // The collected object behind an atom that has one.
  void keepAtom(const ScriptAtom& atom) {
    const uintptr_t kind = atom.kind();
    if (kind == kAtomString || kind == kAtomName || kind == kAtomNumber || kind == kAtomObject ||
        kind == kAtomHandle)
      keep(atom.untaggedPointer());
  }

 private:
  // The root moves with the slots; the new root is made before the old
  // one goes, and growing allocates no collected memory. Old slots stay
  // allocated until the list goes (a detach retires them too): a marking
  // under way may have queued the old root's range, and scans it later.
  void grow(size_t capacity) {
    std::vector<const void*> larger(capacity, nullptr);
    std::copy(m_slots.begin(), m_slots.end(), larger.begin());
    auto root = std::make_unique<gc::GCRoot>(m_gc, larger.data(), capacity * sizeof(void*));
    m_slots.swap(larger);
    m_root = std::move(root);
    m_retired.push_back(std::move(larger));
  }

  gc::GC* m_gc = nullptr;
  std::vector<const void*> m_slots;
  std::vector<std::vector<const void*>> m_retired;
  size_t m_count = 0;
  std::unique_ptr<gc::GCRoot> m_root;
};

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

// Collection runs (and the stress with it): what a case makes through the
// helpers is kept, and so is the player's empty string.
class ClassicTest : public gc::test::GCTest {
 protected:
  ClassicTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    kept.attach(gc);
    player.attach(gc);
    kept.keep(player.empty);
  }
  void TearDown() override {
    kept.detach();
    GCTest::TearDown();
  }
  // A name with its lower-case twin: lower-case names are their own twin.
  StringRep16* name(const char16_t* text, StringRep16* twin = nullptr) {
    auto* s = kept.keep(new (gc) StringRep16(text, -1, 0));
    s->setLowerTwin(twin ? twin : s);
    return s;
  }
  KeptValues kept;
  TestPlayer player;
};

}  // namespace classic::test
