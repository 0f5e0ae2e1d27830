/*
 * Backs the script-facing input properties of display objects and carries the platform's IME
 * requests to an ActionScript client. Property setters write to the core node or the classic-flag
 * store, and some then send a change event. The IME methods fetch the display list's state and
 * call its client by name under an exception frame, so a script error turns into a plain failure.
 * updateComposition and getSelectionRange ask listeners for a client when none is set, while the
 * other queries use the current one; confirmComposition ends the exchange by releasing it.
 */
#include "binding/display/InteractiveObjectClasses.h"

#include <algorithm>

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/ImeClient.h"
#include "binding/geom/GeometryConversions.h"
#include "vm/core/values/AtomConversions.h"
#include "player/display/SObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Indexed by the numeric value of ClassicFlag, so the order must match the enum: kTrackAsMenu is 2
// and picks "trackAsMenu".
constexpr const char* kClassicFlagNames[] = {"useHandCursor", "enabled", "trackAsMenu", "tabEnabled"};

// The focus rectangle's unset value in the node's record.
constexpr uint8_t kFocusRectUnset = 255;

}  // namespace

// ---- the classic-flag store ----

const char* classicFlagName(ClassicFlag flag) { return kClassicFlagNames[uint8_t(flag)]; }

void writeClassicFlag(DisplayObject* object, ClassicFlag flag, bool value) {
  if (player::SObject* node = object->coreObject())
    object->seams().writeClassicFlag(node, classicFlagName(flag), value);
}

bool readClassicFlag(DisplayObject* object, ClassicFlag flag, bool defaultValue) {
  player::SObject* node = object->coreObject();
  return node ? object->seams().readClassicFlag(node, classicFlagName(flag), defaultValue) : defaultValue;
}

// ---- InteractiveObject ----

InteractiveObject::InteractiveObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  checkInstantiable(kClassId);
}

InteractiveObject::~InteractiveObject() {
  gc::releaseRCPointer(&m_accessibilityImplementation);
  for (ScriptObject*& reference : m_references) gc::releaseRCPointer(&reference);
}

void InteractiveObject::setSubclassReference(SubclassReference which, ScriptObject* object) {
  gc::writeBarrierRC(&m_references[which], object);
}

void InteractiveObject::constructInteractiveObject() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Compares traits for identity, not ancestry: an instance of a subclass has other traits and
  // passes.
  if (traits() == top->instanceTraitsById(kClassId)) throwCannotInstantiate(top->getClassById(kClassId));
}

bool InteractiveObject::tabEnabledValue() {
  // The class test also holds for subclasses of Sprite. Button mode is just the fallback: once the
  // flag has been stored, later changes to it no longer show here.
  const bool sprite = static_cast<PlayerToplevel*>(toplevel())->isInstanceOfClassId(asAtom(), p::cls::Sprite);
  return readClassicFlag(this, ClassicFlag::kTabEnabled, sprite && hasDisplayFlag(kButtonMode));
}

AotBool InteractiveObject::tabEnabled() { return tabEnabledValue(); }

void InteractiveObject::setTabEnabled(AotBool value) {
  // Read before the write, because the old value may come from the fallback. A Sprite in button
  // mode reads true with no flag stored, so setting true stores the flag but sends no event.
  const bool before = tabEnabledValue();
  writeClassicFlag(this, ClassicFlag::kTabEnabled, value);
  if (before != bool(value)) dispatchChangeEvent("tabEnabledChange");
}

int32_t InteractiveObject::tabIndex() { return coreObject() ? coreObject()->props().tabIndex : -1; }

void InteractiveObject::setTabIndex(int32_t value) {
  // Checked before the node is looked up, so -2 throws even on an object without a node, while -1
  // passes as the unset value.
  if (value != -1) static_cast<PlayerToplevel*>(toplevel())->checkNonNegative(value, "tabIndex");
  player::SObject* node = coreObject();
  if (!node || node->props().tabIndex == value) return;
  node->setTabIndex(value);
  dispatchChangeEvent("tabIndexChange");
}

Atom InteractiveObject::focusRect() {
  const uint8_t stored = coreObject() ? coreObject()->props().focusRect : kFocusRectUnset;
  if (stored == kFocusRectUnset) return kNullObjectAtom;
  return stored == 1 ? kTrueAtom : kFalseAtom;
}

void InteractiveObject::setFocusRect(Atom value) {
  player::SObject* node = coreObject();
  if (!node) return;
  // An identity test against the true atom, with no conversion: the number 1 or the string "true"
  // stores 0.
  if (atomIsNullOrUndefined(value)) node->setFocusRect(kFocusRectUnset);
  else node->setFocusRect(value == kTrueAtom ? 1 : 0);
}

void InteractiveObject::dispatchChangeEvent(const char* type) {
  // The signature letters match the arguments: the type string, bubbles true, cancelable false.
  dispatchNativeEvent<"Sbb">(p::cls::Event, core()->internLatin1(type), true, false);
}

void InteractiveObject::setAccessibilityImplementation(ScriptObject* value) {
  gc::writeBarrierRC(&m_accessibilityImplementation, value);
}

// ---- the default context menu ----

String* InteractiveObject::editString(String* key) { return seams().editString(core(), key); }

void InteractiveObject::setContextMenuOwner() { seams().setContextMenuOwner(this); }

AotBool InteractiveObject::isRichTextEditor() {
  return coreObject() && seams().isRichTextEditor(coreObject());
}

String* InteractiveObject::textLinkAtMouse(ScriptObject* event) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The position is read by property name, so an object with stageX and stageY serves whatever its
  // class. The fraction is dropped: 10.9 becomes 10.
  const Atom target = top->checkNullArgument(event ? event->asAtom() : kNullObjectAtom, "event");
  const int32_t x = truncateToInteger(atomToNumber(top->getPublicProperty(target, "stageX")));
  const int32_t y = truncateToInteger(atomToNumber(top->getPublicProperty(target, "stageY")));
  return seams().textLinkAt(displayList(), core(), x, y);
}

bool InteractiveObject::focusedTextQuery(DisplayScriptSeams::TextQuery query) {
  return seams().focusedTextQuery(displayList(), query);
}

// ---- the IME client ----

void ImeClientState::setClient(ScriptObject* client) { gc::rcSlotAssignPlain(&m_client, client); }

namespace {

// Sets a mark for its life.
class MarkScope {
 public:
  explicit MarkScope(bool& mark) : m_mark(mark) { m_mark = true; }
  // Writes false instead of the earlier value, so a nested scope would clear the mark while the
  // outer one still runs. insertText and dispatchImeStartComposition test the mark first, which
  // keeps their scopes from nesting.
  ~MarkScope() { m_mark = false; }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;

 private:
  bool& m_mark;
};

}  // namespace

ImeClientState* InteractiveObject::imeState() { return seams().imeState(displayList()); }

// False covers three cases: no client, callClientMethod reporting false, and a script exception,
// which the second lambda swallows. *result has meaning when the return is true, so callers preset
// it to undefined.
bool InteractiveObject::callClient(ScriptObject* client, const char* name, std::span<const Atom> arguments,
                                   Atom* result) {
  if (!client) return false;
  bool answered = false;
  runProtected(
      core(), [&] { answered = seams().callClientMethod(client, name, arguments, result); },
      [&](Exception*) { answered = false; });
  return answered;
}

bool InteractiveObject::readClient(ScriptObject* client, const char* name, Atom* result) {
  if (!client) return false;
  bool answered = false;
  runProtected(
      core(), [&] { answered = seams().readClientGetter(client, name, result); },
      [&](Exception*) { answered = false; });
  return answered;
}

bool InteractiveObject::readClientPair(ScriptObject* client, const char* first, const char* second,
                                       int32_t* a, int32_t* b) {
  Atom x = kUndefinedAtom, y = kUndefinedAtom;
  if (!readClient(client, first, &x) || !readClient(client, second, &y)) return false;
  // No conversion is made: a getter that answers 3.5 or "3" fails the pair. The outputs are
  // written after both checks, so a failure leaves the caller's values alone.
  if (!atomIsInteger(x) || !atomIsInteger(y)) return false;
  *a = atomToInt32(x);
  *b = atomToInt32(y);
  return true;
}

ScriptObject* InteractiveObject::imeClient(ImeClientState* state) {
  // The client is reread after the dispatch, because listeners choose it while the event runs;
  // null then means none was supplied.
  if (!state->client()) dispatchImeStartComposition(state);
  return state->client();
}

bool InteractiveObject::dispatchImeStartComposition(ImeClientState* state) {
  if (!state || state->startingComposition) return false;
  const MarkScope starting(state->startingComposition);
  String* type = core()->internLatin1("imeStartComposition");
  return dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* prevented) {
    EventObject* event = constructEventById<"S">(p::cls::IMEEvent, type);
    if (!event) return;
    dispatchWithPath(event, path, prevented);
    // The slot constant is one above the index getSlotAtom takes. Undefined, null or a non-object
    // value clears the state's client.
    const Atom client = event->getSlotAtom(p::slot::IMEEvent_m_imeClient - 1);
    state->setClient(atomIsObject(client) && !atomIsNull(client) ? static_cast<ScriptObject*>(atomPtr(client))
                                                                 : nullptr);
    // Must follow setClient: the event's slot may hold the last reference to the client, so the
    // state has to count it before the event goes.
    freeIfUnkept(event);
  });
}

bool InteractiveObject::dispatchTextInput(std::u16string_view text) {
  return dispatchNativeEvent<"SbbS">(p::cls::TextEvent, core()->internLatin1("textInput"), true, true,
                                     core()->newStringFromUtf16(text));
}

bool InteractiveObject::insertText(std::u16string_view text) {
  PlayerAvmCore* c = playerCore();
  // The mark lives in the core, not in this object, so a textInput listener that causes another
  // insertText, even on a different object, gets false and no second event.
  if (c->imeInsertingText) return false;
  const MarkScope running(c->imeInsertingText);
  return dispatchTextInput(text);
}

void InteractiveObject::updateComposition(std::u16string_view text, int32_t selectionStart,
                                          int32_t selectionEnd) {
  ImeClientState* state = imeState();
  if (!state || (state->input() && state->input()->busy())) return;
  ScriptObject* client = imeClient(state);
  if (!client) {
    if (state->input()) state->input()->compositionNotification(true);
    return;
  }
  // The clauses' attribute records are not built here: the client is told
  // of none.
  const Atom arguments[] = {core()->newStringFromUtf16(text)->asAtom(), kNullObjectAtom,
                            core()->intToAtom(selectionStart), core()->intToAtom(selectionEnd)};
  Atom result = kUndefinedAtom;
  // Set after the client has been found, so the start event that imeClient may dispatch does not
  // run under this mark.
  const MarkScope calling(state->inClientCall);
  callClient(client, "updateComposition", arguments, &result);
}

void InteractiveObject::confirmComposition(std::u16string_view text, bool preserveSelection) {
  PlayerAvmCore* c = playerCore();
  if (c->imeConfirmingComposition) return;
  ImeClientState* state = imeState();
  if (!state) return;
  const Atom arguments[] = {core()->newStringFromUtf16(text)->asAtom(),
                            preserveSelection ? kTrueAtom : kFalseAtom};
  Atom result = kUndefinedAtom;
  // The event follows a successful client call; without a client, or after a throw, none is sent.
  // The mark covers the event, so a listener that leads back to confirmComposition returns at the
  // top and the outer call still releases the client.
  if (callClient(state->client(), "confirmComposition", arguments, &result)) {
    const MarkScope confirming(c->imeConfirmingComposition);
    dispatchTextInput(text);
  }
  // Runs whether or not the client answered, so the next updateComposition asks listeners for a
  // client again.
  state->setClient(nullptr);
}

bool InteractiveObject::getTextBounds(int32_t start, int32_t end, player::SRECT* out) {
  ImeClientState* state = imeState();
  const Atom arguments[] = {core()->intToAtom(start), core()->intToAtom(end)};
  Atom result = kUndefinedAtom;
  if (!state || !callClient(state->client(), "getTextBounds", arguments, &result)) return false;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* rectangle = geometryValue(top, result, p::cls::Rectangle);
  if (!rectangle) return false;
  *out = rectangleToPixelRect(top, rectangle);
  return true;
}

bool InteractiveObject::getCompositionRange(int32_t* start, int32_t* end) {
  *start = *end = -1;
  ImeClientState* state = imeState();
  int32_t s = -1, e = -1;
  if (!state || !readClientPair(state->client(), "compositionStartIndex", "compositionEndIndex", &s, &e))
    return false;
  *start = s;
  *end = e;
  // True needs a non-empty range, but the outputs are already filled: indexes 5 and 5 give 5 and 5
  // with false, while a failed read leaves both at -1.
  return s >= 0 && s < e;
}

bool InteractiveObject::isVerticalTextLayout() {
  ImeClientState* state = imeState();
  Atom result = kUndefinedAtom;
  if (!state || !readClient(state->client(), "verticalTextLayout", &result)) return false;
  return result == kTrueAtom;
}

bool InteractiveObject::getSelectionRange(int32_t* anchor, int32_t* active, bool* hasClient) {
  *anchor = *active = -1;
  *hasClient = false;
  ImeClientState* state = imeState();
  if (!state || (state->input() && state->input()->busy())) return false;
  ScriptObject* client = imeClient(state);
  if (!client) return false;
  *hasClient = true;
  // *hasClient is already true, so the caller can tell unusable indexes from a missing client.
  // Anchor 7 and active 3 come back as 3 and 7; -1 and 4 keep their order and return false.
  int32_t a = -1, b = -1;
  if (!readClientPair(client, "selectionAnchorIndex", "selectionActiveIndex", &a, &b)) return false;
  *anchor = std::min(a, b);
  *active = std::max(a, b);
  return *anchor >= 0;
}

void InteractiveObject::selectRange(int32_t anchor, int32_t active) {
  ImeClientState* state = imeState();
  const Atom arguments[] = {core()->intToAtom(anchor), core()->intToAtom(active)};
  Atom result = kUndefinedAtom;
  if (state) callClient(state->client(), "selectRange", arguments, &result);
}

bool InteractiveObject::getTextInRange(int32_t start, int32_t end, std::u16string* out) {
  ImeClientState* state = imeState();
  if (!state) return false;
  const Atom arguments[] = {core()->intToAtom(start), core()->intToAtom(end)};
  Atom result = kUndefinedAtom;
  if (callClient(state->client(), "getTextInRange", arguments, &result) && atomIsString(result)) {
    auto* text = static_cast<String*>(atomPtr(result));
    if (text->length() > 0) {
      const Utf16StringCopy units(text);
      out->assign(units.c_str(), size_t(units.length()));
      return true;
    }
  }
  // Reached without a client, after a failed call, or when the answer was no string or an empty
  // one. *out keeps its contents, and a later updateComposition has to ask for a client anew.
  state->setClient(nullptr);
  return false;
}

// ---- class objects ----

Atom InteractiveObjectClassBase::construct(int32_t argc, Atom* argv) {
  return constructUnlessPlayerOnly(this, m_timelineOnly, argc, argv);
}

ScriptObject* InteractiveObjectClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<InteractiveObject>(ivtable, ivtable, prototype);
}

// Overrides the base so that the timelineOnly flag is not consulted: new on this class fails
// whatever the flag says.
Atom InteractiveObjectClass::construct(int32_t, Atom*) { throwCannotInstantiate(this); }

}  // namespace velmora
