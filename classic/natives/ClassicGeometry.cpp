// The classic geometry objects and shared value conversions (see the
// header). The constructors run script: everything they are given stays
// held on this frame or in the classic stack across the call.
#include "classic/natives/ClassicGeometry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "classic/natives/NativeConversions.h"
#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "player/util/PlumoString.h"

namespace classic {

// The position of a name is its mode code. The null at 15 ends the search in parseBlendMode, so
// code 15 can be given as a number but has no name.
const char* const blendModeNames[16] = {
    "opaque", "normal",   "layer",  "multiply", "screen", "lighten", "darken",    "difference",
    "add",    "subtract", "invert", "alpha",    "erase",  "overlay", "hardlight", nullptr,
};

// Resolves the class, passes the arguments over the classic stack, calls it as a constructor and
// takes the new object off the stack. If the path does not resolve to an object, out keeps its
// earlier value, so callers that need a clean result must reset it first.
void constructClassAtPathWithValues(ClassicNatives& natives, player::ScriptThread* timeline,
                                    const char* classPath, const ScriptAtom* args, int32_t argc,
                                    ScriptAtom& out) {
  ClassicCalls& calls = natives.calls();
  ClassicVariableLookup noLookup;
  // Without an installed lookup a default one on this frame stands in, so the call below needs no
  // null test.
  ClassicVariableLookup& lookup = natives.seams().lookup ? *natives.seams().lookup : noLookup;
  HeldAtom classValue, owner;
  if (!lookup.resolveVariableTarget(calls.nameAtom(classPath), timeline, classValue.atom, owner.atom)) return;
  if (!objectOfAtom(classValue.atom)) return;
  ActionScriptStack& stack = calls.names().stack();
  // Pushed from last to first, which leaves the first argument on top: x, y, width, height go on
  // as height, width, y, x.
  for (int32_t i = argc; i > 0; --i) stack.push(args[i - 1]);
  calls.callScriptFunction(nullptr, timeline, &classValue.atom, argc, true, nullptr, 0, false);
  ScriptAtom::setUndefined(out);
  if (stack.size() > 0) {
    // The value is copied out before the pop removes its stack entry; an empty stack leaves out
    // undefined.
    ScriptAtom::assign(out, stack.at(stack.size() - 1));
    stack.pop();
  }
}

// Arguments past the eighth are dropped. Eight is also the most that the callers here pass, for
// the colour transform.
void constructClassAtPath(ClassicNatives& natives, player::ScriptThread* timeline, const char* classPath,
                          const double* args, int32_t argc, ScriptAtom& out) {
  constexpr int32_t kMostNumbers = 8;
  HeldAtom numbers[kMostNumbers];
  argc = std::min(argc, kMostNumbers);
  ClassicPlayerServices& services = natives.calls().services();
  for (int32_t i = 0; i < argc; ++i) ScriptAtom::initNumber(numbers[i].atom, args[i], services);
  // The call needs the atoms side by side, which an array of HeldAtom does not promise. The
  // numbers array keeps holding the values, so it must outlive this one.
  ScriptAtom atoms[kMostNumbers];
  for (int32_t i = 0; i < argc; ++i) atoms[i] = numbers[i].atom;
  constructClassAtPathWithValues(natives, timeline, classPath, atoms, argc, out);
}

void makeColorTransformObject(ClassicNativeCall* call, const player::ColorTransform& source) {
  // This is 1/256: a stored multiplier of 256 becomes 1.0 and 128 becomes 0.5.
  // colorTransformFromDoubles multiplies by 256 to go back.
  constexpr double kScale = 0.00390625;
  const player::ColorPair* p = source.pairs;
  const double args[8] = {
      p[player::kRedChannel].multiplier * kScale,  p[player::kGreenChannel].multiplier * kScale,
      p[player::kBlueChannel].multiplier * kScale, p[player::kAlphaChannel].multiplier * kScale,
      double(p[player::kRedChannel].addition),     double(p[player::kGreenChannel].addition),
      double(p[player::kBlueChannel].addition),    double(p[player::kAlphaChannel].addition),
  };
  constructClassAtPath(*call->player, call->timeline, "plumo.geom.ColorTransform", args, 8, call->result);
}

void makeRectangleObject(ClassicNativeCall* call, int32_t x, int32_t y, int32_t width, int32_t height) {
  const double args[4] = {double(x), double(y), double(width), double(height)};
  constructClassAtPath(*call->player, call->timeline, "plumo.geom.Rectangle", args, 4, call->result);
}

void makeMatrixObject(ClassicNativeCall* call, const player::MATRIX& source) {
  // The translation is stored in twips, 20 to a pixel, so a tx of 50 is passed as 2.5.
  const double args[6] = {player::matrixGetA(source), player::matrixGetB(source), player::matrixGetC(source),
                          player::matrixGetD(source), source.tx / 20.0,           source.ty / 20.0};
  constructClassAtPath(*call->player, call->timeline, "plumo.geom.Matrix", args, 6, call->result);
}

// Takes over the bitmap in every case: it becomes the object's native data, or is released when no
// object could be constructed. The caller must not release it again.
ScriptAtom& makeBitmapDataObject(ScriptAtom& out, ClassicNativeCall* call, render::BitmapDataCore* bitmap) {
  ScriptAtom::setUndefined(out);
  // The 1 by 1 size only serves to get an object of the script class; its own bitmap is replaced
  // below.
  const double args[2] = {1, 1};
  constructClassAtPath(*call->player, call->timeline, "plumo.display.BitmapData", args, 2, out);
  ScriptObject* object = objectOfAtom(out);
  if (!object) {
    ScriptAtom::setUndefined(out);
    releaseBitmapCore(nullptr, bitmap);
    return out;
  }
  // The one-by-one core goes through the release of whoever made it: a
  // redefined class may have left native data of another type.
  object->replaceNativeData(kBitmapDataObjectKind, bitmap, releaseBitmapCore);
  return out;
}

// The source interleaves its values, each channel's multiplier followed by its addition, unlike
// the argument list of makeColorTransformObject, which has four multipliers and then four
// additions.
player::ColorTransform* colorTransformFromDoubles(player::ColorTransform* target,
                                                  const ColorTransformDoubles& source) {
  // The doubles run red, green, blue, alpha; the record's pairs alpha first.
  static constexpr player::ColorChannel kChannels[4] = {player::kRedChannel, player::kGreenChannel,
                                                        player::kBlueChannel, player::kAlphaChannel};
  for (int i = 0; i < 4; ++i) {
    player::ColorPair& pair = target->pairs[kChannels[i]];
    // A multiplier of 1.5 is stored as 384. Fractions below 1/256 are cut off, and the value is
    // limited to the integer range before it is narrowed to 16 bits.
    pair.multiplier = low16(truncateSaturated(source.values[2 * i] * 256.0));
    pair.addition = low16(truncateSaturated(source.values[2 * i + 1]));
  }
  // Has to follow the loop, as the flags describe all four finished pairs.
  player::colorTransformUpdateFlags(target);
  return target;
}

// Undefined and null mean code 1, "normal". On a false return out has not been written, so the
// caller's earlier mode survives.
bool parseBlendMode(ClassicNatives& natives, const ScriptAtom& value, uint8_t* out) {
  switch (value.kind()) {
    case kAtomUndefined:
    case kAtomNull:
      *out = 1;
      return true;
    case kAtomInteger:
    case kAtomNumber: {
      // The fraction is cut and only the low byte kept before the range test: 3.9 gives 3, 258
      // gives 2, and 256 gives 0 and is refused.
      const uint32_t code = truncateSaturatedUnsigned(value.numberValue()) & 0xFF;
      if (code < 1 || code > 15) return false;
      *out = uint8_t(code);
      return true;
    }
    case kAtomString:
    case kAtomName: {
      player::PlumoString text;
      natives.calls().atomToPlumoString(value, text);
      const char* s = text.c_str();
      // Names must match exactly, including case. A null text is compared as an empty string,
      // which equals none of them.
      for (int code = 0; blendModeNames[code]; ++code) {
        if (std::strcmp(s ? s : "", blendModeNames[code]) != 0) continue;
        *out = uint8_t(code);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Leaves out undefined when no array can be made. The values pointer is read only for a positive
// count, so getStops may pass null with 0.
ScriptAtom& makeNumberArray(ScriptAtom& out, ClassicNatives& natives, const float* values, int32_t count) {
  ScriptAtom::setUndefined(out);
  ClassicCalls& calls = natives.calls();
  ClassicNativeClasses plainClasses;
  ClassicGlobalObjects* globals = natives.globals();
  ScriptObject* array =
      globals ? globals->newArray(calls.names(), {}) : plainClasses.newArray(calls.names(), {});
  if (!array) return out;
  // Stored in out before the loop, so that the array is already held while numbers are appended.
  ScriptAtom::setObject(out, array, calls.services());
  for (int32_t i = 0; i < count; ++i) {
    ScriptAtom number;
    ScriptAtom::initNumber(number, double(values[i]), calls.services());
    array->pushValue(number, 0);
  }
  return out;
}

}  // namespace classic
