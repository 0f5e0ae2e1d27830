// The display part's version rules, its coordinate conversions between
// display objects and the stage, and the classic display properties read by
// index (GetProperty).
//
// Invariant: the walks stop before the root object of the object's display
// list and never write a matrix, except that a classic scale or rotation
// read under a matrix-derived context brings the object's matrix to the
// movie version's form in place (its meaning stays). The point walks go
// through the first 3D object's projection (StageCoordinates.h);
// cached-surface matrices are not applied.
#include <algorithm>
#include <cmath>

#include "player/core/DisplayProperties.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerMovies.h"
#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/util/NumericHelpers.h"
#include "render/geometry/FixedTrig.h"
#include "render/raster/RasterContext.h"

using player::DisplayList;
using player::DisplayProperties;
using player::MATRIX;
using player::SObject;
using player::SPOINT;
using player::SRECT;

namespace {

// A coefficient of the float form as 16.16, truncated and held in range.
int32_t fixedOfFloat(double value) {
  const double t = std::trunc(value * 65536.0);
  if (!(t == t)) return 0;
  return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

// The column (a, b) or (c, d) of the object's matrix as 16.16 values, the
// matrix first brought to the version's form.
SPOINT matrixColumn(const DisplayProperties* player, SObject* object, bool second) {
  const bool toFloat = player->isVersion8OrLater();
  object->convertMatrixForm(toFloat);
  const MATRIX& m = object->matrix();
  if (!toFloat) return second ? SPOINT{m.c, m.d} : SPOINT{m.a, m.b};
  return second ? SPOINT{fixedOfFloat(player::matrixGetC(m)), fixedOfFloat(player::matrixGetD(m))}
                : SPOINT{fixedOfFloat(player::matrixGetA(m)), fixedOfFloat(player::matrixGetB(m))};
}

constexpr int32_t kLengthCap = 21474836;  // L × 100 stays within 32 bits

}  // namespace

int32_t DisplayProperties::rootMovieVersion() const {
  return m_state.rootMovie ? m_seams.movies.movieVersion(m_state.rootMovie) : 0;
}

int32_t DisplayProperties::actionContextVersion() const {
  return m_state.actionContext ? m_seams.classic.actionContextVersion(m_state.actionContext) : 0;
}

bool DisplayProperties::isVersion8OrLater() const {
  if (m_state.actionContext && m_seams.classic.actionContextVersion(m_state.actionContext) > 7) return true;
  return m_seams.movies.isVersion8OrLater(m_state.rootMovie);
}

void DisplayProperties::localRectToGlobal(SObject* object, SRECT* rect, bool toDevice) {
  DisplayList* list = object->getDisplayList();
  if (m_apiVersion >= 668) {
    render::RasterContext* context = object->rasterContext();
    const int32_t f = context && context->m_antialiasFactor > 0 ? context->m_antialiasFactor : 1;
    object->getBounds(rect, true, false);
    if (player::rectIsEmpty(*rect)) return;
    if (toDevice) {
      const int32_t k = 20 / f;
      *rect = {rect->xmin * k, rect->xmax * k, rect->ymin * k, rect->ymax * k};
      return;
    }
    *rect = {rect->xmin / f, rect->xmax / f, rect->ymin / f, rect->ymax / f};
    MATRIX inverse;
    player::matrixInvert(player::deviceMatrixOf(this, list), &inverse, this);
    const SRECT device = *rect;
    player::matrixTransformRect(inverse, device, rect);
    return;
  }
  // The older method: the object's bounds in its parent's space under a
  // matrix that stands for the whole chain for the moment.
  const MATRIX saved = object->matrix();
  MATRIX acc = player::chainToStage(this, object, list);
  if (toDevice && list) acc = matrixConcatenated(acc, player::deviceMatrixOf(this, list));
  object->setMatrixPlain(acc);
  object->getBounds(rect, false, false);
  object->setMatrixPlain(saved);
}

double DisplayProperties::getDisplayProperty(SObject* object, int32_t index) {
  if (!object) return 0.0;
  const bool derived = m_state.actionContext && m_state.actionContext->matrixDerivedProperties;
  const MATRIX& m = object->matrix();
  switch (index) {
    case 0:
    case 1: {
      SPOINT origin{m.tx, m.ty};
      if (object->kind() == player::kEditTextCharacter) {
        SRECT local;
        player::rectSetEmpty(&local);
        object->getLocalBounds(false, &local);
        if (!player::rectIsEmpty(local)) player::matrixTransformPoint(m, {local.xmin, local.ymin}, &origin);
      }
      return (index == 0 ? origin.x : origin.y) / 20.0;
    }
    case 2:
    case 3: {
      if (!derived) return index == 2 ? object->xScale() : object->yScale();
      int64_t length = player::pointLength(matrixColumn(this, object, index == 3));
      // A column too long for 32 bits wraps to a negative length: it is as
      // long as the cap allows.
      if (length < 0 || length > kLengthCap) length = kLengthCap;
      return double(length * 100) / 65536.0;
    }
    case 6:
      return object->props().colorTransform.pairs[player::kAlphaChannel].multiplier * 100.0 / 256.0;
    case 7:
      return object->hasFlag(player::kVisible) ? 1.0 : 0.0;
    case 8:
    case 9: {
      SRECT bounds;
      object->getBounds(&bounds, false, false);
      if (player::rectIsEmpty(bounds)) return 0.0;
      return (index == 8 ? double(bounds.xmax) - bounds.xmin : double(bounds.ymax) - bounds.ymin) / 20.0;
    }
    case 10: {
      if (derived) {
        const SPOINT column = matrixColumn(this, object, false);
        return player::fixedAtan2Degrees(column.y, column.x, 16, 16) / 65536.0;
      }
      double r = player::safeFmod(object->rotation(), 360.0);
      if (r > 180.0) r -= 360.0;
      else if (r < -180.0) r += 360.0;
      return r;
    }
    case 20:
    case 21: {
      // The pointer's last point is a stage point in twips, as the view
      // hands it on and as the hit tests read it.
      SPOINT mouse = m_seams.lastMousePosition;
      globalToLocal(object, &mouse, false);
      return (index == 20 ? mouse.x : mouse.y) / 20.0;
    }
    case 22:
    case 23:
    case 24:
    case 25:
      return 0.0;
    default:
      return 1.0;
  }
}
