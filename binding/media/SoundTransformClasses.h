// SoundTransformClass and SoundTransformObject: the class object of
// plumo.media.SoundTransform (player class 95) and its native instance,
// which holds the volume and the four channel weights as plain doubles.
// The compiled constructor and pan accessors set them through the five
// native accessors; the sound mix reads them through the channel and mixer
// classes, never from script.
//
// Invariant: a stored value reads back unchanged (no clamping; NaN and
// negative values are kept). A new instance reads 0 everywhere until its
// constructor runs.
#pragma once

#include "binding/core/PlayerClassClosure.h"
#include "media/sound/SoundConversion.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class SoundTransformObject final : public PlayerScriptObject {
 public:
  SoundTransformObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}

  // ---- natives ----
  double volume() const { return m_volume; }
  void setVolume(double value) { m_volume = value; }
  double leftToLeft() const { return m_leftToLeft; }
  void setLeftToLeft(double value) { m_leftToLeft = value; }
  double leftToRight() const { return m_leftToRight; }
  void setLeftToRight(double value) { m_leftToRight = value; }
  double rightToRight() const { return m_rightToRight; }
  void setRightToRight(double value) { m_rightToRight = value; }
  double rightToLeft() const { return m_rightToLeft; }
  void setRightToLeft(double value) { m_rightToLeft = value; }

 private:
  // In this order: the volume, then the weights named input to output.
  double m_volume = 0;
  double m_leftToLeft = 0;
  double m_leftToRight = 0;
  double m_rightToRight = 0;
  double m_rightToLeft = 0;
};

// The mix's percent record of a transform and back. Each value is taken in
// whole percent, truncated toward zero and saturated at the int32 bounds
// (NaN gives 0). The cross gains keep their pairing both ways: `lr` carries
// rightToLeft and `rl` leftToRight.
media::SoundXform transformToXform(const SoundTransformObject& transform);
void xformToTransform(const media::SoundXform& xform, SoundTransformObject& transform);

class SoundTransformClass final : public PlayerClassClosure {
 public:
  explicit SoundTransformClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
