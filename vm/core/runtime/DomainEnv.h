// DomainEnv: the run-time side of a Domain inside one player: the script
// environments of its definitions, its parent, its Toplevel and its domain
// memory, the byte buffer that the fast memory instructions of compiled
// code address. GlobalMemoryProvider is the interface through which an
// object (a byte array) lends its buffer as domain memory.
//
// Invariants: `memoryBase` always names a valid buffer of `memorySize`
// bytes (the own 1024-byte zeroed default while no provider is set), so
// compiled code never checks for its absence. While `memoryProvider` is
// set the environment is subscribed to exactly that object's provider,
// which keeps base and size current through notifyGlobalMemoryChanged.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/names/NamedDefinitionTable.h"

namespace velmora {

class AvmCore;
class Domain;
class ScriptMethodEnv;
class ScriptObject;
class Toplevel;

// Told the new buffer whenever a provider's memory moves or resizes.
class GlobalMemorySubscriber {
 public:
  virtual void notifyGlobalMemoryChanged(uint8_t* base, uint32_t size) = 0;

 protected:
  ~GlobalMemorySubscriber() = default;
};

// The lender of domain memory. subscribe tells the subscriber the current
// buffer at once and answers false when it refuses (nothing changes then).
// A provider holds its subscribers weakly: a collected subscriber simply
// stops being told.
class GlobalMemoryProvider {
 public:
  virtual bool subscribe(GlobalMemorySubscriber* subscriber) = 0;
  virtual void unsubscribe(GlobalMemorySubscriber* subscriber) = 0;

 protected:
  ~GlobalMemoryProvider() = default;
};

class DomainEnv : public gc::GCFinalizedTracedObject, public GlobalMemorySubscriber {
 public:
  static constexpr uint32_t kDefaultMemorySize = 1024;
  // A copy in each library and program (hidden), as NamedDefinitionTable's.
  [[gnu::visibility("hidden")]] static inline ScriptMethodEnv* const kAmbiguous =
      NamedDefinitionTable<ScriptMethodEnv*>::kAmbiguous;

  DomainEnv(AvmCore* core, Domain* domain, DomainEnv* base);
  ~DomainEnv() override;

  // The script environment defining the name: outermost ancestor first;
  // null when none, kAmbiguous when a namespace set matches several.
  [[nodiscard]] ScriptMethodEnv* findDefinition(const Multiname& name) const;
  // Its own top level, else the nearest ancestor's; null when none.
  Toplevel* findToplevel() const;

  // Makes the object's buffer the domain memory when it offers a provider
  // (false, and nothing changed, when the provider refuses); any other
  // object or null restores the default buffer. True otherwise.
  bool setGlobalMemory(ScriptObject* object);
  void notifyGlobalMemoryChanged(uint8_t* base, uint32_t size) override;

  void addScript(String* name, Namespace* ns, ScriptMethodEnv* env) { scripts.add(name, ns, env); }
  void setToplevel(Toplevel* toplevel);

  uint8_t* memoryBase() const { return m_memoryBase; }
  uint32_t memorySize() const { return m_memorySize; }
  uint8_t* defaultMemory() const { return m_defaultMemory; }
  ScriptObject* memoryProvider() const { return m_memoryProvider; }
  Toplevel* toplevel() const { return m_toplevel; }

  Domain* const domain;
  DomainEnv* const base;
  NamedDefinitionTable<ScriptMethodEnv*> scripts;

 private:
  void dropProvider();

  Toplevel* m_toplevel = nullptr;
  uint8_t* m_defaultMemory;
  uint8_t* m_memoryBase;
  uint32_t m_memorySize = kDefaultMemorySize;
  ScriptObject* m_memoryProvider = nullptr;  // counted
};

}  // namespace velmora
