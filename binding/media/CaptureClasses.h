// The class objects of plumo.media.Camera and plumo.media.Microphone. The
// player has no camera or microphone capture: the classes exist so that
// scripts naming them (as types, or through their static members) load and
// run, but neither class object ever makes an instance.
//
// Invariant: instance creation allocates nothing and raises TypeError
// #2007 with the class's "... Disabled" text in place of the parameter.
#pragma once

#include "binding/core/PlayerClassClosure.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

// A capture device's class object that refuses every instance, naming the
// disabled device.
class CaptureDisabledClass : public PlayerClassClosure {
 public:
  CaptureDisabledClass(VTable* cvtable, const char* disabledText)
      : PlayerClassClosure(cvtable), m_disabledText(disabledText) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

 private:
  const char* m_disabledText;
};

class CameraClass final : public CaptureDisabledClass {
 public:
  explicit CameraClass(VTable* cvtable) : CaptureDisabledClass(cvtable, "Camera Disabled") {}
};

class MicrophoneClass final : public CaptureDisabledClass {
 public:
  explicit MicrophoneClass(VTable* cvtable) : CaptureDisabledClass(cvtable, "Microphone Disabled") {}
};

}  // namespace velmora
