// MethodSignatureRecord: what a method's first call and every boxed call
// need to know of its signature: return, receiver and parameter types,
// counts, the size of the native argument area, the frame sizes of its
// body and the default values of its optional parameters. Built from the
// method's bytes on demand; held weakly by the method and strongly by the
// core's signature cache, so it may be collected and rebuilt at any time.
//
// Invariant: a rebuild gives the same field values (only the function rule
// changes a method's flags, and it runs before the first build that
// counts). `args` has paramCount + 1 entries (receiver first); `defaults`
// has optionalCount atoms, for the last optionalCount parameters.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/traits/QCache.h"

namespace velmora {

class Traits;

class MethodSignatureRecord final : public QCachedRecord {
 public:
  // A zeroed record with room for paramCount parameter types and, with
  // room for defaults, paramCount atoms.
  static MethodSignatureRecord* create(gc::GC* gc, uint32_t paramCount, bool withDefaults);
  // Gives back the counts of the default atoms (outside a sweep).
  ~MethodSignatureRecord() override;

  Traits* returnTraits = nullptr;  // null for `*`
  const uint8_t* codeStart = nullptr;
  int32_t paramCount = 0;
  int32_t optionalCount = 0;
  int32_t argAreaSize = 0;  // bytes: one slot per value (ArgumentArea.h)
  uint32_t flagsCopy = 0;
  int32_t maxStack = 0;
  int32_t localCount = 0;
  int32_t scopeDepth = 0;
  int32_t frameSize = 0;

  Traits* receiverType() const { return args()[0]; }
  // i = 0 the receiver, 1..paramCount the parameters.
  Traits* paramTraits(int32_t i) const { return args()[i]; }
  // The default of parameter i (1-based), for the optional ones.
  Atom defaultValue(int32_t param) const { return defaults()[param - (paramCount - optionalCount) - 1]; }
  Atom defaultAt(int32_t k) const { return defaults()[k]; }
  bool hasDefaults() const { return m_hasDefaults; }
  int32_t requiredCount() const { return paramCount - optionalCount; }

  void setParamTraits(int32_t i, Traits* traits);
  void setDefault(int32_t k, Atom value);

 private:
  MethodSignatureRecord(uint32_t capacity, bool withDefaults)
      : m_capacity(capacity), m_hasDefaults(withDefaults) {}
  Traits** args() { return reinterpret_cast<Traits**>(this + 1); }
  Traits* const* args() const { return reinterpret_cast<Traits* const*>(this + 1); }
  Atom* defaults() { return reinterpret_cast<Atom*>(args() + m_capacity + 1); }
  const Atom* defaults() const { return reinterpret_cast<const Atom*>(args() + m_capacity + 1); }

  uint32_t m_capacity;
  bool m_hasDefaults;
};

}  // namespace velmora
