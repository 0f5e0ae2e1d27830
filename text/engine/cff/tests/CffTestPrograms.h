// Hand-made compact font programs for the charstring tests and the
// charstring fuzzer: INDEX and DICT encodings and a name-keyed program of
// given glyphs and local subroutines, laid out with fixed-size DICT numbers
// so every offset is known before the bytes are.
#pragma once

#include <cstdint>
#include <vector>

namespace cts::cfftest {

using Code = std::vector<uint8_t>;

inline constexpr const char* kTermesPath =
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";
inline constexpr const char* kNotoCjkPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The every-glyph tests check every glyph in the default build; under the
// address sanitizer, every 16th of a large font (Noto Sans CJK's 65,535) and
// still every glyph of a small one, so they stay seconds long there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr uint32_t kSanitizedSampling = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr uint32_t kSanitizedSampling = 16;
#else
inline constexpr uint32_t kSanitizedSampling = 1;
#endif
#else
inline constexpr uint32_t kSanitizedSampling = 1;
#endif
// The step between the glyphs a test checks of a font of count glyphs, for
// a test that takes every step-th glyph of a large font in the default build.
inline uint32_t glyphStep(uint32_t count, uint32_t step = 1) {
  return count > 2000 ? step * kSanitizedSampling : 1;
}

// Charstring operators the hand-made glyphs use.
inline constexpr uint8_t kHstem = 1, kRlineto = 5, kEndchar = 14, kRmoveto = 21;

inline Code num(int32_t v) {  // the 5-byte DICT integer, so layouts have fixed sizes
  return {29, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Code operator+(Code a, const Code& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Code index(const std::vector<Code>& items) {
  if (items.empty()) return {0, 0};
  Code out{uint8_t(items.size() >> 8), uint8_t(items.size()), 4};
  uint32_t offset = 1;
  auto put = [&](uint32_t v) {
    out = out + Code{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  put(offset);
  for (const Code& c : items) put(offset += uint32_t(c.size()));
  for (const Code& c : items) out = out + c;
  return out;
}
inline Code csInt(int32_t v) { return {28, uint8_t(v >> 8), uint8_t(v)}; }

// A name-keyed program: header, Name, Top DICT, String, global Subrs,
// CharStrings, Private DICT (with the extra operators given) and local Subrs.
inline Code program(const std::vector<Code>& glyphs, const std::vector<Code>& subrs,
                    const Code& privateExtra = {}, const Code& topExtra = {}, uint32_t names = 1) {
  const Code header{1, 0, 4, 4};
  const Code nameIndex = index(std::vector<Code>(names, Code{'A'}));
  const Code strings = index({});
  const Code gsubrs = index({});
  const Code charStrings = index(glyphs);
  const Code privateBody = privateExtra + num(0) + Code{20};  // defaultWidthX 0
  const Code privateDict =
      privateBody + (subrs.empty() ? Code{} : num(int32_t(privateBody.size() + 6)) + Code{19});
  const uint32_t topSize = 5 + 1 + 5 + 5 + 1 + uint32_t(topExtra.size());
  const Code topIndexSize = index({Code(topSize, 0)});
  const uint32_t charStringsAt =
      uint32_t(header.size() + nameIndex.size() + topIndexSize.size() + strings.size() + gsubrs.size());
  const uint32_t privateAt = charStringsAt + uint32_t(charStrings.size());
  const Code top = topExtra + num(int32_t(charStringsAt)) + Code{17} + num(int32_t(privateDict.size())) +
                   num(int32_t(privateAt)) + Code{18};
  return header + nameIndex + index({top}) + strings + gsubrs + charStrings + privateDict +
         (subrs.empty() ? Code{} : index(subrs));
}

// The real-number DICT operand of the nibbles given, ended by 0xF.
inline Code real(std::initializer_list<uint8_t> nibbles) {
  Code out{30};
  std::vector<uint8_t> n(nibbles);
  n.push_back(0xF);
  if (n.size() % 2) n.push_back(0xF);
  for (size_t i = 0; i < n.size(); i += 2) out.push_back(uint8_t(n[i] << 4 | n[i + 1]));
  return out;
}

// The Top DICT's FontMatrix 1/1024 (exact in every fixed-point form): 12
// pixels to the em is exactly 768/65536 pixel to the unit.
inline Code fontMatrix1024() {
  const Code k = real({0xA, 0, 0, 0, 9, 7, 6, 5, 6, 2, 5});
  return k + num(0) + num(0) + k + num(0) + num(0) + Code{12, 7};
}

}  // namespace cts::cfftest
