// Vertical hinting of CFF outlines: the blue zones of a Private DICT at one
// y scale, and the hint map that moves the edges of a glyph's horizontal
// stems to the pixel grid (captured edges to their zone, the rest by the
// smaller move that keeps their order) and maps every y coordinate through
// the moved edges. Coordinates are 16.16: character space in font units,
// device space in pixels; scales are device pixels per font unit.
//
// Invariant: the map's edges are sorted by character coordinate and their
// device coordinates never decrease, so the mapping is monotonic; a pair
// whose insertion would break that is left out.
#pragma once

#include <cstdint>

#include "text/engine/cff/Charstring.h"

namespace cts {

struct BlueZone {
  int32_t bottom, top;  // character space
  int32_t flat;         // a bottom zone's top, a top zone's bottom, or the family value near it
  int32_t deviceFlat;   // the flat edge in device space, on a whole pixel
  bool isTop;
};

struct BlueZones {
  BlueZone zones[12];
  uint32_t count = 0;
  int32_t scale = 0;  // the y scale they were made for
  int32_t blueShift = 0, blueFuzz = 0;
  bool suppressOvershoot = false;
};

// The zones of the Private DICT's BlueValues and OtherBlues at y scale s,
// their flat edges moved to the family values within a pixel. Stem
// darkening raises the outline's tops by topRaise (twice its y amount, in
// font units), so the top zones and their family values rise with them.
void FCM_BuildBlueZones(BlueZones& zones, const FCM_CffPrivate& priv, int32_t scale, int32_t topRaise = 0);

struct HintEdge {
  int32_t coordinate;  // character space
  int32_t device;
  int32_t scale;  // device per character unit from this edge to the next
  uint8_t flags;
};
enum HintEdgeFlag : uint8_t {
  kGhostBottom = 1,
  kGhostTop = 2,
  kPairBottom = 4,
  kPairTop = 8,
  kCaptured = 0x10,
};

class HintMap {
 public:
  // Builds the map from the horizontal stems that the mask turns on (every
  // stem without a mask) at the zones' scale; top edges rise by topRaise
  // (stem darkening, as the zones).
  void build(const BlueZones& zones, const FCM_Stem* stems, uint32_t stemCount, const uint8_t* mask,
             uint32_t maskBits, int32_t topRaise = 0);
  // y (character space) in device space; without edges, y times the scale.
  int32_t map(int32_t y);
  uint32_t edgeCount() const { return count_; }
  const HintEdge& edge(uint32_t i) const { return edges_[i]; }

 private:
  bool insert(HintEdge bottom, HintEdge top, bool pair);
  void fitToGrid();
  void computeScales();

  HintEdge edges_[2 * kCharstringMaxStems];
  uint32_t count_ = 0;
  uint32_t last_ = 0;
  int32_t scale_ = 0;
};

}  // namespace cts
