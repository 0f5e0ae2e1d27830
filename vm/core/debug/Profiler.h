// Profiler: the machine's profiling hook. The embedding makes one
// (AvmCore::createProfiler) and the core holds it for its lifetime and
// deletes it with itself. The ten event operations carry what the machine
// and the embedding's natives report while profiling, and the catch notice
// what the exception frames report; each has an inert default, so a
// profiler overrides only what its writer records. While a core has a
// profiler, its natives and compiled methods enter through the profiling
// wrappers (MethodInfo), which put each call on the core's call stack.
//
// Invariant: a collected object without collected pointers, kept alive by
// the core that holds it (the core is a root) and freed by the core's
// destructor, never by the collector while the core lives.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class MethodInfo;
class String;

class Profiler : public gc::GCFinalizedPlainObject {
 public:
  Profiler() = default;
  ~Profiler() override = default;
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  // In slot order after the destructors.
  // A text message.
  virtual void textMessage(String* text) { (void)text; }
  // A value at the present time.
  virtual void valueEvent(int32_t value) { (void)value; }
  // The script-section switch: 0 off, anything else on.
  virtual void profilingSwitch(int32_t state) { (void)state; }
  // A method was entered.
  virtual void methodEntry(MethodInfo* method) { (void)method; }
  // A mark at the present time.
  virtual void markEvent() {}
  // A method returned.
  virtual void methodExit(MethodInfo* method) { (void)method; }
  // Zero-ended text naming the content whose code runs next (the core
  // hands the URL of a movie's security context).
  virtual void dataEvent(const char* data) { (void)data; }
  // The start and the end of a span of work.
  virtual void beginEvent() {}
  virtual void endEvent() {}
  // A count at the present time.
  virtual void countEvent(int32_t count) { (void)count; }
  // An exception landed in a catch of the method (the method of the call
  // stack's entry that the landing frame saved); told only while the
  // profiler wants data.
  virtual void exceptionCaught(MethodInfo* method) { (void)method; }

  // Whether profiling data is wanted, which the script-side switch
  // (profile) asks before it turns script sections on or off.
  virtual bool enabled() const { return false; }
};

}  // namespace velmora
