// TraitsMetadata: where the metadata of a type's slots and methods lies in
// the byte code, by slot number and dispatch id, for type description.
// Built on first use from the trait list, held weakly by its Traits and
// strongly by the core's metadata cache, rebuilt identically when dropped.
//
// Invariant: a position of null means "no metadata at this node"; lookups
// walk to the bases and answer with the pool of the node that had one.
#pragma once

#include <cstdint>

#include "vm/core/traits/QCache.h"

namespace velmora {

class PoolObject;
class Traits;

class TraitsMetadata final : public QCachedRecord {
 public:
  static TraitsMetadata* build(Traits* owner);
  ~TraitsMetadata() override = default;

  // The metadata list position of slot i / dispatch id i, or null; pool
  // receives the pool of the node where it was found.
  const uint8_t* slotMetadataPos(uint32_t slot, PoolObject** pool) const;
  const uint8_t* methodMetadataPos(uint32_t id, PoolObject** pool) const;

  TraitsMetadata* const base;
  PoolObject* const pool;
  uint32_t slotCount = 0;
  uint32_t methodCount = 0;
  const uint8_t* classMetadataPos = nullptr;

 private:
  TraitsMetadata(TraitsMetadata* base, PoolObject* pool) : base(base), pool(pool) {}
  const uint8_t* find(uint32_t index, bool slots, PoolObject** pool) const;

  // Collected, pointer-free: slotCount then methodCount positions.
  const uint8_t** m_positions = nullptr;
};

}  // namespace velmora
