// The classic Transform object (id 1106): an object of kind 38 bound at
// construction to one movie clip, whose native data is the strong handle
// of the clip's script object (released with that object, so the
// Transform's callback ignores it). Every access goes to the clip's
// display node: its matrix, its colour transform, the concatenated forms
// and its pixel bounds as new classic geometry objects.
//
// Invariant: a Transform holds no copy of the clip's state; once the clip
// is gone its methods do nothing and answer undefined.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"

namespace player {
class SObject;
}

namespace classic {

inline constexpr uint8_t kTransformObjectKind = 38;

void transformNatives(ClassicNativeCall* call);  // id 1106

// The display node of the clip a Transform object is bound to; null when
// the value is no Transform or its clip is gone.
player::SObject* transformClipNode(ClassicNatives& natives, const ScriptAtom& value);

// What a script's change of a node's matrix or colour transform does
// besides: the node is redrawn and, from movie version 9, leaves its
// timeline's control.
void markTransformSet(player::SObject* node);

// The display node of a clip's timeline through the natives' display
// player; null without either.
player::SObject* timelineDisplayNode(ClassicNatives& natives, player::ScriptThread* timeline);

}  // namespace classic
