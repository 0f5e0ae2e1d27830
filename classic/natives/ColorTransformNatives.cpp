// The classic colour transform natives (see the header). The block's
// order is red multiplier, red offset, green…, blue…, alpha multiplier,
// alpha offset; the accessor indexes run alpha, red, green, blue,
// multipliers first, so a table maps each accessor to its slot.
#include "classic/natives/ColorTransformNatives.h"

#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

// Each channel is a pair, multiplier at 2c and offset at 2c + 1. The loops in concatColorTransform
// and colorTransformDoublesSetIdentity count on this, so the slots can't be reordered without
// changing them too.
enum ColorTransformSlot : int32_t {
  kRedMultiplier = 0,
  kRedOffset = 1,
  kGreenMultiplier = 2,
  kGreenOffset = 3,
  kBlueMultiplier = 4,
  kBlueOffset = 5,
  kAlphaMultiplier = 6,
  kAlphaOffset = 7,
};

// Accessor k (index 101 + 2k read, 102 + 2k write) and its slot.
constexpr int32_t kFirstAccessorIndex = 101;
// Index 108 gives accessor 7: slot entry 3 is the blue multiplier, and the odd number means a
// write. Index 109 gives accessor 8: entry 4, a read of the alpha offset.
constexpr ColorTransformSlot kAccessorSlots[8] = {kAlphaMultiplier, kRedMultiplier, kGreenMultiplier,
                                                  kBlueMultiplier,  kAlphaOffset,   kRedOffset,
                                                  kGreenOffset,     kBlueOffset};
// The eight-number constructor's argument order: multipliers, then offsets.
constexpr ColorTransformSlot kConstructorSlots[8] = {kRedMultiplier,   kGreenMultiplier, kBlueMultiplier,
                                                     kAlphaMultiplier, kRedOffset,       kGreenOffset,
                                                     kBlueOffset,      kAlphaOffset};
constexpr int32_t kColorReadIndex = 117;
constexpr int32_t kColorWriteIndex = 118;

// The pointer stays the object's own and is good only until its native data is replaced, so
// callers fetch it after converting arguments, not before.
ColorTransformDoubles* blockOf(ScriptObject* object) {
  if (object->kind() != kColorTransformObjectKind) return nullptr;
  return static_cast<ColorTransformDoubles*>(object->nativeData());
}

// Eight or more arguments give the channels and one gives an object to copy. Any other count, or a
// single argument that is no colour transform, leaves the identity.
void constructColorTransform(ClassicNativeCall* call, ScriptObject* self) {
  ClassicNatives& natives = *call->player;
  ColorTransformDoubles values;
  colorTransformDoublesSetIdentity(&values);
  if (call->argc > 7) {
    for (int32_t i = 0; i < 8; ++i)
      values.values[kConstructorSlots[i]] = nativeNumber(natives.calls(), call->argv[i]);
  } else if (call->argc == 1) {
    ColorTransformDoubles read;
    colorTransformDoublesSetIdentity(&read);
    if (readColorTransformObject(natives, call->argv[0], &read)) values = read;
  }
  // The new block is installed only once every argument is converted, so script run by a
  // conversion never sees it half filled.
  auto* block =
      static_cast<ColorTransformDoubles*>(gc::systemNew(sizeof(ColorTransformDoubles), gc::kSystemZero));
  *block = values;
  self->replaceNativeData(kColorTransformObjectKind, block, freeNativeData);
}

// The argument applies first, the receiver second.
void concatColorTransform(ClassicNativeCall* call, ScriptObject* self) {
  if (call->argc < 1) return;
  // A copy, not a pointer: when an object is concatenated with itself, the loop below overwrites
  // the block it would otherwise still be reading.
  ColorTransformDoubles other;
  colorTransformDoublesSetIdentity(&other);
  if (!readColorTransformObject(*call->player, call->argv[0], &other)) return;
  ColorTransformDoubles* block = blockOf(self);
  if (!block) return;
  for (int32_t channel = 0; channel < 4; ++channel) {
    double& multiplier = block->values[2 * channel];
    double& offset = block->values[2 * channel + 1];
    // The offset goes first because it needs the receiver's old multiplier. With receiver 0.5 and
    // 10 and argument 2 and 20, the offset becomes 10 + 0.5 * 20 = 20 and the multiplier 1.
    offset += multiplier * other.values[2 * channel + 1];
    multiplier *= other.values[2 * channel];
  }
}

// The offsets as one RGB number; parts outside 0..255 spill on purpose.
int32_t combinedOffsetColor(const ColorTransformDoubles& v) {
  // Unsigned, so that shifting a negative offset is well defined. The parts are ORed without
  // masks: a blue offset of -1 sets all 32 bits and the result is -1, whatever red and green hold.
  const uint32_t r = uint32_t(truncateSaturated(v.values[kRedOffset]));
  const uint32_t g = uint32_t(truncateSaturated(v.values[kGreenOffset]));
  const uint32_t b = uint32_t(truncateSaturated(v.values[kBlueOffset]));
  return int32_t((r << 16) | (g << 8) | b);
}

// Zero multipliers drop the source colour, leaving just the offsets: 0x336699 stores 51, 102 and
// 153. Bits above the low 24 are ignored, and both alpha values stay as they were.
void setCombinedOffsetColor(ColorTransformDoubles* v, int32_t color) {
  const uint32_t bits = uint32_t(color);
  v->values[kRedMultiplier] = v->values[kGreenMultiplier] = v->values[kBlueMultiplier] = 0.0;
  v->values[kRedOffset] = double((bits >> 16) & 0xFF);
  v->values[kGreenOffset] = double((bits >> 8) & 0xFF);
  v->values[kBlueOffset] = double(bits & 0xFF);
}

}  // namespace

void colorTransformDoublesSetIdentity(ColorTransformDoubles* values) {
  for (int32_t i = 0; i < 8; ++i) values->values[i] = i % 2 == 0 ? 1.0 : 0.0;
}

bool readColorTransformObject(ClassicNatives& natives, const ScriptAtom& value, ColorTransformDoubles* out) {
  if (value.kind() != kAtomObject) return false;
  ScriptObject* object = natives.calls().toObject(value);
  if (!object) return false;
  // The copy to out comes after every check, which is what keeps out untouched on failure.
  const ColorTransformDoubles* block = blockOf(object);
  if (!block) return false;
  *out = *block;
  return true;
}

void colorTransformNatives(ClassicNativeCall* call) {
  ScriptObject* self = nativeReceiver(call, kColorTransformObjectKind);
  if (!self) return;
  ClassicNatives& natives = *call->player;
  // Keeps the receiver reachable while argument conversions run script that may drop the last
  // other reference to it.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, natives.services());
  const int32_t index = call->methodIndex;
  if (index == 0) {
    // Called as a plain function, the constructor does nothing and keeps any existing block.
    if (call->isConstructing) constructColorTransform(call, self);
    return;
  }
  if (index == 1) return concatColorTransform(call, self);
  if (index == kColorReadIndex) {
    if (ColorTransformDoubles* block = blockOf(self))
      ScriptAtom::setNumber(call->result, combinedOffsetColor(*block), natives.services());
    return;
  }
  if (index == kColorWriteIndex) {
    if (call->argc < 1) return;
    // Converted before the block is looked up, since script run here could replace it.
    const int32_t color = nativeInteger(natives.calls(), call->argv[0]);
    if (ColorTransformDoubles* block = blockOf(self)) setCombinedOffsetColor(block, color);
    return;
  }
  const int32_t accessor = index - kFirstAccessorIndex;
  // Keeps accessor / 2 within the eight table entries: index 116 gives 15 and entry 7, while index
  // 2 gives -99 and is ignored.
  if (accessor < 0 || accessor >= 16) return;
  const ColorTransformSlot slot = kAccessorSlots[accessor / 2];
  if (accessor % 2 == 0) {
    if (ColorTransformDoubles* block = blockOf(self))
      ScriptAtom::setNumber(call->result, block->values[slot], natives.services());
    return;
  }
  // A setter without an argument leaves its channel unchanged.
  if (call->argc < 1) return;
  // The conversion may run script that replaces the object's block.
  const double number = nativeNumber(natives.calls(), call->argv[0]);
  if (ColorTransformDoubles* block = blockOf(self)) block->values[slot] = number;
}

}  // namespace classic
