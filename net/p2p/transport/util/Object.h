// The base of every object of the peer-to-peer library: a manual reference
// count, no collector, no locks. An object starts with one reference, owned by
// its creator; the last `release` destroys it through the virtual chain.
//
// Invariant: an object that lives inside another or on the stack is never
// released below the count of 1 it was constructed with; its owner's plain
// destructor ends it. All objects of one endpoint live on one thread, so the
// count is a plain integer.
#pragma once

#include <cstdint>

#include "base/Check.h"

namespace RTMFPUtil {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  Object* retain() {
    ++m_refCount;
    return this;
  }
  // The object while it still lives, else null (it was destroyed).
  Object* release() {
    PLUMO_DCHECK(m_refCount > 0);
    if (--m_refCount != 0) return this;
    delete this;
    return nullptr;
  }

 private:
  int32_t m_refCount = 1;
};

// The element function of the containers: an object and an index or context
// word that the retain and release functions ignore.
using ElementFunction = Object* (*)(Object* object, intptr_t word);

// `retain` / `release` unless the object is null; the functions that owning
// containers are built with.
inline Object* retainObject(Object* object, intptr_t = 0) { return object ? object->retain() : nullptr; }
inline Object* releaseObject(Object* object, intptr_t = 0) { return object ? object->release() : nullptr; }

}  // namespace RTMFPUtil
