/*
 * Turns script calls on a container into checks, then into operations on the core's node tree.
 * Mutating calls validate their arguments first, then hand the node to the display list that
 * list() picks, so a throw from a check comes before the tree changes. Index-based calls go
 * through childCount(), which refreshes the node's child array, and then childAt(), which reads
 * it; calls that take a child or a name walk the sibling chain instead. Children found by index or
 * name pass accessibleChild() before they are returned, while point queries gather their results
 * through a hit sink that sorts objects by access.
 */
#include "binding/display/ContainerClasses.h"

#include "player/core/DisplayProperties.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/MovieClipClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "binding/text/TextSnapshotClasses.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/DrawState.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace p = abc::player;

ContainerObject::ContainerObject(VTable* ivtable, ScriptObject* prototype)
    : InteractiveObject(ivtable, prototype) {
  checkInstantiable(kClassId);
}

// The test is for exactly this class's traits, so an instance of a subclass, which has traits of
// its own, passes.
void ContainerObject::ctor() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (traits() == top->instanceTraitsById(kClassId)) throwCannotInstantiate(top->getClassById(kClassId));
}

// ---- shared steps ----

player::DisplayList* ContainerObject::list() const {
  // A container that is on no display list still needs one to carry out its moves, so the player's
  // own list stands in. The node itself must exist: callers test coreObject() or have already
  // found a child in it.
  player::DisplayList* own = coreObject()->getDisplayList();
  return own ? own : playerCore()->parts().state.displayList;
}

// Besides counting, this brings the child array up to date, which childAt() depends on. The
// rebuild happens when there is no array yet or when the chain has changed since the last one.
int32_t ContainerObject::childCount() {
  player::SObject* node = coreObject();
  if (!node) return 0;
  if (!node->childArray() || node->hasFlag(player::kChildChainChanged)) node->buildChildArray();
  return node->childArrayCount();
}

player::SObject* ContainerObject::childAt(int32_t index) {
  // Neither the index nor the array is checked here. Callers first run checkIndex() against
  // childCount(), which both bounds the index and refreshes the array; without that the read could
  // be stale or out of range.
  return coreObject()->childArray()->items[uint32_t(index)];
}

void ContainerObject::checkIndex(int32_t index, int32_t limit) {
  // The limit is inclusive. Callers that need an existing child pass the count less one, so for an
  // empty or unbound container the limit is -1 and every index is refused, 0 included.
  if (index < 0 || index > limit) toplevel()->throwRangeError(kIndexOutOfBoundsError);
}

DisplayObject* ContainerObject::checkedChild(ScriptObject* child, const char* name) {
  if (!child) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1(name));
  return static_cast<DisplayObject*>(child);
}

void ContainerObject::checkNewChild(DisplayObject* child) {
  if (child == this) toplevel()->throwArgumentError(kObjectAddedChildItselfError);
  player::SObject* node = child->coreObject();
  const bool classicMovie =
      static_cast<PlayerToplevel*>(toplevel())->isInstanceOfClassId(child->asAtom(), p::cls::AVM1Movie);
  // An AVM1Movie may be added while it has no parent; from movie version 10 on, one that already
  // has a parent may not be moved to another place. Version 9 and below skip this test.
  if (classicMovie && playerCore()->effectiveMovieVersion() > 9 && node && node->parent())
    toplevel()->throwArgumentError(kIllegalMoveClassicScriptError);
}

void ContainerObject::checkNotAncestor(DisplayObject* child) {
  player::SObject* node = child->coreObject();
  // The walk starts at this container's own node and climbs to the root. Inserting a node found on
  // that path would make it its own descendant, and parent walks such as this one would then never
  // end.
  for (player::SObject* up = coreObject(); up; up = up->parent()) {
    if (up == node) toplevel()->throwArgumentError(kObjectAddedChildSError);
  }
}

int32_t ContainerObject::indexOfChild(DisplayObject* child) {
  player::SObject* node = child->coreObject();
  int32_t index = 0;
  for (player::SObject* c = coreObject() ? coreObject()->firstChild() : nullptr; c;
       c = c->nextSibling(), ++index) {
    if (c == node && node) return index;
  }
  toplevel()->throwArgumentError(kSuppliedDisplayObjectChildCallerError);
}

DisplayObject* ContainerObject::accessibleChild(player::SObject* node, player::SecurityContext* current,
                                                const char* method) {
  DisplayObject* child = ofNode(node);
  if (!child || !current) return nullptr;
  player::SecurityContext* target = child->securityContext();
  if (!target) return nullptr;
  // The same context needs no access check. For a different one, a refusal throws with the script
  // method's name, so callers that go on to change the tree must call this first.
  if (target != current) {
    const int32_t code = current->checkAccess(target);
    if (code != player::SecurityContext::kAccessAllowed) throwAccessRefusal(code, method, current, target);
  }
  return child;
}

void ContainerObject::removeChildNode(player::SObject* node) {
  clearTimelineName(node);
  list()->removeObject(node, true);
  node->freeSubtreeRenderData(true);
}

// ---- adding ----

ScriptObject* ContainerObject::addChild(ScriptObject* value) {
  DisplayObject* child = checkedChild(value, "child");
  checkNewChild(child);
  // With either side unbound there is nothing to link, so the child is returned as though added.
  // The argument checks above have already run and can still throw.
  if (!coreObject() || !child->coreObject()) return child;
  const int32_t count = childCount();
  checkNotAncestor(child);
  list()->insertChildAt(coreObject(), child->coreObject(), count, true);
  // "render" listeners that waited while the subtree was on no list.
  registerPendingRenderListeners(child, child->coreObject());
  return child;
}

ScriptObject* ContainerObject::addChildAt(ScriptObject* value, int32_t index) {
  DisplayObject* child = checkedChild(value, "child");
  checkNewChild(child);
  if (!coreObject() || !child->coreObject()) return child;
  // The count itself is a valid index here, meaning after the last child: with 3 children, 0 to 3
  // pass and 4 is refused. Index 0 fits any container, so it skips the count and the array rebuild
  // that may come with it.
  if (index != 0) checkIndex(index, childCount());
  checkNotAncestor(child);
  list()->insertChildAt(coreObject(), child->coreObject(), index, true);
  // "render" listeners that waited while the subtree was on no list.
  registerPendingRenderListeners(child, child->coreObject());
  return child;
}

// ---- removing ----

ScriptObject* ContainerObject::removeChild(ScriptObject* value) {
  DisplayObject* child = checkedChild(value, "child");
  player::SObject* node = child->coreObject();
  for (player::SObject* c = coreObject() ? coreObject()->firstChild() : nullptr; c; c = c->nextSibling()) {
    if (c != node || !node) continue;
    // Removal changes the chain being walked, so the method returns straight after it and never
    // reads the next sibling.
    removeChildNode(node);
    return child;
  }
  toplevel()->throwArgumentError(kSuppliedDisplayObjectChildCallerError);
}

ScriptObject* ContainerObject::removeChildAt(int32_t index) {
  checkIndex(index, childCount() - 1);
  player::SObject* node = childAt(index);
  // Access is settled before the removal. A refusal throws and a null answer returns, and in both
  // cases the child stays where it is.
  DisplayObject* child = accessibleChild(node, currentSecurityContext(), "removeChildAt");
  if (!child) return nullptr;
  removeChildNode(node);
  return child;
}

// ---- finding ----

ScriptObject* ContainerObject::getChildAt(int32_t index) {
  player::SecurityContext* current = currentSecurityContext();
  // This comes before the index check, so without a current security context even an index out of
  // range answers null instead of throwing.
  if (!current) return nullptr;
  checkIndex(index, childCount() - 1);
  return accessibleChild(childAt(index), current, "getChildAt");
}

ScriptObject* ContainerObject::getChildByName(String* name) {
  if (!name) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1("name"));
  if (!coreObject()) return nullptr;
  const player::NameAtom wanted = seams().nameAtom(*playerCore(), name);
  player::SObject* found = coreObject()->firstChild();
  while (found && found->name() != wanted) found = found->nextSibling();
  // Only the first match counts. If it may not be reached, accessibleChild() decides the outcome
  // and later children with the same name are not tried.
  if (!found) return nullptr;
  return accessibleChild(found, currentSecurityContext(), "getChildByName");
}

int32_t ContainerObject::getChildIndex(ScriptObject* child) {
  return indexOfChild(checkedChild(child, "child"));
}

AotBool ContainerObject::contains(ScriptObject* value) {
  DisplayObject* child = checkedChild(value, "child");
  if (!coreObject()) return false;
  // Climbing from the child costs only its depth, where searching down would visit the whole
  // subtree. It begins at the child's own node, which is why a container contains itself.
  for (player::SObject* up = child->coreObject(); up; up = up->parent()) {
    if (up == coreObject()) return true;
  }
  return false;
}

int32_t ContainerObject::numChildren() { return childCount(); }

// ---- reordering ----

void ContainerObject::setChildIndex(ScriptObject* value, int32_t index) {
  DisplayObject* child = checkedChild(value, "child");
  checkIndex(index, childCount() - 1);
  // Called only for its throw; the position is not needed. Without it, a display object from
  // elsewhere would be passed to insertChildAt() and could be moved into this container.
  indexOfChild(child);
  list()->insertChildAt(coreObject(), child->coreObject(), index, true);
}

void ContainerObject::swapChildren(ScriptObject* child1, ScriptObject* child2) {
  DisplayObject* first = checkedChild(child1, "child");
  const int32_t index1 = indexOfChild(first);
  DisplayObject* second = checkedChild(child2, "child");
  const int32_t index2 = indexOfChild(second);
  // Both positions were read before the first move, since that move shifts the siblings between
  // them. With A B C D, swapping A (0) and C (2) first gives B C A D, then placing C at 0 gives C
  // B A D.
  list()->insertChildAt(coreObject(), first->coreObject(), index2, true);
  list()->insertChildAt(coreObject(), second->coreObject(), index1, true);
}

void ContainerObject::swapChildrenAt(int32_t index1, int32_t index2) {
  const int32_t last = childCount() - 1;
  checkIndex(index1, last);
  checkIndex(index2, last);
  // Both nodes are fetched before either moves, because the first insertion makes the array's
  // positions out of date.
  player::SObject* first = childAt(index1);
  player::SObject* second = childAt(index2);
  if (!first->getScriptObject() || !second->getScriptObject()) return;
  list()->insertChildAt(coreObject(), first, index2, true);
  list()->insertChildAt(coreObject(), second, index1, true);
}

// ---- objects under a point ----

namespace {

// Sorts the objects a hit test meets by whether the running code may reach
// them; the reachable ones go to the array, in hit order.
class ObjectsUnderPoint final : public player::HitSink {
 public:
  ObjectsUnderPoint(player::SecurityContext* current, ArrayObject* kept) : m_current(current), m_kept(kept) {}
  void collectHit(gc::RCObject* scriptObject) override {
    auto* object = dynamic_cast<DisplayObject*>(static_cast<ScriptObject*>(scriptObject));
    if (!object) return;
    player::SecurityContext* theirs = object->securityContext();
    const bool reachable =
        theirs == m_current ||
        (theirs && m_current && m_current->checkAccess(theirs) == player::SecurityContext::kAccessAllowed);
    // Unlike accessibleChild(), a refused object does not throw here; it is left out of the array
    // and only recorded, so the hit test carries on.
    if (!reachable) {
      inaccessibleMet = true;
      return;
    }
    // There is no array when the caller wants only the flag, which has been dealt with above.
    if (!m_kept) return;
    const Atom value = object->asAtom();
    m_kept->push(&value, 1);
  }
  bool inaccessibleMet = false;

 private:
  player::SecurityContext* m_current;
  ArrayObject* m_kept;
};

}  // namespace

bool ContainerObject::collectObjectsUnderPoint(ScriptObject* point, ArrayObject* kept) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Tested before the tree is looked at, so a null point throws even for an unbound container.
  if (!point) top->throwTypeError(kNullParameterError, core()->internLatin1("point"));
  const player::SPOINT pixels = pointToPixels(top, point);
  player::SObject* node = coreObject();
  player::DisplayList* own = node ? node->getDisplayList() : nullptr;
  if (!own || !own->root()) return false;
  player::SecurityContext* current = currentSecurityContext();
  // The point is the stage's: from the root's space to the device, then
  // under the container's parent state, as the core's shape hit test reads it.
  player::SPOINT at = {pixels.x * 20, pixels.y * 20};
  // The point is converted in place, from twips at 20 to the pixel: pixel (10, 5) enters as (200,
  // 100).
  playerCore()->parts().displayProperties.localToGlobal(own->root(), &at, true);
  player::DrawState state;
  if (!node->parentDrawState(&state, &at)) return false;
  ObjectsUnderPoint sink(current, kept);
  player::HitCollection collect{0, nullptr, nullptr, &sink};
  player::SObject* hit = nullptr;
  node->hitTestPoint(&hit, state, nullptr, at, at, false, false, &collect);
  return sink.inaccessibleMet;
}

ArrayObject* ContainerObject::getObjectsUnderPoint(ScriptObject* point) {
  ArrayObject* kept = toplevel()->arrayClass()->newArray();
  // The returned flag is dropped, so a script learns of omitted objects only through
  // areInaccessibleObjectsUnderPoint(). If nothing is hit, the array is empty, not null.
  collectObjectsUnderPoint(point, kept);
  return kept;
}

AotBool ContainerObject::areInaccessibleObjectsUnderPoint(ScriptObject* point) {
  return collectObjectsUnderPoint(point, nullptr);
}

// ---- resetting timelines ----

void ContainerObject::gotoFirstFrameDeep() {
  if (auto* clip = dynamic_cast<MovieClipObject*>(this))
    clip->gotoAndStop(core()->internLatin1("1")->asAtom(), nullptr);
  // The children are read after the clip's own frame change, so the walk covers those present on
  // the first frame.
  player::SObject* node = coreObject();
  if (!node) return;
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) {
    if (auto* container = dynamic_cast<ContainerObject*>(ofNode(child))) container->gotoFirstFrameDeep();
  }
}

void ContainerObject::restartNode(player::SObject* node) {
  auto* container = dynamic_cast<ContainerObject*>(ofNode(node));
  if (!container) return;
  // Called from inside the display list: what the frame changes throw is
  // reported here, never passed through the list's code.
  PlayerAvmCore* c = container->playerCore();
  // An exception that escapes a frame change unwinds the whole walk, so containers not yet reached
  // keep their current frame.
  runProtected(
      c, [&] { container->gotoFirstFrameDeep(); },
      [&](Exception* exception) {
        reportUncaughtScriptError(c, exception, container->creationSecurityContext(),
                                  static_cast<PlayerToplevel*>(container->toplevel()));
      });
}

// ---- static text ----

ScriptObject* ContainerObject::textSnapshot() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (top->isInstanceOfClassId(asAtom(), p::cls::TextLine)) return nullptr;
  return newTextSnapshot(top, coreObject());
}

// ---- tab order ----

AotBool ContainerObject::tabChildren() {
  return coreObject() ? seams().readClassicFlag(coreObject(), "tabChildren", true) : true;
}

void ContainerObject::setTabChildren(AotBool value) {
  if (static_cast<PlayerToplevel*>(toplevel())->isInstanceOfClassId(asAtom(), p::cls::TextLine))
    toplevel()->throwArgumentError(kParametersInvalidError);
  // Read before the write, or the comparison below could not see a change. Setting true over true
  // still writes the flag but sends no event.
  const bool before = tabChildren();
  if (coreObject()) seams().writeClassicFlag(coreObject(), "tabChildren", value);
  if (before != bool(value)) dispatchChangeEvent("tabChildrenChange");
}

// ---- the class object ----

ScriptObject* ContainerClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ContainerObject>(ivtable, ivtable, prototype);
}

Atom ContainerClass::construct(int32_t, Atom*) { throwCannotInstantiate(this); }

}  // namespace velmora
