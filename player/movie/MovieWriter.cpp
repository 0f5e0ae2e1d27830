// The movie data writer: growth in steps (twice the capacity up to 64 KB,
// then 64 KB at a time, at least 256, the need plus 1024 when a step falls
// short), tag headers written back once a tag's length is known, and the
// RECT and straight-edge records.
#include "player/movie/MovieWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace player {

namespace {

constexpr int32_t kShortHeader = 2, kLongHeader = 6;
constexpr int64_t kGrowthStep = 0x10000;

}  // namespace

int32_t magnitudeBits(int64_t value) {
  uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  int32_t bits = 0;
  for (; magnitude; magnitude >>= 1) ++bits;
  return bits;
}

MovieWriter::~MovieWriter() { std::free(buffer); }

bool MovieWriter::reserve(int32_t n) {
  const int64_t need = int64_t{length} + std::max(n, 0);
  if (need <= capacity) return true;
  int64_t grown = capacity > kGrowthStep ? int64_t{capacity} + kGrowthStep : int64_t{capacity} * 2;
  grown = std::max<int64_t>(grown, 256);
  if (grown < need) grown = need + 1024;
  if (grown > INT32_MAX) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown)));
  if (!block) return false;
  if (length > 0) std::memcpy(block, buffer, static_cast<size_t>(length));
  std::free(buffer);
  buffer = block;
  capacity = static_cast<int32_t>(grown);
  return true;
}

void MovieWriter::append(uint8_t byte) {
  if (reserve(1)) buffer[length++] = byte;
}

void MovieWriter::writeByte(uint32_t value) { append(static_cast<uint8_t>(value)); }

void MovieWriter::writeU16(uint32_t value) {
  if (!reserve(2)) return;
  buffer[length++] = static_cast<uint8_t>(value);
  buffer[length++] = static_cast<uint8_t>(value >> 8);
}

void MovieWriter::writeU32(uint32_t value) {
  if (!reserve(4)) return;
  for (int i = 0; i < 4; ++i) buffer[length++] = static_cast<uint8_t>(value >> (8 * i));
}

void MovieWriter::writeBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > INT32_MAX || !reserve(static_cast<int32_t>(bytes.size()))) return;
  std::memcpy(buffer + length, bytes.data(), bytes.size());
  length += static_cast<int32_t>(bytes.size());
}

void MovieWriter::writeBits(int32_t value, int32_t n) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int32_t i = std::min(n, 32) - 1; i >= 0; --i) {
    --bitsFree;
    bitBuffer |= static_cast<int32_t>(((bits >> i) & 1) << bitsFree);
    if (bitsFree == 0) {
      append(static_cast<uint8_t>(bitBuffer));
      beginBits();
    }
  }
}

void MovieWriter::endBits() {
  if (bitsFree <= 7) append(static_cast<uint8_t>(bitBuffer));
  beginBits();
}

void MovieWriter::beginTag(int32_t code, bool longForm) {
  tagCode = code;
  tagStart = length;
  longTag = longForm ? 1 : 0;
  for (int i = 0; i < (longForm ? kLongHeader : kShortHeader); ++i) append(0);
}

void MovieWriter::endTag() {
  const int32_t end = length;
  if (longTag) {
    length = tagStart;
    writeU16(static_cast<uint32_t>(tagCode) * 64 + 63);
    writeU32(static_cast<uint32_t>(end - tagStart - kLongHeader));
  } else {
    length = tagStart;
    writeU16(static_cast<uint32_t>(end - tagStart - kShortHeader) | static_cast<uint32_t>(tagCode) << 6);
  }
  length = end;
  tagCode = 0;
}

void MovieWriter::writeRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  beginBits();
  const int32_t widest =
      std::max({magnitudeBits(xmin), magnitudeBits(xmax), magnitudeBits(ymin), magnitudeBits(ymax)});
  const int32_t n = std::max(widest + 1, 15);
  writeBits(n, 5);
  for (int32_t value : {xmin, xmax, ymin, ymax}) writeBits(value, n);
  if (bitsFree <= 7) append(static_cast<uint8_t>(bitBuffer));
}

// A field of at least 2 bits: a zero delta still takes a valid field size.
void MovieWriter::writeStraightEdge(int32_t delta, bool vertical) {
  const int32_t n = std::max(magnitudeBits(delta) + 1, 2);
  writeBits(1, 1);
  writeBits(1, 1);
  writeBits(n - 2, 4);
  writeBits(0, 1);
  writeBits(vertical ? 1 : 0, 1);
  writeBits(delta, n);
}

void MovieWriter::patchU16(int32_t at, uint32_t value) {
  if (at < 0 || at + 2 > length) return;
  buffer[at] = static_cast<uint8_t>(value);
  buffer[at + 1] = static_cast<uint8_t>(value >> 8);
}

void MovieWriter::patchU32(int32_t at, uint32_t value) {
  if (at < 0 || at + 4 > length) return;
  for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace player
