// Shapes a text in one font as a layout does, for the tests that run a
// layout beside a field's drawing: the run buffer filled from the text,
// every entry in the font at 12 pixels, the paragraph analysed and shaped
// through the services' fallback table. The caller holds the core lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/RunBuffer.h"
#include "text/engine/layout/Shaping.h"
#include "text/engine/services/CoreServices.h"

namespace cts::test {

// The glyphs shaped; 0 when no buffer could be made.
inline int64_t shapeInFont(CoreServices* services, ZVS_FCM_Font_* font, std::u16string_view text) {
  Status status = 0;
  RunBuffer* buffer = newRunBuffer(services->memory, status);
  if (buffer == nullptr) return 0;
  appendText(*buffer, text.data(), 0, int32_t(text.size()), UCD_NextCodePoint, 0);
  for (int64_t i = 0; i < buffer->count; ++i) {
    buffer->entries[i].font = font;
    buffer->entries[i].fontSize = 12 * kLayoutUnitsPerPixel;
  }
  analyseParagraph(*buffer, 0, buffer->count, 0);
  const int64_t shaped = shapeParagraph(*buffer, 0, buffer->count, services->fallbackTable, 0);
  freeRunBuffer(buffer);
  return shaped;
}

}  // namespace cts::test
