// What every hand-written compiled method keeps: the method-frame record
// linked for its whole run (AotMethodFrame, through AOT_METHOD_FRAME or
// AOT_METHOD_FRAME_CHECKED as its first statement), the null-receiver check,
// the native-stack check, typed slot access with the right barriers, and the
// constant-pool names and strings.
// Invariant: while a compiled method's own code runs its record heads the
// core's method-frame chain; every normal return puts the entry-time head
// back, and an unwind leaves that to the exception frame that catches.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/Atom.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

class Multiname;

// TypeError 1009 from the environment's top level.
[[noreturn]] void aotThrowNullReceiver(MethodEnv* env);
// The core's stack-limit check; when the native stack is past the limit and
// the core's overflow handler returns, raises "Stack overflow occurred."
// (Error 1023) so that deep recursion never runs off the stack.
void aotStackCheck(MethodEnv* env);
// Whether the native stack is clear of the core's limit here, so that the
// check would return at once.
inline bool aotStackClear(const AvmCore* core) {
  char probe;
  return core->stackClear(reinterpret_cast<uintptr_t>(&probe));
}
// The same check with env's core at hand: inline while the stack is clear,
// else aotStackCheck.
inline void aotStackCheckWith(const AvmCore* core, MethodEnv* env) {
  if (aotStackClear(core)) [[likely]]
    return;
  aotStackCheck(env);
}

// The method-frame record of one running compiled method. Linking happens
// before the receiver check and the stack check, so an error raised by either
// finds the record at the head.
class AotMethodFrame {
 public:
  explicit AotMethodFrame(MethodEnv* env);
  // For instance and static methods: a null receiver raises 1009.
  AotMethodFrame(MethodEnv* env, const void* receiver) : AotMethodFrame(env) {
    if (!receiver) aotThrowNullReceiver(env);
  }
  // Unlinks the record on a normal return only. While an exception passes
  // the head is left alone: the frame that catches it restores the head it
  // saved, so the head is put back once, by the frame that owns the landing.
  ~AotMethodFrame();
  AotMethodFrame(const AotMethodFrame&) = delete;
  AotMethodFrame& operator=(const AotMethodFrame&) = delete;

  AvmCore* core() const { return m_core; }
  const MethodFrameRecord* record() const { return &m_record; }

 private:
  AvmCore* m_core;
  MethodFrameRecord m_record;
};

// The first statement of a compiled method: without a receiver check
// (closures, primitive receivers) or with one (object receivers, statics).
#define AOT_METHOD_FRAME(env) const ::velmora::AotMethodFrame aotMethodFrame(env)
#define AOT_METHOD_FRAME_CHECKED(env, receiver) const ::velmora::AotMethodFrame aotMethodFrame(env, receiver)

// ---- entering compiled code from a call block ----

// Calls the entry's function through its adapter with the block (word 0 the
// callee's MethodEnv). Checks the native stack first; a method without a
// body raises its VerifyError instead. The Alt form is the entry of the
// Number-result callers; both behave the same.
AotWord aotEnterCompiled(const AotMethodEntry& entry, const AotWord* block);
AotWord aotEnterCompiledAlt(const AotMethodEntry& entry, const AotWord* block);

// What a method without a compiled body does when called: VerifyError 1107
// ("The ABC data is corrupt, attempt to read out of bounds.").
[[noreturn]] void aotNoBodyStub(MethodEnv* env);
[[noreturn]] void aotNoBodyStubNumber(MethodEnv* env);

// ---- typed slots at a known offset in an object ----

// int, uint, Boolean, Number, a pointer or an atom, read in place.
template <class T>
T aotGetSlot(const void* object, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
  return value;
}

// int, uint, Boolean and Number slots: plain stores.
template <class T>
void aotSetSlot(void* object, uint32_t offset, T value) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, Atom>, "pointers and atoms need a barrier");
  std::memcpy(static_cast<char*>(object) + offset, &value, sizeof value);
}

// String and object slots: the counted-reference write barrier.
void aotSetSlotPointer(MethodEnv* env, void* object, uint32_t offset, const void* value);
// Untyped slots: the atom write barrier.
void aotSetSlotAtom(MethodEnv* env, void* object, uint32_t offset, Atom value);

// ---- names and strings from the pool of the environment's method ----

// Sets name to the pool's multiname of the index, parsed once per pool and
// index and kept (AotNameCache.h); VerifyError 1107 for an index outside
// the pool's multinames.
void aotMultiname(MethodEnv* env, uint32_t index, Multiname& name);
// The pool's string index as a String and as a string atom (tag 2).
String* aotConstantString(MethodEnv* env, uint32_t index);
Atom aotConstantStringAtom(MethodEnv* env, uint32_t index);

}  // namespace velmora
