// Call-stack entries and stack traces. The core keeps a chain of
// CallStackEntry records on the native stack (native method invocations and
// the player's named pseudo-frames; compiled methods add none). A throw
// copies the chain into a collected StackTrace, which formats itself once,
// on demand, as lines "\tat Class/method()[file:line]".
//
// Invariants: entries are strictly nested and the core's call-stack head is
// the innermost open one; an entry's depth is the entry below's plus one (1
// at the bottom, 0 when not linked). A StackTrace never changes after
// capture except for its cached text.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class AvmCore;
class MethodEnv;
class MethodInfo;
class String;

// One entry, on the stack of the code that opens it. The constructors open
// it and the destructor closes it, so an entry left by an exception or by
// the out-of-memory abort takes itself off the chain.
class CallStackEntry {
 public:
  CallStackEntry() = default;  // not linked
  // A pseudo-frame; a null name leaves the entry unlinked.
  CallStackEntry(AvmCore* core, String* name);
  // A native method invocation.
  CallStackEntry(AvmCore* core, MethodEnv* env, const MethodInfo* info);
  ~CallStackEntry();
  CallStackEntry(const CallStackEntry&) = delete;
  CallStackEntry& operator=(const CallStackEntry&) = delete;

  uint64_t functionId = 0;  // a pseudo-function's id; 0 for every entry made here
  AvmCore* core = nullptr;  // null while not linked
  MethodEnv* env = nullptr;
  const MethodInfo* info = nullptr;
  CallStackEntry* next = nullptr;
  String* name = nullptr;      // a pseudo-frame's name
  String* fileName = nullptr;  // the source file, null when unknown
  uint32_t line = 0;           // the source line, 0 when unknown
  uint32_t depth = 0;
};

// Fills the entry for a pseudo-frame and, when name is not null, links it
// as the core's call-stack head.
void callStackEntryEnterNamed(CallStackEntry* entry, AvmCore* core, String* name);
// Fills the entry for a native method invocation and links it.
void callStackEntryEnterMethod(CallStackEntry* entry, AvmCore* core, MethodEnv* env, const MethodInfo* info);
// Unlinks a linked entry and takes the sampler's due sample; an unlinked
// one is left alone.
void callStackEntryExit(CallStackEntry* entry);
// Unlinks a linked entry without taking a sample (the collector's phase
// frames close inside the collector, where no script may run).
void callStackEntryUnlink(CallStackEntry* entry);

// One captured entry, four words.
struct StackTraceElement {
  // info of an entry with a non-zero functionId.
  static constexpr uintptr_t kFunctionIdMarker = 1;

  uintptr_t info;  // the entry's MethodInfo, kFunctionIdMarker, or 0
  uintptr_t line;
  // The entry's name and file name (counted references); for a functionId
  // entry the low and the high 32 bits of the id.
  uintptr_t name;
  uintptr_t fileName;

  const MethodInfo* methodInfo() const {
    return info > kFunctionIdMarker ? reinterpret_cast<const MethodInfo*>(info) : nullptr;
  }
};

// The element of one entry (its names not counted here).
void stackTraceElementOf(const CallStackEntry& entry, StackTraceElement* element);

// A collected copy of the chain, innermost entry first.
class StackTrace : public gc::GCTracedObject {
 public:
  // Lines formatted at most; deeper entries are left out of the text.
  static constexpr uint32_t kMaxFormattedLines = 64;

  uint32_t depth() const { return m_depth; }
  String* text() const { return m_text; }
  const StackTraceElement* elements() const { return reinterpret_cast<const StackTraceElement*>(this + 1); }

 private:
  friend StackTrace* captureStackTrace(AvmCore* core);
  friend String* stackTraceFormat(StackTrace* trace, AvmCore* core);
  explicit StackTrace(uint32_t depth) : m_depth(depth) {}
  StackTraceElement* mutableElements() { return reinterpret_cast<StackTraceElement*>(this + 1); }

  uint32_t m_depth;
  String* m_text = nullptr;  // a counted reference once formatted
};
static_assert(sizeof(StackTrace) % alignof(StackTraceElement) == 0);

// A new trace of the core's current chain (depth 0 without entries).
StackTrace* captureStackTrace(AvmCore* core);
// The trace's text, formatted on the first call and kept.
String* stackTraceFormat(StackTrace* trace, AvmCore* core);

// How a trace line names a method (its printable name, or null for none:
// "?()"); each core holds its own (AvmCore::methodNameLookup, null: none).
using MethodNameLookup = String* (*)(AvmCore* core, const MethodInfo* info);
// The default lookup: the method description's name.
String* traceMethodName(AvmCore* core, const MethodInfo* info);

}  // namespace velmora
