// The pointer over a field: selecting by pressing, dragging and releasing
// (characters, words on a double press, paragraphs on a triple one), the
// automatic scroll while a drag leaves the field, the link under the
// pointer restyled by the style sheet's hover and active styles, and a
// link activated on release.
//
// Invariant: a hovered link's characters are saved before its style is
// applied and written back when the pointer leaves it (while they are still
// the same characters), so hovering never changes the stored formats.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "player/display/SObject.h"
#include "player/util/TextHelpers.h"
#include "render/raster/RasterContext.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "textfields/RichEditImageHost.h"
#include "textfields/StyleSheet.h"
#include "textfields/TextFormatRecord.h"

namespace text {

namespace {

constexpr int32_t kClickSlop = 4;             // twips between press and release of a link click
constexpr int32_t kAutoScrollInterval = 100;  // milliseconds between automatic scroll steps
constexpr int32_t kMinHorizontalStep = 16;    // twips
constexpr int32_t kEventPress = 0, kEventMove = 1, kEventRelease = 2, kEventIgnored = 3;

bool inside(const player::SRECT& r, int32_t x, int32_t y) {
  return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax;
}

std::string_view urlOf(const ECharFormat* format) {
  const char* url = format ? format->url.c_str() : nullptr;
  return url ? std::string_view(url) : std::string_view();
}

// The character under a point inside the text rectangle, or -1.
int32_t charAtPoint(RichEdit& f, int32_t x, int32_t y) {
  if (!inside(f.geometry().definedBounds(), x, y)) return -1;
  int32_t line, column;
  f.pointToLinePos(x, y, &line, &column, false, true);
  if (line < 0 || column < 0 || column >= f.lineLength(line)) return -1;
  return f.lineStartPos(line) + column;
}

}  // namespace

std::string_view RichEdit::findLinkAtPoint(int32_t x, int32_t y, std::string_view* target, bool fromStage) {
  if (target) *target = {};
  if (!(m_flags & kEditHtml)) return {};  // only HTML text carries links
  if (fromStage && embedFonts()) {
    // A stage point comes in device pixels; the embedded layout's device
    // matrix ends in the raster context's sub-pixels.
    render::RasterContext* context = m_displayObject ? m_displayObject->rasterContext() : nullptr;
    const int32_t factor = context ? std::max(context->m_antialiasFactor, 1) : 1;
    player::SPOINT local;
    player::matrixTransformPoint(m_geometry.inverseScale(), player::SPOINT{x * factor, y * factor}, &local);
    x = local.x;
    y = local.y;
  }
  if (!inside(m_geometry.definedBounds(), x, y)) return {};
  if (const ImageTag* image = m_images.first() ? imageAtPoint({x, y}) : nullptr;
      image && image->linkUrl.length() > 0) {
    if (target && image->linkTarget.length() > 0) *target = std::string_view(image->linkTarget.c_str());
    return std::string_view(image->linkUrl.c_str());
  }
  const int32_t pos = charAtPoint(*this, x, y);
  EChar c;
  if (pos < 0 || !charAt(pos, &c)) return {};
  const ECharFormat* format = charFormatAt(c.charFormat);
  const std::string_view url = urlOf(format);
  if (target && !url.empty()) *target = std::string_view(format->target);
  return url;
}

namespace {

// The hovered link's saved characters are written back only over the same
// characters with formats still in the pools: text replaced while the
// pointer rested on a link keeps its new characters.
bool savedLinkStillHolds(const RichEdit& f, const AnchorStyleInfo& link) {
  const size_t count = link.savedChars.size();
  if (link.start < 0 || link.start + int32_t(count) > f.textLength()) return false;
  for (size_t i = 0; i < count; ++i) {
    const EChar& saved = link.savedChars[i];
    EChar now;
    if (!f.charAt(link.start + int32_t(i), &now) || now.code != saved.code ||
        saved.charFormat >= f.charFormatCount() || saved.paraFormat >= f.paraFormatCount())
      return false;
  }
  return true;
}

// The drag's ordered pair applied by the selection unit.
void applyDragSelection(RichEdit& f) {
  int32_t a, b;
  f.orderedDragRange(&a, &b);
  switch (f.pointer().selectionUnit()) {
    case 1:
      f.setSelection(f.wordStart(a), f.wordEnd(b), kSelectTakeFormat);
      break;
    case 2:
      f.setSelection(f.paragraphStart(a), f.paragraphEnd(b), kSelectTakeFormat);
      break;
    default:
      f.setSelection(a, b, kSelectTakeFormat | kSelectNoScroll);
      break;
  }
}

void press(RichEdit& f, int32_t x, int32_t y, int32_t clickCount) {
  f.pointer().press(f.host()->clockMilliseconds(), x, y);
  if (!f.isSelectable()) return;
  const int32_t p = f.pointToPos(x, y);
  if (clickCount <= 1) {
    // The Shift key answers up on this platform: a press never extends.
    if (p >= f.selection().low() && p < f.selection().high()) {
      f.pointer().setPressInSelection(true);
      return;
    }
    RichEditHost* host = f.host();
    if (f.isEditable() && !f.selection().compositionUpdating() && host->hasInputMethod() &&
        f.selection().compositionStart() < f.selection().compositionEnd()) {
      if (p < f.selection().compositionStart() || p > f.selection().compositionEnd()) {
        host->cancelComposition();
      } else {
        host->setCompositionSelection(f.selection().low(),
                                      std::abs(f.selection().end() - f.selection().start()));
      }
    }
    f.pointer().setSelectionUnit(0);
    f.pointer().anchorAt(p);
    applyDragSelection(f);
    return;
  }
  if (clickCount == 2) {
    if (f.hasSelection()) {
      f.pointer().setDragState(1);
      return;
    }
    // The word around the character under the point, not the nearest gap.
    int32_t line, column;
    f.pointToLinePos(x, y, &line, &column, false, false);
    const int32_t c = f.linePosToPos(line, column);
    f.setSelection(f.wordStart(c), f.wordEnd(c), kSelectTakeFormat);
    f.pointer().setSelectionUnit(1);
    return;
  }
  f.setSelection(f.paragraphStart(p), f.paragraphEnd(p), kSelectTakeFormat);
  if (!f.hasSelection()) return;
  f.pointer().anchorAt(p);
  f.pointer().setSelectionUnit(2);
  f.pointer().setDragState(1);
}

void drag(RichEdit& f, int32_t x, int32_t y) {
  if (!f.isSelectable() || (!f.pointer().dragState() && !f.pointer().buttonDown())) return;
  const int32_t p = f.pointToPos(x, y);
  if (!f.pointer().dragState()) {
    f.pointer().setDragState(1);
    f.pointer().setDragAnchor(f.pointToPos(f.pointer().pressX(), f.pointer().pressY()));
  }
  f.pointer().setDragPosition(p);
  applyDragSelection(f);
}

bool release(RichEdit& f, int32_t x, int32_t y) {
  f.pointer().setButtonDown(false);
  std::string_view target;
  const std::string_view url = f.findLinkAtPoint(x, y, &target);
  const bool click =
      std::abs(x - f.pointer().pressX()) <= kClickSlop && std::abs(y - f.pointer().pressY()) <= kClickSlop;
  // An image's link activates on any release over it.
  const ImageTag* image = url.empty() || !f.images().first() ? nullptr : f.imageAtPoint({x, y});
  const bool overImage = image && image->linkUrl.length() > 0;
  if (!url.empty() && (click || overImage)) {
    // Copies: the link's script may change the text and its formats.
    const std::string link(url), linkTarget(target);
    const bool handled = !overImage || !f.pointer().dragState();
    f.activateLink(link, linkTarget);
    // A handled release ends the drag too, so later moves select nothing.
    f.pointer().setDragState(0);
    return handled;
  }
  if (f.pointer().pressInSelection() && !f.pointer().dragState() && f.hasSelection()) {
    const int32_t p = f.pointToPos(x, y);
    f.setSelection(p, p, kSelectTakeFormat);
  }
  f.pointer().setDragState(0);
  return false;
}

}  // namespace

void RichEdit::activateLink(std::string_view url, std::string_view target) {
  RichEditImageHost* client = m_host->imageHost();
  if (url.empty() || !client) return;
  constexpr std::string_view kEventScheme = "event:";
  const bool eventLink =
      url.size() >= kEventScheme.size() &&
      player::equalsIgnoreCase(std::string(url.substr(0, kEventScheme.size())).c_str(), "event:");
  if (eventLink && m_displayObject && m_host->hasScriptObject(m_displayObject)) {
    client->textLinkEvent(this, url.substr(kEventScheme.size()));
    return;
  }
  const std::string_view to = target.empty() ? std::string_view("_self") : target;
  ImageSandbox* sandbox = client->sandbox();
  bool trusted = false;
  if (!sandbox || !sandbox->allowsNavigation(this, url, to, &trusted)) return;
  client->navigate(this, url, to, trusted);
}

bool RichEdit::mouseEvent(int32_t x, int32_t y, int32_t kind, int32_t clickCount) {
  if (kind == kEventIgnored) return false;
  m_pointer.record(x, y, kind != kEventRelease);
  switch (kind) {
    case kEventPress:
      if (isEditable() && m_host->inputMethodComposing()) m_host->inputMethodPress();
      press(*this, x, y, clickCount);
      return false;
    case kEventMove:
      drag(*this, x, y);
      return false;
    case kEventRelease:
      return release(*this, x, y);
    default:
      return false;
  }
}

void RichEdit::autoScrollTick() {
  if (!isSelectable() || !m_pointer.dragState()) return;
  const int32_t x = m_pointer.lastX(), y = m_pointer.lastY();
  const player::SRECT& box = m_geometry.definedBounds();
  if (inside(box, x, y)) return;
  const int32_t now = m_host->clockMilliseconds();
  if (!m_pointer.autoScrollDue(now, kAutoScrollInterval)) return;
  if (y < box.ymin && m_selection.end() > 0 && m_scroll.topLine() > 0) {
    setScrollV(m_scroll.topLine() - 1);
  } else if (y >= box.ymax && m_selection.end() < m_text.length() && m_scroll.topLine() < maxTopLine()) {
    setScrollV(m_scroll.topLine() + 1);
  }
  int32_t line, offset;
  posToLine(m_selection.end(), &line, &offset);
  if (!(m_flags & kEditWordWrap) && line < lineCount()) {
    const int32_t step = std::max(kMinHorizontalStep, (box.xmax - box.xmin) / 4);
    const int32_t lineEnd = linePosToPos(line, lineLength(line)) - lineStartPos(line);
    if (x >= box.xmax && offset < lineEnd) {
      // One step toward the caret, never past it.
      const int32_t caretX = int32_t(charIndexToX(line, offset, nullptr, false)) - box.xmin;
      setScrollH(std::max(std::min(m_scroll.offsetX() + step, caretX), 0));
    } else if (x < box.xmin && offset > 0) {
      setScrollH(std::max(m_scroll.offsetX() - step, 0));
    }
  }
}

void RichEdit::updateHover(int32_t x, int32_t y) {
  int32_t state = 0, start = -1, end = -1;
  // Over an inline image no text link is hovered.
  const int32_t pos = m_images.first() && imageAtPoint({x, y}) ? -1 : charAtPoint(*this, x, y);
  EChar c;
  if (pos >= 0 && charAt(pos, &c)) {
    const std::string_view url = urlOf(charFormatAt(c.charFormat));
    if (!url.empty()) {
      const auto sameLink = [&](int32_t p) {
        EChar n;
        return charAt(p, &n) && urlOf(charFormatAt(n.charFormat)) == url;
      };
      start = pos;
      end = pos + 1;
      while (start > 0 && sameLink(start - 1)) --start;
      while (end < m_text.length() && sameLink(end)) ++end;
      state = m_host->mouseButtonDown() ? 2 : 1;
    }
  }
  AnchorStyleInfo& hoverLink = m_pointer.hoverLink();
  if (state == hoverLink.state && start == hoverLink.start && end == hoverLink.end) return;
  if (m_displayObject) m_displayObject->invalidate(0);
  if (!hoverLink.savedChars.empty() && savedLinkStillHolds(*this, hoverLink)) {
    overwriteChars(hoverLink.start, hoverLink.savedChars);
    if (state == 0) relayout(lineIndexOfPos(hoverLink.start) - 1, 0);
  }
  hoverLink.clear();
  hoverLink.state = state;
  hoverLink.start = start;
  hoverLink.end = end;
  if (state == 0) return;
  hoverLink.savedChars = copyChars(start, end);
  hoverLink.savedChars.resize(size_t(end - start));  // without the closing zero character
  if (!m_styleSheet) return;
  // The style's one-entry caches change as it is applied; the sheet's
  // script object owns it.
  auto* style = const_cast<TextFormatRecord*>(m_styleSheet->lookup(state == 2 ? "A:active" : "A:hover"));
  if (style) style->applyToRange(this, start, end);
}

}  // namespace text
