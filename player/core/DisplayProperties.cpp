// The setter of a display object's classic properties by number ("_x" 0 to
// "_soundbuftime" 18), which the classic layer and the script display
// objects both use.
//
// Invariant: a number the setter does not handle, and a null object, change
// nothing. In classic matrix mode (the running action context derives
// scale and rotation from the matrix) the matrix itself is rescaled or
// rotated, in the version's form: float from version 8, 16.16 before; a
// change within 1/4096 of a unit leaves the matrix untouched.
#include "player/core/DisplayProperties.h"

#include <cmath>

#include "gc/roots/GCWeakRef.h"
#include "player/core/FrameClock.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerMovies.h"
#include "player/core/ScriptRunState.h"
#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/geometry/FixedTrig.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"

using player::DisplayProperties;
using player::MATRIX;
using player::SObject;
using player::SPOINT;
using player::SRECT;

int32_t player::effectiveMovieVersion(const PlayerState& state, PlayerMovies& movies,
                                      PlayerClassicNames& classic) {
  if (state.actionContext) {
    if (int32_t version = classic.actionContextVersion(state.actionContext)) return version;
  }
  return movies.movieVersion(state.rootMovie);
}

namespace {

enum ClassicProperty : int32_t {
  kX = 0,
  kY = 1,
  kXScale = 2,
  kYScale = 3,
  kAlpha = 6,
  kVisibility = 7,
  kWidth = 8,
  kHeight = 9,
  kRotation = 10,
  kHighQuality = 16,
  kFocusRect = 17,
  kSoundBufferTime = 18,
};

// 1/4096 of a unit in 16.16.
constexpr int32_t kFixedTolerance = 16;
constexpr float kFloatTolerance = 1.0f / 4096.0f;

// A coefficient as 16.16, truncated and held in range.
int32_t fixedCoefficient(const MATRIX& m, int32_t MATRIX::*field) {
  if (!player::matrixIsFloat(m)) return m.*field;
  return player::truncateToInt(double(player::wordToFloat(m.*field)) * 65536.0);
}

// A 16.16 length times a 16.16 sine or cosine, stored in the matrix's form:
// a 16.16 multiply rounded to nearest, or the real product as a float.
void setScaledCoefficient(MATRIX* m, int32_t MATRIX::*field, int32_t length, int32_t trig) {
  if (!player::matrixIsFloat(*m)) {
    m->*field = player::fixedMul(length, trig);
    return;
  }
  m->*field = player::floatToWord(float(double(length) * (double(trig) / 65536.0) / 65536.0));
}

int32_t fixedDegrees(double degrees) { return player::truncateToInt(std::fmod(degrees, 360.0) * 65536.0); }

// The object's matrix brought to the version's form.
MATRIX versionMatrix(const DisplayProperties* player, SObject* object) {
  MATRIX m = object->matrix();
  const bool toFloat = player->isVersion8OrLater();
  if (toFloat && !player::matrixIsFloat(m)) player::matrixToFloat(&m);
  if (!toFloat && player::matrixIsFloat(m)) player::matrixToFixed(&m);
  return m;
}

}  // namespace

void DisplayProperties::setDisplayProperty(SObject* object, int32_t property, double value) {
  if (!object) return;
  const bool classicMatrix = m_state.actionContext && m_state.actionContext->matrixDerivedProperties;
  player::DisplayList* list = object->getDisplayList();
  switch (property) {
    case kX:
    case kY: {
      const bool y = property == kY;
      int32_t twips = player::truncateToInt(std::isnan(value) ? 0.0 : value * 20.0);
      MATRIX m = object->matrix();
      if (object->kind() == player::kEditTextCharacter) {
        // The field's top-left corner lands at the value.
        SRECT local;
        player::rectSetEmpty(&local);
        object->getLocalBounds(true, &local);
        if (!player::rectIsEmpty(local)) {
          SPOINT corner;
          player::matrixDeltaTransformPoint(m, {local.xmin, local.ymin}, &corner);
          twips = player::wrapSub(twips, y ? corner.y : corner.x);
        }
      }
      int32_t& translation = y ? m.ty : m.tx;
      if (twips != translation) {
        translation = twips;
        object->setMatrixPlain(m);
        object->invalidate(player::kScrollOnlyChange);
      }
      break;
    }
    case kXScale:
    case kYScale:
      if (classicMatrix) {
        setClassicScale(object, property == kYScale, value);
      } else if (value != (property == kXScale ? object->xScale() : object->yScale())) {
        object->setScaleRotationSize(property, value);
        object->invalidate(player::kChanged);
      }
      break;
    case kAlpha: {
      const int16_t multiplier = int16_t(player::truncateToInt(value * 2.56));
      player::ColorTransform xform = object->props().colorTransform;
      if (xform.pairs[player::kAlphaChannel].multiplier != multiplier) {
        xform.pairs[player::kAlphaChannel].multiplier = multiplier;
        player::colorTransformUpdateFlags(&xform);
        object->setColorTransform(xform);
        object->invalidate(player::kChanged);
      }
      object->setFlags(player::kNotTimelineControlled);
      return;
    }
    case kVisibility:
      setVisibility(object, value);
      return;
    case kWidth:
    case kHeight:
      if (!(value >= 0)) return;
      object->setScaleRotationSize(property, value);
      break;
    case kRotation:
      if (classicMatrix) {
        setClassicRotation(object, value);
      } else if (value != object->rotation()) {
        object->setScaleRotationSize(property, value);
        object->invalidate(player::kChanged);
      }
      break;
    case kHighQuality: {
      const int32_t quality = value != 0 ? 1 : 0;
      const bool best = value > 1.5;
      m_seams.clock.setClassicQuality(quality, best, list);
      return;
    }
    case kFocusRect:
      if (!list) return;
      list->m_showFocusRect = value != 0;
      list->invalidatePendingRect(nullptr);
      return;
    case kSoundBufferTime:
      if (!m_state.currentContext || m_state.currentContext->canAccessStageOwner())
        m_soundBufferTime = player::truncateToInt(value);
      return;
    default:
      return;
  }
  afterGeometryChange(object);
}

void DisplayProperties::afterGeometryChange(SObject* object) {
  object->setFlags(player::kNotTimelineControlled);
  player::DisplayList* list = object->getDisplayList();
  if (!list || m_seams.run.closing()) return;
  list->refreshFocusRectFor(object);
}

void DisplayProperties::setClassicScale(SObject* object, bool yAxis, double value) {
  const int32_t target = player::truncateToInt(value / 100.0 * 65536.0);
  MATRIX m = versionMatrix(this, object);
  // The x scale is the length of (a, b) at the angle atan2(b, a); the y
  // scale that of (c, d) at atan2(-c, d), so c = -length sin, d = length cos.
  const int32_t x = yAxis ? fixedCoefficient(m, &MATRIX::d) : fixedCoefficient(m, &MATRIX::a);
  const int32_t y =
      yAxis ? player::wrapNeg(fixedCoefficient(m, &MATRIX::c)) : fixedCoefficient(m, &MATRIX::b);
  const int32_t length = player::pointLength({x, y});
  if (std::abs(int64_t(target) - length) <= kFixedTolerance) return;
  const int32_t angle = player::fixedAtan2Degrees(y, x, 16, 16);
  const int32_t cos = player::fixedCosDegrees(angle, 16, 16);
  const int32_t sin = player::fixedSinDegrees(angle, 16, 16);
  if (yAxis) {
    setScaledCoefficient(&m, &MATRIX::c, player::wrapNeg(target), sin);
    setScaledCoefficient(&m, &MATRIX::d, target, cos);
  } else {
    setScaledCoefficient(&m, &MATRIX::a, target, cos);
    setScaledCoefficient(&m, &MATRIX::b, target, sin);
  }
  object->setMatrixPlain(m);
  object->invalidate(player::kChanged);
}

void DisplayProperties::setClassicRotation(SObject* object, double value) {
  const MATRIX old = versionMatrix(this, object);
  const int32_t a = fixedCoefficient(old, &MATRIX::a), b = fixedCoefficient(old, &MATRIX::b);
  const int32_t c = fixedCoefficient(old, &MATRIX::c), d = fixedCoefficient(old, &MATRIX::d);
  const int32_t xScale = player::pointLength({a, b});
  const int32_t yScale = player::pointLength({c, d});
  // The skew between the two columns stays.
  const int32_t fx = player::fixedAtan2Degrees(b, a, 16, 16);
  const int32_t fy = player::fixedAtan2Degrees(player::wrapNeg(c), d, 16, 16);
  const int32_t r = fixedDegrees(value);
  const int32_t skewed = player::wrapAdd(r, player::wrapSub(fy, fx));
  MATRIX m = old;
  setScaledCoefficient(&m, &MATRIX::a, xScale, player::fixedCosDegrees(r, 16, 16));
  setScaledCoefficient(&m, &MATRIX::b, xScale, player::fixedSinDegrees(r, 16, 16));
  setScaledCoefficient(&m, &MATRIX::c, yScale, player::wrapNeg(player::fixedSinDegrees(skewed, 16, 16)));
  setScaledCoefficient(&m, &MATRIX::d, yScale, player::fixedCosDegrees(skewed, 16, 16));
  const bool same = player::matrixIsFloat(m) ? player::matrixNearlyEqualFloat(m, old, kFloatTolerance)
                                             : player::matrixNearlyEqualFixed(m, old, kFixedTolerance);
  if (same) return;
  object->setMatrixPlain(m);
  object->invalidate(player::kChanged);
}

void DisplayProperties::setVisibility(SObject* object, double value) {
  const bool visible = value != 0;  // NaN shows the object
  if (visible == object->hasFlag(player::kVisible)) return;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(object);
  if (visible) {
    object->setFlags(player::kVisible | player::kRedrawWhole);
  } else {
    object->clearFlags(player::kVisible);
    object->setFlags(player::kRedrawWhole);
    if (player::DisplayList* list = object->getDisplayList()) list->releaseFocus(object);
  }
  if (alive->get()) object->invalidate(player::kChanged);
}

void DisplayProperties::setTimelineProperty(player::ScriptThread* timeline, int32_t property, double value) {
  if (!timeline || std::isnan(value)) return;
  if (SObject* object = m_seams.movies.timelineObject(timeline)) setDisplayProperty(object, property, value);
}
