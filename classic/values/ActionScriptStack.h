// ActionScriptStack: the player's classic value stack, onto which handler
// arguments are pushed before a classic call. Its slots are C memory that
// the collector scans as a root, so the values on it stay alive.
//
// Invariant: slots below the size hold owned values (objects and boxes
// counted), the rest undefined; growth doubles the capacity (128 the first
// time), moves the values without touching their counts and moves the
// root with them.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "gc/roots/GCRoot.h"

namespace classic {

class ActionScriptStack {
 public:
  static constexpr int32_t kFirstCapacity = 128;

  explicit ActionScriptStack(gc::GC* collector) : m_root(collector, nullptr, 0) {}
  // Releases every value.
  ~ActionScriptStack();
  ActionScriptStack(const ActionScriptStack&) = delete;
  ActionScriptStack& operator=(const ActionScriptStack&) = delete;

  void push(const ScriptAtom& value);
  // Releases the top value; nothing on an empty stack.
  void pop();
  int32_t size() const { return m_size; }
  int32_t capacity() const { return m_capacity; }
  const ScriptAtom& at(int32_t index) const { return m_slots[index]; }

 private:
  ScriptAtom* m_slots = nullptr;
  int32_t m_size = 0;
  int32_t m_capacity = 0;
  gc::GCRoot m_root;
};

}  // namespace classic
