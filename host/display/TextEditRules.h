// The rules the native text editor applies between the player's focused
// text field and the host's editor: the text as the editor holds it (valid
// UTF-8, its length in UTF-16 units), the length limit a change must keep,
// and where the editor is placed over the field (the field's global
// rectangle in the stage view's points, the editor's frame with its clear
// button and margins).
//
// Invariant: a change over the limit is refused whole, never cut; lengths
// are summed in 64 bits, so no sum of two 32-bit lengths wraps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/display/StageViewTransform.h"
#include "host/display/ZVViewRotationContext.h"
#include "render/geometry/Geometry.h"

namespace host {

// Typed or pasted bytes as the editor keeps them: every byte that starts
// no valid UTF-8 sequence, and every encoded surrogate, becomes U+FFFD.
struct EditorText {
  std::string utf8;
  uint64_t units = 0;  // UTF-16 units: two for a character above U+FFFF
};
EditorText editorTextOf(std::string_view bytes);
// The bytes of the sequence a lead byte of valid UTF-8 starts.
inline size_t utf8SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// A selection or replaced range of the editor, in UTF-16 units.
struct TextRange {
  uint32_t location = 0, length = 0;
};
inline constexpr uint32_t kNotFound = 0x7FFFFFFF;

// Whether replacing `replaced` units of a text of currentUnits with
// replacementUnits keeps the field's limit (0 or less: no limit).
bool allowsTextChange(int32_t maxChars, uint64_t currentUnits, uint32_t replaced, uint64_t replacementUnits);

// A twips rectangle in view points: each edge divided by 20 (truncated
// toward zero), scaled by the view's scale. A field's global rectangle is
// in twips for every API version (the version only picks how the player
// maps the field's bounds to the stage).
ViewRect convertTwipsToPixels(const player::SRECT& twips, ViewPoint scale);

// Where the editor goes over the field's rectangle, given the paragraph's
// indent in view points.
struct NativeEditorFrame {
  ViewRect frame;
  // Single-line: the clear button's mode, 0 never (narrower than 80
  // points) or 3 always.
  int32_t clearButtonMode = 3;
  // Multi-line: the horizontal content offset kept fixed, and the content
  // inset's top and left.
  float leftMargin = 0;
  float insetTop = 0, insetLeft = 0;
};
inline constexpr float kClearButtonMinimumWidth = 80;
NativeEditorFrame nativeEditorFrame(const ViewRect& rect, float indent, bool multiline);

// How the editor's view draws over the field, in the canvas's pixels: the
// field's rectangle and paragraph indent there, and the font of its first
// character (family as the format names it, bold and italic, colour
// 0xAARRGGBB, the field's device text size) for the field's movie
// version, and whether a multi-line field wraps its words. The text starts
// where the field's own does: 2 pixels inside the rectangle, after the
// indent.
struct EditorLook {
  ViewRect field;
  float indent = 0;
  bool wordWrap = false;
  std::string family;
  bool bold = false, italic = false;
  uint32_t color = 0xFF000000u;
  float pixelSize = 12;
  int32_t movieVersion = 10;
  ViewPoint textOrigin() const { return {field.x + indent + 2, field.y + 2}; }
};

}  // namespace host
