// The tab order and the arrow-key moves of a window's keyboard focus: the
// candidates, their order, one Tab step, the directional search and the
// lookup of a tab object by its bounds.
//
// Invariant: a step that dispatches "keyFocusChange" holds what it chose
// only through a weak reference across the dispatch, and changes nothing
// when a listener cancels it.
#include "player/display/TabOrder.h"

#include <algorithm>
#include <cmath>

#include "gc/roots/GCWeakRef.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/util/PlayerChecks.h"

namespace player {

namespace {

constexpr uint32_t kCandidateRoom = 128;

// Saturates instead of wrapping, so a 64-bit sum or gap that leaves the int32 range still sorts
// and compares on the correct side.
int32_t clampToInt(int64_t value) {
  return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// A text field, a button or an object acting as one: enabled unless
// "tabEnabled" says false.
bool takesTabByDefault(SObject* object) {
  // A field without an editor counts as editable; only a present, read-only editor takes it out.
  switch (object->kind()) {
    case kEditTextCharacter: {
      RichEdit* editor = object->props().textEditor;
      return !(editor && object->host()->fieldRole().editorReadOnly(editor));
    }
    case kButtonCharacter:
      return true;
    default:
      return object->actsAsButton();
  }
}

SRECT globalBounds(SObject* object) {
  SRECT r;
  object->getGlobalBounds(&r, false);
  return r;
}

SObject* alive(gc::GCWeakRef* ref) { return ref ? static_cast<SObject*>(ref->get()) : nullptr; }

}  // namespace

// The reported index stays -1 for a null object and for the list's root, even if the root carries
// a tabIndex, so a caller can't tell those from an object without one.
bool isTabEnabled(SObject* object, int32_t* tabIndex) {
  if (tabIndex) *tabIndex = -1;
  if (!object) return false;
  DisplayRoles* host = object->host();
  DisplayList* list = object->getDisplayList();
  const bool isRoot = list && list->root() == object;
  const int32_t index = object->props().tabIndex;
  bool enabled = false;
  if (takesTabByDefault(object)) {
    enabled = object->readScriptProperty("tabEnabled", true);
  } else if (isSpriteKind(object->kind())) {
    gc::RCObject* script = object->getScriptObject();
    if (host->playerRole().effectiveMovieVersion() >= 10 && script &&
        host->scriptRole().scriptIsPlayerClass(script, kTabEnabledSpriteClass))
      return true;
    // An undefined "tabEnabled" is not the same as false: the sprite then takes part exactly when
    // it has an explicit tabIndex.
    const uintptr_t value = object->readScriptPropertyAtom("tabEnabled");
    enabled = value != kNoName ? host->playerRole().atomToBoolean(value) : index != -1;
  }
  if (tabIndex && !isRoot) *tabIndex = index;
  return enabled;
}

// Walks the subtree depth first, a parent before its children and the container itself left out.
// The list and the flag are shared by the whole recursion, so a switch to explicit indexes deep in
// the tree affects everything gathered so far and everything still to come.
int32_t collectTabObjects(SObject* container, bool* tabIndexesInUse, bool restricted,
                          gc::PointerList<SObject*>& list) {
  for (SObject* child = container ? container->firstChild() : nullptr; child; child = child->nextSibling()) {
    // The first explicit tabIndex changes the rule: objects gathered without one are dropped, and
    // from here on only indexed ones are added. The test comes before the visibility check, so a
    // hidden child's index also makes the switch.
    if (child->props().tabIndex != -1 && !*tabIndexesInUse) {
      *tabIndexesInUse = true;
      list.truncate(0);
    }
    const bool visible = child->hasFlag(kVisible);
    // Under restriction an object of another level is not listed itself, but the walk still goes
    // on into its children.
    if (visible && (!restricted || child->host()->focusRole().movieLevelOf(child) == kReservedTabLevel)) {
      int32_t index = -1;
      if (isTabEnabled(child, &index) && (!*tabIndexesInUse || index != -1)) list.add(child);
    }
    // An invisible object hides its whole subtree from the Tab key, and a button's inner objects
    // are not candidates of their own.
    if (!visible || child->kind() == kButtonCharacter) continue;
    if ((isSpriteKind(child->kind()) || child->kind() == kStageCharacter) &&
        !child->readScriptProperty("tabChildren", true))
      continue;
    collectTabObjects(child, tabIndexesInUse, restricted, list);
  }
  return int32_t(list.length());
}

// Reading order as one number, in which a unit down weighs six times a unit across. Bounds
// starting at x 300, y 100 give 200 + 100 = 300; an object at x 0, y 160 gives 320 and follows,
// while one at x 0, y 140 gives 280 and comes first.
int32_t tabPositionKey(const SRECT& bounds) { return clampToInt(2 * int64_t(bounds.ymin) + bounds.xmin / 3); }

std::vector<TabOrderEntry> buildTabOrder(DisplayList& list) {
  std::vector<TabOrderEntry> order;
  SObject* root = list.root();
  if (!root) return order;
  gc::PointerList<SObject*> objects(gc::GC::gcOf(root), kCandidateRoom);
  bool inUse = false;
  collectTabObjects(root, &inUse, root->host()->tabRestricted(), objects);
  order.reserve(objects.length());
  for (uint32_t i = 0; i < objects.length(); ++i) {
    TabOrderEntry entry;
    entry.object = objects[i];
    entry.bounds = globalBounds(entry.object);
    const int32_t index = entry.object->props().tabIndex;
    if (index != -1) inUse = true;
    entry.key = index != -1 ? index : tabPositionKey(entry.bounds);
    order.push_back(entry);
  }
  // Stability matters: objects with equal keys keep the order in which the tree walk found them.
  std::stable_sort(order.begin(), order.end(),
                   [](const TabOrderEntry& a, const TabOrderEntry& b) { return a.key < b.key; });
  // Ranks replace the explicit indexes so that duplicates become distinct: indexes 5, 5, 9 turn
  // into 0, 1, 2. The strict comparisons of a Tab step would otherwise jump over the second 5.
  if (inUse) {
    for (size_t i = 0; i < order.size(); ++i) order[i].key = int32_t(i);
  }
  return order;
}

// Measures the free space between two rectangles, with 0 on an axis where they touch or overlap.
// For x 0..10 against 40..50 and y 0..10 against 50..60 the gaps are 30 and 40.
int32_t rectGapLength(const SRECT& a, const SRECT& b) {
  auto gap = [](int32_t aMin, int32_t aMax, int32_t bMin, int32_t bMax) -> int64_t {
    if (aMax < bMin) return int64_t(bMin) - aMax;
    if (bMax < aMin) return int64_t(aMin) - bMax;
    return 0;
  };
  return pointLength(
      {clampToInt(gap(a.xmin, a.xmax, b.xmin, b.xmax)), clampToInt(gap(a.ymin, a.ymax, b.ymin, b.ymax))});
}

// Returns one of its own arguments by reference, which lets the caller tell by address which one
// won. A tie goes to b.
const SRECT& closerRect(const SRECT& reference, const SRECT& a, const SRECT& b) {
  return rectGapLength(reference, a) < rectGapLength(reference, b) ? a : b;
}

// Decides in stages: overlap with the reference on the direction's axis first, then a rule for
// moving down, then the smaller gap. On a tie the earlier best stays, so the first object found
// wins.
SObject* betterDirectionalCandidate(const SRECT& reference, int32_t direction, SObject* candidate,
                                    const SRECT& candidateRect, SObject* best, const SRECT& bestRect) {
  if (!candidate) return best;
  if (!best) return candidate;
  const bool candidateOverlaps = rectsOverlapOnAxis(candidateRect, direction, reference);
  const bool bestOverlaps = rectsOverlapOnAxis(bestRect, direction, reference);
  if (candidateOverlaps != bestOverlaps) return candidateOverlaps ? candidate : best;
  if (!candidateOverlaps && direction == DisplayList::kDown) {
    const bool candidateReaches = candidateRect.ymin <= reference.ymax;
    const bool bestReaches = bestRect.ymin <= reference.ymax;
    if (candidateReaches != bestReaches) return candidateReaches ? candidate : best;
  }
  return &closerRect(reference, candidateRect, bestRect) == &candidateRect ? candidate : best;
}

// --- the display list's steps ---

void DisplayList::tabFocus(bool backward, int32_t* endReport) {
  if (endReport) *endReport = 0;
  if (SObject* field = textFocus()) setTabFocus(field, globalBounds(field));
  // From version 9 the old focus is kept until listeners have had their chance to cancel; before
  // that it is removed up front.
  const bool version9 = m_player->playerRole().effectiveMovieVersion() >= 9;
  int32_t startKey = -1;
  if (version9) {
    // With nothing focused the search starts a little above and left of the origin: a content
    // scale of 1 gives corner -10 and key -20 - 3 = -23, so objects slightly off the top-left are
    // still reached.
    const int32_t corner = int32_t(std::trunc(-10.0 * double(m_contentScale)));
    startKey = tabPositionKey({corner, corner, corner, corner});
  }
  SObject* current = tabFocus();
  if (current) {
    const int32_t index = current->props().tabIndex;
    // Uses the rectangle remembered when the object got focus, so the step continues from that
    // place even if the object has moved since.
    startKey = index != -1 ? index : tabPositionKey(m_tabFocusRect);
  }
  if (!version9) removeKeyboardFocus();

  std::vector<TabOrderEntry> order = buildTabOrder(*this);
  if (order.empty()) {
    setTabFocus(nullptr, m_tabFocusRect);
    if (endReport) *endReport = backward ? -1 : 1;
    if (version9 && !focusChangeCancelled(nullptr, true)) removeKeyboardFocus();
    return;
  }
  const int32_t count = int32_t(order.size());
  int32_t at = -1;
  // The order now holds ranks where indexes are in use, so the start key must be the object's
  // rank, not its raw tabIndex.
  if (current && current->props().tabIndex != -1) {
    for (int32_t i = 0; i < count; ++i) {
      if (order[i].object == current) {
        startKey = order[i].key;
        break;
      }
    }
  }
  // Past either end: stop with the report, else wrap.
  auto wrap = [&](int32_t i) -> bool {
    if (i >= 0 && i < count) {
      at = i;
      return true;
    }
    if (endReport) {
      *endReport = i < 0 ? -1 : 1;
      return false;
    }
    at = i < 0 ? count - 1 : 0;
    return true;
  };
  // The starting values -1 and count double as "nothing found"; both lie outside the order, which
  // is what wrap tests for. With keys 120, 300, 320 and start 300, forward finds 320 and backward
  // 120.
  int32_t found = backward ? -1 : count;
  if (!backward) {
    for (int32_t i = 0; i < count && found == count; ++i) {
      if (order[i].key > startKey) found = i;
    }
  } else if (startKey == -1) {
    found = count - 1;
  } else {
    for (int32_t i = count - 1; i >= 0 && found == -1; --i) {
      if (order[i].key < startKey) found = i;
    }
  }
  if (!wrap(found)) return;
  // An object that moved after it got focus can be found again as its own neighbour; one more step
  // keeps the focus from sticking to it.
  if (order[at].object == current && !wrap(backward ? at - 1 : at + 1)) return;

  // Listeners may run script that lets the object be collected, so the raw pointers in the order
  // must not be used after the dispatch.
  gc::GCWeakRef* chosen = gc::GC::getWeakRef(order[at].object);
  const SRECT chosenBounds = order[at].bounds;
  if (version9) {
    if (focusChangeCancelled(order[at].object, true)) {
      if (endReport) *endReport = 0;
      return;
    }
    removeKeyboardFocus();
  }
  SObject* object = alive(chosen);
  if (!object) return;
  setTabFocus(object, chosenBounds);
  setFocus(object, kFocusByTab, true);
}

// The direction indexes the candidate arrays, hence the range check. Focus and rectangle are saved
// first, because the steps below can change them and a search without a result has to put them
// back.
void DisplayList::moveFocusInDirection(int32_t direction) {
  if (direction < kUp || direction > kLeft) return;
  SObject* remembered = tabFocus();
  const SRECT rememberedRect = m_tabFocusRect;
  gc::GCWeakRef* rememberedRef = remembered ? gc::GC::getWeakRef(remembered) : nullptr;
  const bool version9 = m_player->playerRole().effectiveMovieVersion() >= 9;
  if (!version9) setButtonFocus(nullptr, false, kFocusByTab, true);
  findDirectionalCandidates(remembered, rememberedRect);
  if (SObject* candidate = m_refs->directionObjects[direction]) {
    gc::GCWeakRef* chosen = gc::GC::getWeakRef(candidate);
    const SRECT bounds = m_directionRects[direction];
    if (version9) {
      if (focusChangeCancelled(candidate, true)) return;
      removeKeyboardFocus();
    }
    SObject* object = alive(chosen);
    if (!object) return;
    setTabFocus(object, bounds);
    setFocus(object, kFocusByTab, true);
    return;
  }
  // No candidate that way: the remembered object becomes the tab focus again, or null if it has
  // been collected meanwhile.
  if (!tabFocus()) return;
  remembered = alive(rememberedRef);
  setTabFocus(remembered, rememberedRect);
  if (!version9) setFocus(remembered, kFocusByTab, true);
}

// Leaves its results in the list's per-direction slots, which are cleared first so that no
// candidate of an earlier search survives an early return.
void DisplayList::findDirectionalCandidates(SObject* reference, const SRECT& referenceRect) {
  for (int32_t d = kUp; d <= kLeft; ++d) {
    m_refs->directionObjects[d] = nullptr;
    rectSetEmpty(&m_directionRects[d]);
  }
  SObject* r = root();
  if (!r) return;
  gc::PointerList<SObject*> objects(m_gc, kCandidateRoom);
  bool inUse = false;
  if (collectTabObjects(r, &inUse, m_player->tabRestricted(), objects) == 0) return;
  // Without a focused object the search measures from the stage origin.
  const SRECT ref = reference ? referenceRect : SRECT{0, 0, 0, 0};
  for (uint32_t i = 0; i < objects.length(); ++i) {
    SObject* object = objects[i];
    if (object == reference) continue;
    const SRECT bounds = globalBounds(object);
    // The entries follow the direction values: up, down, right, left. One object may qualify
    // twice: against a reference of 0..100 on both axes, x 200..260 and y 300..340 is both down
    // and right.
    const bool in[4] = {bounds.ymax<ref.ymax, bounds.ymax> ref.ymax, bounds.xmax > ref.xmax,
                        bounds.xmin < ref.xmin};
    for (int32_t d = kUp; d <= kLeft; ++d) {
      if (!in[d]) continue;
      SObject*& best = m_refs->directionObjects[d];
      if (betterDirectionalCandidate(ref, d, object, bounds, best, m_directionRects[d]) != object) continue;
      best = object;
      m_directionRects[d] = bounds;
    }
  }
}

// All four edges must match exactly. Of several objects with the same bounds the first in tree
// order is returned, and on failure the outputs are left untouched.
bool DisplayList::findTabObjectByBounds(const SRECT& rect, SObject** object, SRECT* bounds) {
  SObject* r = root();
  if (!r) return false;
  gc::PointerList<SObject*> objects(m_gc, kCandidateRoom);
  bool inUse = false;
  collectTabObjects(r, &inUse, m_player->tabRestricted(), objects);
  for (uint32_t i = 0; i < objects.length(); ++i) {
    const SRECT b = globalBounds(objects[i]);
    if (b.xmin != rect.xmin || b.xmax != rect.xmax || b.ymin != rect.ymin || b.ymax != rect.ymax) continue;
    *object = objects[i];
    *bounds = b;
    return true;
  }
  return false;
}

}  // namespace player
