// The scale-9 layout: point mapping through the grid cells, the choice of
// the layout an object and its children draw with, and the nine slice
// matrices computed from the grid, the object's bounds and its matrix.
//
// Invariant: a layout is made only for a positive axis-aligned scale whose
// grid lies strictly inside the object's bounds, so every cell's source
// rectangle has a positive width and height.
#include "player/display/Scale9Layout.h"

#include <algorithm>

#include "player/display/SObject.h"

namespace player {

void Scale9Layout::init(const PlayerVersion* player, const MATRIX& afterMatrix) {
  rectSetEmpty(&grid);
  for (MATRIX& slice : slices) matrixSetIdentity(&slice, player);
  after = afterMatrix;
  matrixSetIdentity(&before, player);
}

int32_t Scale9Layout::sliceIndex(const SRECT& grid, const SPOINT& p) {
  const int32_t column = p.x <= grid.xmin ? 0 : p.x < grid.xmax ? 1 : 2;
  const int32_t row = p.y <= grid.ymin ? 0 : p.y < grid.ymax ? 1 : 2;
  return row * 3 + column;
}

void Scale9Layout::mapPoint(const SPOINT& in, SPOINT* out) const {
  SPOINT local, sliced;
  matrixTransformPoint(before, in, &local);
  matrixTransformPoint(slices[sliceIndex(grid, local)], local, &sliced);
  matrixTransformPoint(after, sliced, out);
}

namespace {

// The float transform reads a-d as float bits, so a matrix still in the
// fixed form (a layout made for an older player, an object's own matrix)
// is converted first: its 16.16 words read as floats are garbage, and a
// quarter turn's -1.0 (0xFFFF0000) is a NaN.
void transformFloat(const MATRIX& m, const FloatPoint& in, FloatPoint* out) {
  if (matrixIsFloat(m)) return matrixTransformPointFloat(m, in, out);
  MATRIX asFloat = m;
  matrixToFloat(&asFloat);
  matrixTransformPointFloat(asFloat, in, out);
}

}  // namespace

void Scale9Layout::mapPointFloat(const FloatPoint& in, FloatPoint* out) const {
  FloatPoint local, sliced;
  transformFloat(before, in, &local);
  const SPOINT rounded{roundToInt(local.x), roundToInt(local.y)};
  transformFloat(slices[sliceIndex(grid, rounded)], local, &sliced);
  transformFloat(after, sliced, out);
}

int32_t Scale9Layout::transformLength(int32_t length) const {
  MATRIX first = before, second = after, product;
  matrixConcat(&first, &second, &product);
  return matrixTransformLength(product, length);
}

namespace {

// The bounds the grid is laid out against: a button's bounds in its own
// space, else the union of the own content and each child's local bounds
// (in the child's own coordinates) without strokes; text adds nothing.
SRECT scale9Bounds(SObject* object) {
  SRECT bounds;
  rectSetEmpty(&bounds);
  if (object->kind() == kButtonCharacter || object->actsAsButton()) {
    object->getGlobalBounds(&bounds, true);
    return bounds;
  }
  object->getLocalBounds(false, &bounds);
  for (SObject* child = object->firstChild(); child; child = child->nextSibling()) {
    const int32_t kind = child->kind();
    if (kind == kEditTextCharacter || kind == kTextLineCharacter || kind == kStaticTextCharacter) continue;
    SRECT r;
    rectSetEmpty(&r);
    child->getLocalBounds(false, &r);
    rectUnion(bounds, r, &bounds);
  }
  return bounds;
}

// The inner stops of one axis: the margins keep their size unless the
// scaled extent is too narrow for both, when they shrink by
// k = extent / (first + second + 1) in 16.16, products rounded to nearest.
void innerStops(int32_t start, int32_t end, int32_t first, int32_t second, int32_t* inner1, int32_t* inner2) {
  *inner1 = wrapAdd(start, first);
  *inner2 = wrapSub(end, second);
  if (int64_t(end) - second >= int64_t(start) + first + 1) return;
  const int64_t divisor = int64_t(first) + second + 1;
  const int64_t extent = int64_t(end) - start;
  const int64_t k = std::clamp<int64_t>(divisor ? (extent << 16) / divisor : INT32_MAX, INT32_MIN, INT32_MAX);
  *inner1 = int32_t(start + ((int64_t(first) * k + 0x8000) >> 16));
  *inner2 = int32_t(end - ((int64_t(second) * k + 0x8000) >> 16));
}

}  // namespace

bool SObject::computeScale9Layout(Scale9Layout* out, const SRECT& grid) {
  out->grid = grid;
  if (int64_t(grid.xmax) < int64_t(grid.xmin) + 1 || int64_t(grid.ymax) < int64_t(grid.ymin) + 1)
    return false;
  const MATRIX m = m_matrix;
  if (!matrixIsPositiveScale(m)) return false;
  const SRECT bounds = scale9Bounds(this);
  if (rectIsEmpty(bounds)) return false;
  MATRIX d = m;
  d.b = d.c = 0;
  if (coreplayer::Surface* surface = activeSurface(); surface && !surface->m_cacheValid) {
    MATRIX scroll = surface->m_scrollMatrix, scaled = d;
    matrixConcat(&scroll, &scaled, &d);
  }
  const int64_t left = int64_t(grid.xmin) - bounds.xmin, right = int64_t(bounds.xmax) - grid.xmax;
  const int64_t top = int64_t(grid.ymin) - bounds.ymin, bottom = int64_t(bounds.ymax) - grid.ymax;
  if (left <= 0 || right <= 0 || top <= 0 || bottom <= 0) return false;
  if (std::max({left, right, top, bottom}) > INT32_MAX / 4) return false;
  SPOINT p0, p3;
  matrixTransformPoint(d, {bounds.xmin, bounds.ymin}, &p0);
  matrixTransformPoint(d, {bounds.xmax, bounds.ymax}, &p3);
  int32_t columns[4] = {p0.x, 0, 0, p3.x}, rows[4] = {p0.y, 0, 0, p3.y};
  innerStops(p0.x, p3.x, int32_t(left), int32_t(right), &columns[1], &columns[2]);
  innerStops(p0.y, p3.y, int32_t(top), int32_t(bottom), &rows[1], &rows[2]);
  const int32_t sourceColumns[4] = {bounds.xmin, grid.xmin, grid.xmax, bounds.xmax};
  const int32_t sourceRows[4] = {bounds.ymin, grid.ymin, grid.ymax, bounds.ymax};
  const PlayerVersion* player = host()->playerRole().rasterPlayer();
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      const SRECT from{sourceColumns[column], sourceColumns[column + 1], sourceRows[row],
                       sourceRows[row + 1]};
      const SRECT to{columns[column], columns[column + 1], rows[row], rows[row + 1]};
      matrixRectToRect(from, to, &out->slices[row * 3 + column], player);
    }
  }
  return true;
}

Scale9Layout* SObject::scale9LayoutFor(const MATRIX& parentDevice, Scale9Layout* storage,
                                       Scale9Layout* parentLayout) {
  if (!m_character || (m_kind != kShapeCharacter && m_kind != kMorphShapeCharacter)) parentLayout = nullptr;
  if (!rectIsEmpty(m_props->scale9Grid)) {
    storage->init(host()->playerRole().rasterPlayer(), parentDevice);
    return computeScale9Layout(storage, m_props->scale9Grid) ? storage : parentLayout;
  }
  if (!parentLayout) return nullptr;
  *storage = *parentLayout;
  MATRIX own = m_matrix, before = parentLayout->before;
  matrixConcat(&own, &before, &storage->before);
  return storage;
}

}  // namespace player
