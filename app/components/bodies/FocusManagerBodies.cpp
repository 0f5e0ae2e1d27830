// The compiled members of pz.managers.FocusManager: the keyboard-focus
// manager of one form (the stage). It keeps the focusable set, a
// weak-keyed Dictionary of the registered display objects, current while
// objects are added, removed or change their tab settings; orders it into
// the candidate list (by depth key, or by tab index once any registered
// object has a positive one); moves focus on Tab and Shift+Tab, cancelling
// the player's own key and mouse focus changes (mouse changes into text
// fields excepted); follows focus, mouse and application activation; and
// presses the default button on Enter.
// Invariants: every member of another object is reached by name through
// the property protocol, so a component's own getters and overrides run;
// the focusable set is walked over a snapshot of its keys (an Array held
// on the stack), because removal deletes while walking and the Dictionary
// drops collected weak keys as an enumeration passes them: a key that is
// no longer an object is skipped. The ten listeners of activate and every
// tab listener are weak, so nothing they are registered on keeps the
// manager alive.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/appAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

// ---- values and members by name ----

Atom slotOf(ScriptObject* self, uint32_t slotId) { return self->getSlotAtom(slotId - 1); }
// The slot id is passed on unshifted, while slotOf above subtracts one for getSlotAtom, so both
// helpers take the same slot:: constants.
void store(ScriptObject* self, uint32_t slotId, Atom value) { builtin::storeSlot(self, slotId, value); }
Atom objectOrNullAtom(ScriptObject* o) { return o ? o->asAtom() : kNullObjectAtom; }
Atom text(MethodEnv* env, uint32_t index) { return builtin::blockString(env, index)->asAtom(); }
// Both tests are made so that a null atom answers false; the walks up the parent chain end on
// this.
bool isObject(Atom value) { return atomIsObject(value) && !atomIsNull(value); }

Atom get(MethodEnv* env, uint32_t name, Atom object) { return builtin::getProperty(env, name, object); }
// The value goes through the language's Boolean conversion, so an undefined or zero property reads
// as false.
bool flag(MethodEnv* env, uint32_t name, Atom object) { return atomToBoolean(get(env, name, object)); }
int32_t intOf(MethodEnv* env, uint32_t name, Atom object) { return atomToInt32(get(env, name, object)); }
void put(MethodEnv* env, uint32_t name, Atom object, Atom value) {
  aotSetPropertyAtomOnAtom(env, name, object, value);
}

// receiver.name(values...), every value an atom; null raises TypeError 1009.
template <class... A>
Atom call(MethodEnv* env, uint32_t name, Atom receiver, A... values) {
  // The signature is built from the C++ types of the values, with the receiver first, so the
  // argument types matter: the priority in listen and the index for getChildAt are int32_t and
  // travel as int, the rest as atoms.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  return aotCallPropertyAtomOnAtom(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}

// Loose equality, used for group names, text field types and the set's marker, where a converted
// value may match. same below is strict equality, used for asking whether two atoms are the same
// object.
bool equal(MethodEnv* env, Atom a, Atom b) { return atomEquals(env->core(), a, b) == kTrueAtom; }
bool same(MethodEnv* env, Atom a, Atom b) { return atomStrictEquals(env->core(), a, b) == kTrueAtom; }

// `value is C` for the class the name finds (a class of this block is
// defined first when its script has not run).
bool isA(MethodEnv* env, Atom value, uint32_t className) {
  // Null and primitive values answer false before the class is looked up, so callers may hand in
  // the parent of a topmost object without testing it first.
  if (!isObject(value)) return false;
  ScriptObject* type = builtin::definitionByName(env, className);
  return aotIsTypeObject(env, atomObject(value), type->asAtom());
}
bool isFocusComponent(MethodEnv* env, Atom o) { return isA(env, o, mn::FocusManager_IFocusManagerComponent); }
bool isGroupMember(MethodEnv* env, Atom o) { return isA(env, o, mn::FocusManager_IFocusManagerGroup); }
bool isInteractive(MethodEnv* env, Atom o) { return isA(env, o, mn::FocusManager_InteractiveObject); }
bool isContainer(MethodEnv* env, Atom o) { return isA(env, o, mn::FocusManager_DisplayObjectContainer); }
bool isTextField(MethodEnv* env, Atom o) { return isA(env, o, mn::FocusManager_TextField); }

// ---- the manager's own slots ----

Atom form(ScriptObject* self) { return slotOf(self, slot::FocusManager__form); }
Atom focusable(ScriptObject* self) { return slotOf(self, slot::FocusManager_focusableObjects); }
Atom lastFocus(ScriptObject* self) { return slotOf(self, slot::FocusManager_lastFocus); }
bool activated(ScriptObject* self) { return atomToBoolean(slotOf(self, slot::FocusManager_activated)); }
void setFlag(ScriptObject* self, uint32_t slotId, bool value) { store(self, slotId, booleanAtom(value)); }
// Marks the candidate list as stale and does no sorting. Many changes in a row therefore cost one
// sort, made when rebuildWhenNeeded next runs, which is also where the mark is cleared.
void recalculate(ScriptObject* self) { setFlag(self, slot::FocusManager_calculateCandidates, true); }
// The stage is read through the form at each use and never kept, so the result depends on where
// the form is at that moment.
Atom formStage(MethodEnv* env, ScriptObject* self) { return get(env, mn::stage, form(self)); }

template <class... A>
ScriptObject* construct(MethodEnv* env, uint32_t name, A... values) {
  // The object on which the name is found goes first in the signature, ahead of the constructor's
  // own arguments.
  const Atom owner = builtin::findStrict(env, name);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  return aotConstructProperty(env, name, kSig, aotValues<kSig>(owner, values...).data());
}
ScriptObject* newWeakDictionary(MethodEnv* env) {
  // The true argument asks for weak keys: being in the set does not by itself keep a display
  // object alive.
  return construct(env, mn::FocusManager_Dictionary, kTrueAtom);
}
ScriptObject* newArray(MethodEnv* env) { return construct(env, mn::FocusManager_Array); }
uint32_t lengthOf(MethodEnv* env, ScriptObject* list) {
  return uint32_t(intOf(env, mn::length, list->asAtom()));
}

// ---- the focusable set ----

bool registered(MethodEnv* env, ScriptObject* self, Atom o) {
  // Looking up an object that was not registered gives undefined, which is not equal to true even
  // under loose equality, so absence reads as false.
  return equal(env, aotGetByAtomKeyOnAtom(env, mn::FocusManager_keyed, o, focusable(self)), kTrueAtom);
}
void registerObject(MethodEnv* env, ScriptObject* self, Atom o) {
  // The object is the key and true the value, so registering an object twice leaves one entry.
  aotSetByAtomKeyAtomOnAtom(env, mn::FocusManager_keyed, o, focusable(self), kTrueAtom);
}
void unregister(MethodEnv* env, ScriptObject* self, Atom o) {
  aotDeleteByAtomKey(env, mn::FocusManager_keyed, o, atomObject(focusable(self)));
}

// The keys of the set now, as an Array (collected keys left out).
ScriptObject* focusableKeys(MethodEnv* env, ScriptObject* self) {
  ScriptObject* keys = newArray(env);
  Atom object = focusable(self);
  int32_t index = 0;
  uint32_t count = 0;
  // The enumeration step updates both the index and the object, so the name has to be read from
  // the object it leaves behind, not from the set fetched at the start.
  while (aotHasNext2(env, object, index, &index, &object)) {
    const Atom key = atomObject(object)->nextName(index);
    // The count moves on only for a key that is kept, so the Array has no gaps: keys A, a
    // collected one and B give [A, B] with length 2.
    if (isObject(key)) keys->setUintProperty(count++, key);
  }
  return keys;
}

// ---- listeners ----

struct Listener {
  uint32_t type;  // str::
  bool onStage;   // registered on the form's stage, else on the form
  // Removal matches on type, handler and phase together, so activate and deactivate both read this
  // value from the same table row.
  bool capture;
  uint32_t handler;  // mn:: of the private handler
};
// The ten of activate, in registration order.
constexpr Listener kListeners[] = {
    {str::added, false, false, mn::FocusManager_addedHandler},
    {str::removed, false, false, mn::FocusManager_removedHandler},
    {str::mouseFocusChange, true, false, mn::FocusManager_mouseFocusChangeHandler},
    {str::keyFocusChange, true, false, mn::FocusManager_keyFocusChangeHandler},
    {str::focusIn, false, true, mn::FocusManager_focusInHandler},
    {str::focusOut, false, true, mn::FocusManager_focusOutHandler},
    {str::activate, true, false, mn::FocusManager_activateHandler},
    {str::deactivate, true, false, mn::FocusManager_deactivateHandler},
    {str::mouseDown, false, false, mn::FocusManager_mouseDownHandler},
    {str::keyDown, false, true, mn::FocusManager_keyDownHandler},
};

// target.addEventListener(type, this.handler, capture, 0, true).
void listen(MethodEnv* env, ScriptObject* self, Atom target, uint32_t type, uint32_t handler, bool capture) {
  // Reading the handler as a property of the manager gives a closure bound to it, which is what
  // lets a private method serve as a listener. unlisten obtains it in the same way, so that both
  // calls mean the same listener.
  const Atom closure = get(env, handler, self->asAtom());
  call(env, mn::addEventListener, target, text(env, type), closure, booleanAtom(capture), int32_t(0),
       kTrueAtom);
}
void unlisten(MethodEnv* env, ScriptObject* self, Atom target, uint32_t type, uint32_t handler,
              bool capture) {
  const Atom closure = get(env, handler, self->asAtom());
  // Removing a listener that was not registered has no effect, so callers need not know whether
  // the target was ever listened to.
  call(env, mn::removeEventListener, target, text(env, type), closure, booleanAtom(capture));
}
void listenTabSettings(MethodEnv* env, ScriptObject* self, Atom o) {
  // Adding the same listener to an object again does not make it run twice, so an object may be
  // considered more than once, for example after its container's tabChildren changes.
  listen(env, self, o, str::tabEnabledChange, mn::FocusManager_tabEnabledChangeHandler, false);
  listen(env, self, o, str::tabIndexChange, mn::FocusManager_tabIndexChangeHandler, false);
}

// ---- private members called directly ----

void addFocusables(MethodEnv* env, ScriptObject* self, Atom o, bool skipTopLevel);
void removeFocusables(MethodEnv* env, ScriptObject* self, Atom o);
Atom findFocusManagerComponent(MethodEnv* env, Atom o);

// Asks whether the tabChildren settings above the object let Tab reach it. The walk starts at the
// parent and stops at the stage or at the stage's direct child, whose own settings are not
// consulted. With stage > root > panel > box > o, box and panel are asked and root is not. An
// object without a parent counts as visible.
bool isTabVisible(MethodEnv* env, Atom o) {
  Atom p = get(env, mn::parent, o);
  while (isObject(p) && !isA(env, p, mn::FocusManager_Stage) &&
         !isA(env, get(env, mn::parent, p), mn::FocusManager_Stage)) {
    if (!flag(env, mn::tabChildren, p)) return false;
    p = get(env, mn::parent, p);
  }
  return true;
}

// Checks the object and its ancestors up to and including the form, so a disabled or hidden panel
// rules out what it contains. The walk ends when it meets the form's parent; the object therefore
// has to be the form or lie below it. When the form has no parent, the walk ends at null past the
// topmost object.
bool isEnabledAndVisible(MethodEnv* env, ScriptObject* self, Atom o) {
  const Atom formParent = get(env, mn::parent, form(self));
  const Atom dynamicType =
      get(env, mn::DYNAMIC, builtin::objectByName(env, mn::FocusManager_TextFieldType)->asAtom());
  while (!same(env, o, formParent)) {
    if (isA(env, o, mn::FocusManager_UIComponent)) {
      if (!flag(env, mn::enabled, o)) return false;
    } else if (isTextField(env, o)) {
      // A text field that is not a UIComponent passes only if it is selectable and not of the
      // dynamic type, since there is nothing to focus in a plain label.
      if (equal(env, get(env, mn::type, o), dynamicType) || !flag(env, mn::selectable, o)) return false;
    } else if (isA(env, o, mn::FocusManager_SimpleButton)) {
      if (!flag(env, mn::enabled, o)) return false;
    }
    // This applies to objects of every class; a plain container has no enabled test above and is
    // judged by its visibility alone.
    if (!flag(env, mn::visible, o)) return false;
    o = get(env, mn::parent, o);
  }
  return true;
}

// The second test refuses members of the group that holds the focus now, so Tab leaves a group as
// a whole instead of stepping through its members.
bool isValidFocusCandidate(MethodEnv* env, ScriptObject* self, Atom o, Atom groupName) {
  if (!isEnabledAndVisible(env, self, o)) return false;
  return !(isGroupMember(env, o) && equal(env, get(env, mn::groupName, o), groupName));
}

// Walks outward and returns the nearest object, the argument included, that is a focus component
// with focusEnabled set, so a text field inside a component resolves to that component. When there
// is none the argument itself comes back, and null for null. The walk does not stop at the form.
Atom findFocusManagerComponent(MethodEnv* env, Atom o) {
  for (Atom p = o; isObject(p); p = get(env, mn::parent, p))
    if (isFocusComponent(env, p) && flag(env, mn::focusEnabled, p)) return p;
  return isObject(o) ? o : kNullObjectAtom;
}

// A focus component as a UIComponent: TypeError 1034 when it is none.
bool componentEnabled(MethodEnv* env, Atom o) {
  // The coerced result is dropped; the call is made for the TypeError it raises before enabled is
  // read.
  builtin::coercedTo(env, cls::UIComponent, o);
  return flag(env, mn::enabled, o);
}

// Finds what a mouse press should focus. The walk goes outward from the pressed object and the
// first match is returned, so the innermost suitable component wins. The form itself is never
// returned, and null means that nothing on the way up takes focus by mouse.
Atom getTopLevelFocusTarget(MethodEnv* env, ScriptObject* self, Atom o) {
  while (!same(env, o, form(self))) {
    if (isFocusComponent(env, o) && flag(env, mn::focusEnabled, o) && flag(env, mn::mouseFocusEnabled, o) &&
        componentEnabled(env, o))
      return o;
    o = get(env, mn::parent, o);
    if (!isObject(o)) return kNullObjectAtom;
  }
  return kNullObjectAtom;
}

void setFocusOf(MethodEnv* env, ScriptObject* self, Atom o) {
  if (isFocusComponent(env, o)) {
    call(env, mn::setFocus, o);
    return;
  }
  // An object that is no focus component is given to the stage directly. A null argument reaches
  // this line too and clears the stage's focus.
  put(env, mn::focus, formStage(env, self), isObject(o) ? o : kNullObjectAtom);
}

// One object considered: a focus component by its own settings, a plain
// interactive object unless a focus component encloses it.
void considerObject(MethodEnv* env, ScriptObject* self, Atom o) {
  if (isFocusComponent(env, o)) {
    // Leaves before the tab listeners are added, so a component that refuses focus is neither
    // registered nor followed.
    if (!flag(env, mn::focusEnabled, o)) return;
    if (flag(env, mn::tabEnabled, o) && isTabVisible(env, o)) {
      registerObject(env, self, o);
      recalculate(self);
    }
    // Reached whether or not the component was registered: one with tabEnabled off is still
    // listened to, and tabEnabledChangeHandler can register it later.
    listenTabSettings(env, self, o);
    return;
  }
  if (!isInteractive(env, o)) return;
  // The lookup returns the object itself just when no focus component with focusEnabled lies
  // around it. Inner parts of such a component therefore stay out of the set, and the component
  // stands for them.
  if (flag(env, mn::tabEnabled, o) && same(env, findFocusManagerComponent(env, o), o)) {
    registerObject(env, self, o);
    recalculate(self);
  }
  listenTabSettings(env, self, o);
}

// Whether the children of the container are searched: always for the stage
// and the root, otherwise as its tabChildren says.
bool searchesChildren(MethodEnv* env, Atom c) {
  if (isA(env, c, mn::FocusManager_Stage)) return true;
  // A direct child of the stage is the root. isTabVisible stops its walk at the same level, so the
  // two agree on whose tabChildren is ignored.
  if (isA(env, get(env, mn::parent, c), mn::FocusManager_Stage)) return true;
  return flag(env, mn::tabChildren, c);
}

// The walk keeps its own stack of (container, next index) so a deep tree
// never deepens the C++ stack; the containers are held in an Array.
void addFocusables(MethodEnv* env, ScriptObject* self, Atom top, bool skipTopLevel) {
  // Depth-first, parents before children. For a container c holding a (which holds x) and b, the
  // stack runs (c,0), then (c,1)(a,0), then (c,1)(a,1) after x; a is popped and b follows. The
  // length of next is the depth, and containers[k] belongs to next[k]; entries of the Array above
  // that depth are stale and get overwritten.
  ScriptObject* containers = newArray(env);
  Traits* const securityError = builtin::objectByName(env, mn::FocusManager_SecurityError)->traits()->itraits;
  std::vector<int32_t> next;
  auto enter = [&](Atom o, bool skip) {
    // skipTopLevel leaves out only this step for the topmost object: its own registration stays as
    // it was while its children are searched.
    if (!skip) considerObject(env, self, o);
    if (!isContainer(env, o)) return;
    // Done before the tabChildren test, so that a container which is closed now is still heard
    // when it opens.
    listen(env, self, o, str::tabChildrenChange, mn::FocusManager_tabChildrenChangeHandler, false);
    if (!searchesChildren(env, o)) return;
    // The slot is written before the vector grows, because its size is the index of the new level.
    // These are the last steps of entering, so an exception in the steps before leaves the stack
    // as it was.
    containers->setUintProperty(uint32_t(next.size()), o);
    next.push_back(0);
  };
  // This call is outside the catch below: a SecurityError raised by the topmost object itself goes
  // to the caller.
  enter(top, skipTopLevel);
  while (!next.empty()) {
    const uint32_t depth = uint32_t(next.size() - 1);
    const Atom c = containers->getUintProperty(depth);
    const int32_t i = next.back();
    // The number of children is read again at every step, since listeners and getters may run in
    // between and change it.
    if (i >= intOf(env, mn::numChildren, c)) {
      next.pop_back();
      continue;
    }
    // The index moves on before the child is entered. Afterwards next.back() may belong to the
    // child's own level, and a child that throws would otherwise be tried again without end.
    next.back() = i + 1;
    // A SecurityError while the child is fetched or considered skips it;
    // its subtree's steps come later and skip only their own children.
    aotTryCatch(
        env, &securityError,
        [&] {
          if (isObject(call(env, mn::getChildAt, c, i))) enter(call(env, mn::getChildAt, c, i), false);
        },
        [](Atom) {});
  }
}

// Takes out of the set what lies inside the container. An object that is no container is left
// alone, which is why removedHandler unregisters the removed object itself first.
void removeFocusables(MethodEnv* env, ScriptObject* self, Atom o) {
  if (!isContainer(env, o)) return;
  unlisten(env, self, o, str::tabChildrenChange, mn::FocusManager_tabChildrenChangeHandler, false);
  unlisten(env, self, o, str::tabIndexChange, mn::FocusManager_tabIndexChangeHandler, false);
  ScriptObject* keys = focusableKeys(env, self);
  const uint32_t count = lengthOf(env, keys);
  for (uint32_t k = 0; k < count; ++k) {
    const Atom p = keys->getUintProperty(k);
    // contains is true at any depth and also for the container itself, so the container leaves the
    // set along with its descendants if it was registered.
    if (!atomToBoolean(call(env, mn::contains, o, p))) continue;
    // The remembered focus is dropped with the object, so that a later activation does not try to
    // focus something that has left.
    if (same(env, p, lastFocus(self))) store(self, slot::FocusManager_lastFocus, kNullObjectAtom);
    unlisten(env, self, p, str::tabEnabledChange, mn::FocusManager_tabEnabledChangeHandler, false);
    unregister(env, self, p);
    recalculate(self);
  }
}

// ---- the candidate list ----

// The depth key: each level's index below the form in lower-case hex, left
// filled to four digits; keys compare in code-unit order.
std::string depthKey(MethodEnv* env, ScriptObject* self, Atom o) {
  std::string key;
  // Walks from the object up to the form, putting each level in front of the ones below it. The
  // eleventh child (index 10) of the form's third child (index 2) gets "0002000a". A parent's key
  // is a prefix of its children's, so the parent sorts first. The form's own key is empty.
  for (Atom p = o; isObject(p) && !same(env, p, form(self));) {
    const Atom parent = get(env, mn::parent, p);
    // An object outside the form ends here, at the top of its own tree, with the levels collected
    // so far.
    if (!isObject(parent)) break;
    // A 32-bit value needs at most eight hex digits and the terminator, so the buffer cannot
    // overflow.
    char digits[16];
    const int32_t index = atomToInt32(call(env, mn::getChildIndex, parent, p));
    const int length = std::snprintf(digits, sizeof digits, "%x", unsigned(index));
    key.insert(0, std::string(digits, length));
    // Without the zeros the text order would not follow the numbers: index 16 is "10" and would
    // sort before index 10, "a". Filled, they are "0010" and "000a" and compare correctly.
    if (length < 4) key.insert(0, std::string(4 - length, '0'));
    p = parent;
  }
  return key;
}

// The comparison behind the member sortByDepth. It builds both keys at each call; sortList does
// not use it and computes one key per element instead.
int32_t compareByDepth(MethodEnv* env, ScriptObject* self, Atom a, Atom b) {
  const std::string ka = depthKey(env, self, a), kb = depthKey(env, self, b);
  return ka > kb ? 1 : ka < kb ? -1 : 0;
}
int32_t compareByTabIndex(MethodEnv* env, ScriptObject* self, Atom a, Atom b) {
  const int32_t ia = intOf(env, mn::tabIndex, a), ib = intOf(env, mn::tabIndex, b);
  if (ia > ib) return 1;
  if (ia < ib) return -1;
  // Equal tab indexes fall back to display order, the same rule that sortList applies.
  return compareByDepth(env, self, a, b);
}

// The list's elements sorted with the comparison, written back in order;
// the elements stay held by the list while the keys are computed.
void sortList(MethodEnv* env, ScriptObject* self, ScriptObject* list, bool byTabIndex) {
  const uint32_t count = lengthOf(env, list);
  struct Entry {
    Atom object;
    // Left at 0 for all entries when sorting by depth, so the comparison below falls through to
    // the key.
    int32_t tabIndex;
    std::string key;
  };
  std::vector<Entry> entries;
  // The tab index and key are read once per element before sorting. Reading them runs properties
  // of other objects, and std::stable_sort needs a comparison whose answers do not change while it
  // works.
  for (uint32_t i = 0; i < count; ++i) {
    const Atom o = list->getUintProperty(i);
    entries.push_back({o, byTabIndex ? intOf(env, mn::tabIndex, o) : 0, depthKey(env, self, o)});
  }
  // Tab index first, then depth key: entries (2, "0000"), (1, "0002"), (1, "0001") come out as
  // "0001", "0002", "0000".
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.tabIndex != b.tabIndex ? a.tabIndex < b.tabIndex : a.key < b.key;
  });
  // Every element is still in the list while it is rewritten.
  ScriptObject* sorted = newArray(env);
  for (uint32_t i = 0; i < count; ++i) sorted->setUintProperty(i, entries[i].object);
  for (uint32_t i = 0; i < count; ++i) list->setUintProperty(i, sorted->getUintProperty(i));
}

void sortFocusableObjectsTabIndex(MethodEnv* env, ScriptObject* self) {
  ScriptObject* list = newArray(env);
  // The new list goes into its slot while still empty and is filled and sorted in place, so it
  // replaces the former candidates from this point on.
  store(self, slot::FocusManager_focusableCandidates, list->asAtom());
  ScriptObject* keys = focusableKeys(env, self);
  const uint32_t count = lengthOf(env, keys);
  uint32_t n = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const Atom c = keys->getUintProperty(k);
    // Once tab indexes decide, objects with index 0 drop out of the list. Negative ones stay and
    // sort ahead of the positive ones: -1, 0, 3, 1 becomes -1, 1, 3.
    if (intOf(env, mn::tabIndex, c) != 0) list->setUintProperty(n++, c);
  }
  sortList(env, self, list, true);
}

void sortFocusableObjects(MethodEnv* env, ScriptObject* self) {
  ScriptObject* list = newArray(env);
  store(self, slot::FocusManager_focusableCandidates, list->asAtom());
  ScriptObject* keys = focusableKeys(env, self);
  const uint32_t count = lengthOf(env, keys);
  uint32_t n = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const Atom c = keys->getUintProperty(k);
    // One positive tab index is enough to change the rule for the whole set. The list filled so
    // far is abandoned, and the other function puts a new one in the slot, starting again from the
    // full set.
    if (intOf(env, mn::tabIndex, c) > 0) {
      sortFocusableObjectsTabIndex(env, self);
      return;
    }
    list->setUintProperty(n++, c);
  }
  sortList(env, self, list, false);
}

// Brings the candidate list up to date, or does nothing when no change was marked.
// getNextFocusManagerComponent depends on it before it looks up any index.
void rebuildWhenNeeded(MethodEnv* env, ScriptObject* self) {
  if (!atomToBoolean(slotOf(self, slot::FocusManager_calculateCandidates))) return;
  sortFocusableObjects(env, self);
  // Cleared after the sort, so an exception on the way leaves the list marked as stale and the
  // next call tries again.
  setFlag(self, slot::FocusManager_calculateCandidates, false);
}

ScriptObject* candidates(ScriptObject* self) {
  // deactivate sets this slot to null, and the functions below take the length of the list without
  // testing it, so a rebuild has to come first.
  return atomObjectOrNull(slotOf(self, slot::FocusManager_focusableCandidates));
}

bool hasFocusableObjects(MethodEnv* env, ScriptObject* self) {
  Atom object = focusable(self);
  int32_t index = 0;
  // A single step of the enumeration answers the question; nothing is counted or collected.
  return aotHasNext2(env, object, index, &index, &object);
}

int32_t getIndexOfFocusedObject(MethodEnv* env, ScriptObject* self, Atom o) {
  ScriptObject* list = candidates(self);
  const uint32_t n = lengthOf(env, list);
  for (uint32_t i = 0; i < n; ++i)
    if (same(env, list->getUintProperty(i), o)) return int32_t(i);
  return -1;
}

// Steps from i to the next index that may take focus. Unbounded, it wraps round and returns the
// start when nothing else qualifies. Bounded, it returns -1 or n on running off the end. An
// unbounded start must be a real index: from -1 the wrapped values 0 to n-1 would never equal it,
// and the loop would have no end if no candidate qualified.
int32_t getIndexOfNextObject(MethodEnv* env, ScriptObject* self, int32_t i, bool backward, bool bounded,
                             Atom group) {
  ScriptObject* list = candidates(self);
  const int32_t n = int32_t(lengthOf(env, list));
  const int32_t start = i;
  const int32_t step = backward ? -1 : 1;
  for (;;) {
    i += step;
    if (bounded) {
      if (backward && i < 0) return i;
      if (!backward && i == n) return i;
    } else {
      // Adding n first keeps the remainder from being negative: with n = 4, stepping back from 0
      // gives -1 and then 3, and stepping on from 3 gives 4 and then 0.
      i = doubleToInt32(std::fmod(double(i) + double(n), double(n)));
      if (i == start) return i;
    }
    const Atom element = list->getUintProperty(uint32_t(i));
    if (!isValidFocusCandidate(env, self, element, group)) continue;
    const Atom o = findFocusManagerComponent(env, element);
    if (!isGroupMember(env, o)) return i;
    // A group is entered at its selected member, wherever that is in the list. With members at 2,
    // 3 and 4 and the one at 4 selected, arriving at 2 returns 4. If none is selected, the index
    // first reached is returned.
    const Atom name = get(env, mn::groupName, o);
    for (uint32_t j = 0; j < lengthOf(env, list); ++j) {
      const Atom member = list->getUintProperty(j);
      if (isGroupMember(env, member) && equal(env, get(env, mn::groupName, member), name) &&
          flag(env, mn::selected, member))
        return int32_t(j);
    }
    return i;
  }
}

// Works out where Tab goes without moving the focus. It resolves the stage's focus to a candidate,
// steps once from its position and returns the object found, or null when there is nowhere to go.
Atom getNextFocusManagerComponent(MethodEnv* env, ScriptObject* self, bool backward) {
  if (!hasFocusableObjects(env, self)) return kNullObjectAtom;
  rebuildWhenNeeded(env, self);
  // The focus may sit on an inner part of a component, while the candidate list holds the
  // component itself, so it has to be resolved before the lookup.
  const Atom current = findFocusManagerComponent(env, get(env, mn::focus, formStage(env, self)));
  Atom group = text(env, str::FocusManager_empty);
  if (isGroupMember(env, current)) group = get(env, mn::groupName, current);
  int32_t i = getIndexOfFocusedObject(env, self, current);
  bool bounded = false;
  // The current focus is not a candidate, so there is no position to wrap back to. Starting at -1
  // forward or at n backward makes the first step land on the first or the last entry, and the
  // bounded walk then ends at the list's edge.
  if (i == -1) {
    bounded = true;
    if (backward) i = int32_t(lengthOf(env, candidates(self)));
  }
  const int32_t j = getIndexOfNextObject(env, self, i, backward, bounded, group);
  ScriptObject* list = candidates(self);
  // A bounded walk that found nothing comes back with -1 or n, which is no position in the list.
  if (j < 0 || j >= int32_t(lengthOf(env, list))) return kNullObjectAtom;
  return findFocusManagerComponent(env, list->getUintProperty(uint32_t(j)));
}

void setEmphasized(MethodEnv* env, Atom button, bool value) {
  put(env, mn::emphasized, button, booleanAtom(value));
}

// After focus moved to lastFocus: a focused button takes the emphasis (and
// Enter) while a default button is in force; anything else gives them back.
void followDefaultButton(MethodEnv* env, ScriptObject* self) {
  const Atom def = slotOf(self, slot::FocusManager_defButton);
  // No default button is in force, so a button that gets focus does not become one.
  if (!isObject(def)) return;
  const Atom focused = lastFocus(self);
  if (isA(env, focused, mn::FocusManager_Button)) {
    // Switched off before the new one is switched on, so that when the focused button already is
    // the default it ends up emphasized.
    setEmphasized(env, def, false);
    store(self, slot::FocusManager_defButton, focused);
    setEmphasized(env, focused, true);
    return;
  }
  // The focus is on something other than a button, so the configured button takes over again. It
  // cannot be null here: the setter clears both slots together, and defButton is otherwise
  // replaced only while it is already set.
  const Atom configured = slotOf(self, slot::FocusManager__defaultButton);
  if (same(env, def, configured)) return;
  setEmphasized(env, def, false);
  store(self, slot::FocusManager_defButton, configured);
  setEmphasized(env, configured, true);
}

Atom eventTarget(MethodEnv* env, ScriptObject* event) { return get(env, mn::target, event->asAtom()); }

}  // namespace

// ---- construction and the plain members ----

Atom Methods::FocusManager_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* container) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  // The set has to exist before activate runs, because addFocusables writes into it at once.
  store(self, slot::FocusManager_focusableObjects, newWeakDictionary(env)->asAtom());
  // Without a container the manager is left with no form and not activated.
  if (!container) return kAtomUndefined;
  store(self, slot::FocusManager__form, container->asAtom());
  // Called by name, so an override of activate is the one that runs.
  call(env, mn::activate, self->asAtom());
  return kAtomUndefined;
}

ScriptObject* Methods::FocusManager_get_form(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomObjectOrNull(form(self));
}
void Methods::FocusManager_set_form(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Only the slot changes here; filling the focusable set and adding the listeners is the work of
  // activate.
  store(self, slot::FocusManager__form, objectOrNullAtom(value));
}
AotBool Methods::FocusManager_get_showFocusIndicator(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToBoolean(slotOf(self, slot::FocusManager__showFocusIndicator));
}
void Methods::FocusManager_set_showFocusIndicator(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setFlag(self, slot::FocusManager__showFocusIndicator, value);
}
void Methods::FocusManager_showFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}
void Methods::FocusManager_hideFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

ScriptObject* Methods::FocusManager_getFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The answer is the enclosing focus component, not the inner object that the stage reports, and
  // null when nothing has focus.
  return atomObjectOrNull(findFocusManagerComponent(env, get(env, mn::focus, formStage(env, self))));
}
void Methods::FocusManager_setFocus(MethodEnv* env, ScriptObject* self, ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A null object clears the stage's focus.
  setFocusOf(env, self, objectOrNullAtom(o));
}
ScriptObject* Methods::FocusManager_findFocusManagerComponent(MethodEnv* env, ScriptObject* self,
                                                              ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomObjectOrNull(findFocusManagerComponent(env, objectOrNullAtom(o)));
}

// ---- activation ----

void Methods::FocusManager_activate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A second call does nothing, so the set is not searched again and the listeners are not added
  // again.
  if (activated(self)) return;
  // Needs a form that is on the stage: the search starts from the form, and four of the listeners
  // go to its stage.
  addFocusables(env, self, form(self), false);
  for (const Listener& l : kListeners)
    listen(env, self, l.onStage ? formStage(env, self) : form(self), l.type, l.handler, l.capture);
  // Set after the listeners are in place. The handlers for focus, mouse and keys test this flag,
  // so they ignore whatever arrives before activation is complete.
  setFlag(self, slot::FocusManager_activated, true);
  if (isObject(lastFocus(self))) setFocusOf(env, self, lastFocus(self));
}

void Methods::FocusManager_deactivate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  // A fresh Dictionary takes the place of the old one, which saves removing the objects one by
  // one.
  store(self, slot::FocusManager_focusableObjects, newWeakDictionary(env)->asAtom());
  store(self, slot::FocusManager_focusableCandidates, kNullObjectAtom);
  store(self, slot::FocusManager_lastFocus, kNullObjectAtom);
  store(self, slot::FocusManager_defButton, kNullObjectAtom);
  // The stage is found through the form again, so the form must still be on it when this runs.
  for (const Listener& l : kListeners)
    unlisten(env, self, l.onStage ? formStage(env, self) : form(self), l.type, l.handler, l.capture);
  setFlag(self, slot::FocusManager_activated, false);
}

// ---- the default button ----

ScriptObject* Methods::FocusManager_get_defaultButton(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomObjectOrNull(slotOf(self, slot::FocusManager__defaultButton));
}
void Methods::FocusManager_set_defaultButton(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom b = objectOrNullAtom(value);
  const Atom configured = slotOf(self, slot::FocusManager__defaultButton);
  // Assigning the configured button again changes nothing, even while a focused button has taken
  // over the emphasis.
  if (same(env, b, configured)) return;
  if (isObject(configured)) setEmphasized(env, configured, false);
  // The button in force may be a focused one rather than the configured one, so the emphasis is
  // taken off both before the slots change.
  const Atom def = slotOf(self, slot::FocusManager_defButton);
  if (isObject(def)) setEmphasized(env, def, false);
  store(self, slot::FocusManager__defaultButton, b);
  store(self, slot::FocusManager_defButton, b);
  if (isObject(b)) setEmphasized(env, b, true);
}
AotBool Methods::FocusManager_get_defaultButtonEnabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToBoolean(slotOf(self, slot::FocusManager__defaultButtonEnabled));
}
void Methods::FocusManager_set_defaultButtonEnabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setFlag(self, slot::FocusManager__defaultButtonEnabled, value);
}
int32_t Methods::FocusManager_get_nextTabIndex(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}
void Methods::FocusManager_sendDefaultButtonEvent(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom click = get(env, mn::CLICK, builtin::objectByName(env, mn::FocusManager_MouseEvent)->asAtom());
  ScriptObject* event = construct(env, mn::FocusManager_MouseEvent, click);
  // The click goes to the button in force, which is the focused button when one has taken over.
  // There has to be one; keyDownHandler checks this before it calls.
  call(env, mn::dispatchEvent, slotOf(self, slot::FocusManager_defButton), event->asAtom());
}
ScriptObject* Methods::FocusManager_getNextFocusManagerComponent(MethodEnv* env, ScriptObject* self,
                                                                 AotBool backward) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomObjectOrNull(getNextFocusManagerComponent(env, self, backward));
}

// ---- the private members, each the function its callers here share ----

void Methods::FocusManager_addFocusables(MethodEnv* env, ScriptObject* self, ScriptObject* o, AotBool skip) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  addFocusables(env, self, objectOrNullAtom(o), skip);
}
void Methods::FocusManager_removeFocusables(MethodEnv* env, ScriptObject* self, ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  removeFocusables(env, self, objectOrNullAtom(o));
}
AotBool Methods::FocusManager_isTabVisible(MethodEnv* env, ScriptObject* self, ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return isTabVisible(env, objectOrNullAtom(o));
}
AotBool Methods::FocusManager_isValidFocusCandidate(MethodEnv* env, ScriptObject* self, ScriptObject* o,
                                                    String* group) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A null String becomes the null string atom, so that the group comparison receives a proper
  // value.
  return isValidFocusCandidate(env, self, objectOrNullAtom(o), group ? group->asAtom() : kNullStringAtom);
}
AotBool Methods::FocusManager_isEnabledAndVisible(MethodEnv* env, ScriptObject* self, ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return isEnabledAndVisible(env, self, objectOrNullAtom(o));
}
ScriptObject* Methods::FocusManager_getTopLevelFocusTarget(MethodEnv* env, ScriptObject* self,
                                                           ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomObjectOrNull(getTopLevelFocusTarget(env, self, objectOrNullAtom(o)));
}

// ---- handlers ----

void Methods::FocusManager_addedHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom target = eventTarget(env, event);
  // The event also comes for objects put into a tree that is off the stage; those are passed over.
  // The search covers the whole subtree of the target, so one event is enough for a branch added
  // at once.
  if (isObject(get(env, mn::stage, target))) addFocusables(env, self, target, false);
}

void Methods::FocusManager_removedHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom o = eventTarget(env, event);
  const bool component = isFocusComponent(env, o);
  if ((component || isInteractive(env, o)) && registered(env, self, o)) {
    if (same(env, o, lastFocus(self))) {
      // The component is told to remove its focus drawing while the manager still remembers it as
      // the focused one.
      if (component) call(env, mn::drawFocus, o, kFalseAtom);
      store(self, slot::FocusManager_lastFocus, kNullObjectAtom);
    }
    unlisten(env, self, o, str::tabEnabledChange, mn::FocusManager_tabEnabledChangeHandler, false);
    unregister(env, self, o);
    recalculate(self);
  }
  // Runs for objects that were not registered as well, because an unregistered container may hold
  // registered descendants.
  removeFocusables(env, self, o);
}

void Methods::FocusManager_tabEnabledChangeHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Marked before the early return below, so the list is rebuilt even when the set turns out not
  // to change.
  recalculate(self);
  const Atom o = eventTarget(env, event);
  const bool was = registered(env, self, o);
  if (flag(env, mn::tabEnabled, o)) {
    if (was || !isTabVisible(env, o)) return;
    // Turns off the player's own focus rectangle for a plain object; focus components are left to
    // their own drawing.
    if (!isFocusComponent(env, o)) put(env, mn::focusRect, o, kFalseAtom);
    registerObject(env, self, o);
  } else if (was) {
    unregister(env, self, o);
  }
}

void Methods::FocusManager_tabIndexChangeHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // One index can change the whole order: with all indexes at 0 the list is sorted by depth, but
  // when one object goes to 5 the next rebuild keeps that object alone.
  recalculate(self);
}

void Methods::FocusManager_tabChildrenChangeHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom target = eventTarget(env, event);
  // The event can reach listeners on enclosing containers too. Only the container whose setting
  // changed acts, so its subtree is handled once.
  if (!same(env, target, get(env, mn::currentTarget, event->asAtom()))) return;
  recalculate(self);
  // Passing true leaves the container's own registration alone, since its tabChildren concerns
  // only what is inside it.
  if (flag(env, mn::tabChildren, target)) addFocusables(env, self, target, true);
  else removeFocusables(env, self, target);
}

void Methods::FocusManager_activateHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  // Focus goes back to what had it before the application was deactivated; deactivateHandler
  // leaves lastFocus in place for this.
  if (isObject(lastFocus(self))) setFocusOf(env, self, lastFocus(self));
  // mouseDownHandler reads this mark to tell the first press after activation from later ones.
  store(self, slot::FocusManager_lastAction, text(env, str::ACTIVATE));
}

void Methods::FocusManager_deactivateHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::FocusManager_focusInHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  const Atom target = eventTarget(env, event);
  // Focus that lands outside the form is ignored, and lastFocus keeps its former value.
  if (!atomToBoolean(call(env, mn::contains, form(self), target))) return;
  // Stored before the default button is looked at, because followDefaultButton reads the focused
  // object from this slot.
  store(self, slot::FocusManager_lastFocus, findFocusManagerComponent(env, target));
  followDefaultButton(env, self);
}

void Methods::FocusManager_focusOutHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::FocusManager_mouseDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self) || atomToBoolean(call(env, mn::isDefaultPrevented, event->asAtom()))) return;
  const Atom target = getTopLevelFocusTarget(env, self, eventTarget(env, event));
  if (!isObject(target)) return;
  setFlag(self, slot::FocusManager__showFocusIndicator, false);
  const bool again = equal(env, slotOf(self, slot::FocusManager_lastAction), text(env, str::ACTIVATE));
  // Focus is set only if the target does not already have it, or if this is the first press after
  // activation, when the target may be the remembered one. Text fields are left to the player,
  // whose mouse focus change mouseFocusChangeHandler lets through for them.
  if ((!same(env, target, lastFocus(self)) || again) && !isTextField(env, target))
    setFocusOf(env, self, target);
  store(self, slot::FocusManager_lastAction, text(env, str::MOUSEDOWN));
}

void Methods::FocusManager_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  const Atom keyboard = builtin::objectByName(env, mn::FocusManager_Keyboard)->asAtom();
  const int32_t key = intOf(env, mn::keyCode, event->asAtom());
  // Tab only prepares the list here. The move itself is made in keyFocusChangeHandler, on the
  // stage's own focus change event.
  if (key == intOf(env, mn::TAB, keyboard)) {
    store(self, slot::FocusManager_lastAction, text(env, str::KEY));
    rebuildWhenNeeded(env, self);
  }
  const Atom def = slotOf(self, slot::FocusManager_defButton);
  // Enter presses the button in force only while the feature is switched on and the button is
  // enabled; any other case leaves the key alone.
  if (atomToBoolean(slotOf(self, slot::FocusManager__defaultButtonEnabled)) &&
      key == intOf(env, mn::ENTER, keyboard) && isObject(def) && flag(env, mn::enabled, def))
    call(env, mn::sendDefaultButtonEvent, self->asAtom());
}

void Methods::FocusManager_keyFocusChangeHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  put(env, mn::showFocusIndicator, self->asAtom(), kTrueAtom);
  const int32_t key = intOf(env, mn::keyCode, event->asAtom());
  const int32_t tab = intOf(env, mn::TAB, builtin::objectByName(env, mn::FocusManager_Keyboard)->asAtom());
  // A key code of 0 is treated like Tab. Focus changes by other keys, such as the arrows, stay
  // with the player, and so does an event that another listener has already cancelled.
  if ((key != tab && key != 0) || atomToBoolean(call(env, mn::isDefaultPrevented, event->asAtom()))) return;
  call(env, mn::FocusManager_setFocusToNextObject, self->asAtom(), event->asAtom());
  // Cancelled even when no next object was found, so in that case the focus stays where it is
  // instead of following the player's own tab order.
  call(env, mn::preventDefault, event->asAtom());
}

void Methods::FocusManager_mouseFocusChangeHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!activated(self)) return;
  // The related object is the one about to receive focus. A press on nothing focusable gives null,
  // which is no text field, so that change is cancelled too.
  if (isTextField(env, get(env, mn::relatedObject, event->asAtom()))) return;
  call(env, mn::preventDefault, event->asAtom());
}

void Methods::FocusManager_setFocusToNextObject(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!hasFocusableObjects(env, self)) return;
  const Atom o = getNextFocusManagerComponent(env, self, flag(env, mn::shiftKey, event->asAtom()));
  // Null is skipped and not passed on, because setFocusOf would clear the focus for it.
  if (isObject(o)) setFocusOf(env, self, o);
}

AotBool Methods::FocusManager_hasFocusableObjects(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return hasFocusableObjects(env, self);
}
int32_t Methods::FocusManager_getIndexOfFocusedObject(MethodEnv* env, ScriptObject* self, ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return getIndexOfFocusedObject(env, self, objectOrNullAtom(o));
}
int32_t Methods::FocusManager_getIndexOfNextObject(MethodEnv* env, ScriptObject* self, int32_t i,
                                                   AotBool backward, AotBool bounded, String* group) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return getIndexOfNextObject(env, self, i, backward, bounded, group ? group->asAtom() : kNullStringAtom);
}
void Methods::FocusManager_sortFocusableObjects(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  sortFocusableObjects(env, self);
}
void Methods::FocusManager_sortFocusableObjectsTabIndex(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  sortFocusableObjectsTabIndex(env, self);
}
double Methods::FocusManager_sortByDepth(MethodEnv* env, ScriptObject* self, ScriptObject* a,
                                         ScriptObject* b) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The result is -1, 0 or 1, widened to the Number that this member returns.
  return compareByDepth(env, self, objectOrNullAtom(a), objectOrNullAtom(b));
}
int32_t Methods::FocusManager_sortByTabIndex(MethodEnv* env, ScriptObject* self, ScriptObject* a,
                                             ScriptObject* b) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return compareByTabIndex(env, self, objectOrNullAtom(a), objectOrNullAtom(b));
}
int32_t Methods::FocusManager_getChildIndex(MethodEnv* env, ScriptObject* self, ScriptObject* container,
                                            ScriptObject* o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToInt32(call(env, mn::getChildIndex, objectOrNullAtom(container), objectOrNullAtom(o)));
}

}  // namespace velmora::abc::app
