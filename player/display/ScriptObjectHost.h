// ScriptObjectHost: what display objects ask of their script objects (the player class
// binding answers it): construction of a node's object, the class and mouse
// flags, hit areas, listener counts, a script button's state objects, and
// the timeline variables an unlinked child clears, and the tree's display
// events and the focus events that reach the objects' listeners.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class ScriptObjectHost {
 public:
  virtual ~ScriptObjectHost() = default;

  // The script engine creates or binds a new node's script object when its
  // parent's object constructs its children.
  virtual bool constructsChildren(SObject* /*parent*/) { return false; }
  virtual void createScriptObjectFor(SObject* /*object*/) {}

  // The script object is an instance of the player class with this id.
  virtual bool scriptIsPlayerClass(gc::RCObject* /*object*/, int32_t /*classId*/) { return false; }

  // The interactive flags of a display class's script object
  // (kScriptMouseEnabled, kScriptMouseChildren); both are set until a
  // script clears them.
  virtual uint32_t scriptMouseFlags(gc::RCObject* /*object*/) {
    return kScriptMouseEnabled | kScriptMouseChildren;
  }

  // The script object is a Sprite whose buttonMode is set.
  virtual bool scriptButtonMode(gc::RCObject* /*object*/) { return false; }
  virtual bool scriptIsSimpleButton(gc::RCObject* /*object*/) { return false; }

  // The display objects of a Sprite's hitArea and of a SimpleButton's
  // hitTestState, or none.
  virtual SObject* scriptHitArea(gc::RCObject* /*object*/) { return nullptr; }
  virtual SObject* scriptHitTestState(gc::RCObject* /*object*/) { return nullptr; }

  // The two listener counts of a script object (the added and removed
  // event listeners its subtree's dispatch depends on).
  virtual void scriptListenerCounts(gc::RCObject* /*object*/, int32_t* first, int32_t* second) {
    *first = *second = 0;
  }

  // The display object of a button's current state, or none.
  virtual SObject* buttonStateObject(SObject* /*button*/) { return nullptr; }

  // Restarts a display-object container that a script button now shows as
  // its state.
  virtual void restartContainer(SObject* /*container*/) {}

  // An object of an ActionScript 3 timeline is about to leave its parent
  // (its parent link still set): the script side clears the timeline
  // variable its name set.
  virtual void timelineChildUnlinking(SObject* /*object*/) {}

  // The state objects of a script button: in local mode its up, over and
  // down states, else its hit-test state; the count stored in out (none
  // without a script object or a hit-test state).
  virtual int32_t buttonStateObjects(SObject* /*button*/, bool /*localMode*/, SObject** /*out*/) { return 0; }

  // The tree's display event ("added", "removedFromStage", ...) to the
  // node's script object.
  virtual void dispatchDisplayEvent(SObject* /*object*/, const char* /*type*/, bool /*bubbles*/) {}
  // A FocusEvent to a script object, the related object and key code as
  // given; answers defaultPrevented, false when nothing was sent.
  virtual bool dispatchFocusEvent(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                  bool /*cancelable*/, gc::RCObject* /*related*/, int32_t /*keyCode*/) {
    return false;
  }
};

}  // namespace player
