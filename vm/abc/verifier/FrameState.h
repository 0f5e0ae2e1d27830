// What the method verifier knows of a frame at one code position: the type
// and flags of every register, scope entry and operand-stack value
// (FrameState), and the map from code positions to the states of branch
// targets (FrameStateMap), kept sorted by instruction address.
//
// Frame layout: registers 0 .. localCount-1, then maxScope scope entries,
// then maxStack stack entries from the stack base localCount + maxScope.
// Invariant: the map's keys (code offsets, which a hostile branch may put
// anywhere, so they are kept as numbers rather than addresses) ascend
// strictly and key i belongs to value i; the map owns nothing (its verifier
// frees the states).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class Traits;

struct FrameValue {
  Traits* type = nullptr;  // null: the untyped `*`
  bool notNull = false;    // known to be neither null nor undefined
  bool isWith = false;     // a with-scope entry of the scope stack
  bool killed = false;     // a handler target's register cleared in the try range
};

struct FrameState {
  FrameState(uint32_t frameSize, uint32_t offset)
      : values(new FrameValue[frameSize]()), frameSize(frameSize), offset(offset) {}

  FrameValue& value(uint32_t i) { return values[i]; }
  const FrameValue& value(uint32_t i) const { return values[i]; }
  // Depths, with base and all values from other (same frame size).
  void copyFrom(const FrameState& other) {
    scopeDepth = other.scopeDepth;
    stackDepth = other.stackDepth;
    withBase = other.withBase;
    for (uint32_t i = 0; i < frameSize; ++i) values[i] = other.values[i];
  }

  std::unique_ptr<FrameValue[]> values;
  const uint32_t frameSize;
  uint32_t offset;  // from the code start
  int32_t scopeDepth = 0;
  int32_t stackDepth = 0;
  int32_t withBase = -1;  // the lowest with-scope on the scope stack, -1: none
  bool initialized = false;
  bool targetOfBackwardBranch = false;
  bool insideTry = false;
};

class FrameStateMap {
 public:
  FrameStateMap() {
    m_keys.reserve(kInitialCapacity);
    m_values.reserve(kInitialCapacity);
  }

  // The index of key, or the complement of where it would be inserted.
  int32_t find(int64_t key) const {
    int32_t lo = 0, hi = int32_t(m_keys.size()) - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) >> 1;
      if (m_keys[mid] == key) return mid;
      if (m_keys[mid] < key) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return ~lo;
  }
  // Stores value under key; the value it replaces, or null. A key above the
  // last one appends, the common case of a forward pass.
  FrameState* put(int64_t key, FrameState* value) {
    if (m_keys.empty() || key > m_keys.back()) {
      m_keys.push_back(key);
      m_values.push_back(value);
      return nullptr;
    }
    const int32_t i = find(key);
    if (i >= 0) {
      FrameState* old = m_values[i];
      m_values[i] = value;
      return old;
    }
    m_keys.insert(m_keys.begin() + ~i, key);
    m_values.insert(m_values.begin() + ~i, value);
    return nullptr;
  }
  FrameState* removeAt(int32_t index) {
    FrameState* removed = m_values[index];
    m_keys.erase(m_keys.begin() + index);
    m_values.erase(m_values.begin() + index);
    return removed;
  }
  uint32_t size() const { return uint32_t(m_keys.size()); }
  int64_t keyAt(uint32_t i) const { return m_keys[i]; }
  FrameState* valueAt(uint32_t i) const { return m_values[i]; }

 private:
  static constexpr size_t kInitialCapacity = 64;
  std::vector<int64_t> m_keys;
  std::vector<FrameState*> m_values;
};

}  // namespace velmora
