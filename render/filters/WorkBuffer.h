// WorkBuffer: the non-collected memory a filter run works in, taken with
// the may-fail flag and freed when the holder goes, so every early return
// of a run frees what it took.
#pragma once

#include <cstddef>

#include "gc/alloc/SystemMemory.h"

namespace render {

class WorkBuffer {
 public:
  // Empty (and false) when the bytes cannot be had or are 0.
  explicit WorkBuffer(size_t bytes) : m_data(bytes ? gc::systemNew(bytes, gc::kSystemMayFail) : nullptr) {}
  ~WorkBuffer() { gc::freeIfNotNull(m_data); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  explicit operator bool() const { return m_data != nullptr; }
  template <class T>
  T* as() const {
    return static_cast<T*>(m_data);
  }

 private:
  void* m_data;
};

}  // namespace render
