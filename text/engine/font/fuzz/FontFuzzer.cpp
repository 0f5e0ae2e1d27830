// libFuzzer target: font creation over arbitrary bytes, then character
// lookups, metrics, kerning and the tool-version test of whatever font comes
// out. Every read must stay inside the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "text/engine/font/Font.h"

namespace {

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

int visit(uint32_t, uint32_t, int, void*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  // An exactly sized copy, so a read past the input is a sanitizer report.
  auto* bytes = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(bytes, data, size);
  cts::Status status = 0;
  uint32_t count = 0;
  cts::FCM_FontSource* source = cts::FCM_NewMemorySource(&memory, status, bytes, uint32_t(size), 0, &count);
  for (uint32_t index = 0; source != nullptr && index < 2 && index < count; ++index) {
    status = 0;
    cts::ZVS_FCM_Font_* font = cts::FCM_NewFont(&memory, status, source, index);
    if (font == nullptr) continue;
    cts::Status query = 0;
    for (uint32_t code :
         {0u, 0x20u, 0x41u, 0xffu, 0x100u, 0x4e00u, 0xfffeu, 0xffffu, 0x10000u, 0x1f600u, 0x10ffffu})
      cts::FCM_GetGlyphForChar(query, font, code);
    cts::FCM_EnumerateGlyphVariations(query, font, 0x41, &visit, nullptr);
    for (uint32_t glyph = 0; glyph < 40; ++glyph) {
      int32_t x, y;
      cts::FCM_GetAdvance(query, font, glyph);
      cts::FCM_GetLeftSideBearing(query, font, glyph);
      cts::FCM_GetVerticalOrigin(query, font, glyph);
      cts::FCM_GetDeviceAdvance(query, font, glyph, 16);
      cts::FCM_GetKerning(query, font, int32_t(glyph), int32_t(glyph + 1), &x, &y);
    }
    cts::FCM_TestToolVersion(font);
    cts::FCM_FreeFont(font);
  }
  if (source != nullptr) source->destroy(source);
  std::free(bytes);
  return 0;
}
