// GradRampHashTable: the player's ramps of gradient fills, one per distinct
// stop list and interpolation mode, counted by the fills that hold them.
// Building a ramp is costly and many fills share stops (the frames of a
// tween, the instances of a symbol), so fills ask here instead of building.
//
// Invariant: every entry is stored under the address of its own key copy;
// its useCount is at least 1 while it is in the table; the last release
// removes it, and destroying the table frees every remaining entry.
#pragma once

#include <cstdint>

#include "player/util/HashTable.h"
#include "render/raster/RColor.h"

namespace player {

struct GradRampEntry {
  render::GradientRamp ramp;
  render::GradientFillCache key;  // a copy of the record that asked first
  int32_t useCount = 0;
};

class GradRampHashTable final : public HashTable {
 public:
  static constexpr int32_t kInitialChains = 15;
  GradRampHashTable() : HashTable(kInitialChains) {}
  ~GradRampHashTable() override;

  // The entry for the record's stops and interpolation mode, one more use
  // counted; null when none can be allocated.
  GradRampEntry* getGradientRamp(const render::GradientFillCache& record);
  // Drops one use; the last removes and frees the entry.
  void releaseGradientRamp(GradRampEntry* entry);
  // The same for the entry of a record's stops (a fill that kept only its
  // ramp pointer); nothing when no entry has them.
  void releaseGradientRamp(const render::GradientFillCache& record);

  // Only the interpolation bits, the stop count, ratios and colours count.
  static uint32_t hash(const render::GradientFillCache& record);
  static bool equals(const render::GradientFillCache& a, const render::GradientFillCache& b);

 protected:
  GradRampEntry* find(const render::GradientFillCache& probe) const;
  uint32_t hashKey(uintptr_t key) const override;
  bool keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const override;
  void releaseEntry(uintptr_t key, uintptr_t value) override;  // frees the entry
};

}  // namespace player
