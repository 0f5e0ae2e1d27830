// A line's character array: insertion, overwrite and removal with the
// growth and shrink rules, the field's text length kept up to date.
#include "textfields/ELine.h"

#include <algorithm>
#include <cstring>

#include "textfields/FieldText.h"

namespace text {

ELine::~ELine() {
  if (owner) owner->lineLengthChanged(-length);
}

bool ELine::endsWithBreak() const { return length > 0 && isLineBreak(chars[size_t(length - 1)].code); }

void ELine::invalidateFrom(int32_t pos) {
  metricsValid = false;
  segments.reset();
  composed.reset();
  if (!measured) return;
  std::vector<MeasuredRun>& runs = measured->runs;
  const auto reached =
      std::find_if(runs.begin(), runs.end(), [&](const MeasuredRun& r) { return r.end >= pos; });
  runs.erase(reached, runs.end());
  if (runs.empty()) measured.reset();
}

void ELine::changeLength(int32_t newLength, int32_t changedFrom) {
  if (owner) owner->lineLengthChanged(newLength - length);
  length = newLength;
  invalidateFrom(changedFrom);
}

void ELine::insertChars(int32_t pos, const EChar* src, int32_t count, bool overwrite) {
  if (count <= 0 || !src) return;
  pos = std::clamp(pos, 0, length);
  const bool inPlace = overwrite && pos < length && !isLineBreak(chars[size_t(pos)].code);
  const int32_t newLength = inPlace ? std::max(pos + count, length) : length + count;
  if (newLength > capacity) {
    // Half as much again at least: a line that many insertions lengthen
    // (an HTML parse appends every run to the one line it lays out at its
    // end) is copied a bounded number of times a character.
    const int64_t wanted = std::max(int64_t(newLength) + kSlack, int64_t(capacity) * 3 / 2);
    const int32_t grown = int32_t(std::min<int64_t>(wanted, INT32_MAX));
    auto moved = std::make_unique<EChar[]>(size_t(grown));
    if (length) std::memcpy(moved.get(), chars.get(), sizeof(EChar) * size_t(length));
    chars = std::move(moved);
    capacity = grown;
  }
  EChar* at = chars.get() + pos;
  if (!inPlace) std::memmove(at + count, at, sizeof(EChar) * size_t(length - pos));
  std::memcpy(at, src, sizeof(EChar) * size_t(count));
  changeLength(newLength, pos);
}

void ELine::removeChars(int32_t pos, int32_t count) {
  if (pos < 0 || pos >= length || count <= 0) return;
  count = std::min(count, length - pos);
  const int32_t kept = length - count;
  const int32_t tail = length - pos - count;
  if (kept + kSlack < length / 2) {
    auto shrunk = std::make_unique<EChar[]>(size_t(kept + kSlack));
    std::memcpy(shrunk.get(), chars.get(), sizeof(EChar) * size_t(pos));
    std::memcpy(shrunk.get() + pos, chars.get() + pos + count, sizeof(EChar) * size_t(tail));
    chars = std::move(shrunk);
    capacity = kept + kSlack;
  } else {
    std::memmove(chars.get() + pos, chars.get() + pos + count, sizeof(EChar) * size_t(tail));
  }
  changeLength(kept, pos);
}

}  // namespace text
