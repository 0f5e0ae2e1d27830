// The bounds of a display object in its own space and under a matrix. From
// version 8 on the bounds under a matrix grow by the strokes, which either
// scale with the object or keep their width on the device.
//
// Invariant: an object without a character has empty bounds under every
// matrix; every growth is added to a non-empty rectangle only.
#include <algorithm>
#include <cstdlib>

#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/display/StaticText.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

// Works out the box a display object covers, in its own space or under a matrix, from its editor,
// text line, drawing list or character. From version 8 on, getBoundsWithMatrix hands over to the
// stroked variant, which fetches the box with and without strokes; getStrokedBounds then
// transforms the edge box and grows it by the margin between the two. Morph shapes blend their
// start and end boxes instead of asking getLocalBounds. Text growth and selected glyphs come last,
// on the transformed box.
int32_t antialiasFactorOf(render::RasterContext* context) { return context ? context->m_antialiasFactor : 0; }

// start + (end - start) × ratio / 2^16, rounded to nearest.
int32_t interpolate(int32_t start, int32_t end, uint16_t ratio) {
  // 64 bits are needed because end - start can exceed 32. The ratio stops at 65535, yet rounding
  // still reaches the end for distances up to 32768: 0 to 100 gives (6553500 + 32768) >> 16 = 100.
  const int64_t delta = int64_t(end) - start;
  return static_cast<int32_t>(start + ((delta * ratio + 0x8000) >> 16));
}

void interpolateRect(const SRECT& start, const SRECT& end, uint16_t ratio, SRECT* out) {
  // An empty side has no corners to blend, so the other side is taken whole, whatever the ratio.
  if (rectIsEmpty(start) || rectIsEmpty(end)) {
    *out = rectIsEmpty(start) ? end : start;
    return;
  }
  *out = {interpolate(start.xmin, end.xmin, ratio), interpolate(start.xmax, end.xmax, ratio),
          interpolate(start.ymin, end.ymin, ratio), interpolate(start.ymax, end.ymax, ratio)};
}

void transformRect(const MATRIX& m, const SRECT& r, SRECT* out) {
  if (rectIsEmpty(r)) {
    rectSetEmpty(out);
    return;
  }
  matrixTransformRect(m, r, out);
}

// The widest margin of the shape bounds around the edge bounds.
int32_t strokeMargin(const SRECT& edges, const SRECT& shape) {
  if (rectIsEmpty(edges) || rectIsEmpty(shape)) return 0;
  const int64_t margins[4] = {int64_t(edges.xmin) - shape.xmin, int64_t(shape.xmax) - edges.xmax,
                              int64_t(edges.ymin) - shape.ymin, int64_t(shape.ymax) - edges.ymax};
  // The cap keeps the caller's arithmetic in 32 bits: INT32_MAX / 4, times 142 / 100, times 2 is
  // about 1.52 billion.
  return static_cast<int32_t>(std::clamp<int64_t>(*std::max_element(margins, margins + 4), 0, INT32_MAX / 4));
}

}  // namespace

// Leaves out untouched for an edit text without an editor, so the callers below empty it first. A
// container with a drawing list answers from that list alone. Otherwise withStrokes matters only
// from version 8 on; older movies get the full bounds either way.
void SObject::getLocalBounds(bool withStrokes, SRECT* out) {
  DisplayRoles* player = host();
  if (m_kind == kEditTextCharacter) {
    if (RichEdit* editor = m_props->textEditor) player->fieldRole().editorAutoSizeBounds(editor, out);
    return;
  }
  if (m_kind == kTextLineCharacter && drawHost().textLineBounds(this, out)) return;
  const bool container = m_kind == kShapeCharacter || m_kind == kSpriteCharacter ||
                         m_kind == kLoadedMovieRoot || m_kind == kStageCharacter;
  const bool version8 = movieVersion() >= 8;
  if (container && m_props->graphics) {
    m_props->graphics->getBounds(withStrokes, out);
    return;
  }
  if (!m_character) {
    rectSetEmpty(out);
    return;
  }
  *out = !withStrokes && version8 ? m_character->edgeBounds : m_character->bounds;
}

void SObject::growForTextField(SRECT* out) {
  RichEdit* editor = m_props->textEditor;
  if (!editor || rectIsEmpty(*out)) return;
  rectOutset(antialiasFactor(), out);
  host()->fieldRole().editorReportBounds(editor, *out);
}

void SObject::getBoundsWithMatrix(const MATRIX& m, SRECT* out) {
  if (movieVersion() >= 8) {
    getBoundsWithMatrixStroked(m, out);
    return;
  }
  rectSetEmpty(out);
  if (!m_character) return;
  if (m_kind == kMorphShapeCharacter) {
    SRECT r;
    const MorphPart& morph = m_character->kindData.morph;
    interpolateRect(morph.startBounds, morph.endBounds, m_props->ratio, &r);
    transformRect(m, r, out);
    return;
  }
  SRECT local;
  rectSetEmpty(&local);
  getLocalBounds(true, &local);
  transformRect(m, local, out);
  growForTextField(out);
  addSelectionBounds(m, out);
}

void SObject::addSelectionBounds(const MATRIX& m, SRECT* out) {
  if (m_kind == kStaticTextCharacter && m_props->textSelection) addSelectedGlyphBounds(this, m, out);
}

void SObject::getBoundsWithMatrixStroked(const MATRIX& m, SRECT* out) {
  rectSetEmpty(out);
  if (!m_character) return;
  if (m_kind == kMorphShapeCharacter) {
    const MorphPart& morph = m_character->kindData.morph;
    SRECT edges, shape;
    interpolateRect(morph.startEdgeBounds, morph.endEdgeBounds, m_props->ratio, &edges);
    interpolateRect(morph.startBounds, morph.endBounds, m_props->ratio, &shape);
    getStrokedBounds(edges, shape, m, out, morph.strokeFlags);
    return;
  }
  SRECT edges, shape;
  rectSetEmpty(&edges);
  rectSetEmpty(&shape);
  getLocalBounds(false, &edges);
  getLocalBounds(true, &shape);
  if (m_kind == kShapeCharacter) {
    getStrokedBounds(edges, shape, m, out, m_character->kindData.shape.shapeFlags);
    return;
  }
  // With no stroke margin, or under a near-identity matrix, the shape box can be transformed as it
  // is. Otherwise the margin is scaled apart from the edges; 255 sets both stroke flags, so the
  // larger growth wins.
  if (rectsNearlyEqual(edges, shape, 0) || matrixIsNearIdentity(m)) {
    transformRect(m, shape, out);
  } else {
    GraphicsCommandList* graphics = m_props->graphics;
    getStrokedBounds(edges, shape, m, out, graphics ? graphics->strokeFlags() : 255);
  }
  growForTextField(out);
  addSelectionBounds(m, out);
}

void SObject::getStrokedBounds(const SRECT& edgeBounds, const SRECT& shapeBounds, const MATRIX& m, SRECT* out,
                               uint8_t strokeFlags) {
  const bool shapeKind = m_kind == kShapeCharacter || m_kind == kMorphShapeCharacter;
  if (!rectIsEmpty(m_props->scale9Grid) ||
      (shapeKind && m_parent && !rectIsEmpty(m_parent->m_props->scale9Grid))) {
    strokeFlags = 2;
  }
  transformRect(m, edgeBounds, out);
  if (rectIsEmpty(*out)) return;
  int64_t g = strokeMargin(edgeBounds, shapeBounds);
  // A turned or skewed margin can reach out by its diagonal; 142 / 100 is just above the square
  // root of 2.
  if (matrixIsNonRectilinear(m)) g = g * 142 / 100;
  // Doubling before the transform keeps half units: a margin of 5 at scale 0.5 gives 10, then 5,
  // then (5 + 1) / 2 = 3.
  const auto twice = static_cast<int32_t>(2 * g);
  const int32_t scaling = (matrixTransformLength(m, twice) + 1) / 2;
  DisplayRoles* player = host();
  int32_t growth = scaling;
  if (strokeFlags & 2) {
    SPOINT delta;
    matrixDeltaTransformPoint(m, {twice, twice}, &delta);
    const int64_t longest = std::max(std::llabs(delta.x), std::llabs(delta.y));
    DisplayList* list = m_timeline ? player->timelineRole().timelineDisplayList(m_timeline) : nullptr;
    const int64_t n = list ? antialiasFactorOf(player->surfaceRole().listRasterContext(list)) : 0;
    // The second term is a floor independent of the matrix: with n = 4 and g = 20 the growth is at
    // least 4, however small the object gets. Without a list n is 0 and the floor vanishes.
    const int64_t nonScaling = std::max((longest + 1) / 2, n * g / 20);
    growth = static_cast<int32_t>(std::min<int64_t>(
        strokeFlags & 1 ? std::max<int64_t>(nonScaling, scaling) : nonScaling, INT32_MAX / 4));
  }
  rectOutset(growth, out);
  // Only the right and bottom edges move, and the test reads the player's effective version, not
  // the node's movieVersion.
  if (player->playerRole().effectiveMovieVersion() >= 9) {
    const int32_t extra = (antialiasFactor() + 1) / 2;
    out->xmax = wrapAdd(out->xmax, extra);
    out->ymax = wrapAdd(out->ymax, extra);
  }
}

}  // namespace player
