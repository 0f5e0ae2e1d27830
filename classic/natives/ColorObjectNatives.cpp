// The classic colour object natives (see the header). The handler works
// on a copy of the clip's colour transform and stores it back through the
// display node; multipliers are percentages in script and 8.8 fixed point
// in the record, stored into the 16-bit fields without clamping.
#include "classic/natives/ColorObjectNatives.h"

#include <string>

#include "classic/natives/NativeConversions.h"
#include "classic/natives/TransformNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"

namespace classic {

namespace {

enum ColorObjectMethod : int32_t {
  kSetRGB = 0,
  kSetTransform = 1,
  kGetRGB = 2,
  kGetTransform = 3,
};

// The channel letters of the transform object's variables, in the order
// getTransform creates them, with their pairs in the record.
constexpr char kChannelLetters[] = "rgba";
constexpr player::ColorChannel kLetterChannels[4] = {player::kRedChannel, player::kGreenChannel,
                                                     player::kBlueChannel, player::kAlphaChannel};

// The display node of the receiver's "target", when the running code may
// reach it.
player::SObject* colorTargetNode(ClassicNativeCall* call) {
  if (call->thisValue.kind() != kAtomObject) return nullptr;
  ScriptObject* self = objectOfAtom(call->thisValue);
  TargetPaths* paths = call->player->host().targetPaths();
  if (!self || !paths) return nullptr;
  ScriptProperty* target = self->findVariableNamed("target");
  if (!target || target->value.kind() == kAtomUndefined) return nullptr;
  HeldAtom copy;
  ScriptAtom::assign(copy.atom, target->value);
  NativeText text(call->player->calls().atomToNewText(copy.atom));
  if (!text.text) return nullptr;
  ClassicPlayerServices& services = call->player->services();
  ScriptObject* from = call->timeline ? timelineScriptObject(services, call->timeline) : nullptr;
  player::ScriptThread* timeline = paths->findTargetObject(from, text.text, nullptr);
  if (!timeline) return nullptr;
  // A privileged clip is reached only from its own context.
  ScriptObject* clip = timelineScriptObject(services, timeline);
  player::SecurityContext* context = clip ? clip->securityContext() : nullptr;
  player::SecurityContext* current = services.currentSecurityContext();
  if (context && context->isPrivileged() && current && current != context) return nullptr;
  return timelineDisplayNode(*call->player, timeline);
}

void storeColorTransform(player::SObject* node, player::ColorTransform& xform) {
  player::colorTransformUpdateFlags(&xform);
  node->setColorTransform(xform);
  node->invalidate(player::kChanged);
  node->setFlags(player::kNotTimelineControlled);
}

void setRGB(ClassicNativeCall* call, player::ColorTransform& xform) {
  const uint32_t v = uint32_t(nativeInteger(call->player->calls(), call->argv[0]));
  static constexpr int kShifts[3] = {16, 8, 0};
  for (int i = 0; i < 3; ++i) {
    player::ColorPair& pair = xform.pairs[kLetterChannels[i]];
    pair.multiplier = 0;
    pair.addition = int16_t((v >> kShifts[i]) & 0xFF);
  }
}

// False when the argument stands for no object.
bool setTransformFromObject(ClassicNativeCall* call, player::ColorTransform& xform) {
  ClassicCalls& calls = call->player->calls();
  ScriptObject* source = calls.toObject(call->argv[0]);
  if (!source) return false;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, source, calls.services());
  for (int i = 0; i < 4; ++i) {
    player::ColorPair& pair = xform.pairs[kLetterChannels[i]];
    const char multiplierName[3] = {kChannelLetters[i], 'a', 0};
    const char additionName[3] = {kChannelLetters[i], 'b', 0};
    if (ScriptProperty* p = source->findVariableNamed(multiplierName))
      pair.multiplier = low16(truncateSaturated(nativeNumber(calls, p->value) * 256 / 100));
    if (ScriptProperty* p = source->findVariableNamed(additionName))
      pair.addition = low16(nativeInteger(calls, p->value));
  }
  return true;
}

int32_t getRGB(const player::ColorTransform& xform) {
  const auto part = [&](player::ColorChannel c) { return uint32_t(int32_t(xform.pairs[c].addition)); };
  return int32_t((part(player::kRedChannel) << 16) | (part(player::kGreenChannel) << 8) |
                 part(player::kBlueChannel));
}

void getTransform(ClassicNativeCall* call, const player::ColorTransform& xform) {
  ClassicNatives& natives = *call->player;
  ScriptObject* out = natives.newPlainObject();
  ScriptAtom::setObject(call->result, out, natives.services());
  for (int i = 0; i < 4; ++i) {
    const player::ColorPair& pair = xform.pairs[kLetterChannels[i]];
    const char multiplierName[3] = {kChannelLetters[i], 'a', 0};
    const char additionName[3] = {kChannelLetters[i], 'b', 0};
    out->setNumberNamed(multiplierName, pair.multiplier * 100 * (1.0 / 256));
    out->setNumberNamed(additionName, pair.addition);
  }
  natives.setInstanceOfGlobalClass(out, "Object", true);
}

}  // namespace

void colorObjectNatives(ClassicNativeCall* call) {
  player::SObject* node = colorTargetNode(call);
  if (!node) return;
  player::ColorTransform xform = node->props().colorTransform;
  switch (call->methodIndex) {
    case kSetRGB:
      if (call->argc < 1) return;
      setRGB(call, xform);
      return storeColorTransform(node, xform);
    case kSetTransform:
      if (call->argc < 1 || !setTransformFromObject(call, xform)) return;
      // The conversions may have run script: the node is looked up again.
      if ((node = colorTargetNode(call))) storeColorTransform(node, xform);
      return;
    case kGetRGB:
      return ScriptAtom::setNumber(call->result, getRGB(xform), call->player->services());
    case kGetTransform:
      return getTransform(call, xform);
    default:
      return;
  }
}

}  // namespace classic
