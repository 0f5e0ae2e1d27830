// Blue zones, stem edges and the hint map (see the header).
#include "text/engine/cff/HintMap.h"

#include <algorithm>
#include <cstdlib>

#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

// Moves a glyph's horizontal stem edges to the pixel grid and stretches the outline between them
// to follow. FCM_BuildBlueZones runs first and turns the Private DICT into alignment zones for one
// y scale. HintMap::build takes its scale from those zones, inserts the stems they capture, then
// the remaining ones, fits the uncaptured edges and gives the intervals their scales. map then
// interpolates in that table, so a new scale, mask or stem list needs another build before it.
constexpr int32_t kHintPixel = 1 << 16;
constexpr int32_t kGhostBottomWidth = -21 * kHintPixel;
constexpr int32_t kGhostTopWidth = -20 * kHintPixel;

int32_t hintSaturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Halves up.
int32_t hintRound(int32_t v) {
  return hintSaturate((int64_t(v) + kHintPixel / 2) & ~int64_t(kHintPixel - 1));
}
// Distance above the pixel boundary below, for negative values too: -0.25 gives 0.75.
int32_t hintFraction(int32_t v) { return v & (kHintPixel - 1); }
int32_t hintScaled(int64_t coordinate, int32_t scale) {
  return hintSaturate((coordinate * scale + 0x8000) >> 16);
}

// The family value closest to flat within one device pixel, else flat.
int32_t nearestFamily(int32_t flat, const int32_t* values, uint32_t first, uint32_t end, uint32_t step,
                      int32_t onePixel, int32_t best, int32_t raise = 0) {
  int64_t bestDistance = std::llabs(int64_t(best) - flat);
  // With no replacement chosen yet, a family value must be strictly nearer than one pixel. A best
  // carried over from another list sets the bar with its own distance instead.
  if (best == flat) bestDistance = onePixel;
  for (uint32_t i = first; i < end; i += step) {
    const int32_t value = hintSaturate(int64_t(values[i]) + raise);
    const int64_t distance = std::llabs(int64_t(value) - flat);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = value;
    }
  }
  return best;
}

}  // namespace

void FCM_BuildBlueZones(BlueZones& z, const FCM_CffPrivate& priv, int32_t scale, int32_t topRaise) {
  z.count = 0;
  z.scale = scale;
  z.blueShift = priv.blueShift;
  z.blueFuzz = priv.blueFuzz;
  const auto add = [&](int32_t bottom, int32_t top, bool isTop) {
    // An inverted pair is dropped, so count can end up below the number of pairs read.
    if (top < bottom) return;
    if (isTop) {
      bottom = hintSaturate(int64_t(bottom) + topRaise);
      top = hintSaturate(int64_t(top) + topRaise);
    }
    z.zones[z.count++] = {bottom, top, isTop ? bottom : top, 0, isTop};
  };
  // At most 7 pairs here and 5 below fill the 12 entries of zones exactly; raising either limit
  // would overrun the array. The division ignores an odd trailing value.
  const uint32_t blues = std::min<uint32_t>(priv.blueCount / 2, 7);
  // The first pair is a bottom zone, the later ones top zones.
  for (uint32_t i = 0; i < blues; ++i) add(priv.blueValues[2 * i], priv.blueValues[2 * i + 1], i > 0);
  const uint32_t others = priv.otherBlueCount < 12 ? priv.otherBlueCount / 2 : 5;
  for (uint32_t i = 0; i < others; ++i) add(priv.otherBlues[2 * i], priv.otherBlues[2 * i + 1], false);

  // Family values within a device pixel replace a flat edge, the closest winning.
  const int32_t onePixel = scale > 0 ? div16(kHintPixel, scale) : INT32_MAX;
  const uint32_t familyPairs = priv.familyBlueCount / 2;
  for (uint32_t i = 0; i < z.count; ++i) {
    BlueZone& zone = z.zones[i];
    if (zone.isTop) {
      // Starts at index 2 in steps of 2: the lower values of the family pairs after the first,
      // matching a top zone's flat edge.
      zone.flat =
          nearestFamily(zone.flat, priv.familyBlues, 2, 2 * familyPairs, 2, onePixel, zone.flat, topRaise);
    } else {
      int32_t best = nearestFamily(zone.flat, priv.familyOtherBlues, 1, priv.familyOtherBlueCount & ~1u, 2,
                                   onePixel, zone.flat);
      // Index 1 alone is the upper value of the first family pair, the family's one bottom zone in
      // this list.
      if (familyPairs > 0) best = nearestFamily(zone.flat, priv.familyBlues, 1, 2, 2, onePixel, best);
      zone.flat = best;
    }
  }

  int32_t blueScale = priv.blueScale;
  int32_t tallest = 0;
  for (uint32_t i = 0; i < z.count; ++i) tallest = std::max(tallest, z.zones[i].top - z.zones[i].bottom);
  // Caps the threshold at one pixel per tallest zone, so overshoot is suppressed only while the
  // zones are less than a pixel high. A tallest zone of 20 units caps it at 0.05 pixel per unit.
  if (tallest > 0) blueScale = std::min(blueScale, div16(kHintPixel, tallest));
  int32_t boost = 0;
  z.suppressOvershoot = scale < blueScale;
  // At half of blueScale the boost is 0.3 pixel, so a top edge at 5.3 rounds to 6 instead of 5.
  // The cap just under half a pixel keeps an edge already on a whole pixel where it is.
  if (z.suppressOvershoot)
    boost = std::min(mul16(39322, kHintPixel - div16(scale, blueScale)), 0x7FFF);  // 0.6 x
  for (uint32_t i = 0; i < z.count; ++i) {
    BlueZone& zone = z.zones[i];
    const int32_t device = hintScaled(zone.flat, scale);
    zone.deviceFlat = hintRound(zone.isTop ? device + boost : device - boost);
  }
}

void HintMap::build(const BlueZones& zones, const FCM_Stem* stems, uint32_t stemCount, const uint8_t* mask,
                    uint32_t maskBits, int32_t topRaise) {
  count_ = 0;
  last_ = 0;
  scale_ = zones.scale;
  const auto active = [&](uint32_t i) {
    // Mask bits run from the high bit down: stem 10 is bit 0x20 of byte 1. Stems past maskBits
    // count as off.
    return mask == nullptr || (i < maskBits && ((mask[i >> 3] >> (7 - (i & 7))) & 1));
  };
  struct Unit {
    HintEdge bottom, top;
    bool hasBottom, hasTop;
  };
  const auto unitOf = [&](const FCM_Stem& stem) {
    const int64_t width = int64_t(stem.second) - stem.first;
    Unit u{};
    // A ghost stem yields one edge: 21 to 0 gives a bottom edge at 0, and 700 to 680 a top edge at
    // 700. Other negative widths are ordinary stems with their ends swapped.
    if (width == kGhostBottomWidth) {
      u.bottom = {stem.second, 0, 0, kGhostBottom};
      u.hasBottom = true;
    } else if (width == kGhostTopWidth) {
      u.top = {stem.first, 0, 0, kGhostTop};
      u.hasTop = true;
    } else {
      const bool reversed = width < 0;
      u.bottom = {reversed ? stem.second : stem.first, 0, 0, kPairBottom};
      u.top = {reversed ? stem.first : stem.second, 0, 0, kPairTop};
      u.hasBottom = u.hasTop = true;
    }
    u.top.coordinate = hintSaturate(int64_t(u.top.coordinate) + topRaise);
    u.bottom.device = hintScaled(u.bottom.coordinate, scale_);
    u.top.device = hintScaled(u.top.coordinate, scale_);
    return u;
  };
  // The device move of a unit a zone captures, or false.
  const auto capture = [&](const Unit& u, int32_t& move) {
    // The first matching zone wins, so the order in which the zones were added is their priority.
    for (uint32_t z = 0; z < zones.count; ++z) {
      const BlueZone& zone = zones.zones[z];
      const bool usable = zone.isTop ? u.hasTop : u.hasBottom;
      if (!usable) continue;
      const HintEdge& e = zone.isTop ? u.top : u.bottom;
      if (int64_t(e.coordinate) < int64_t(zone.bottom) - zones.blueFuzz ||
          int64_t(e.coordinate) > int64_t(zone.top) + zones.blueFuzz)
        continue;
      int32_t target;
      if (zones.suppressOvershoot) {
        target = zone.deviceFlat;
      } else if (zone.isTop) {
        // Overshoot is measured from the zone's own edge, not from flat, which may be a family
        // value. With a zone starting at 500 and blueShift 7, an edge at 505 is simply rounded,
        // while one at 512 lands at least a pixel above deviceFlat.
        target = int64_t(e.coordinate) - zone.bottom < zones.blueShift
                     ? hintRound(e.device)
                     : std::max(hintRound(e.device), hintSaturate(int64_t(zone.deviceFlat) + kHintPixel));
      } else {
        target = int64_t(zone.top) - e.coordinate < zones.blueShift
                     ? hintRound(e.device)
                     : std::min(hintRound(e.device), hintSaturate(int64_t(zone.deviceFlat) - kHintPixel));
      }
      move = hintSaturate(int64_t(target) - e.device);
      return true;
    }
    return false;
  };
  const auto place = [&](Unit u, bool captured, int32_t move) {
    if (captured) {
      // Both edges take the same move, which keeps the stem's width; kCaptured makes fitToGrid
      // leave them there.
      u.bottom.device = hintSaturate(int64_t(u.bottom.device) + move);
      u.top.device = hintSaturate(int64_t(u.top.device) + move);
      u.bottom.flags |= kCaptured;
      u.top.flags |= kCaptured;
    }
    if (u.hasBottom && u.hasTop) return insert(u.bottom, u.top, true);
    return insert(u.hasBottom ? u.bottom : u.top, {}, false);
  };
  bool placed[kCharstringMaxStems] = {};
  const uint32_t n = std::min(stemCount, kCharstringMaxStems);
  // Captured stems go in first because insert refuses whatever conflicts with edges already
  // present.
  for (uint32_t i = 0; i < n; ++i) {
    int32_t move = 0;
    const Unit u = unitOf(stems[i]);
    if (active(i) && capture(u, move)) {
      place(u, true, move);
      // Set even when insert refused the stem, so the second pass doesn't retry it uncaptured.
      placed[i] = true;
    }
  }
  for (uint32_t i = 0; i < n; ++i)
    if (active(i) && !placed[i]) place(unitOf(stems[i]), false, 0);
  fitToGrid();
  computeScales();
}

bool HintMap::insert(HintEdge bottom, HintEdge top, bool pair) {
  uint32_t at = 0;
  while (at < count_ && edges_[at].coordinate < bottom.coordinate) ++at;
  if (at < count_) {
    const HintEdge& next = edges_[at];
    if (next.coordinate == bottom.coordinate) return false;       // the same edge again
    if (pair && next.coordinate <= top.coordinate) return false;  // it would enclose an edge
    if (next.flags & kPairTop) return false;                      // inside a stem
  }
  const uint32_t added = pair ? 2 : 1;
  const int32_t highest = pair ? top.device : bottom.device;
  // Device order is checked as well, since a capture may have moved edges past their neighbours.
  // Equal positions are allowed.
  if (at > 0 && edges_[at - 1].device > bottom.device) return false;
  if (at < count_ && edges_[at].device < highest) return false;
  if (count_ + added > 2 * kCharstringMaxStems) return false;
  // Copies from the end down so that no edge is overwritten before it has moved.
  for (uint32_t i = count_; i > at; --i) edges_[i - 1 + added] = edges_[i - 1];
  edges_[at] = bottom;
  if (pair) edges_[at + 1] = top;
  count_ += added;
  return true;
}

// Works upwards, so a unit is compared with a lower neighbour already in its final place and an
// upper one that may still move.
void HintMap::fitToGrid() {
  for (uint32_t i = 0; i < count_;) {
    const uint32_t size = (edges_[i].flags & kPairBottom) && i + 1 < count_ ? 2 : 1;
    const uint32_t topIndex = i + size - 1;
    if (edges_[i].flags & kCaptured) {
      i += size;
      continue;
    }
    int32_t down = kHintPixel, up = kHintPixel;
    for (uint32_t k = i; k <= topIndex; ++k) {
      const int32_t f = hintFraction(edges_[k].device);
      // The smallest moves that put one edge of the unit on a pixel. Edges at 2.3 and 4.6 give
      // down 0.3 and up 0.4, so with free space the stem moves to 2.0 and 4.3.
      down = std::min(down, f);
      up = std::min(up, f == 0 ? 0 : kHintPixel - f);
    }
    const bool hasNext = topIndex + 1 < count_, hasPrevious = i > 0;
    const int64_t bottom = edges_[i].device, top = edges_[topIndex].device;
    int32_t move;
    if (hasNext && edges_[topIndex + 1].device < top + up) {
      // No room above: go down, or stay put if that would cross the edge below.
      move = !hasPrevious || bottom - down >= edges_[i - 1].device ? -down : 0;
    } else if (hasPrevious && bottom - down < edges_[i - 1].device) {
      move = up;
    } else {
      move = up <= down ? up : -down;
    }
    for (uint32_t k = i; k <= topIndex; ++k)
      edges_[k].device = hintSaturate(int64_t(edges_[k].device) + move);
    i += size;
  }
}

void HintMap::computeScales() {
  for (uint32_t i = 0; i < count_; ++i) {
    edges_[i].scale = scale_;
    // The last edge keeps the plain scale for what lies above it. The inequality avoids dividing
    // by zero for a stem of zero width.
    if (i + 1 < count_ && edges_[i + 1].coordinate != edges_[i].coordinate) {
      const int64_t device = int64_t(edges_[i + 1].device) - edges_[i].device;
      const int64_t character = int64_t(edges_[i + 1].coordinate) - edges_[i].coordinate;
      edges_[i].scale = hintSaturate((device * 65536 + character / 2) / character);
    }
  }
}

int32_t HintMap::map(int32_t y) {
  if (count_ == 0) return hintScaled(y, scale_);
  if (y < edges_[0].coordinate)
    return hintSaturate(edges_[0].device + int64_t(hintScaled(int64_t(y) - edges_[0].coordinate, scale_)));
  // Resumes at the interval of the previous call, which saves the search when successive points
  // lie close together or rise. A lower y restarts from the first edge. This write to last_ means
  // concurrent calls can't share a map.
  uint32_t i = last_ < count_ ? last_ : 0;
  if (edges_[i].coordinate > y) i = 0;
  while (i + 1 < count_ && edges_[i + 1].coordinate <= y) ++i;
  last_ = i;
  return hintSaturate(edges_[i].device +
                      int64_t(hintScaled(int64_t(y) - edges_[i].coordinate, edges_[i].scale)));
}

}  // namespace cts
