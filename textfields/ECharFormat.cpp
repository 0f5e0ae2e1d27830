// The character format's setters, equality and copy.
#include "textfields/ECharFormat.h"

#include <algorithm>
#include <cstring>

#include "render/geometry/Geometry.h"

namespace text {

namespace {

// The length of text cut to at most limit bytes; with onCharacter the cut
// moves back so that no UTF-8 sequence is split.
size_t cutLength(const char* text, size_t limit, bool onCharacter) {
  const size_t length = std::strlen(text);
  if (length <= limit) return length;
  size_t cut = limit;
  if (onCharacter) {
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return cut;
}

bool asciiEqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(*a) != lower(*b)) return false;
    if (!*a) return true;
  }
}

// Byte equality where a string without buffer equals the empty string.
bool sameText(const player::PlumoString& a, const player::PlumoString& b) {
  const char* x = a.c_str() ? a.c_str() : "";
  const char* y = b.c_str() ? b.c_str() : "";
  return std::strcmp(x, y) == 0;
}

// The copy PlumoString::assign makes, skipped when into holds it already:
// a device that selects the formats of a text by turns copies no name.
void copyText(player::PlumoString& into, const player::PlumoString& from) {
  const char* held = into.c_str();
  const char* wanted = from.c_str();
  if (!held && !wanted) return;
  if (held && wanted && std::strcmp(held, wanted) == 0 && size_t(into.length()) == std::strlen(held)) return;
  into.assign(from);
}

void storeName(ECharFormat* format, const char* name, int32_t movieVersion) {
  format->fontNameAnsi.clear();
  format->fontNameUtf8.clear();
  if (!name) return;
  const bool utf8 = movieVersion > 5;
  player::PlumoString& into = utf8 ? format->fontNameUtf8 : format->fontNameAnsi;
  into.assignPrefix(name, cutLength(name, ECharFormat::kNameLimit, utf8));
}

}  // namespace

void ECharFormat::setFontName(const char* name, int32_t movieVersion) {
  storeName(this, name, movieVersion);
  invalidateMetrics();
}

void ECharFormat::invalidateMetrics() {
  ascent = descent = midHeight = kNoMetric;
  flags &= ~kFormatMetricsCached;
}

void ECharFormat::setAll(const char* name, int32_t newHeight, uint32_t newFlags, player::SRGB newColor,
                         int32_t movieVersion) {
  storeName(this, name, movieVersion);
  height = newHeight;
  flags = newFlags;
  color = newColor;
  target[0] = 0;
  url.clear();
  extraText.clear();
  ascent = descent = midHeight = kNoMetric;
}

void ECharFormat::setURL(const char* text, bool keepWhole) {
  if (!text) text = "";
  url.assignPrefix(text, keepWhole ? std::strlen(text) : cutLength(text, kNameLimit, false));
  invalidateMetrics();
}

void ECharFormat::setTarget(const char* text) {
  std::memset(target, 0, sizeof target);
  if (text) std::strncpy(target, text, kTargetSize);
  target[kTargetSize - 1] = 0;
  invalidateMetrics();
}

bool ECharFormat::equals(const ECharFormat& other) const {
  return sameText(fontNameAnsi, other.fontNameAnsi) && sameText(fontNameUtf8, other.fontNameUtf8) &&
         sameText(url, other.url) && sameText(extraText, other.extraText) &&
         asciiEqualIgnoringCase(target, other.target) && height == other.height &&
         color.word() == other.color.word() && letterSpacing == other.letterSpacing &&
         (flags & ~kFormatMetricsCached) == (other.flags & ~kFormatMetricsCached);
}

void ECharFormat::assign(const ECharFormat& other) {
  if (&other == this) return;
  copyText(fontNameAnsi, other.fontNameAnsi);
  copyText(fontNameUtf8, other.fontNameUtf8);
  std::memcpy(target, other.target, sizeof target);
  copyText(url, other.url);
  copyText(extraText, other.extraText);
  flags = other.flags;
  color = other.color;
  height = other.height;
  letterSpacing = other.letterSpacing;
  ascent = other.ascent;
  descent = other.descent;
  midHeight = other.midHeight;
}

int32_t formatHeightForPoints(int32_t points) {
  const int64_t twips = std::clamp<int64_t>(int64_t(points) * 20, 20, 2540);
  return -int32_t(twips);
}

int32_t pointsOfHeight(int32_t height) { return height >= 0 ? height / 10 : int32_t(int64_t(height) / -20); }

int32_t twipsForPoints(double points) { return player::roundToInt(points * 20); }

}  // namespace text
