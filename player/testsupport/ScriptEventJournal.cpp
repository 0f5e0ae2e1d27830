// The tests' script side of pointer input: stand-in script objects over a
// display tree and the journal of the events dispatched to them.
#include "player/testsupport/ScriptEventJournal.h"

#include <utility>

#include "gc/roots/GCWeakRef.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player::test {

ScriptStandIn::ScriptStandIn(std::string text, SObject* object) : label(std::move(text)) {
  startCounting();
  if (object) gc::writeBarrier(&display, gc::GC::getWeakRef(object));
}

// Null when there is no link or when the weak reference yields nothing, so callers test the result
// before they walk the tree.
SObject* ScriptStandIn::displayObject() const {
  return display ? static_cast<SObject*>(display->get()) : nullptr;
}

namespace {

// The cast is unchecked: every script object handed to the journal must be a ScriptStandIn,
// including those bindScriptObjects() finds already set and leaves in place.
ScriptStandIn* standIn(gc::RCObject* object) { return static_cast<ScriptStandIn*>(object); }

bool takesScriptObject(const SObject* object) {
  const int32_t kind = object->kind();
  return kind == kSpriteCharacter || kind == kButtonCharacter || kind == kEditTextCharacter ||
         kind == kLoadedMovieRoot;
}

// The label grows with the recursion: a sprite at depth 1 is "1", its children get the prefix
// "1.", and a text field at depth 2 inside it becomes "1.2".
void bindChildren(SObject* parent, const std::string& prefix) {
  for (SObject* child = parent->firstChild(); child; child = child->nextSibling()) {
    // A movie's own stage node under the stage (a played movie's level 0)
    // is "root", and the depths of its objects are counted from it.
    if (child->kind() == kStageCharacter) {
      if (!child->getScriptObject())
        child->setScriptObject(new (gc::GC::gcOf(child)) ScriptStandIn("root", child));
      // The prefix is handed on unchanged, so an object at depth 1 of level 0 is "1", with no part
      // for the stage node.
      bindChildren(child, prefix);
      continue;
    }
    const std::string label = prefix + std::to_string(child->depth());
    if (takesScriptObject(child) && !child->getScriptObject()) {
      child->setScriptObject(new (gc::GC::gcOf(child)) ScriptStandIn(label, child));
    }
    bindChildren(child, label + ".");
  }
}

}  // namespace

void ScriptEventJournal::bindScriptObjects(DisplayList& list) {
  SObject* root = list.root();
  if (!root) return;
  if (!root->getScriptObject()) root->setScriptObject(new (gc::GC::gcOf(root)) ScriptStandIn("stage", root));
  bindChildren(root, "");
}

// A plain event has no default to prevent, so both note()'s answer and the dispatched flag are
// dropped.
void ScriptEventJournal::dispatchSimpleEvent(gc::RCObject* target, const char* type, bool, bool) {
  bool dispatched = false;
  note(target, type, nullptr, 0, &dispatched);
}

std::string ScriptEventJournal::labelOf(const SObject* object) {
  gc::RCObject* script = object ? object->getScriptObject() : nullptr;
  return script ? standIn(script)->label : std::string();
}

// With type "click", target "1.2", related "1" and count 2 the line is "click 1.2 >1 #2"; a null
// related object or a zero count leaves its part out.
bool ScriptEventJournal::note(gc::RCObject* target, const char* type, gc::RCObject* related, int32_t count,
                              bool* dispatched) {
  std::string line = std::string(type) + " " + standIn(target)->label;
  if (related) line += " >" + standIn(related)->label;
  if (count) line += " #" + std::to_string(count);
  m_lines.push_back(line);
  *dispatched = true;
  return preventedType == type;
}

bool ScriptEventJournal::dispatchMouseEventTo(gc::RCObject* target, const char* type, bool, bool, double,
                                              double, gc::RCObject* related, int32_t, int32_t clickCount,
                                              bool* dispatched) {
  return note(target, type, related, clickCount, dispatched);
}

bool ScriptEventJournal::dispatchTouchEventTo(gc::RCObject* target, const char* type, bool, bool,
                                              const TouchEventInfo& touch, gc::RCObject* related,
                                              bool* dispatched) {
  // The touch point id becomes part of the type, as in "touchBegin(3)", so preventedType must
  // carry the "(3)" to match. The temporary string lives until note() returns.
  return note(target, (std::string(type) + "(" + std::to_string(touch.touchPointId) + ")").c_str(), related,
              0, dispatched);
}

bool ScriptEventJournal::dispatchGestureEventTo(gc::RCObject* target, const char* type, bool, bool,
                                                const GestureInfo&, bool* dispatched) {
  return note(target, type, nullptr, 0, dispatched);
}

void ScriptEventJournal::collectRollChain(gc::RCObject* object, RollChain& out) {
  for (SObject* node = standIn(object)->displayObject(); node; node = node->parent())
    out.add(gc::GC::getWeakRef(node));
}

bool ScriptEventJournal::isDisplayObjectOnStage(gc::RCObject* object) {
  SObject* node = standIn(object)->displayObject();
  if (!node) return false;
  while (node->parent()) node = node->parent();
  // A detached subtree ends at a top node of another kind and so counts as off stage.
  return node->kind() == kStageCharacter;
}

bool ScriptEventJournal::doubleClickEnabled(gc::RCObject* object) {
  return object && doubleClickLabels.count(standIn(object)->label) > 0;
}

std::vector<std::string> ScriptEventJournal::take() { return std::exchange(m_lines, {}); }

}  // namespace player::test
