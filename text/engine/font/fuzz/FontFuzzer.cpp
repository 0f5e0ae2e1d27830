// libFuzzer target: font creation over arbitrary bytes, then character
// lookups, metrics, kerning, the tool-version test and the substitution and
// positioning features of whatever font comes out. Every read must stay
// inside the input, and every application must end in bounded time. The
// custom mutator spends half its mutations inside the 'GSUB', 'GPOS' and
// 'GDEF' tables of the input (their lengths kept), where libFuzzer's own
// mutations of a whole font rarely land.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "text/engine/font/Font.h"
#include "text/engine/font/LayoutTables.h"
#include "text/engine/layout/RunBuffer.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

int visit(uint32_t, uint32_t, int, void*) { return 1; }

constexpr uint32_t tagOf(const char (&t)[5]) { return cts::fontTag(t[0], t[1], t[2], t[3]); }

uint32_t glyphCode(const char16_t* text, int32_t* position, int32_t) { return text[(*position)++]; }

// Both tables' features over a run of glyphs 0 to 11 twice, left to right
// and right to left. The run is short: a hostile font may spend the whole
// work budget, which grows with the run.
void applyFeatures(cts::MemoryServices& memory, cts::ZVS_FCM_Font_* font) {
  static const uint32_t kTags[] = {tagOf("ccmp"), tagOf("liga"), tagOf("clig"), tagOf("calt"), tagOf("rlig"),
                                   tagOf("kern"), tagOf("mark"), tagOf("mkmk"), tagOf("curs"), tagOf("test"),
                                   tagOf("ss01"), tagOf("vert"), tagOf("locl"), tagOf("smcp")};
  char16_t glyphs[24];
  for (int i = 0; i < 24; ++i) glyphs[i] = char16_t(i % 12);
  for (uint32_t level : {0u, 1u}) {
    cts::Status status = 0;
    cts::RunBuffer* run = cts::newRunBuffer(memory, status);
    if (run == nullptr) return;
    cts::appendText(*run, glyphs, 0, 24, &glyphCode, 0);
    for (int64_t i = 0; i < run->count; ++i) {
      cts::setKind(*run, i, cts::kGlyphEntry);
      cts::setEntryField(*run, i, cts::kLevelField, level);
      run->entries[i].advance = 500;
    }
    for (uint32_t table : {cts::kGsubTag, cts::kGposTag}) {
      const int64_t n = run->count;
      cts::FCM_ApplyFeatures(font, table, level == 0 ? tagOf("latn") : tagOf("arab"), tagOf("dflt"), kTags,
                             int64_t(std::size(kTags)), *run, 0, n, 0, n, nullptr);
    }
    cts::freeRunBuffer(run);
  }
  cts::Status status = 0;
  int32_t carets[8];
  for (uint32_t glyph = 0; glyph < 24; ++glyph) cts::FCM_GetLigatureCarets(status, font, glyph, carets, 8);
}

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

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
    applyFeatures(memory, font);
    cts::FCM_FreeFont(font);
  }
  if (source != nullptr) source->destroy(source);
  std::free(bytes);
  return 0;
}

// Mutates the bytes of one layout table in place when the input is a single
// font that has them; otherwise, and every other time, the whole input.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  if ((seed & 1) == 0 || size < 12) return LLVMFuzzerMutate(data, size, maxSize);
  const size_t tables = size_t(data[4]) << 8 | data[5];
  struct Span {
    size_t offset, length;
  } spans[3];
  size_t found = 0;
  for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= size && found < 3; ++i) {
    const uint8_t* record = data + 12 + 16 * i;
    const uint32_t tag = bigEndian32(record);
    if (tag != cts::kGsubTag && tag != cts::kGposTag && tag != tagOf("GDEF")) continue;
    const size_t offset = bigEndian32(record + 8);
    const size_t length = bigEndian32(record + 12);
    if (offset < size && length != 0 && length <= size - offset) spans[found++] = {offset, length};
  }
  if (found == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const Span span = spans[(seed >> 1) % found];
  // The table's own bytes are mutated at their length, so every other
  // table record stays valid.
  const size_t mutated = LLVMFuzzerMutate(data + span.offset, span.length, span.length);
  if (mutated < span.length) std::memset(data + span.offset + mutated, 0, span.length - mutated);
  return size;
}
