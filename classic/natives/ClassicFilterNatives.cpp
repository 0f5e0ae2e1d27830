// The drop-shadow family and the blur filter natives (ids 1101, 1102, 1103,
// 1107 and 1108): index 0 constructs (1108's index 1000 the gradient
// bevel), every other index is the getter (odd) or setter (even) of one
// property. Each class is a table of its properties in index order, so
// property k has the getter 2k + 1 and the setter 2k + 2; one accessor
// serves every class, with the conversions of render/filters'
// FilterFieldRules.h.
#include "classic/natives/ClassicFilterNatives.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>

#include "classic/calls/FilterScriptArrays.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "render/filters/FilterFieldRules.h"
#include "render/filters/Filters.h"

namespace classic {

namespace {

namespace ff = render::filterfields;

// Position here has no bearing on method indexes; those come from a property's place in its
// class's table. The two blur amounts and the quality exist in both record types, the rest are
// read from the drop-shadow record or its gradient form.
enum class FilterProperty : uint8_t {
  kDistance,
  kAngle,
  kColor,
  kAlpha,
  kShadowColor,
  kShadowAlpha,
  kQuality,
  kInner,
  kKnockout,
  kBlurX,
  kBlurY,
  kStrength,
  kHideObject,
  kType,
  kColors,
  kAlphas,
  kRatios,
};

// How a setter converts its argument.
enum class SetterRule : uint8_t { kNumber, kInteger, kBoolean, kText, kStops };

// Anything not listed falls to the number rule: distance, angle, both alphas, both blurs and
// strength. A new property with another argument type needs its own case here, or its argument is
// converted to a number.
SetterRule setterRuleOf(FilterProperty p) {
  using P = FilterProperty;
  switch (p) {
    case P::kColor:
    case P::kShadowColor:
    case P::kQuality:
      return SetterRule::kInteger;
    case P::kInner:
    case P::kKnockout:
    case P::kHideObject:
      return SetterRule::kBoolean;
    case P::kType:
      return SetterRule::kText;
    case P::kColors:
    case P::kAlphas:
    case P::kRatios:
      return SetterRule::kStops;
    default:
      return SetterRule::kNumber;
  }
}

using P = FilterProperty;
// The order of each table is the script-visible numbering, so an entry moved or inserted shifts
// the indexes after it. Here blur X sits at position 7, which gives it getter 15 and setter 16.
constexpr FilterProperty kDropShadowProperties[] = {P::kDistance, P::kAngle,    P::kColor,     P::kAlpha,
                                                    P::kQuality,  P::kInner,    P::kKnockout,  P::kBlurX,
                                                    P::kBlurY,    P::kStrength, P::kHideObject};
// This table may hold only the three properties that blurFieldsOf reaches. Any other would pass
// the first switch of the accessors and cast a BlurFilter to a DropShadowFilter.
constexpr FilterProperty kBlurProperties[] = {P::kBlurX, P::kBlurY, P::kQuality};
constexpr FilterProperty kGlowProperties[] = {P::kColor,    P::kAlpha, P::kQuality, P::kInner,
                                              P::kKnockout, P::kBlurX, P::kBlurY,   P::kStrength};
constexpr FilterProperty kBevelProperties[] = {P::kDistance,    P::kAngle,       P::kColor,   P::kAlpha,
                                               P::kShadowColor, P::kShadowAlpha, P::kQuality, P::kStrength,
                                               P::kKnockout,    P::kBlurX,       P::kBlurY,   P::kType};
// The only table with colours, alphas and ratios, which is what makes the casts to
// GradientGlowAndBevelFilter for those properties valid.
constexpr FilterProperty kGradientProperties[] = {P::kDistance, P::kAngle,    P::kColors, P::kAlphas,
                                                  P::kRatios,   P::kBlurX,    P::kBlurY,  P::kQuality,
                                                  P::kStrength, P::kKnockout, P::kType};

// One filter class: the kinds its accessors accept, its properties and how
// index 0 (and for 1108 index 1000) builds its filter.
struct FilterClass {
  uint8_t kind;
  // Equal to kind for a class with a single object kind. When it differs, runFilterClass also
  // accepts construction index 1000.
  uint8_t otherKind;
  std::span<const FilterProperty> properties;
  render::SurfaceFilter* (*construct)(render::FilterArguments& args, int32_t index);
};

bool acceptsKind(const FilterClass& c, uint8_t kind) { return kind == c.kind || kind == c.otherKind; }

// A stops setter's argument read before the filter is touched: its length
// and its first elements converted (at most kMaxGradientColors).
struct StopValues {
  // Separates "no object given", which leaves the filter as it was, from an object of length 0,
  // which is applied as an empty list.
  bool isObject = false;
  // The object's own length, which may exceed both the arrays below and the number of elements
  // converted.
  int32_t length = 0;
  // Filled for alphas only; colours and ratios go to integers, and the array not used stays zero.
  std::array<double, render::kMaxGradientColors> numbers{};
  std::array<int32_t, render::kMaxGradientColors> integers{};
};

// A setter's argument converted by its rule.
struct SetterValue {
  double number = 0;
  int32_t integer = 0;
  bool boolean = false;
  std::string text;
  StopValues stops;
};

// The first `count` elements of a classic object argument, by the
// property's element conversion (integers for colours and ratios).
StopValues readStopValues(ClassicCalls& calls, const ScriptAtom& value, FilterProperty p, int32_t count) {
  // Reads everything into a plain value so that no script runs while setStops writes to the
  // filter. A value that is no object gives the default result with isObject false.
  StopValues out;
  ScriptObject* object = value.kind() == kAtomObject ? objectOfAtom(value) : nullptr;
  if (!object) return out;
  // Holds the array for the whole loop, since converting an element may run script that drops the
  // last other reference to it.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, object, calls.services());
  out.isObject = true;
  out.length = std::max(object->getLength(), 0);
  const int32_t n = std::min({out.length, count, render::kMaxGradientColors});
  for (int32_t i = 0; i < n; ++i) {
    // The length is asked again on each pass because the previous conversion may have changed it.
    // Slots not reached keep their zeros.
    if (i >= object->getLength()) break;  // a conversion shortened it
    HeldAtom element;
    object->getElement(i, element.atom);
    if (p == P::kAlphas) out.numbers[size_t(i)] = nativeNumber(calls, element.atom);
    else out.integers[size_t(i)] = nativeInteger(calls, element.atom);
  }
  return out;
}

// Fills just the field that belongs to the property's rule; setFamilyProperty must read that same
// field, so a changed rule needs a matching change there.
SetterValue readSetterValue(ClassicCalls& calls, const ScriptAtom& value, FilterProperty p,
                            int32_t stopCount) {
  SetterValue out;
  switch (setterRuleOf(p)) {
    case SetterRule::kNumber:
      out.number = nativeNumber(calls, value);
      break;
    case SetterRule::kInteger:
      out.integer = nativeInteger(calls, value);
      break;
    case SetterRule::kBoolean:
      out.boolean = calls.atomToBoolean(value);
      break;
    case SetterRule::kText: {
      NativeText text(calls.atomToNewText(value));
      // A null text becomes the empty string, as a std::string cannot be assigned from a null
      // pointer.
      out.text = text.text ? text.text : "";
      break;
    }
    case SetterRule::kStops:
      // A colours array may raise the number of stops, so it is read up to the maximum. Alphas and
      // ratios cannot add stops, so elements past the filter's present count are not converted.
      out.stops = readStopValues(calls, value, p, p == P::kColors ? render::kMaxGradientColors : stopCount);
      break;
  }
  return out;
}

// The blur fields both record types have.
struct BlurFields {
  double* blurX;
  double* blurY;
  int32_t* quality;
};

// The pointers lead into the filter itself, so writing through them changes it, and they must not
// be kept once the filter may be replaced. The kind decides the cast: every kind but blur is taken
// as a DropShadowFilter.
BlurFields blurFieldsOf(render::SurfaceFilter* f, uint8_t kind) {
  if (kind == kBlurFilterObjectKind) {
    auto* blur = static_cast<render::BlurFilter*>(f);
    return {&blur->blurX, &blur->blurY, &blur->quality};
  }
  auto* shadow = static_cast<render::DropShadowFilter*>(f);
  return {&shadow->blurX, &shadow->blurY, &shadow->quality};
}

// A new Array of one number per stop: the colour's RGB, its alpha (byte
// over 255) or its ratio byte.
void getStops(ScriptAtom& result, ClassicNatives& natives, const render::GradientGlowAndBevelFilter& f,
              FilterProperty p) {
  // Makes an empty array; with a count of 0 the null values pointer is not read. The call's result
  // then holds the array while the stops are appended, and stays undefined if none could be made.
  makeNumberArray(result, natives, nullptr, 0);
  ScriptObject* array = objectOfAtom(result);
  if (!array) return;
  for (int32_t i = 0; i < f.numColors; ++i) {
    // One word holds a stop's alpha in the top byte and its RGB below: 0x80FF0000 reads as colour
    // 0xFF0000 and alpha 128/255.
    const uint32_t word = f.colors[size_t(i)];
    const double value = p == P::kColors   ? double(ff::colorOf(word))
                         : p == P::kAlphas ? ff::alphaOf(word)
                                           : double(f.ratios[size_t(i)]);
    ScriptAtom number;
    ScriptAtom::initNumber(number, value, natives.services());
    array->pushValue(number, 0);
  }
}

// The three properties treat the stop count differently: colours set it, ratios can only lower it,
// and alphas leave it alone. A script therefore has to assign colours first when it wants more
// stops.
void setStops(render::GradientGlowAndBevelFilter& f, FilterProperty p, const StopValues& v) {
  if (!v.isObject) return;
  const int32_t limit = std::min(v.length, render::kMaxGradientColors);
  if (p == P::kColors) {
    // The new count is the array's length up to the maximum, so an empty array leaves the filter
    // with no stops.
    f.numColors = uint8_t(limit);
    for (int32_t i = 0; i < limit; ++i) ff::storeColor(f.colors[size_t(i)], uint32_t(v.integers[size_t(i)]));
  } else if (p == P::kAlphas) {
    for (int32_t i = 0; i < f.numColors; ++i) {
      // Stops beyond the end of the given array become opaque: with three stops and one alpha
      // given, the second and third get 255.
      const uint32_t byte = i < v.length ? ff::stopAlphaByte(v.numbers[size_t(i)]) : 255u;
      // The shift binds tighter than the bitwise or, so only the top byte is replaced: 0x12345678
      // with byte 0xFF becomes 0xFF345678.
      f.colors[size_t(i)] = (f.colors[size_t(i)] & 0xFFFFFFu) | byte << 24;
    }
  } else {
    // With four stops, two ratios cut the filter to two stops, while six ratios leave it at four.
    f.numColors = uint8_t(std::min<int32_t>(f.numColors, limit));
    for (int32_t i = 0; i < f.numColors; ++i)
      f.ratios[size_t(i)] = uint8_t(clampInteger(v.integers[size_t(i)], 0, 255));
  }
  // Runs once after the whole list is stored, whichever of the three properties changed.
  f.updateRamp();
}

// Works in two switches: the first answers the properties that both record types have, and only
// then is the filter cast to the drop-shadow record. A blur filter must have returned before that
// cast.
void getFamilyProperty(ClassicNativeCall* call, render::SurfaceFilter* filter, uint8_t kind,
                       FilterProperty p) {
  ClassicNatives& natives = *call->player;
  ClassicPlayerServices& services = natives.services();
  ScriptAtom& result = call->result;
  const BlurFields blur = blurFieldsOf(filter, kind);
  switch (p) {
    case P::kBlurX:
      return ScriptAtom::setNumber(result, *blur.blurX, services);
    case P::kBlurY:
      return ScriptAtom::setNumber(result, *blur.blurY, services);
    case P::kQuality:
      return ScriptAtom::setInt(result, *blur.quality, services);
    default:
      break;
  }
  auto& f = *static_cast<render::DropShadowFilter*>(filter);
  switch (p) {
    case P::kDistance:
      return ScriptAtom::setNumber(result, f.distance, services);
    case P::kAngle:
      // The record keeps the angle in radians, while scripts read and write degrees; the setter
      // does the opposite conversion.
      return ScriptAtom::setNumber(result, ff::angleDegrees(f.angle), services);
    case P::kColor:
      return ScriptAtom::setInt(result, int32_t(ff::colorOf(f.color)), services);
    case P::kAlpha:
      return ScriptAtom::setNumber(result, ff::alphaOf(f.color), services);
    case P::kShadowColor:
      return ScriptAtom::setInt(result, int32_t(ff::colorOf(f.shadowColor)), services);
    case P::kShadowAlpha:
      return ScriptAtom::setNumber(result, ff::alphaOf(f.shadowColor), services);
    case P::kInner:
      return ScriptAtom::setBoolean(result, f.inner);
    case P::kKnockout:
      return ScriptAtom::setBoolean(result, f.knockout);
    case P::kStrength:
      return ScriptAtom::setNumber(result, ff::strengthOf(f.strength), services);
    case P::kHideObject:
      // The record stores the opposite sense: compositeSource 1 reads as false here, and the
      // setter inverts it again.
      return ScriptAtom::setBoolean(result, f.compositeSource ? 0 : 1);
    case P::kType:
      // The result is reset before the init call, which elsewhere in this code is given a fresh
      // atom.
      ScriptAtom::setUndefined(result);
      ScriptAtom::initStringFromText(result, services, ff::bevelTypeName(f), services.codeVersion());
      return;
    case P::kColors:
    case P::kAlphas:
    case P::kRatios:
      return getStops(result, natives, static_cast<render::GradientGlowAndBevelFilter&>(f), p);
    default:
      return;
  }
}

// Takes a value that is already converted, so no argument conversion can replace the filter
// between the lookup and the write. Its two switches mirror the getter's and need the same order.
void setFamilyProperty(render::SurfaceFilter* filter, uint8_t kind, FilterProperty p, const SetterValue& v) {
  const BlurFields blur = blurFieldsOf(filter, kind);
  switch (p) {
    case P::kBlurX:
      *blur.blurX = ff::blurAmount(v.number);
      return;
    case P::kBlurY:
      *blur.blurY = ff::blurAmount(v.number);
      return;
    case P::kQuality:
      *blur.quality = ff::blurQuality(v.integer);
      return;
    default:
      break;
  }
  auto& f = *static_cast<render::DropShadowFilter*>(filter);
  switch (p) {
    case P::kDistance:
      f.distance = v.number;
      return;
    case P::kAngle:
      f.angle = degreesToRadiansWrapped(v.number);
      return;
    case P::kColor:
      // Colour and alpha share the one word f.color, so both setters go through a store helper
      // instead of assigning the word.
      return ff::storeColor(f.color, uint32_t(v.integer));
    case P::kAlpha:
      return ff::storeAlpha(f.color, v.number);
    case P::kShadowColor:
      return ff::storeColor(f.shadowColor, uint32_t(v.integer));
    case P::kShadowAlpha:
      return ff::storeAlpha(f.shadowColor, v.number);
    case P::kInner:
      f.inner = v.boolean ? 1 : 0;
      return;
    case P::kKnockout:
      f.knockout = v.boolean ? 1 : 0;
      return;
    case P::kStrength:
      f.strength = ff::strengthFixed(v.number);
      return;
    case P::kHideObject:
      f.compositeSource = v.boolean ? 0 : 1;
      return;
    case P::kType:
      return ff::setBevelType(f, v.text);
    case P::kColors:
    case P::kAlphas:
    case P::kRatios:
      return setStops(static_cast<render::GradientGlowAndBevelFilter&>(f), p, v.stops);
    default:
      return;
  }
}

// The object of a classic-object receiver; null for any other value.
ScriptObject* filterReceiver(ClassicNativeCall* call) {
  // With null returned here runFilterClass stops at once, leaving the call's result untouched.
  if (call->thisValue.kind() != kAtomObject) return nullptr;
  return call->player->calls().toObject(call->thisValue);
}

// The current filter of the object when its kind is one of the class's.
render::SurfaceFilter* filterOfClass(ScriptObject* self, const FilterClass& c) {
  // The kind test has to come before the cast, because nativeData gives no type of its own. Null
  // also comes back when the object has no native data.
  if (!acceptsKind(c, self->kind())) return nullptr;
  return static_cast<render::SurfaceFilter*>(self->nativeData());
}

// The common path of all five handlers: hold the receiver, then construct, get or set according to
// the index. Parity separates getters from setters, and an index outside the class's table does
// nothing.
void runFilterClass(ClassicNativeCall* call, const FilterClass& c) {
  ScriptObject* self = filterReceiver(call);
  if (!self) return;
  ClassicCalls& calls = call->player->calls();
  // Keeps the receiver alive while a setter's argument conversion runs script.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  const int32_t index = call->methodIndex;
  // For a class with one kind, index 1000 is no constructor; it falls through to the table check
  // below and is dropped.
  if (index == 0 || (c.otherKind != c.kind && index == kGradientBevelConstructIndex)) {
    // A plain function call, without construction, leaves any filter the object already has in
    // place.
    if (!call->isConstructing) return;
    ClassicFilterArguments args(calls, {call->argv, size_t(call->argc)});
    // The unique_ptr owns the new filter until release() hands it to the object, whose native data
    // is freed by deleteNativeObject.
    std::unique_ptr<render::SurfaceFilter> made(c.construct(args, index));
    // The kind follows the record built: the gradient bevel is 33.
    const uint8_t kind =
        made->typeId() == render::kGradientBevelKind ? uint8_t(kGradientBevelFilterObjectKind) : c.kind;
    self->replaceNativeData(kind, made.release(), deleteNativeObject);
    return;
  }
  // The gradient table has 11 entries, so 22 is its last index: (22 - 1) / 2 is 10, while 23 gives
  // 11 and is refused.
  if (index < 1 || size_t(index - 1) / 2 >= c.properties.size()) return;
  // A receiver of the wrong kind is turned away before the setter's argument is converted, so that
  // conversion's script does not run for it.
  if (!filterOfClass(self, c)) return;
  // Getter and setter share an entry: 5 and 6 both give position 2.
  const FilterProperty p = c.properties[size_t(index - 1) / 2];
  if (index % 2 == 1) {
    getFamilyProperty(call, filterOfClass(self, c), self->kind(), p);
    return;
  }
  int32_t stopCount = 0;
  // The count has to be known before the conversion, as it limits how many elements are read. The
  // check above ensures that there is a filter here.
  if (p == P::kAlphas || p == P::kRatios)
    stopCount = static_cast<render::GradientGlowAndBevelFilter*>(filterOfClass(self, c))->numColors;
  const SetterValue value = readSetterValue(calls, call->arg(0), p, stopCount);
  // The conversion may have run script that replaced the object's filter.
  if (render::SurfaceFilter* f = filterOfClass(self, c)) setFamilyProperty(f, self->kind(), p, value);
}

// The unnamed index parameter is there only to match the signature of FilterClass::construct.
template <class Filter>
render::SurfaceFilter* makeFilter(render::FilterArguments& args, int32_t) {
  return new Filter(args);
}

// Index 1000 passes true and builds the bevel, index 0 passes false and builds the glow;
// runFilterClass then takes the object kind from the record's typeId.
render::SurfaceFilter* makeGradientFilter(render::FilterArguments& args, int32_t index) {
  return new render::GradientGlowAndBevelFilter(index == kGradientBevelConstructIndex, args);
}

const FilterClass kDropShadowClass{kDropShadowFilterObjectKind, kDropShadowFilterObjectKind,
                                   kDropShadowProperties, makeFilter<render::DropShadowFilter>};
const FilterClass kBlurClass{kBlurFilterObjectKind, kBlurFilterObjectKind, kBlurProperties,
                             makeFilter<render::BlurFilter>};
const FilterClass kGlowClass{kGlowFilterObjectKind, kGlowFilterObjectKind, kGlowProperties,
                             makeFilter<render::GlowFilter>};
const FilterClass kBevelClass{kBevelFilterObjectKind, kBevelFilterObjectKind, kBevelProperties,
                              makeFilter<render::BevelFilter>};
// Both kinds share one property table, so each accessor works on a gradient glow and on a gradient
// bevel alike.
const FilterClass kGradientClass{kGradientGlowFilterObjectKind, kGradientBevelFilterObjectKind,
                                 kGradientProperties, makeGradientFilter};

}  // namespace

void dropShadowFilterNatives(ClassicNativeCall* call) { runFilterClass(call, kDropShadowClass); }
void blurFilterNatives(ClassicNativeCall* call) { runFilterClass(call, kBlurClass); }
void glowFilterNatives(ClassicNativeCall* call) { runFilterClass(call, kGlowClass); }
void bevelFilterNatives(ClassicNativeCall* call) { runFilterClass(call, kBevelClass); }
void gradientFilterNatives(ClassicNativeCall* call) { runFilterClass(call, kGradientClass); }

}  // namespace classic
