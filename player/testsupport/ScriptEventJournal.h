// ScriptEventJournal: the script side of pointer input as the tests see it,
// until the event and display classes exist. Display objects get stand-in
// script objects labelled by their depth path ("stage", "1", "1.2"), and
// every event the player dispatches becomes one journal line:
//   type label [>related] [#count]
// (plain events, such as "activate", to any stand-in as "type label").
// Roll chains, the on-stage question and doubleClickEnabled answer from the
// display tree and the labels the test names.
//
// Invariant: the journal holds no display object or script object: a line
// is written at dispatch time from the stand-in's label.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "gc/collector/GCObject.h"
#include "player/core/PlayerScriptEvents.h"

namespace player {
class DisplayList;
class SObject;
}  // namespace player

namespace player::test {

// A display object's script object: its label and a weak link back (none
// for a stand-in of an object that is no display object).
struct ScriptStandIn : gc::RCObject {
  ScriptStandIn(std::string text, SObject* object);
  SObject* displayObject() const;

  std::string label;
  gc::GCWeakRef* display = nullptr;
};

class ScriptEventJournal : public PlayerScriptEvents {
 public:
  // Gives the root ("stage") and every sprite, button and text field of
  // the tree that has no script object a stand-in, labelled by its depth
  // path; a movie's stage node under the root is "root", and the paths of
  // its objects start below it.
  static void bindScriptObjects(DisplayList& list);
  // The label of an object's stand-in ("" without one).
  static std::string labelOf(const SObject* object);

  bool dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            double stageX, double stageY, gc::RCObject* related, int32_t delta,
                            int32_t clickCount, bool* dispatched) override;
  bool dispatchTouchEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            const TouchEventInfo& touch, gc::RCObject* related, bool* dispatched) override;
  bool dispatchGestureEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                              const GestureInfo& gesture, bool* dispatched) override;
  void collectRollChain(gc::RCObject* object, RollChain& out) override;
  bool isDisplayObjectOnStage(gc::RCObject* object) override;
  bool doubleClickEnabled(gc::RCObject* object) override;
  void dispatchSimpleEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable) override;

  // The lines since the last take, and then none.
  std::vector<std::string> take();

  std::set<std::string> doubleClickLabels;
  // The type whose dispatch answers defaultPrevented ("" none).
  std::string preventedType;

 private:
  bool note(gc::RCObject* target, const char* type, gc::RCObject* related, int32_t count, bool* dispatched);

  std::vector<std::string> m_lines;
};

}  // namespace player::test
