// Outlines for the glyph core's tests, standing in for the ones the glyph
// renderer builds: a box, a kind, an em size, elements and packed hints.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "text/glyphcore/ADFGlyphPath.h"

namespace text::testing {

struct TestOutline {
  std::vector<ADFPathElement> elements;
  ADFOutline outline{};

  TestOutline(float xmin, float ymin, float xmax, float ymax, float emSize = 2048.0f) {
    outline.xmin = xmin, outline.ymin = ymin, outline.xmax = xmax, outline.ymax = ymax;
    outline.emSize = emSize;
  }
  TestOutline& stroke(float width) {
    outline.kind = kADFStrokeGlyph;
    outline.strokeWidth = width;
    return *this;
  }
  TestOutline& add(int32_t op, float x, float y, float cx = 0.0f, float cy = 0.0f) {
    elements.push_back(ADFPathElement{op, x, y, cx, cy});
    return *this;
  }
  // Hint words as the font analysis packs them, least significant byte first.
  TestOutline& hints(uint16_t anchorX, uint16_t anchorY, uint16_t sizeX, uint16_t sizeY, uint32_t flags) {
    const uint16_t words[4] = {anchorX, anchorY, sizeX, sizeY};
    for (int i = 0; i < 4; ++i) {
      outline.packedHints[2 * i] = uint8_t(words[i]);
      outline.packedHints[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    for (int i = 0; i < 4; ++i) outline.packedHints[8 + i] = uint8_t(flags >> (8 * i));
    return *this;
  }
  const ADFOutline* get() {
    outline.elementCount = int32_t(elements.size());
    outline.elements = elements.empty() ? nullptr : elements.data();
    return &outline;
  }
};

}  // namespace text::testing
