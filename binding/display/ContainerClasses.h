// ContainerObject, the native half of DisplayObjectContainer: the child-list
// operations scripts call, with every check made before the tree changes.
// The children live in the core: the container's node links them in depth
// order and keeps a child array that is rebuilt when stale; the moves and
// removals, with their added and removed events, are the display list's
// (insertChildAt, removeObject).
//
// Invariants: a refused call leaves the tree as it was; a child of another
// security context is answered only when the running code may reach it;
// an unbound container answers as an empty one.
#pragma once

#include <cstdint>

#include "binding/display/InteractiveObjectClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/engine/TextLine.h"

namespace player {
class DisplayList;
}

namespace velmora {

class ArrayObject;

class ContainerObject : public InteractiveObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::DisplayObjectContainer;

  // #2012 for a script class whose nearest player base is
  // DisplayObjectContainer.
  ContainerObject(VTable* ivtable, ScriptObject* prototype);

  // ---- the natives ----
  // #2012 when the object's class is exactly DisplayObjectContainer.
  void ctor();
  // #2007, #2024, #2180, #2150; appends.
  ScriptObject* addChild(ScriptObject* child);
  // As addChild; an index other than 0 outside 0 to the count is #2006.
  ScriptObject* addChildAt(ScriptObject* child, int32_t index);
  // #2007; #2025 for anything but a direct child.
  ScriptObject* removeChild(ScriptObject* child);
  // #2006; null for a child without a script object or security context.
  ScriptObject* removeChildAt(int32_t index);
  ScriptObject* getChildAt(int32_t index);
  // The first child in depth order with the name.
  ScriptObject* getChildByName(String* name);
  int32_t getChildIndex(ScriptObject* child);
  // The upper bound is the count less one.
  void setChildIndex(ScriptObject* child, int32_t index);
  void swapChildren(ScriptObject* child1, ScriptObject* child2);
  void swapChildrenAt(int32_t index1, int32_t index2);
  // True for the container itself and for every descendant.
  AotBool contains(ScriptObject* child);
  int32_t numChildren();
  // The display objects of the subtree under the stage point (whole
  // pixels), in hit order, that the running code may reach; #2007 for null.
  ArrayObject* getObjectsUnderPoint(ScriptObject* point);
  // Whether an object under the point belongs to code the running code may
  // not reach.
  AotBool areInaccessibleObjectsUnderPoint(ScriptObject* point);
  // Sends a MovieClip to its first frame and stops it, then every
  // container below, depth first in child order.
  void gotoFirstFrameDeep();
  // The same for the container bound to a node (the display list's restart
  // of a container a button shows); nothing for any other node.
  static void restartNode(player::SObject* node);
  // The static text of the container's timeline, taken now; null for a
  // TextLine and for a container without a snapshot.
  ScriptObject* textSnapshot();
  AotBool tabChildren();
  // #2004 for a TextLine; "tabChildrenChange" (bubbles) when it changed.
  void setTabChildren(AotBool value);
  AotBool mouseChildren() { return hasDisplayFlag(kMouseChildren); }
  void setMouseChildren(AotBool value) { setDisplayFlag(kMouseChildren, value); }

 private:
  player::DisplayList* list() const;
  // The child count after a stale array is rebuilt.
  int32_t childCount();
  player::SObject* childAt(int32_t index);
  // RangeError #2006 outside [0, limit].
  void checkIndex(int32_t index, int32_t limit);
  // TypeError #2007 naming the parameter for null; the child as a display object.
  DisplayObject* checkedChild(ScriptObject* child, const char* name);
  // The checks addChild and addChildAt share before the index.
  void checkNewChild(DisplayObject* child);
  // #2150 when the child's node is this container's or an ancestor's.
  void checkNotAncestor(DisplayObject* child);
  // The position of the node in the sibling chain; #2025 when not a child.
  int32_t indexOfChild(DisplayObject* child);
  // The child's script object as the running code may see it: null without
  // one or without its security context; a refused access throws.
  DisplayObject* accessibleChild(player::SObject* node, player::SecurityContext* current, const char* method);
  // Removes the child's node with its events and frees its render data.
  void removeChildNode(player::SObject* node);
  // Runs the core's hit test in collect mode over the subtree at the stage
  // point; kept (when given) receives the reachable objects, and the
  // answer says whether an unreachable one was met.
  bool collectObjectsUnderPoint(ScriptObject* point, ArrayObject* kept);
};

class ContainerClass final : public PlayerClassClosure {
 public:
  explicit ContainerClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  // Always #2012.
  Atom construct(int32_t argc, Atom* argv) override;
};

}  // namespace velmora
