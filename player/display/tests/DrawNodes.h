// Display objects made by hand for drawing tests: a visible node of a
// character with the identity matrix, device bounds that pass any clip, a
// timeline and target given by the test, appended as its parent's last child.
#pragma once

#include "gc/collector/GC.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"

namespace player::test {

inline SObject* appendDrawNode(gc::GC* gc, CharacterDefinition* character, SObject* parent, int32_t depth,
                               ScriptThread* timeline, SubDisp* target) {
  auto* object = new (gc) SObject();
  object->setTimeline(timeline);
  object->setCharacter(character);
  object->setFlags(kVisible);
  MATRIX identity;
  matrixSetIdentity(&identity, nullptr);
  object->setMatrix(identity);
  object->setDepth(depth);
  object->setDeviceBounds({0, 100000, 0, 100000});
  object->setTargetSurface(target);
  if (parent) {
    object->setParent(parent);
    SObject* last = parent->firstChild();
    if (!last) {
      parent->setFirstChild(object);
    } else {
      while (last->nextSibling()) last = last->nextSibling();
      last->setNextSibling(object);
    }
  }
  return object;
}

}  // namespace player::test
