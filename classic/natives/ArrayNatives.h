// What the classic Array (id 252) and String (id 251) natives share: the
// range rule of slice and splice, and the seam through which in-place
// array changes reach the shared objects that hold the array.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"

namespace classic {

class ScriptObject;

// The shared objects' side of an array that changes in place: an array
// that is a shared object's data object (kind 20) or is held by shared
// data. The shared-object layer implements it (issue 231 joins
// SharedObject::markOwnersDirty and SharedObject::onPropertyReplaced here);
// ClassicNativeHost::sharedArrayOwners hands it to the natives.
class SharedArrayOwners {
 public:
  virtual ~SharedArrayOwners() = default;
  // Before an in-place change of the array.
  virtual void markOwnersDirty(ScriptObject* array) = 0;
  // After push or unshift stored the element of that index name.
  virtual void onPropertyReplaced(ScriptObject* array, const ScriptAtom& name) = 0;
};

// The range of slice and splice over a length n, in 64 bits: a negative
// bound counts from the end (0 when still negative), a bound above n is n,
// and an end before the start becomes the start.
inline int64_t normaliseBound(int64_t value, int64_t n) {
  if (value < 0) value = value + n < 0 ? 0 : value + n;
  return value > n ? n : value;
}
inline void normaliseRange(int64_t& start, int64_t& end, int64_t n) {
  start = normaliseBound(start, n);
  end = normaliseBound(end, n);
  if (start > end) end = start;
}

// The most elements a method walks: above it (a sparse array whose
// "length" a script set) methods that visit every element do nothing, so
// a script cannot make one call run for billions of steps.
inline constexpr int64_t kMaxWalkedElements = int64_t(1) << 24;

}  // namespace classic
