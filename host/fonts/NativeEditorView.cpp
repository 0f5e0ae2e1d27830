// The native editor drawn over the stage. See NativeEditorView.h.
#include "host/fonts/NativeEditorView.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "base/UnicodeUtils.h"

namespace host {

namespace {

// The UTF-16 units of valid UTF-8 text as engine characters.
std::vector<text::EChar> charsOf(std::string_view utf8) {
  std::vector<text::EChar> chars;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    const int32_t length = base::utf8DecodeSequence(bytes + at, int32_t(utf8.size() - at), true, code);
    at += length > 0 ? size_t(length) : 1;
    if (code > 0xFFFF) {
      chars.push_back({char16_t(0xD800 + ((code - 0x10000) >> 10)), 0, 0});
      chars.push_back({char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)), 0, 0});
    } else {
      chars.push_back({char16_t(code), 0, 0});
    }
  }
  return chars;
}

}  // namespace

NativeEditorView::NativeEditorView(const TextEditController& editor, std::unique_ptr<ZVEDevice> device)
    : m_editor(editor), m_device(std::move(device)) {}

void NativeEditorView::drawOver(render::Canvas& canvas, const player::SRECT& area) {
  const HostTextEditor& editor = m_editor.editor();
  if (!editor.bound || editor.hidden || !m_device) return;
  const EditorLook& look = editor.look;
  const player::SRECT fieldPixels{
      int32_t(std::floor(look.field.x)), int32_t(std::ceil(look.field.x + look.field.width)),
      int32_t(std::floor(look.field.y)), int32_t(std::ceil(look.field.y + look.field.height))};
  if (fieldPixels.xmin >= fieldPixels.xmax || fieldPixels.ymin >= fieldPixels.ymax) return;
  player::SRECT clip;
  player::rectIntersect(area, fieldPixels, &clip);
  if (player::rectIsEmpty(clip)) return;

  ZVECharFormat format;
  const uint32_t style =
      (look.bold ? uint32_t(text::kFormatBold) : 0u) | (look.italic ? uint32_t(text::kFormatItalic) : 0u);
  format.setAll(look.family.c_str(), -int32_t(std::lround(look.pixelSize * 20)), style,
                player::SRGB::fromWord(look.color), look.movieVersion);
  text::EDrawContext context;
  context.canvas = &canvas;
  context.clipRect = &clip;
  m_device->beginDraw(&context);
  m_device->select(format, look.movieVersion);
  int32_t ascent = 0, descent = 0, size = 0;
  m_device->platformFontMetrics(&ascent, &descent, &size);

  const ShownEditorText shown = shownEditorText(editor);
  const std::string_view all = shown.utf8;
  const int32_t x = int32_t(std::lround(look.textOrigin().x));
  int32_t top = int32_t(std::lround(look.textOrigin().y));
  const player::SRGB colour = player::SRGB::fromWord(look.color);
  // The width of a stretch of the line's text.
  const auto widthOf = [&](std::string_view text) {
    const std::vector<text::EChar> chars = charsOf(text);
    return chars.empty() ? 0
                         : m_device->measureTextPlatform(chars.data(), int32_t(chars.size()),
                                                         look.movieVersion, nullptr);
  };
  // A word-wrapping editor breaks a paragraph's line after its last space
  // that fits the field's room (inside the gutters, after the indent), or
  // after its last character that fits when no space does, at least one.
  const float room = look.field.width - 4 - look.indent;
  const auto lineOf = [&](size_t at, size_t paragraphEnd) -> std::pair<size_t, size_t> {
    if (!look.wordWrap || float(widthOf(all.substr(at, paragraphEnd - at))) <= room)
      return {paragraphEnd, paragraphEnd};
    size_t fits = at, space = std::string_view::npos;
    for (size_t i = at; i < paragraphEnd;) {
      const size_t next = std::min(paragraphEnd, i + utf8SequenceLength(static_cast<unsigned char>(all[i])));
      if (float(widthOf(all.substr(at, next - at))) > room) break;
      if (all[i] == ' ') space = i;
      fits = i = next;
    }
    if (space != std::string_view::npos && space > at) return {space, space + 1};
    if (fits == at)
      fits = std::min(paragraphEnd, at + utf8SequenceLength(static_cast<unsigned char>(all[at])));
    return {fits, fits};
  };
  for (size_t at = 0;;) {
    size_t paragraphEnd = editor.multiline ? all.find('\n', at) : std::string_view::npos;
    if (paragraphEnd == std::string_view::npos) paragraphEnd = all.size();
    const auto [end, next] =
        editor.multiline ? lineOf(at, paragraphEnd) : std::pair{paragraphEnd, paragraphEnd};
    const int32_t baseline = top + ascent;
    const std::vector<text::EChar> chars = charsOf(all.substr(at, end - at));
    if (!chars.empty())
      m_device->drawTextPlatform(x, baseline, chars.data(), int32_t(chars.size()), colour, look.movieVersion);
    // The composition's part of the line, underlined a pixel below the baseline.
    const size_t from = std::max(shown.compositionBegin, at), to = std::min(shown.compositionEnd, end);
    if (from < to) {
      const int32_t left = x + widthOf(all.substr(at, from - at));
      const int32_t right = x + widthOf(all.substr(at, to - at)) - 1;
      if (right >= left) m_device->fillRectPlatform(left, baseline + 1, right, baseline + 1, colour);
    }
    if (end == all.size()) break;
    at = end == paragraphEnd ? paragraphEnd + 1 : next;
    top += ascent + descent;
    if (top >= fieldPixels.ymax) break;  // the lines below the field show nothing
  }
  m_device->endDraw();
}

}  // namespace host
