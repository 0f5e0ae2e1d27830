// AvmCore: the virtual machine's root object, one per runtime. It is a root
// of its collector (its whole memory is scanned), so the collected pointers
// it holds stay alive without write barriers; its counted members are stored
// with counted assignment.
//
// This is the part that strings need: the collector, the console writer, the
// empty string, "null" and the 128 one-unit strings for units 0 to 127, and
// the collector callback through which the core is found from its collector
// and hears of sweeps. Interning, the remaining constants, atoms and the
// virtual operations of the embedding join it in the same order of
// construction and teardown.
//
// Invariant: while a core exists, its one-unit and empty strings are the
// only strings of those texts that string creation returns.
#pragma once

#include <cstdint>

#include "gc/GC.h"
#include "gc/GCCallback.h"
#include "gc/GCRoot.h"
#include "vm/core/PrintWriter.h"

namespace velmora {

class String;

class AvmCore : public gc::GCRoot {
 public:
  // The collector callback: its sweep events go to the core's before- and
  // after-sweep operations while its core pointer is set.
  class GCInterface final : public gc::GCCallback {
   public:
    explicit GCInterface(gc::GC* gc) : gc::GCCallback(gc) {}
    void beforeSweep() override;
    void afterSweep() override;

    AvmCore* core = nullptr;
  };

  // Made with new (the root range is the core's own fixed-allocator block)
  // by a thread inside the collector.
  explicit AvmCore(gc::GC* gc);
  ~AvmCore() override;

  // The core of a collector, or null.
  static AvmCore* fromGC(gc::GC* gc);

  gc::GC* gc() const { return m_gc; }
  PrintWriter& console() { return m_console; }
  void setConsoleStream(OutputStream* stream) { m_console.setOutputStream(stream); }

  // Null until made during construction.
  String* emptyString() const { return m_emptyString; }
  String* nullString() const { return m_nullString; }
  String* cachedChar(uint32_t unit) const { return unit < 128 ? m_cachedChars[unit] : nullptr; }

  // Run by the collector after marking and before sweeping, and after it.
  virtual void beforeSweep() {}
  virtual void afterSweep() {}

 private:
  void makeConstantStrings();
  void releaseConstantStrings();
  // Counted assignment into a member of the core (a root: no marking barrier).
  static void setCounted(String*& slot, String* value);

  PrintWriter m_console;
  gc::GC* m_gc;
  String* m_emptyString = nullptr;
  String* m_nullString = nullptr;
  String* m_cachedChars[128] = {};
  GCInterface m_gcInterface;
};

}  // namespace velmora
