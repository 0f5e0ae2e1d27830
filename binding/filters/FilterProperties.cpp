// The property natives of the ten filter classes: each converts a script
// value into a field of the object's embedded record and back. One helper a
// conversion rule (blur amount, quality, strength, angle, colour, alpha,
// bevel type), shared by every class that has a property of that kind; the
// drop-shadow family's handlers reach their record through surfaceFilter.
//
// Invariant: a setter that throws leaves the record as it was; a clamp lets
// NaN through where the record may hold it (blur amounts, scales), and the
// pixel work only ever sees such a value through ToInt32, as 0.
#include <cmath>
#include <numbers>
#include <span>

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/geom/Point.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "render/filters/BitmapDataMap.h"
#include "render/filters/FilterFieldRules.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The player's constant strings the filters compare with and return.
enum FilterName : uint32_t {
  // These are indexes into the core's constant strings, handed to constantString by constantName.
  // They have to agree with that table, since a wrong index would compare with or return another
  // string.
  kInnerName = 229,
  kOuterName = 230,
  kFullName = 231,
  kClampName = 240,
  kColorName = 241,
  kWrapName = 242,
  kIgnoreName = 243,
};

PlayerToplevel* playerToplevel(ScriptObject* object) {
  return static_cast<PlayerToplevel*>(object->toplevel());
}

// The setters compare this result by pointer, which is why they intern the script's string first.
String* constantName(ScriptObject* object, uint32_t name) {
  return PlayerAvmCore::of(object->core())->constantString(name);
}

// ---- the conversions (render/filters/FilterFieldRules.h) ----

using render::filterfields::alphaOf;
using render::filterfields::angleDegrees;
using render::filterfields::angleRadians;
using render::filterfields::blurAmount;
using render::filterfields::blurQuality;
using render::filterfields::colorOf;
using render::filterfields::displacementScale;
using render::filterfields::storeAlpha;
using render::filterfields::storeColor;
using render::filterfields::strengthFixed;

// A matrix dimension: truncated toward zero, 0 to 15; NaN gives 0.
int32_t matrixDimension(double value) { return value > 15 ? 15 : value > 0 ? doubleToInt32(value) : 0; }

// The capacity is only room: callers still push each entry, and the array's length comes from
// those pushes.
ArrayObject* newArray(ScriptObject* object, uint32_t capacity) {
  return playerToplevel(object)->arrayClass()->newArray(capacity);
}
void pushNumber(ArrayObject* array, double value) {
  Atom atom = array->core()->doubleToAtom(value);
  array->push(&atom, 1);
}
// Each float widens to a double, so an entry set as 0.1 reads back as about 0.100000001, not as
// exactly 0.1.
ArrayObject* numberArray(ScriptObject* object, std::span<const float> values) {
  ArrayObject* array = newArray(object, uint32_t(values.size()));
  for (float v : values) pushNumber(array, v);
  return array;
}
// A null pointer has no atom of its own, so it is turned into the null object atom for the check.
// The name is the argument name the error reports. Callers run this before they touch the record.
ArrayObject* checkedArray(ScriptObject* object, ArrayObject* value, const char* name) {
  playerToplevel(object)->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, name);
  return value;
}
void checkNonNull(ScriptObject* object, ScriptObject* value, const char* name) {
  playerToplevel(object)->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, name);
}

}  // namespace

// ---- the drop-shadow family ----

render::DropShadowFilter& DropShadowFilterObject::familyRecord() {
  // It has to be the virtual surfaceFilter, not record(). A glow, bevel or gradient object
  // contains two records, the one from DropShadowFilterObject and its own, and record() called
  // from this class would reach the first, which the renderer never gets from such an object.
  render::SurfaceFilter* record = surfaceFilter();
  PLUMO_DCHECK(record->typeId() == render::kDropShadowKind || record->typeId() == render::kGlowKind ||
               record->typeId() == render::kBevelKind || record->typeId() == render::kGradientGlowKind ||
               record->typeId() == render::kGradientBevelKind);
  return static_cast<render::DropShadowFilter&>(*record);
}

double DropShadowFilterObject::blurX() { return familyRecord().blurX; }
// The value goes through the shared blur rule before it is stored, so a read can differ from what
// the script assigned.
void DropShadowFilterObject::setBlurX(double value) { familyRecord().blurX = blurAmount(value); }
double DropShadowFilterObject::blurY() { return familyRecord().blurY; }
void DropShadowFilterObject::setBlurY(double value) { familyRecord().blurY = blurAmount(value); }
int32_t DropShadowFilterObject::quality() { return familyRecord().quality; }
void DropShadowFilterObject::setQuality(int32_t value) { familyRecord().quality = blurQuality(value); }
// Strength is held in 1/256 steps: a stored 384 reads as 1.5. The setter's strengthFixed is the
// other direction.
double DropShadowFilterObject::strength() { return familyRecord().strength / 256.0; }
void DropShadowFilterObject::setStrength(double value) { familyRecord().strength = strengthFixed(value); }
// The record keeps radians while scripts see degrees, so both accessors convert.
double DropShadowFilterObject::angle() { return angleDegrees(familyRecord().angle); }
void DropShadowFilterObject::setAngle(double degrees) { familyRecord().angle = angleRadians(degrees); }
double DropShadowFilterObject::distance() { return familyRecord().distance; }
// Stored without a clamp, unlike the blur amounts and strength.
void DropShadowFilterObject::setDistance(double value) { familyRecord().distance = value; }
uint32_t DropShadowFilterObject::color() { return colorOf(familyRecord().color); }
// Colour and alpha share one word of the record, which is why color and alpha, and their setters,
// all work on the same field.
void DropShadowFilterObject::setColor(uint32_t value) { storeColor(familyRecord().color, value); }
double DropShadowFilterObject::alpha() { return alphaOf(familyRecord().color); }
void DropShadowFilterObject::setAlpha(double value) { storeAlpha(familyRecord().color, value); }
uint32_t DropShadowFilterObject::shadowColor() { return colorOf(familyRecord().shadowColor); }
void DropShadowFilterObject::setShadowColor(uint32_t value) { storeColor(familyRecord().shadowColor, value); }
double DropShadowFilterObject::shadowAlpha() { return alphaOf(familyRecord().shadowColor); }
void DropShadowFilterObject::setShadowAlpha(double value) { storeAlpha(familyRecord().shadowColor, value); }
AotBool DropShadowFilterObject::inner() { return familyRecord().inner; }
// Any non-zero script boolean is stored as exactly 1. This leaves full alone, so after type was
// set to "full", setting inner does not change what type returns.
void DropShadowFilterObject::setInner(AotBool value) { familyRecord().inner = value ? 1 : 0; }
AotBool DropShadowFilterObject::knockout() { return familyRecord().knockout; }
void DropShadowFilterObject::setKnockout(AotBool value) { familyRecord().knockout = value ? 1 : 0; }
// The record stores the opposite sense: compositeSource 1 means the object is shown, so hideObject
// reads 0.
AotBool DropShadowFilterObject::hideObject() { return familyRecord().compositeSource ? 0 : 1; }
void DropShadowFilterObject::setHideObject(AotBool value) { familyRecord().compositeSource = value ? 0 : 1; }

String* DropShadowFilterObject::type() {
  const render::DropShadowFilter& r = familyRecord();
  // full is tested first, so a record with both full and inner set reads as "full".
  return constantName(this, r.full ? kFullName : r.inner ? kInnerName : kOuterName);
}

void DropShadowFilterObject::setType(String* value) {
  playerToplevel(this)->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "type");
  // Interning makes equal strings the same pointer, which the comparisons below need. It follows
  // the null check because there is nothing to intern for null.
  String* name = core()->internString(value);
  render::DropShadowFilter& r = familyRecord();
  const bool inner = name == constantName(this, kInnerName);
  const bool outer = name == constantName(this, kOuterName);
  // Both flags are written each time, so no earlier type lingers: "outer" gives inner 0 and full
  // 0, "inner" gives 1 and 0. "Inner" with a capital matches neither and gives 0 and 1, which is
  // "full".
  r.inner = inner ? 1 : 0;
  r.full = inner || outer ? 0 : 1;
}

// ---- the gradient arrays ----

ArrayObject* GradientGlowAndBevelFilterObject::colors() {
  const render::GradientGlowAndBevelFilter& r = record();
  ArrayObject* array = newArray(this, r.numColors);
  for (int32_t i = 0; i < r.numColors; ++i) {
    // The mask drops the alpha byte, so a stored 0x80FF0000 reads as 0xFF0000; alphas returns the
    // other part. The result always fits a non-negative int.
    Atom atom = core()->intToAtom(int32_t(r.colors[i] & 0xFFFFFFu));
    array->push(&atom, 1);
  }
  return array;
}

// Only this setter can raise the count, so a script sets colors before alphas and ratios, which
// work on the counted entries alone. The ratios are not touched here: an entry that a longer array
// adds takes the ratio already stored at its index.
void GradientGlowAndBevelFilterObject::setColors(ArrayObject* value) {
  checkedArray(this, value, "colors Array");
  render::GradientGlowAndBevelFilter& r = record();
  // The minimum is taken in 32 bits before narrowing. Narrowed first, a length of 256 would become
  // 0 instead of the maximum count.
  r.numColors = uint8_t(std::min<uint32_t>(value->getLength(), render::kMaxGradientColors));
  for (int32_t i = 0; i < r.numColors; ++i)
    storeColor(r.colors[i], uint32_t(atomToInt32(value->getUintProperty(i))));
  // The ramp is derived from the colours, ratios and count, so each of the three setters rebuilds
  // it once, after its last write.
  r.updateRamp();
}

ArrayObject* GradientGlowAndBevelFilterObject::alphas() {
  const render::GradientGlowAndBevelFilter& r = record();
  ArrayObject* array = newArray(this, r.numColors);
  for (int32_t i = 0; i < r.numColors; ++i) pushNumber(array, alphaOf(r.colors[i]));
  return array;
}

// The count stays as it is: entries of the array past numColors are ignored. With three colours,
// [0.5] gives the alpha bytes 127, 255 and 255.
void GradientGlowAndBevelFilterObject::setAlphas(ArrayObject* value) {
  checkedArray(this, value, "alphas Array");
  render::GradientGlowAndBevelFilter& r = record();
  const uint32_t length = value->getLength();
  for (int32_t i = 0; i < r.numColors; ++i) {
    // An entry the array does not reach becomes opaque rather than keeping its old alpha.
    uint32_t byte = 255;
    if (uint32_t(i) < length) {
      const double a = atomToNumber(value->getUintProperty(i)) * 255;
      // The clamp comes before the conversion, so 2 gives 255 and -1 gives 0, and the fraction is
      // cut: 0.5 is 127.5 and becomes 127. NaN fails both comparisons and reaches doubleToInt32 as
      // it is.
      byte = uint32_t(doubleToInt32(a < 0 ? 0 : a > 255 ? 255 : a));
    }
    // The mask clears the old alpha byte and keeps the colour; the shift binds tighter than the
    // or.
    r.colors[i] = (r.colors[i] & 0xFFFFFFu) | byte << 24;
  }
  r.updateRamp();
}

ArrayObject* GradientGlowAndBevelFilterObject::ratios() {
  const render::GradientGlowAndBevelFilter& r = record();
  ArrayObject* array = newArray(this, r.numColors);
  for (int32_t i = 0; i < r.numColors; ++i) pushNumber(array, r.ratios[i]);
  return array;
}

// Alone of the three array setters, this one can only lower the count. With four colours, [0, 128,
// 255] leaves three, and colors and alphas then return three entries as well; an empty array
// leaves none.
void GradientGlowAndBevelFilterObject::setRatios(ArrayObject* value) {
  checkedArray(this, value, "ratios");
  render::GradientGlowAndBevelFilter& r = record();
  r.numColors = uint8_t(std::min<uint32_t>(r.numColors, value->getLength()));
  // Values are clamped to a byte before narrowing, so 300 is stored as 255 and -5 as 0 instead of
  // wrapping.
  for (int32_t i = 0; i < r.numColors; ++i)
    r.ratios[i] = uint8_t(std::clamp(atomToInt32(value->getUintProperty(i)), 0, 255));
  r.updateRamp();
}

// ---- blur ----

double BlurFilterObject::blurX() { return record().blurX; }
// The same rule as the drop-shadow family's blur. A blur object has a single record, so record()
// is the right one here.
void BlurFilterObject::setBlurX(double value) { record().blurX = blurAmount(value); }
double BlurFilterObject::blurY() { return record().blurY; }
void BlurFilterObject::setBlurY(double value) { record().blurY = blurAmount(value); }
int32_t BlurFilterObject::quality() { return record().quality; }
void BlurFilterObject::setQuality(int32_t value) { record().quality = blurQuality(value); }

// ---- colour matrix and convolution ----

ColorMatrixFilterObject::ColorMatrixFilterObject(VTable* ivtable, ScriptObject* prototype)
    : EmbeddedFilterObject(ivtable, prototype) {
  render::ColorMatrixFilter& r = record();
  // The matrix is four rows of five, so the diagonal entry of row r is at r * 5 + r: 0, 6, 12 and
  // 18. Each channel then keeps its own value, provided the other entries start at 0.
  r.matrix[0] = r.matrix[6] = r.matrix[12] = r.matrix[18] = 1.0f;
  // prepare derives the record's working state from matrix, so it has to run after the entries are
  // written, here and in setMatrix.
  r.prepare();
}

ArrayObject* ColorMatrixFilterObject::matrix() { return numberArray(this, record().matrix); }

void ColorMatrixFilterObject::setMatrix(ArrayObject* value) {
  checkedArray(this, value, "matrix");
  // Reads straight into the record's fixed-size matrix, whose extent sets how many entries are
  // taken.
  playerToplevel(this)->readFloatArray(value->asAtom(), record().matrix);
  record().prepare();
}

ArrayObject* ConvolutionFilterObject::matrix() {
  const render::ConvolutionFilter& r = record();
  // The length is the stored size, not matrixX times matrixY, so after a dimension shrank the
  // array can be longer than that product.
  return numberArray(this, {r.matrix.get(), size_t(r.matrixSize)});
}

void ConvolutionFilterObject::setMatrix(ArrayObject* value) {
  checkedArray(this, value, "matrix");
  render::ConvolutionFilter& r = record();
  // Fills the storage that already exists and cannot enlarge it. A script that wants a larger
  // matrix therefore has to raise matrixX and matrixY before it assigns the entries.
  playerToplevel(this)->readFloatArray(value->asAtom(), {r.matrix.get(), size_t(r.matrixSize)});
}

double ConvolutionFilterObject::matrixX() { return record().matrixX; }
void ConvolutionFilterObject::setMatrixX(double value) {
  // The other dimension is passed back unchanged, since the record sizes its storage from both.
  // The value is cut and limited first: 3.9 gives 3, 20 gives 15 and -2 gives 0.
  record().setMatrixSize(matrixDimension(value), record().matrixY);
}
double ConvolutionFilterObject::matrixY() { return record().matrixY; }
void ConvolutionFilterObject::setMatrixY(double value) {
  record().setMatrixSize(record().matrixX, matrixDimension(value));
}
double ConvolutionFilterObject::divisor() { return record().divisor; }
// Narrowed to float, so a read can differ slightly from the double that was assigned; bias does
// the same.
void ConvolutionFilterObject::setDivisor(double value) { record().divisor = float(value); }
double ConvolutionFilterObject::bias() { return record().bias; }
void ConvolutionFilterObject::setBias(double value) { record().bias = float(value); }
AotBool ConvolutionFilterObject::preserveAlpha() { return record().preserveAlpha; }
void ConvolutionFilterObject::setPreserveAlpha(AotBool value) { record().preserveAlpha = value ? 1 : 0; }
AotBool ConvolutionFilterObject::clamp() { return record().clamp; }
void ConvolutionFilterObject::setClamp(AotBool value) { record().clamp = value ? 1 : 0; }
uint32_t ConvolutionFilterObject::color() { return colorOf(record().color); }
void ConvolutionFilterObject::setColor(uint32_t value) { storeColor(record().color, value); }
double ConvolutionFilterObject::alpha() { return alphaOf(record().color); }
void ConvolutionFilterObject::setAlpha(double value) { storeAlpha(record().color, value); }

// ---- displacement map ----

ScriptObject* DisplacementMapFilterObject::mapBitmap() {
  // The maps of script filters are bitmap-data maps; any other has no script bitmap.
  auto* map = dynamic_cast<render::BitmapDataMap*>(record().mapBitmap());
  // Covers both a record with no map and one whose map is of another kind, as the dynamic cast
  // gives null for each.
  if (!map) return nullptr;
  ClassClosure* cls = playerToplevel(this)->getClassById(p::cls::BitmapData);
  auto* made =
      static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  // The object is made by createInstance and then handed the map's existing pixels, so drawing
  // into the returned bitmap changes what the filter displaces by. Two reads give two objects over
  // the same pixels.
  made->wrapCore(map->core());
  return made;
}

void DisplacementMapFilterObject::setMapBitmap(ScriptObject* value) {
  checkNonNull(this, value, "mapBitmap");
  render::BitmapDataCore* pixels = static_cast<BitmapDataObject*>(value)->bitmapCore();
  // A bitmap object without pixels is accepted and leaves the filter with no map, so mapBitmap
  // then reads as null.
  render::BitmapDataMap* map = pixels ? render::BitmapDataMap::create(pixels) : nullptr;
  // The record has to take its reference before the one from create is released below; the other
  // way round the map could be freed while still being stored.
  record().setMapBitmap(map);
  if (map) map->release();  // the record holds its own reference
  // What was measured belonged to the old map. The component setters clear this flag too, while
  // the map point and the scales leave it alone.
  record().mapMeasured = 0;
}

ScriptObject* DisplacementMapFilterObject::mapPoint() {
  PlayerToplevel* top = playerToplevel(this);
  // Each read builds a new Point from two integers, so changing its x or y does nothing to the
  // filter until the point is assigned back.
  return top->constructWithSignature<"ii">(top->getClassById(p::cls::Point), record().mapPoint.x,
                                           record().mapPoint.y);
}

void DisplacementMapFilterObject::setMapPoint(ScriptObject* value) {
  checkNonNull(this, value, "mapPoint");
  // The point is converted to whole pixels on the way in, and the record keeps no link to the
  // script's object.
  record().mapPoint = pointToPixels(playerToplevel(this), value);
}

uint32_t DisplacementMapFilterObject::componentX() { return uint32_t(record().componentX); }
void DisplacementMapFilterObject::setComponentX(uint32_t value) {
  // Stored without a range check. The casts here and in the getter keep the bit pattern, so
  // 4294967295 is held as -1 and reads back as 4294967295.
  record().componentX = int32_t(value);
  record().mapMeasured = 0;
}
uint32_t DisplacementMapFilterObject::componentY() { return uint32_t(record().componentY); }
void DisplacementMapFilterObject::setComponentY(uint32_t value) {
  record().componentY = int32_t(value);
  record().mapMeasured = 0;
}
double DisplacementMapFilterObject::scaleX() { return record().scaleX; }
void DisplacementMapFilterObject::setScaleX(double value) { record().scaleX = displacementScale(value); }
double DisplacementMapFilterObject::scaleY() { return record().scaleY; }
void DisplacementMapFilterObject::setScaleY(double value) { record().scaleY = displacementScale(value); }

String* DisplacementMapFilterObject::mode() {
  switch (record().mode) {
    case render::kClampMode:
      return constantName(this, kClampName);
    case render::kIgnoreMode:
      return constantName(this, kIgnoreName);
    case render::kColorMode:
      return constantName(this, kColorName);
    // Any mode other than the three above reads as "wrap", including wrap itself.
    default:
      return constantName(this, kWrapName);
  }
}

void DisplacementMapFilterObject::setMode(String* value) {
  PlayerToplevel* top = playerToplevel(this);
  top->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "mode");
  String* name = core()->internString(value);
  // Pairs each accepted name with its mode. A new mode needs an entry here and a case in mode(),
  // or it could not be set, or would read back as "wrap".
  static constexpr struct {
    uint32_t name;
    render::DisplacementMode mode;
  } kModes[] = {{kWrapName, render::kWrapMode},
                {kClampName, render::kClampMode},
                {kIgnoreName, render::kIgnoreMode},
                {kColorName, render::kColorMode}};
  for (const auto& m : kModes) {
    // A pointer comparison, valid because name was interned above. Case counts, so "Clamp" matches
    // nothing.
    if (name != constantName(this, m.name)) continue;
    record().mode = m.mode;
    return;
  }
  // Reached only when no name matched, before anything was written, so the old mode stays. This
  // differs from the drop-shadow type, where an unknown name is accepted.
  top->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("mode"));
}

uint32_t DisplacementMapFilterObject::color() { return colorOf(record().color); }
void DisplacementMapFilterObject::setColor(uint32_t value) { storeColor(record().color, value); }
double DisplacementMapFilterObject::alpha() { return alphaOf(record().color); }
void DisplacementMapFilterObject::setAlpha(double value) { storeAlpha(record().color, value); }

// ---- shader ----

namespace {

// The shader's byte code holder (its data), or null when it has none.
bool shaderHasByteCode(ScriptObject* object, ScriptObject* shader) {
  // Asks the shader for its public data property on every call and keeps no answer, so a shader
  // whose data was later set to null stops counting as having byte code.
  return !atomIsNullOrUndefined(playerToplevel(object)->getPublicProperty(shader->asAtom(), "data"));
}

}  // namespace

void ShaderFilterObject::setShader(ScriptObject* value) {
  checkNonNull(this, value, "shader");
  // Both checks come before the store, so a rejected value leaves the earlier shader in place.
  if (!shaderHasByteCode(this, value)) playerToplevel(this)->throwArgumentError(kShaderObjectContainsNoError);
  // The field is counted, so it has to be written through the barrier, which pairs with the null
  // initialisation in the constructor and the release in the destructor.
  gc::writeBarrierRC(&m_shader, value);
}

ScriptObject* ShaderFilterObject::extendBy() {
  const render::ShaderFilter& r = record();
  // The record holds edges while a Rectangle takes a size. Setting (1, 2, 3, 4) stores left 1,
  // right 4, top 2 and bottom 6, and reading subtracts to give (1, 2, 3, 4) again.
  return playerToplevel(this)->newRectangle(r.leftExtension, r.topExtension,
                                            r.rightExtension - r.leftExtension,
                                            r.bottomExtension - r.topExtension);
}

void ShaderFilterObject::setExtendBy(ScriptObject* value) {
  render::ShaderFilter& r = record();
  if (!value) {
    r.leftExtension = r.rightExtension = r.topExtension = r.bottomExtension = 0;
    return;
  }
  // The edges go into a local first, so that the range check can throw before any of the four
  // fields changes.
  const player::SRECT edges = rectangleToPixelRect(playerToplevel(this), value);
  // Each edge is tested, not the size: x -1 with width 5 is refused although its right edge is 4.
  if (edges.xmin < 0 || edges.xmax < 0 || edges.ymin < 0 || edges.ymax < 0)
    playerToplevel(this)->throwRangeError(kIndexOutOfBoundsError);
  r.leftExtension = edges.xmin;
  r.rightExtension = edges.xmax;
  r.topExtension = edges.ymin;
  r.bottomExtension = edges.ymax;
}

// The shader service of this player makes no executable instance, so a
// shader with byte code cannot be prepared either.
void ShaderFilterObject::prepareFilter() {
  PlayerToplevel* top = playerToplevel(this);
  // The null test has to come first, since shaderHasByteCode uses the shader's atom. The byte code
  // is looked up again because the shader's data may have changed since setShader accepted it.
  if (!m_shader || !shaderHasByteCode(this, m_shader)) top->throwArgumentError(kShaderObjectContainsNoError);
  // As this never returns normally, setFilterRecords stops before cloning a shader filter, and the
  // list keeps just the filters that came ahead of it.
  top->throwArgumentError(kParametersInvalidError);
}

}  // namespace velmora
