// Mouse, touch and gesture input of a display list: the hit test at the
// stage point, the player's press, click, over and touch-point state, and
// the events that the script side dispatches to the display objects'
// script objects.
//
// Invariant: listeners run inside every dispatch and may remove or destroy
// display objects, so no display object is held across a dispatch except
// through its weak reference: every step reads the members again, and chain
// elements that died or have no script object are skipped. Script objects
// on the stack stay alive (the stacks are scanned), display objects may be
// destroyed explicitly, hence the difference.
#include "player/core/PointerInput.h"

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "player/core/SampleFrame.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {

// What a pointer input found: hit (null when nothing), the target (hit, or
// the display list's root) and the target's script object.
struct PointerInput::PointerHit {
  gc::GCWeakRef* hit = nullptr;
  gc::GCWeakRef* target = nullptr;
  gc::RCObject* script = nullptr;
  // Set for a text field flagged as static text. Mouse and touch dispatch give up on such a hit,
  // while gestures ignore the flag and go through.
  bool staticText = false;
};

namespace {

// The two users treat the limit differently: expireLastClick keeps a click that is exactly 500 ms
// old, while leftRelease pairs two clicks only below 500 ms.
constexpr int32_t kDoubleClickMilliseconds = 500;
// The text-field flag of a field that stands for static text.
constexpr uint32_t kWasStaticText = 0x400;

// Null for a null reference and for one whose object has died, so callers test one result for
// both. The cast relies on every reference passed here having been made from an SObject.
SObject* objectOf(gc::GCWeakRef* ref) { return ref ? static_cast<SObject*>(ref->get()) : nullptr; }
gc::RCObject* scriptOf(SObject* object) { return object ? object->getScriptObject() : nullptr; }
gc::RCObject* scriptOf(gc::GCWeakRef* ref) { return scriptOf(objectOf(ref)); }
gc::GCWeakRef* weakOf(SObject* object) { return object ? gc::GC::getWeakRef(object) : nullptr; }
// A weak reference held by the player (a root) or by a touch state.
void setWeak(gc::GCWeakRef** slot, SObject* object) { gc::writeBarrier(slot, weakOf(object)); }

// The order of the tests matters: the editor is read only once the hit is known to be an edit
// text, and its flags only when the field has an editor.
bool standsForStaticText(SObject* hit) {
  if (!hit || hit->kind() != player::kEditTextCharacter) return false;
  player::RichEdit* editor = hit->props().textEditor;
  return editor && (hit->host()->fieldRole().editorFlags(editor) & kWasStaticText);
}

// Drops the common ancestors: the stage and whatever both chains share.
void trimRollChains(RollChain& oldChain, RollChain& newChain) {
  // Callers check for a non-empty chain first, since length() - 1 of an empty chain would wrap
  // around.
  auto dropLast = [](RollChain& chain) { chain.truncate(chain.length() - 1); };
  // Chains run from the innermost object outwards, so the shared part is at the end. Old [a, p,
  // stage] and new [b, p, stage] become [a] and [b]. With one chain empty there is nothing to
  // compare, and only the outermost element of the other is dropped.
  if (newChain.length() == 0) {
    if (oldChain.length()) dropLast(oldChain);
    return;
  }
  if (oldChain.length() == 0) {
    dropLast(newChain);
    return;
  }
  while (oldChain.length() && newChain.length()) {
    gc::GCWeakRef* a = oldChain[oldChain.length() - 1];
    gc::GCWeakRef* b = newChain[newChain.length() - 1];
    // Different references may still lead to the same object, so the objects are compared too. Two
    // dead references both read as null, and the null test keeps them from passing as a common
    // ancestor.
    if (a != b) {
      SObject* objectA = objectOf(a);
      if (!objectA || objectA != objectOf(b)) break;
    }
    dropLast(oldChain);
    dropLast(newChain);
  }
}

// Appends, so the target chain has to be empty for a true copy.
void copyChain(const RollChain& from, RollChain& to) {
  for (uint32_t i = 0; i < from.length(); ++i) to.add(from[i]);
}

}  // namespace

PointerInput::PointerInput(const PointerInputSeams& seams, const PlayerState& state,
                           const PlayerVersion& version, const SPOINT& lastMousePos, gc::GC* gc)
    : m_clock(seams.clock),
      m_movies(seams.movies),
      m_classic(seams.classic),
      m_scriptCore(seams.scriptCore),
      m_events(seams.events),
      m_state(state),
      m_version(version),
      m_lastMousePos(lastMousePos),
      m_gc(gc),
      m_savedRollChain(gc),
      m_touchPoints(gc) {}

SObject* PointerInput::contextMenuNode() const {
  return m_contextMenuNode ? static_cast<SObject*>(m_contextMenuNode->get()) : nullptr;
}

void PointerInput::setContextMenuRecord(SObject* node, gc::RCObject* mouseTarget) {
  m_contextMenuNode = node ? gc::GC::getWeakRef(node) : nullptr;
  // The part lives in the player's memory, a root, not in a counted slot:
  // count by hand so the reap leaves the target alone.
  if (mouseTarget) gc::rcIncrement(mouseTarget);
  // The old target is released only after the new one was counted. When both are the same object,
  // its count goes from 1 to 2 and back to 1; the other order would take it through 0. Passing
  // null for the target just gives the old count back.
  if (m_contextMenuMouseTarget) gc::rcDecrement(m_contextMenuMouseTarget);
  m_contextMenuMouseTarget = mouseTarget;
}

// Forgets the mouse's over, press and click targets of all three buttons. The gesture target, the
// saved roll chain and the touch points are kept.
void PointerInput::clearTargets() {
  for (gc::GCWeakRef** target : {&m_mouseOverTarget, &m_pressTarget, &m_lastClickTarget, &m_rightPressTarget,
                                 &m_rightLastClickTarget, &m_middlePressTarget, &m_middleLastClickTarget}) {
    *target = nullptr;
  }
  // The time belongs to the left button's last click target and is cleared with it; 0 stands for
  // no timed click.
  m_lastClickTime = 0;
}

SObject* PointerInput::hitTestStagePoint(DisplayList* list, SPOINT point) {
  // The test reads the objects' cached edges, which the change walk drops
  // for what moved: it runs first, so an object a frame or a drag moved is
  // found where it now stands, not where it was last drawn.
  list->refreshRenderState();
  // The list tests view pixels; the point is in stage twips.
  player::MATRIX device;
  list->getDeviceMatrix(&device);
  SPOINT pixel;
  player::matrixTransformPoint(device, point, &pixel);
  return list->hitTest(pixel.x, pixel.y, 0);
}

// Nothing is under the pointer of a list that has no stage node yet.
PointerInput::PointerHit PointerInput::hitAt(DisplayList* list, int32_t x, int32_t y) {
  SObject* hit = list->root() ? hitTestStagePoint(list, {x, y}) : nullptr;
  PointerHit found;
  found.staticText = standsForStaticText(hit);
  // Over empty stage the root takes the event, while hit stays null. Later steps need the
  // difference: script receives the event, but only a real hit can become the object under the
  // pointer.
  SObject* target = hit ? hit : list->root();
  found.hit = weakOf(hit);
  found.target = weakOf(target);
  found.script = scriptOf(target);
  return found;
}

void PointerInput::expireLastClick() {
  // A target whose click was counted by the platform may have no time, and then it does not expire
  // here.
  if (m_lastClickTime == 0 || !objectOf(m_lastClickTarget)) return;
  // Widened to 64 bits so the difference cannot overflow. A click at 1000 is still kept at 1500
  // and dropped at 1501.
  if (int64_t(m_clock.milliseconds()) - m_lastClickTime <= kDoubleClickMilliseconds) return;
  m_lastClickTarget = nullptr;
  m_lastClickTime = 0;
}

bool PointerInput::sendMouse(gc::RCObject* target, const char* type, bool bubbles, gc::RCObject* related,
                             int32_t count, SPOINT at, bool* dispatched) {
  // A missing script object counts as not prevented and leaves the dispatched flag untouched, so
  // callers may pass on the result of scriptOf unchecked.
  if (!target) return false;
  return m_events.dispatchMouseEventTo(target, type, bubbles, false, double(at.x), double(at.y), related, 0,
                                       count, dispatched);
}

void PointerInput::sendMouseToChain(const RollChain& chain, const char* type, gc::RCObject* related,
                                    bool reverse, SPOINT at, bool* dispatched) {
  // The events do not bubble; each element gets its own. With three elements, reverse visits 2, 1,
  // 0, the outermost first. An element's script is looked up only at its turn, so one destroyed by
  // an earlier listener is skipped.
  const uint32_t n = chain.length();
  for (uint32_t i = 0; i < n; ++i) {
    sendMouse(scriptOf(chain[reverse ? n - 1 - i : i]), type, false, related, 0, at, dispatched);
  }
}

void PointerInput::sendTouchToChain(const RollChain& chain, const char* type, gc::RCObject* related,
                                    const TouchEventInfo& touch, bool* dispatched) {
  for (uint32_t i = 0; i < chain.length(); ++i) {
    if (gc::RCObject* script = scriptOf(chain[i]))
      m_events.dispatchTouchEventTo(script, type, false, false, touch, related, dispatched);
  }
}

// Keeps the roll chain of the object under the pointer when a removal affects it. Once that object
// is off the stage, updateMouseOver cannot collect the chain and uses this copy instead.
void PointerInput::saveRollChain(SObject* removed) {
  SObject* over = objectOf(m_mouseOverTarget);
  if (!over || !player::objectIsAncestor(over, removed)) return;
  m_savedRollChain.truncate(0);
  if (gc::RCObject* script = over->getScriptObject()) m_events.collectRollChain(script, m_savedRollChain);
}

// --- the mouse ---

bool PointerInput::dispatchMouseEvent(DisplayList* list, MouseEventKind kind, int32_t x, int32_t y,
                                      int32_t clickCount, bool* defaultPrevented) {
  if (defaultPrevented) *defaultPrevented = false;
  // The range test relies on the enum's order, with kMove first and kMiddleRelease last. The
  // default case of the switch below counts on it to get only the right and middle buttons.
  if (m_state.paused || !list || kind < MouseEventKind::kMove || kind > MouseEventKind::kMiddleRelease)
    return false;
  player::SampleFrame frame(m_scriptCore, "[mouseEvent]");
  PointerHit at;
  if (kind == MouseEventKind::kLeave) {
    // Leaving needs no hit test. The hit stays null, which makes updateMouseOver send the out
    // events of the object the pointer was over.
    at.target = weakOf(list->root());
    at.script = scriptOf(list->root());
  } else {
    at = hitAt(list, x, y);
    // Returns before any state is touched: the press, click and over targets stay as they were
    // before the event.
    if (at.staticText) return false;
  }
  const SPOINT point{x, y};
  bool prevented = false;
  bool dispatched = false;
  switch (kind) {
    case MouseEventKind::kPress:
      dispatched = leftPress(at, clickCount, point, &prevented);
      break;
    case MouseEventKind::kRelease:
      dispatched = leftRelease(at, clickCount, point);
      break;
    case MouseEventKind::kMove:
    case MouseEventKind::kRecheck:
    case MouseEventKind::kLeave:
      // All three kinds bring the object under the pointer up to date, but only a real move sends
      // mouseMove and does so before the over and out events. A recheck leaves the click time
      // alone.
      expireLastClick();
      if (kind == MouseEventKind::kMove) {
        sendMouse(at.script, "mouseMove", true, nullptr, 0, point, &dispatched);
        m_lastClickTime = 0;  // a move between two clicks makes no double click
      }
      updateMouseOver(at, point, &dispatched);
      break;
    default:
      dispatched = otherButton(at, kind, clickCount, point, &prevented);
      break;
  }
  if (defaultPrevented) *defaultPrevented = prevented;
  return dispatched;
}

namespace {

// The press count of a platform-counted click: a repeat on another object
// than the last click's starts over.
int32_t pressCount(int32_t clickCount, SObject* target, gc::GCWeakRef*& lastClick) {
  // A platform count of 2 on an object other than the last clicked one becomes 1 and clears the
  // last click. Counts of 1 or less pass unchanged, including the -1 that leaves the counting to
  // leftRelease.
  if (clickCount > 1 && target != objectOf(lastClick)) {
    lastClick = nullptr;
    return 1;
  }
  return clickCount;
}

// The release count of a count the platform supplied.
int32_t releaseCount(int32_t clickCount, SObject* released, SObject* press, SObject* last) {
  // A count of 3 stays 3 when the release, the press and the last click share one object. It
  // becomes 1 if the last click was elsewhere, and 0 if the press was.
  if (!released || clickCount == 0 || released != press) return 0;
  return clickCount > 1 && released == last ? clickCount : 1;
}

}  // namespace

bool PointerInput::leftPress(const PointerHit& at, int32_t clickCount, SPOINT point, bool* prevented) {
  // Recorded before the script test and the dispatch, so the release can be matched even if the
  // target has no script object.
  m_pressTarget = at.target;
  if (!at.script) return false;
  const int32_t count = pressCount(clickCount, objectOf(at.target), m_lastClickTarget);
  bool dispatched = false;
  *prevented = sendMouse(at.script, "mouseDown", true, nullptr, count, point, &dispatched);
  return dispatched;
}

bool PointerInput::leftRelease(const PointerHit& at, int32_t clickCount, SPOINT point) {
  // These raw pointers serve only until mouseUp is sent. Its listeners may destroy the objects, so
  // the later steps go back to the weak references in the hit.
  SObject* released = objectOf(at.target);
  SObject* press = objectOf(m_pressTarget);
  SObject* hit = objectOf(at.hit);
  // An object tracked as a menu takes the click even if the press began on another object.
  const bool releasedOver = (released && released == press) || (hit && hit->trackAsMenu());
  int32_t count = 0;
  // A count of -1 means the platform did not count, and the clicks are timed here. Any other value
  // is only checked against the press and the last click.
  if (clickCount != -1) {
    count = releaseCount(clickCount, released, press, objectOf(m_lastClickTarget));
  } else if (!releasedOver) {
    // Releasing away from the press target breaks a double click in progress.
    m_lastClickTime = 0;
    m_lastClickTarget = nullptr;
  } else {
    const int32_t now = m_clock.milliseconds();
    if (released != objectOf(m_lastClickTarget)) {
      m_lastClickTime = now;
      m_lastClickTarget = at.target;
    } else if (int64_t(now) - m_lastClickTime < kDoubleClickMilliseconds &&
               m_events.doubleClickEnabled(scriptOf(released))) {
      // Releases at 1000 and 1300 on one object make a count of 2. The time is reset so that a
      // third release at 1400 does not pair with the second: 1400 - 0 is over the limit, and it
      // starts a new first click.
      m_lastClickTime = 0;
      m_lastClickTarget = nullptr;
      count = 2;
    } else {
      m_lastClickTime = now;
    }
  }
  bool dispatched = false;
  sendMouse(at.script, "mouseUp", true, nullptr, count, point, &dispatched);
  if (releasedOver && at.script) {
    // Asked again because a platform count of 2 never went through the test above. The double
    // click replaces the second click, and a platform count of 3 sends a plain click.
    const bool doubleClick = count == 2 && m_events.doubleClickEnabled(scriptOf(at.target));
    sendMouse(at.script, doubleClick ? "doubleClick" : "click", true, nullptr, 0, point, &dispatched);
    // Read through the weak reference once more, since a click listener may have destroyed the
    // target.
    m_lastClickTarget = objectOf(at.target) ? at.target : nullptr;
  }
  m_pressTarget = nullptr;
  return dispatched;
}

bool PointerInput::otherButton(const PointerHit& at, MouseEventKind kind, int32_t clickCount, SPOINT point,
                               bool* prevented) {
  // Pointers to members let one body serve both buttons while each keeps its own press and last
  // click.
  struct Button {
    gc::GCWeakRef* PointerInput::*press;
    gc::GCWeakRef* PointerInput::*lastClick;
    const char* down;
    const char* up;
    const char* click;
  };
  static constexpr Button kButtons[] = {
      {&PointerInput::m_rightPressTarget, &PointerInput::m_rightLastClickTarget, "rightMouseDown",
       "rightMouseUp", "rightClick"},
      {&PointerInput::m_middlePressTarget, &PointerInput::m_middleLastClickTarget, "middleMouseDown",
       "middleMouseUp", "middleClick"},
  };
  // Relies on the middle button's kinds coming after the right button's in the enum.
  const bool middle = kind >= MouseEventKind::kMiddlePress;
  const Button& button = kButtons[middle ? 1 : 0];
  bool dispatched = false;
  if (kind == MouseEventKind::kRightPress || kind == MouseEventKind::kMiddlePress) {
    // The middle button remembers its press also where no script object is.
    if (middle) this->*button.press = at.target;
    if (!at.script) return false;
    const int32_t count = pressCount(clickCount, objectOf(at.target), this->*button.lastClick);
    this->*button.press = at.target;
    *prevented = sendMouse(at.script, button.down, true, nullptr, count, point, &dispatched);
    return dispatched;
  }
  if (at.script) {
    SObject* released = objectOf(at.target);
    SObject* press = objectOf(this->*button.press);
    const int32_t count = releaseCount(clickCount, released, press, objectOf(this->*button.lastClick));
    sendMouse(at.script, button.up, true, nullptr, count, point, &dispatched);
    // Only the addresses are compared here, because the listeners of the up event may have
    // destroyed the object. Unlike the left button, there is no exception for menu tracking and no
    // double click event.
    if (released && released == press) {
      sendMouse(at.script, button.click, true, nullptr, 0, point, &dispatched);
      this->*button.lastClick = objectOf(at.target) ? at.target : nullptr;
    }
  }
  this->*button.press = nullptr;
  return dispatched;
}

void PointerInput::updateMouseOver(const PointerHit& at, SPOINT point, bool* dispatched) {
  // Everything about the old and new objects is read, and both chains are collected, before the
  // first event goes out. Afterwards the old object is used only through its script object.
  SObject* old = objectOf(m_mouseOverTarget);
  gc::RCObject* oldScript = scriptOf(old);
  SObject* hit = objectOf(at.hit);
  gc::RCObject* hitScript = scriptOf(hit);
  RollChain newChain(m_gc), oldChain(m_gc);
  // Without a hit this is the root's chain, so the ancestors it shares with the old chain are
  // still trimmed away.
  if (at.script) m_events.collectRollChain(at.script, newChain);
  if (oldScript && m_events.isDisplayObjectOnStage(oldScript)) {
    m_events.collectRollChain(oldScript, oldChain);
  } else {
    // The saved chain also counts when the old object has died: ancestors of it that are still
    // under the pointer are trimmed from the new chain and get no second rollOver.
    copyChain(m_savedRollChain, oldChain);
  }
  // Emptied before any listener runs, so a chain saved by a removal inside a listener survives for
  // the next update. The local copy is unaffected by either.
  m_savedRollChain.truncate(0);
  // Moving from a to b inside the same parent sends roll events to a and b but none to the parent,
  // which the pointer never left.
  trimRollChains(oldChain, newChain);
  // Up to version 9 the outermost object comes first in two cases: rollOver when moving from one
  // object to another, and rollOut when moving to nothing. The other two roll sequences always go
  // from the innermost outwards.
  const bool outermostFirst = effectiveMovieVersion(m_state, m_movies, m_classic) <= 9;

  if (hit && !old) {
    // The new state is stored before the events, so a listener that causes another update finds it
    // already in place. It is stored even when the hit has no script object to notify.
    m_mouseOverTarget = at.hit;
    if (!at.script) return;
    sendMouseToChain(newChain, "rollOver", nullptr, false, point, dispatched);
    sendMouse(at.script, "mouseOver", true, nullptr, 0, point, dispatched);
  } else if (hit && hit != old) {
    m_mouseOverTarget = at.hit;
    if (oldScript) {
      sendMouse(oldScript, "mouseOut", true, hitScript, 0, point, dispatched);
      sendMouseToChain(oldChain, "rollOut", hitScript, false, point, dispatched);
    }
    if (!at.script) return;
    sendMouseToChain(newChain, "rollOver", oldScript, outermostFirst, point, dispatched);
    sendMouse(at.script, "mouseOver", true, oldScript, 0, point, dispatched);
  } else if (!hit && old) {
    m_mouseOverTarget = nullptr;
    if (!oldScript) return;
    sendMouse(oldScript, "mouseOut", true, nullptr, 0, point, dispatched);
    sendMouseToChain(oldChain, "rollOut", nullptr, outermostFirst, point, dispatched);
  }
}

// --- touches ---

bool PointerInput::dispatchTouchEvent(DisplayList* list, const TouchEventInfo& touch,
                                      bool* defaultPrevented) {
  if (defaultPrevented) *defaultPrevented = false;
  if (m_state.paused || !list) return false;
  player::SampleFrame frame(m_scriptCore, "[touchEvent]");
  const PointerHit at = hitAt(list, player::touchStagePoint(touch).x, player::touchStagePoint(touch).y);
  if (at.staticText || !objectOf(at.target) || !at.script) return false;
  bool dispatched = false;
  bool prevented = false;
  const int32_t id = touch.touchPointId;
  // The phase is a set of bits: an event with both begin and end runs this block and then the end
  // block, and the answer to touchEnd replaces the one to touchBegin.
  if (touch.phase & player::kTouchBegin) {
    auto* state = new (m_gc) TouchPointState();
    state->touch = touch;
    m_touchPoints.put(id, state);
    setWeak(&state->beginTarget, objectOf(at.target));
    prevented =
        m_events.dispatchTouchEventTo(at.script, "touchBegin", true, false, touch, nullptr, &dispatched);
  }
  if (touch.phase & player::kTouchEnd) {
    // A touch with no recorded begin sends nothing, yet the call returns true with the default not
    // prevented. A move of an unknown touch does the same.
    if (!m_touchPoints.find(id)) return true;
    prevented =
        m_events.dispatchTouchEventTo(at.script, "touchEnd", true, false, touch, nullptr, &dispatched);
    touchEnd(at, touch, &dispatched);
  } else if (!(touch.phase & player::kTouchBegin)) {
    TouchPointState* state = m_touchPoints.find(id);
    if (!state) return true;
    state->touch = touch;
    prevented =
        m_events.dispatchTouchEventTo(at.script, "touchMove", true, false, touch, nullptr, &dispatched);
    touchMove(at, touch, &dispatched);
  }
  if (defaultPrevented) *defaultPrevented = prevented;
  return dispatched;
}

void PointerInput::touchEnd(const PointerHit& at, const TouchEventInfo& touch, bool* dispatched) {
  const int32_t id = touch.touchPointId;
  // Looked up again by id, because a touchEnd listener may already have ended this touch and
  // deleted its state.
  TouchPointState* state = m_touchPoints.find(id);
  if (!state) return;
  SObject* hit = objectOf(at.hit);
  SObject* released = objectOf(at.target);
  if ((released && released == objectOf(state->beginTarget)) || (hit && hit->trackAsMenu()))
    m_events.dispatchTouchEventTo(at.script, "touchTap", true, false, touch, nullptr, dispatched);
  // The end leaves the object under the touch and every one of its
  // ancestors: the chain is not trimmed.
  state = m_touchPoints.find(id);
  if (SObject* over = state ? objectOf(state->over) : nullptr) {
    gc::RCObject* overScript = over->getScriptObject();
    // Collected before touchOut is sent, whose listeners may take the object off the stage. An
    // object already off the stage still gets touchOut, but no touchRollOut goes to its ancestors.
    RollChain chain(m_gc);
    if (overScript && m_events.isDisplayObjectOnStage(overScript))
      m_events.collectRollChain(overScript, chain);
    if (overScript)
      m_events.dispatchTouchEventTo(overScript, "touchOut", true, false, touch, nullptr, dispatched);
    sendTouchToChain(chain, "touchRollOut", scriptOf(at.hit), touch, dispatched);
  }
  // Removal hands the state over to this call, which deletes it. Null means that a listener got
  // there first, and there is nothing left to free.
  state = m_touchPoints.remove(id);
  if (!state) return;
  // The references were stored through the write barrier, so they are cleared through it as well
  // before the state is freed.
  gc::writeBarrier(&state->over, static_cast<gc::GCWeakRef*>(nullptr));
  gc::writeBarrier(&state->beginTarget, static_cast<gc::GCWeakRef*>(nullptr));
  state->dragTarget = nullptr;
  state->dragLockCenter = false;
  delete state;
}

void PointerInput::touchMove(const PointerHit& at, const TouchEventInfo& touch, bool* dispatched) {
  const int32_t id = touch.touchPointId;
  TouchPointState* state = m_touchPoints.find(id);
  if (!state) return;
  SObject* old = objectOf(state->over);
  gc::RCObject* oldScript = scriptOf(old);
  SObject* hit = objectOf(at.hit);
  gc::RCObject* hitScript = scriptOf(hit);
  RollChain newChain(m_gc), oldChain(m_gc);
  m_events.collectRollChain(at.script, newChain);
  if (oldScript && m_events.isDisplayObjectOnStage(oldScript)) m_events.collectRollChain(oldScript, oldChain);
  trimRollChains(oldChain, newChain);
  // Finds the state by id each time instead of using the pointer above, which would dangle if a
  // listener ended the touch.
  auto setOver = [&](SObject* object) {
    if (TouchPointState* current = m_touchPoints.find(id)) setWeak(&current->over, object);
  };
  // Leaving sends touchOut before the roll events and entering sends touchOver after them, the
  // same order as for the mouse.
  auto leaveOld = [&](gc::RCObject* related) {
    if (!oldScript) return;
    m_events.dispatchTouchEventTo(oldScript, "touchOut", true, false, touch, related, dispatched);
    sendTouchToChain(oldChain, "touchRollOut", related, touch, dispatched);
  };
  auto enterNew = [&](gc::RCObject* related) {
    sendTouchToChain(newChain, "touchRollOver", related, touch, dispatched);
    m_events.dispatchTouchEventTo(at.script, "touchOver", true, false, touch, related, dispatched);
  };
  if (!hit) {
    if (!old) return;
    leaveOld(nullptr);
    setOver(nullptr);
  } else if (!old) {
    setOver(hit);
    enterNew(nullptr);
  } else if (hit != old) {
    leaveOld(hitScript);
    enterNew(oldScript);
    // The hit is read again from its weak reference because the events above may have destroyed
    // it; the raw pointer is no longer usable here.
    setOver(objectOf(at.hit));
  }
}

// --- gestures ---

bool PointerInput::dispatchGestureEvent(DisplayList* list, const player::GestureInfo& gesture,
                                        bool* defaultPrevented) {
  if (defaultPrevented) *defaultPrevented = false;
  if (m_state.paused || !list) return false;
  player::SampleFrame frame(m_scriptCore, "[gestureEvent]");
  // A continuation of 0 starts a new gesture and forgets the last target. Later parts stay with
  // the object the gesture began on, even if the location has moved off it.
  if (gesture.continuation == 0) m_gestureTarget = nullptr;
  SObject* target = gesture.continuation != 0 ? objectOf(m_gestureTarget) : nullptr;
  // Also taken in mid-gesture when the target has died: the object now at the location takes over
  // and keeps the rest of the gesture.
  if (!target) {
    // Gestures reach a field that stands for static text as well.
    target = objectOf(hitAt(list, gesture.location.x, gesture.location.y).target);
    m_gestureTarget = weakOf(target);
  }
  gc::RCObject* script = scriptOf(target);
  if (!script) return false;
  bool dispatched = false;
  const bool prevented =
      m_events.dispatchGestureEventTo(script, gesture.type, true, false, gesture, &dispatched);
  if (defaultPrevented) *defaultPrevented = prevented;
  return dispatched;
}

}  // namespace player
