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

// A paragraph of valid UTF-8 text as engine characters (UTF-16 units) with
// the byte where each starts in the whole text, and its end.
struct Paragraph {
  std::vector<text::EChar> chars;
  std::vector<size_t> byteAt;  // one a unit, then the end
  // The unit that starts at or after a byte of the paragraph.
  int32_t unitAt(size_t byte) const {
    return int32_t(std::lower_bound(byteAt.begin(), byteAt.end(), byte) - byteAt.begin());
  }
};

Paragraph paragraphOf(std::string_view utf8, size_t offset) {
  Paragraph out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    const int32_t length = base::utf8DecodeSequence(bytes + at, int32_t(utf8.size() - at), true, code);
    const size_t start = offset + at;
    at += length > 0 ? size_t(length) : 1;
    if (code > 0xFFFF) {
      out.chars.push_back({char16_t(0xD800 + ((code - 0x10000) >> 10)), 0, 0});
      out.chars.push_back({char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)), 0, 0});
      out.byteAt.push_back(start);
      out.byteAt.push_back(start);
    } else {
      out.chars.push_back({char16_t(code), 0, 0});
      out.byteAt.push_back(start);
    }
  }
  out.byteAt.push_back(offset + utf8.size());
  return out;
}

// Whether the unit at index is the second half of a character.
bool isLowSurrogate(const std::vector<text::EChar>& chars, int32_t index) {
  return index >= 0 && size_t(index) < chars.size() && base::isLowSurrogate(chars[size_t(index)].code);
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
  const player::SRGB selectionColour = player::SRGB::fromWord(kSelectionColor);
  const int32_t version = look.movieVersion;
  // A word-wrapping editor breaks a paragraph's line after its last space
  // that fits the field's room (inside the gutters, after the indent), or
  // after its last character that fits when no space does, at least one.
  // Each line's leading stretches are measured in one walk that stops
  // past the room, so a paragraph costs its length once.
  const int32_t room = int32_t(std::floor(look.field.width - 4 - look.indent));
  std::vector<int32_t> widths;
  for (size_t paragraph = 0;;) {
    size_t paragraphEnd = editor.multiline ? all.find('\n', paragraph) : std::string_view::npos;
    if (paragraphEnd == std::string_view::npos) paragraphEnd = all.size();
    const Paragraph units = paragraphOf(all.substr(paragraph, paragraphEnd - paragraph), paragraph);
    const int32_t count = int32_t(units.chars.size());
    for (int32_t at = 0;;) {
      int32_t end = count, next = count;
      if (editor.multiline && look.wordWrap && at < count) {
        widths.clear();
        m_device->layoutRun(&units.chars[size_t(at)], count - at, version, nullptr, &widths, room);
        if (!widths.empty() && widths.back() > room) {
          int32_t fits = at, space = -1;
          for (int32_t i = at; i < count && widths[size_t(i - at)] <= room; ++i) {
            if (units.chars[size_t(i)].code == u' ') space = i;
            if (!isLowSurrogate(units.chars, i + 1)) fits = i + 1;
          }
          if (space > at) {
            end = space;
            next = space + 1;
          } else {
            end = next = fits > at ? fits : at + (isLowSurrogate(units.chars, at + 1) ? 2 : 1);
          }
        }
      }
      const size_t lineBegin = units.byteAt[size_t(at)], lineEnd = units.byteAt[size_t(end)];
      const size_t lineNext = units.byteAt[size_t(next)];
      const bool lastLine = next == count;
      // The width of the line's text up to a byte of it.
      const auto xAt = [&](size_t byte) {
        const int32_t upTo = units.unitAt(byte) - at;
        return x + (upTo > 0 ? m_device->measureTextPlatform(&units.chars[size_t(at)], upTo, version, nullptr)
                             : 0);
      };
      const int32_t baseline = top + ascent, bottom = top + ascent + descent - 1;
      // The selection's part of the line, behind its text.
      const size_t selectedFrom = std::max(shown.selectionBegin, lineBegin);
      const size_t selectedTo = std::min(shown.selectionEnd, lineNext);
      if (selectedFrom < selectedTo) {
        const int32_t left = xAt(selectedFrom), right = xAt(std::min(selectedTo, lineEnd)) - 1;
        if (right >= left) m_device->fillRectPlatform(left, top, right, bottom, selectionColour);
      }
      if (end > at)
        m_device->drawTextPlatform(x, baseline, &units.chars[size_t(at)], end - at, colour, version);
      // The composition's part of the line, underlined a pixel below the baseline.
      const size_t from = std::max(shown.compositionBegin, lineBegin),
                   to = std::min(shown.compositionEnd, lineEnd);
      if (from < to) {
        const int32_t left = xAt(from), right = xAt(to) - 1;
        if (right >= left) m_device->fillRectPlatform(left, baseline + 1, right, baseline + 1, colour);
      }
      // The insertion point, a pixel wide over the line's height, on the
      // line that holds it (a wrapped line's break belongs to the next).
      if (shown.caret != ShownEditorText::kNoCaret && shown.caret >= lineBegin &&
          (shown.caret < lineNext || (lastLine && shown.caret == lineNext))) {
        const int32_t caretX = xAt(std::min(shown.caret, lineEnd));
        m_device->fillRectPlatform(caretX, top, caretX, bottom, colour);
      }
      top += ascent + descent;
      if (lastLine || top >= fieldPixels.ymax) break;
      at = next;
    }
    if (paragraphEnd == all.size() || top >= fieldPixels.ymax) break;  // the lines below show nothing
    paragraph = paragraphEnd + 1;
  }
  m_device->endDraw();
}

}  // namespace host
