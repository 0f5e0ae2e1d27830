// MicrophoneClass, the class object of plumo.media.Microphone. The player
// has no microphone input: the class exists so that scripts naming it load
// and run, but it never makes an instance.
//
// Invariant: instance creation allocates nothing and raises TypeError
// #2007 with "Microphone Disabled" in place of the parameter.
#pragma once

#include "player/classes/core/PlayerClassClosure.h"
// The native tables that name this type make its class object with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class MicrophoneClass final : public PlayerClassClosure {
 public:
  explicit MicrophoneClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
