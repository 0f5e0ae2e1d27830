// QCache: keeps the most recently built records of a kind (method
// signatures, traits bindings, traits metadata) alive with strong
// references, up to a fixed number, so that records in use are not rebuilt
// again and again while the rest can be collected and rebuilt on demand.
// Replacement is random.
//
// Invariants: the records of a cache form one chain from head through their
// cacheLink words, count of them; a record's cacheLink is null while it is
// in no cache (or is the last of the chain). Every head and link store goes
// through the marking barrier. A record is reached through its start
// address, so QCachedRecord must be the first base of every cached record.
#pragma once

#include <cstdint>

#include "base/RandomState.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"

namespace velmora {

// A finalized collected object whose storage always holds pointers, so the
// marker follows the chain through the cache and its records.
class QCacheObject : public gc::GCFinalizedTracedObject {};

// The base of a record that a cache may hold.
class QCachedRecord : public QCacheObject {
 public:
  // The next (older) record of the cache holding this one.
  QCachedRecord* cacheLink = nullptr;
};

// The limits of the core's three caches.
constexpr int32_t kTraitsBindingsCacheMax = 32;
constexpr int32_t kTraitsMetadataCacheMax = 1;
constexpr int32_t kMethodSignatureCacheMax = 32;
// The maximum of a cache without a bound.
constexpr int32_t kQCacheUnbounded = INT32_MAX;

class QCache : public QCacheObject {
 public:
  // The generator's register is seeded from the time of day unless a seed
  // (non-zero) is given.
  QCache(gc::GC* gc, int32_t max, uint32_t seed = 0);
  // Unlinks every record. When the collector itself finalises the cache it
  // leaves the chain alone: its records may have been finalised already.
  ~QCache() override;

  // Puts a newly built record (in no cache) at the head. When the cache is
  // full a record drawn at random is dropped first and returned (else
  // null); it survives only while something else references it.
  QCachedRecord* add(QCachedRecord* record);

  // Empties the cache (unlinking every record) and sets its maximum.
  void reset(int32_t max);

  gc::GC* gc() const { return m_gc; }
  QCachedRecord* head() const { return m_head; }
  int32_t count() const { return m_count; }
  int32_t max() const { return m_max; }

 private:
  void unlinkAll();
  void setLink(QCachedRecord* record, QCachedRecord* next);
  void setHead(QCachedRecord* record);

  gc::GC* m_gc;
  QCachedRecord* m_head = nullptr;
  int32_t m_count = 0;
  int32_t m_max;
  base::RandomState m_random;
};

}  // namespace velmora
