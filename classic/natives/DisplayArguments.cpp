/*
 * Turns script values into display state held as integer twips. One function fills a matrix for
 * its caller; the other stores a grid on a display object and answers the script call. Both read
 * the script value through ClassicCalls before they change anything, and translations and grid
 * edges saturate at the 32-bit limits instead of wrapping.
 */
#include "classic/natives/DisplayArguments.h"

#include <algorithm>
#include <cstdint>

#include "classic/natives/NativeConversions.h"
#include "player/display/DisplayRoles.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"

namespace classic {

namespace {

// Pixels to twips, saturating.
int32_t twips(int32_t pixels) {
  // The product is formed in 64 bits: 200000000 pixels would be 4000000000 twips and clamps to
  // INT32_MAX.
  return int32_t(std::clamp<int64_t>(int64_t(pixels) * 20, INT32_MIN, INT32_MAX));
}

}  // namespace

bool scaledMatrixFromScript(ClassicNatives& natives, const ScriptAtom& value, player::MATRIX* out,
                            double scale) {
  player::MATRIX m;
  if (!natives.calls().readMatrix(value, &m)) return false;
  const double k = scale / 20;
  player::matrixSetFromDoubles(out, player::matrixGetA(m) * k, player::matrixGetB(m) * k,
                               player::matrixGetC(m) * k, player::matrixGetD(m) * k,
                               truncateSaturated(m.tx * k), truncateSaturated(m.ty * k));
  return true;
}

void setScale9GridFromScript(player::SObject* object, ClassicNativeCall* call) {
  ScriptAtom::setBoolean(call->result, 0);
  player::SRECT grid;
  player::rectSetEmpty(&grid);
  if (call->argc == 1 && objectOfAtom(call->argv[0])) {
    player::SRECT pixels;
    // A negative width or height is no grid.
    if (call->player->calls().readRect(call->argv[0], &pixels) && pixels.xmin <= pixels.xmax &&
        pixels.ymin <= pixels.ymax)
      grid = {twips(pixels.xmin), twips(pixels.xmax), twips(pixels.ymin), twips(pixels.ymax)};
  }
  // The empty grid is stored as well, so a bad argument removes an earlier grid.
  object->setScale9Grid(grid);
  player::MATRIX identity;
  player::matrixSetIdentity(&identity, object->host()->playerRole().rasterPlayer());
  player::Scale9Layout layout;
  // Asked only after the store, so the answer reflects the new grid.
  ScriptAtom::setBoolean(call->result, object->scale9LayoutFor(identity, &layout, nullptr) != nullptr);
  object->invalidate(player::kChanged);
  if (object->movieVersion() > 8) object->setFlags(player::kNotTimelineControlled);
}

}  // namespace classic
