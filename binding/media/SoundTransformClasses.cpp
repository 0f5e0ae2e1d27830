// The sound-transform instances (see SoundTransformClasses.h).
#include "binding/media/SoundTransformClasses.h"

#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// The truncation acts on the binary product, so it can fall one percent short: 0.29 * 100.0 is
// slightly below 29 and gives 28.
int32_t percentOf(double value) { return saturatingDoubleToInt32(value * 100.0); }

}  // namespace

media::SoundXform transformToXform(const SoundTransformObject& transform) {
  media::SoundXform xform;
  xform.volume = percentOf(transform.volume());
  xform.ll = percentOf(transform.leftToLeft());
  xform.lr = percentOf(transform.rightToLeft());
  xform.rl = percentOf(transform.leftToRight());
  xform.rr = percentOf(transform.rightToRight());
  return xform;
}

void xformToTransform(const media::SoundXform& xform, SoundTransformObject& transform) {
  // Restores the fraction but not what the percent step cut off: a volume of 0.255 becomes 25 and
  // comes back as 0.25. The cross weights must mirror the pairing in transformToXform, or a round
  // trip would swap them.
  transform.setVolume(xform.volume / 100.0);
  transform.setLeftToLeft(xform.ll / 100.0);
  transform.setRightToLeft(xform.lr / 100.0);
  transform.setLeftToRight(xform.rl / 100.0);
  transform.setRightToRight(xform.rr / 100.0);
}

ScriptObject* SoundTransformClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SoundTransformObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
