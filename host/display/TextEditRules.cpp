// The native editor's text, limit and placement rules. See TextEditRules.h.
#include "host/display/TextEditRules.h"

#include "base/UnicodeUtils.h"

namespace host {

// Cleans text into valid UTF-8 while counting its UTF-16 units, tests such counts against a length
// limit, and derives the editor's frame from a field's rectangle. Nothing is kept between calls.
EditorText editorTextOf(std::string_view bytes) {
  EditorText text;
  text.utf8.reserve(bytes.size());
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t index = 0;
  while (index < bytes.size()) {
    uint32_t value = 0;
    const size_t remaining = bytes.size() - index;
    int32_t length =
        base::utf8DecodeSequence(at + index, remaining > 4 ? 4 : int32_t(remaining), true, value);
    // Zero sends a surrogate down the replacement path, which steps one byte, so decoding resumes
    // at its second byte.
    if (length > 0 && (base::isHighSurrogate(value) || base::isLowSurrogate(value))) length = 0;
    if (length == 0) {
      text.utf8 += "\xEF\xBF\xBD";
      text.units += 1;
      index += 1;
      continue;
    }
    text.utf8.append(bytes.substr(index, size_t(length)));
    text.units += value > 0xFFFF ? 2 : 1;
    index += size_t(length);
  }
  return text;
}

bool allowsTextChange(int32_t maxChars, uint64_t currentUnits, uint32_t replaced, uint64_t replacementUnits) {
  if (maxChars <= 0) return true;
  // currentUnits + replacementUnits - replaced, with the replaced part
  // never more than the text has.
  const uint64_t kept = currentUnits > replaced ? currentUnits - replaced : 0;
  // Testing replacementUnits first keeps the subtraction from wrapping. With a limit of 10, 8
  // units and 3 replaced, 5 are kept: 5 new units pass, 6 fail.
  return replacementUnits <= uint64_t(maxChars) && kept <= uint64_t(maxChars) - replacementUnits;
}

ViewRect convertTwipsToPixels(const player::SRECT& twips, ViewPoint scale) {
  const float x = float(twips.xmin / 20) * scale.x, y = float(twips.ymin / 20) * scale.y;
  // The size is the difference of two truncated edges: at scale 1, 19 to 41 twips becomes 0 to 2,
  // width 2.
  return {x, y, scale.x * float(twips.xmax / 20) - x, scale.y * float(twips.ymax / 20) - y};
}

NativeEditorFrame nativeEditorFrame(const ViewRect& rect, float indent, bool multiline) {
  NativeEditorFrame placed;
  if (multiline) {
    placed.frame = rect;
    placed.leftMargin = 6 - indent;
    placed.insetTop = -7;
    placed.insetLeft = indent - 6;
    return placed;
  }
  const float edge = indent + 2;
  placed.frame = {rect.x + edge, rect.y + 1, rect.width - edge, rect.height - 1};
  // The narrowed width decides: a field 85 wide with indent 4 leaves 79, so mode 0.
  placed.clearButtonMode = placed.frame.width < kClearButtonMinimumWidth ? 0 : 3;
  return placed;
}

}  // namespace host
