// Test helpers of the font engine: a heap-backed memory services record, a
// small sfnt writer for hand-made fonts, and big-endian byte builders.
//
// Invariant: every font a test builds lives in a heap block of exactly its
// size, so a read past the end is an address-sanitizer report, not luck.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/engine/font/Font.h"

namespace cts::test {

struct HeapServices {
  MemoryServices services{&allocate, &reallocate, &release};
  size_t live = 0;
  // Allocations left before the services start failing; -1 never fails.
  long failAfter = -1;

  static HeapServices& self(MemoryServices* s) { return *reinterpret_cast<HeapServices*>(s); }
  static void* allocate(MemoryServices* s, size_t size) {
    HeapServices& h = self(s);
    if (h.failAfter == 0) return nullptr;
    if (h.failAfter > 0) --h.failAfter;
    ++h.live;
    return std::malloc(size);
  }
  static void* reallocate(MemoryServices* s, void* block, size_t size) {
    if (block == nullptr) return allocate(s, size);
    return std::realloc(block, size);
  }
  static void release(MemoryServices* s, void* block) {
    if (block == nullptr) return;
    --self(s).live;
    std::free(block);
  }
};

// Big-endian bytes.
struct Bytes {
  std::vector<uint8_t> data;
  Bytes& u8(uint32_t v) {
    data.push_back(uint8_t(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Bytes& u24(uint32_t v) { return u8(v >> 16).u16(v); }
  Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Bytes& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
  Bytes& append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& zeros(size_t n) {
    data.resize(data.size() + n);
    return *this;
  }
  size_t size() const { return data.size(); }
  void put16(size_t at, uint32_t v) {
    data[at] = uint8_t(v >> 8);
    data[at + 1] = uint8_t(v);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v);
  }
};

// A 'head' table with units per em, the font box and indexToLocFormat.
inline std::vector<uint8_t> headTable(uint32_t unitsPerEm = 1000, int16_t xMin = -10, int16_t yMin = -200,
                                      int16_t xMax = 900, int16_t yMax = 800, uint32_t locFormat = 0) {
  Bytes b;
  b.u16(1).u16(0).u32(0x10000).u32(0).u32(0x5f0f3cf5).u16(0x000b).u16(unitsPerEm).zeros(16);
  b.u16(uint16_t(xMin)).u16(uint16_t(yMin)).u16(uint16_t(xMax)).u16(uint16_t(yMax));
  b.u16(0).u16(8).u16(2).u16(locFormat).u16(0);
  return b.data;
}

// A 'hhea' (or 'vhea') table with the line metrics and the long metric count.
inline std::vector<uint8_t> hheaTable(int16_t ascender, int16_t descender, int16_t lineGap,
                                      uint32_t longCount, uint32_t version = 0x10000) {
  Bytes b;
  b.u32(version)
      .u16(uint16_t(ascender))
      .u16(uint16_t(descender))
      .u16(uint16_t(lineGap))
      .zeros(24)
      .u16(longCount);
  return b.data;
}

// An 'OS/2' version 0 table with the typographic metrics; the other values
// are their offsets (so a test sees which word a field came from).
inline std::vector<uint8_t> os2Table(int16_t typoAscender, int16_t typoDescender, int16_t typoLineGap) {
  Bytes b;
  b.u16(0);
  for (uint32_t at = 2; at < 68; at += 2) b.u16(at);
  b.u16(uint16_t(typoAscender)).u16(uint16_t(typoDescender)).u16(uint16_t(typoLineGap)).u16(0).u16(0);
  return b.data;
}

// A 'cmap' table over the given (platform, encoding, subtable) records.
struct CmapRecord {
  uint16_t platform;
  uint16_t encoding;
  std::vector<uint8_t> subtable;
};
inline std::vector<uint8_t> cmapTable(const std::vector<CmapRecord>& records) {
  Bytes b;
  b.u16(0).u16(uint32_t(records.size()));
  uint32_t offset = 4 + 8 * uint32_t(records.size());
  for (const auto& r : records) {
    b.u16(r.platform).u16(r.encoding).u32(offset);
    offset += uint32_t(r.subtable.size());
  }
  for (const auto& r : records) b.append(r.subtable);
  return b.data;
}

// A format 0 subtable mapping each code c to glyphs[c].
inline std::vector<uint8_t> cmapFormat0(const std::map<uint32_t, uint8_t>& glyphs) {
  Bytes b;
  b.u16(0).u16(262).u16(0);
  for (uint32_t c = 0; c < 256; ++c) b.u8(glyphs.count(c) ? glyphs.at(c) : 0);
  return b.data;
}

struct Segment {
  uint16_t start, end;
  int16_t idDelta;
  std::vector<uint16_t> glyphs;  // non-empty: mapped through idRangeOffset
};
// A format 4 subtable; the caller adds the closing 0xFFFF segment.
inline std::vector<uint8_t> cmapFormat4(const std::vector<Segment>& segments) {
  const uint32_t n = uint32_t(segments.size());
  Bytes b;
  b.u16(4).u16(0).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  for (const auto& s : segments) b.u16(s.end);
  b.u16(0);
  for (const auto& s : segments) b.u16(s.start);
  for (const auto& s : segments) b.u16(uint16_t(s.idDelta));
  uint32_t glyphAt = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (segments[i].glyphs.empty()) {
      b.u16(0);
      continue;
    }
    // From this idRangeOffset word to the glyph array after the table.
    b.u16(2 * (n - i) + 2 * glyphAt);
    glyphAt += uint32_t(segments[i].glyphs.size());
  }
  for (const auto& s : segments)
    for (uint16_t g : s.glyphs) b.u16(g);
  b.put16(2, uint32_t(b.size()));
  return b.data;
}

struct Group {
  uint32_t start, end, glyph;
};
// A format 12 (or, with format 8's header, 8) subtable of groups.
inline std::vector<uint8_t> cmapFormat12(const std::vector<Group>& groups) {
  Bytes b;
  b.u16(12).u16(0).u32(16 + 12 * uint32_t(groups.size())).u32(0).u32(uint32_t(groups.size()));
  for (const auto& g : groups) b.u32(g.start).u32(g.end).u32(g.glyph);
  return b.data;
}

// Packs tables (tag order as given) into one sfnt, each 4-aligned.
inline std::vector<uint8_t> buildFont(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables,
                                      uint32_t version = 0x10000) {
  Bytes b;
  const uint32_t n = uint32_t(tables.size());
  b.u32(version).u16(n).u16(0).u16(0).u16(0);
  uint32_t offset = 12 + 16 * n;
  for (const auto& [tag, data] : tables) {
    b.tag(tag.c_str()).u32(0).u32(offset).u32(uint32_t(data.size()));
    offset += (uint32_t(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    b.append(data);
    b.zeros(((data.size() + 3) & ~size_t(3)) - data.size());
  }
  return b.data;
}

// A minimal font: 'head' and a (3, 1) cmap mapping 'A' to glyph 1, plus
// extra tables.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> minimalTables() {
  return {{"cmap", cmapTable({{3, 1, cmapFormat4({{65, 65, -64, {}}, {0xffff, 0xffff, 1, {}}})}})},
          {"head", headTable()}};
}

using Tables = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The minimal font's tables followed by extra ones.
inline Tables withTables(const Tables& extra) {
  Tables tables = minimalTables();
  tables.insert(tables.end(), extra.begin(), extra.end());
  return tables;
}

// An open font over bytes the fixture keeps in an exactly sized block.
struct OpenFont {
  HeapServices heap;
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  Status status = 0;
  FCM_FontSource* source = nullptr;
  ZVS_FCM_Font_* font = nullptr;

  explicit OpenFont(const std::vector<uint8_t>& fontBytes, uint32_t index = 0)
      : bytes(new uint8_t[fontBytes.size()]), size(fontBytes.size()) {
    std::copy(fontBytes.begin(), fontBytes.end(), bytes.get());
    source = FCM_NewMemorySource(&heap.services, status, bytes.get(), uint32_t(size), 0);
    if (source != nullptr) font = FCM_NewFont(&heap.services, status, source, index);
  }
  ~OpenFont() {
    FCM_FreeFont(font);
    if (source != nullptr) source->destroy(source);
  }
  OpenFont(const OpenFont&) = delete;
  OpenFont& operator=(const OpenFont&) = delete;
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return data;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  std::fclose(file);
  return data;
}

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

}  // namespace cts::test
