// The ramp table: hashing and equality over the stops, counted entries.
#include "player/cache/GradRampHashTable.h"

#include <new>

#include "gc/alloc/SystemMemory.h"

namespace player {

using render::GradientFillCache;

namespace {

// Masks off the spread bits, so a padding and a repeating fill with the same stops share one ramp.
constexpr uint8_t kInterpolationBits = 3;

const GradientFillCache& recordAt(uintptr_t key) { return *reinterpret_cast<const GradientFillCache*>(key); }

// The record as it is looked up and stored: never more than 16 stops.
GradientFillCache probeOf(const GradientFillCache& record) {
  // Clamping the count keeps the loops and the last-stop index within the stop arrays. Lookup,
  // storage and release all go through this copy, so an oversized record finds the same entry each
  // time.
  GradientFillCache probe = record;
  if (probe.stops.numColors > kMaxGradientStops) probe.stops.numColors = kMaxGradientStops;
  return probe;
}

}  // namespace

// Must run here, not in the base destructor, where the releaseEntry override could no longer be
// reached.
GradRampHashTable::~GradRampHashTable() { removeAll(); }

uint32_t GradRampHashTable::hash(const GradientFillCache& record) {
  const int32_t n = record.stops.numColors;
  const uint32_t first = n > 0 ? record.stops.colors[0].word() : 0;
  const uint32_t last = n > 0 ? record.stops.colors[n - 1].word() : 0;
  const uint32_t flags = record.spreadAndInterpolation & kInterpolationBits;
  // Middle stops and ratios are left out, so collisions are expected and equals decides. With end
  // words 0xffff0000 and 0xff0000ff, three stops and mode 0, the result is 0x00ff00ff | 0x0c000000
  // = 0x0cff00ff.
  return ((last ^ first) & 0x3fffffff) | ((flags << 30) + (uint32_t(n) << 26));
}

bool GradRampHashTable::equals(const GradientFillCache& a, const GradientFillCache& b) {
  if ((a.spreadAndInterpolation & kInterpolationBits) != (b.spreadAndInterpolation & kInterpolationBits) ||
      a.stops.numColors != b.stops.numColors)
    return false;
  for (int32_t i = 0; i < a.stops.numColors; ++i) {
    if (a.stops.ratios[i] != b.stops.ratios[i] || a.stops.colors[i].word() != b.stops.colors[i].word())
      return false;
  }
  return true;
}

uint32_t GradRampHashTable::hashKey(uintptr_t key) const { return hash(recordAt(key)); }

bool GradRampHashTable::keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const {
  return equals(recordAt(storedKey), recordAt(searchedKey));
}

void GradRampHashTable::releaseEntry(uintptr_t, uintptr_t value) {
  auto* entry = reinterpret_cast<GradRampEntry*>(value);
  // The entry was built by placement new in system memory, so it is destroyed by hand before the
  // memory is returned.
  entry->~GradRampEntry();
  gc::systemDelete(entry);
}

GradRampEntry* GradRampHashTable::find(const GradientFillCache& probe) const {
  uintptr_t found = 0;
  return lookup(reinterpret_cast<uintptr_t>(&probe), &found) ? reinterpret_cast<GradRampEntry*>(found)
                                                             : nullptr;
}

GradRampEntry* GradRampHashTable::getGradientRamp(const GradientFillCache& record) {
  const GradientFillCache probe = probeOf(record);
  if (GradRampEntry* entry = find(probe)) {
    ++entry->useCount;
    return entry;
  }
  void* memory = gc::systemNew(sizeof(GradRampEntry), gc::kSystemZero | gc::kSystemMayFail);
  if (memory == nullptr) return nullptr;
  auto* entry = new (memory) GradRampEntry;
  entry->useCount = 1;
  entry->key = probe;
  // The caller's ramp pointer plays no part in matching, so the stored key doesn't keep it.
  entry->key.ramp = nullptr;
  render::buildGradientRamp(&entry->ramp, entry->key.stops,
                            entry->key.spreadAndInterpolation & kInterpolationBits);
  if (!insert(reinterpret_cast<uintptr_t>(&entry->key), reinterpret_cast<uintptr_t>(entry))) {
    // The table never took the entry, so it is freed directly; releaseEntry ignores its key
    // argument.
    releaseEntry(0, reinterpret_cast<uintptr_t>(entry));
    return nullptr;
  }
  return entry;
}

void GradRampHashTable::releaseGradientRamp(GradRampEntry* entry) {
  if (entry == nullptr || --entry->useCount > 0) return;
  // The key lies inside the entry, so neither may be used after this call.
  remove(reinterpret_cast<uintptr_t>(&entry->key));
}

void GradRampHashTable::releaseGradientRamp(const GradientFillCache& record) {
  // When no entry matches, find gives null, which the pointer overload ignores.
  releaseGradientRamp(find(probeOf(record)));
}

}  // namespace player
