// The byte-code data buffers: a collected object that gives a block's first
// byte and its length. The constant pool keeps its buffer for as long as it
// lives, because strings and names are decoded from the block's bytes on
// demand.
//
// Invariant: no buffer of this family frees the bytes it names. Whoever made
// the bytes (constant data of the executable, a stored block, a movie's
// shared data) keeps them valid for as long as a pool refers to the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

// The common form. Allocated with new (gc) on the collector of the pool that
// will keep it.
class ScriptBufferImpl : public gc::GCFinalizedPlainObject {
 public:
  ~ScriptBufferImpl() override;
  ScriptBufferImpl(const ScriptBufferImpl&) = delete;
  ScriptBufferImpl& operator=(const ScriptBufferImpl&) = delete;

  const uint8_t* data() const { return m_data; }
  size_t length() const { return m_length; }
  // Set by the maker (1 for the builtin blocks' constant-data buffers, 0
  // otherwise); nothing in the virtual machine reads it.
  uint8_t flag() const { return m_flag; }

 protected:
  ScriptBufferImpl(const uint8_t* data, size_t length, uint8_t flag)
      : m_data(data), m_length(length), m_flag(flag) {}

 private:
  const uint8_t* m_data;
  size_t m_length;
  uint8_t m_flag;
};

// Over bytes owned elsewhere (a stored stub block; the player's buffer over a
// movie tag derives from it).
class ReadOnlyScriptBufferImpl : public ScriptBufferImpl {
 public:
  ReadOnlyScriptBufferImpl(const uint8_t* data, size_t length, uint8_t flag = 0)
      : ScriptBufferImpl(data, length, flag) {}
  ~ReadOnlyScriptBufferImpl() override;
};

// Over constant data of the executable (the builtin and player blocks).
class ConstDataScriptBufferImpl final : public ScriptBufferImpl {
 public:
  ConstDataScriptBufferImpl(const uint8_t* data, size_t length, uint8_t flag = 1)
      : ScriptBufferImpl(data, length, flag) {}
  ~ConstDataScriptBufferImpl() override;
};

// The handle a parse is given: the implementation object, which the pool
// keeps, and its bytes.
class ScriptBuffer {
 public:
  explicit ScriptBuffer(ScriptBufferImpl* impl) : m_impl(impl) {}

  ScriptBufferImpl* impl() const { return m_impl; }
  const uint8_t* data() const { return m_impl->data(); }
  size_t length() const { return m_impl->length(); }

 private:
  ScriptBufferImpl* m_impl;
};

}  // namespace velmora
