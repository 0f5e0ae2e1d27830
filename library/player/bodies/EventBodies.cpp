// The compiled members of Event, EventDispatcher, the text, data and error
// events, UncaughtErrorEvent, HTTPStatusEvent and URLRequestHeader.
// Invariant: an event's own fields are stored straight into its slots; the
// fields of another event (type, bubbles, cancelable and the getters a
// clone copies) are read by name, so a subclass's overrides run. Each clone
// constructs the class its code names, found as a global definition, never
// the receiver's run-time class.
#include <initializer_list>

#include "library/player/bodies/EventBodyParts.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

// The first code is the receiver of the call and the rest are its arguments in order. The values
// handed to aotValues or newEvent must follow the same order, since the codes alone say how each
// word is read.
constexpr AotTypeSignature kEventSig = kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean>;
constexpr AotTypeSignature kTextSig =
    kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kString>;
// ErrorEvent, IOErrorEvent and SecurityErrorEvent clones share this one: the text signature with
// the id added as a raw int, not an atom.
constexpr AotTypeSignature kErrorSig =
    kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kString, C::kInt>;

// The index must lie below the string's length; trimHeaderValue compares its two bounds before
// each call to ensure that.
bool isBlank(String* s, uint32_t i) {
  const uint32_t c = s->unitAt(int32_t(i));
  return c == ' ' || c == '\t';
}

}  // namespace

// ---- what the event bodies share ----

void constructSuper(MethodEnv* env, std::initializer_list<Atom> values) {
  // Slot 0 is the receiver, so a list may hold at most 23 arguments after it. The longest list in
  // these bodies has six atoms: receiver, type, two flags, text and id.
  Atom argv[24];
  int32_t count = 0;
  for (Atom a : values) argv[count++] = a;
  // The count includes the receiver. Passing fewer arguments than the base constructor declares
  // leaves the remaining ones to its defaults, which UncaughtErrorEvent relies on.
  aotConstructSuper(env, argv, count);
}

// The reads can run script through overridden getters, so a clone calls this once, before the new
// event is constructed, and works from the copied values from then on.
EventBasics basicsOf(MethodEnv* env, ScriptObject* event) {
  String* type = stringOrNull(env, aotGetPropertyAtom(env, mn::Event_get_type, event));
  const AotBool bubbles = aotGetPropertyBoolean(env, mn::Event_get_bubbles, event);
  const AotBool cancelable = aotGetPropertyBoolean(env, mn::Event_get_cancelable, event);
  return {type, bubbles, cancelable};
}

void constructEvent(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles, AotBool cancelable) {
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable)});
}

namespace {

// The values in a nibble string: the class's global object, then the
// values (the three basics typed, the rest as atoms).
ScriptObject* newEventOfAtoms(MethodEnv* env, uint32_t name, const EventBasics& b, const Atom* more,
                              uint32_t moreCount) {
  // The sizes fit together: four fixed values plus the 20 that the clone helpers can collect make
  // 24 words, and 24 codes at two to a byte need 12 of the 13 signature bytes.
  AotWord values[24];
  uint8_t sig[13] = {};
  uint32_t count = 0;
  // Keeps words and codes in step: each call adds one value and its code at the same index. The OR
  // only works because sig starts zeroed.
  auto put = [&](AotWord word, C code) {
    // Even indexes fill the high half of a byte and odd ones the low half. The class's global
    // object (0) and type (1) share sig[0], bubbles (2) and cancelable (3) share sig[1], and the
    // first extra value goes to the high half of sig[2].
    sig[count / 2] |= count % 2 ? uint8_t(code) : uint8_t(uint8_t(code) << 4);
    values[count++] = word;
  };
  // The receiver of the construct call is the object on which the class is defined, not the event
  // being cloned.
  put(AotNativeValue<Atom>::toWord(builtin::findDefinition(env, name)), C::kObject);
  put(AotNativeValue<String*>::toWord(b.type), C::kString);
  put(AotNativeValue<int32_t>::toWord(b.bubbles), C::kBoolean);
  put(AotNativeValue<int32_t>::toWord(b.cancelable), C::kBoolean);
  // The extra values differ in type from one event class to the next and already are atoms, so
  // they all travel under the code for an untyped value.
  for (uint32_t i = 0; i < moreCount; ++i) put(AotNativeValue<Atom>::toWord(more[i]), C::kAny);
  return aotConstructPropertyLongSig(env, name, sig, values);
}

}  // namespace

// The extra values must follow the order of the constructor's parameters after cancelable, and
// there is room for 20 of them.
ScriptObject* newEventOf(MethodEnv* env, uint32_t name, const EventBasics& b,
                         std::initializer_list<Atom> more) {
  return newEventOfAtoms(env, name, b, more.begin(), uint32_t(more.size()));
}

// For fields that are copied exactly as stored: the three basics go through their getters, but the
// listed slots are read directly, so an overridden getter has no say in them. List the slots in
// the order of the constructor's parameters after cancelable.
ScriptObject* cloneWithSlots(MethodEnv* env, ScriptObject* self, uint32_t name,
                             std::initializer_list<uint32_t> slots) {
  const EventBasics b = basicsOf(env, self);
  Atom values[20];
  uint32_t count = 0;
  for (uint32_t id : slots) values[count++] = slotAtom(self, id);
  return newEventOfAtoms(env, name, b, values, count);
}

// The counterpart of cloneWithSlots for fields whose getters may be overridden. The getters run in
// list order, after the basics and before the new event exists, and that order must also match the
// constructor's parameters.
ScriptObject* cloneWithGetters(MethodEnv* env, ScriptObject* self, uint32_t name,
                               std::initializer_list<uint32_t> names) {
  const EventBasics b = basicsOf(env, self);
  Atom values[20];
  uint32_t count = 0;
  for (uint32_t property : names) values[count++] = getNamed(env, property, self);
  return newEventOfAtoms(env, name, b, values, count);
}

// Up to seven go in a signature word, more in a nibble string.
String* formatted(MethodEnv* env, ScriptObject* self, std::initializer_list<uint32_t> strings) {
  // The first string is the class name to print and the others are names of properties to show.
  // Only these names are passed; formatToString itself reads the values from the receiver.
  AotWord values[24];
  values[0] = AotNativeValue<ScriptObject*>::toWord(self);
  uint32_t count = 1;
  for (uint32_t id : strings) values[count++] = AotNativeValue<String*>::toWord(blockString(env, id));
  // The count includes the receiver. Event's five strings make six codes and ErrorEvent's seven
  // make eight, which still fit; AsyncErrorEvent's eight strings make nine and take the nibble
  // string below.
  if (count <= kAotSignatureWordCodes) {
    AotTypeSignature sig = AotTypeSignature(C::kObject) << 28;
    // Each code takes four bits, from the top down: the receiver sits at shift 28, the first
    // string at 24 and the seventh at 0. An eighth string would need a negative shift, hence the
    // limit above.
    for (uint32_t i = 1; i < count; ++i) sig |= AotTypeSignature(C::kString) << (28 - (4 * i));
    return aotCallPropertyString(env, mn::Event_formatToString, self, sig, values);
  }
  uint8_t sig[13] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const auto code = uint8_t(i == 0 ? C::kObject : C::kString);
    // The same packing as in newEventOfAtoms. With nine codes, the last one (index 8) lands in the
    // high half of sig[4].
    sig[i / 2] |= i % 2 ? code : uint8_t(code << 4);
  }
  // formatToString is called as a property on both paths, so the choice of signature form changes
  // only how the arguments are passed, not the resulting text.
  return aotCallPropertyStringLongSig(env, mn::Event_formatToString, self, sig, values);
}

// ---- Event ----

Atom Methods::Event_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                         AotBool cancelable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base constructor runs before the private constructor, which receives the three arguments;
  // this body stores none of them itself.
  constructBase(env, self);
  aotCallPropertyVoid(env, mn::Event_private_ctor, self, kEventSig,
                      aotValues<kEventSig>(self, type, bubbles, cancelable).data());
  return kAtomUndefined;
}

// "[" class name, then ` name="value"` for a String value and ` name=value`
// for any other, then "]". Values are copied unescaped; every join is the
// language's `+`, so null texts print as null.
String* Methods::Event_formatToString(MethodEnv* env, ScriptObject* self, String* className,
                                      ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  auto text = [&](uint32_t id) { return blockString(env, id)->asAtom(); };
  Atom result = atomAdd(core, text(str::openBracket), stringAtom(className));
  // A null rest array skips the loop and gives just the bracketed class name. The length is read
  // again on each pass because the property reads below can run script that changes the array.
  for (uint32_t i = 0; rest && i < rest->getLength(); ++i) {
    String* name = stringOrNull(env, rest->getUintProperty(i));
    // The lookup uses a run-time name on the receiver, so getters of subclasses are reached too,
    // and an error raised by one of them ends the formatting.
    const Atom value = aotGetPropertyByNameAtom(env, mn::formatToStringName, name, self);
    Atom piece = atomAdd(core, text(str::blank), stringAtom(name));
    // A null String can still carry the string kind, so the kind test alone is not enough: without
    // the second test it would print as a quoted null. For type "open", bubbles false and a null
    // text, the pieces are ` type="open"`, ` bubbles=false` and ` text=null`.
    if (atomKind(value) == kStringType && !atomIsNull(value)) {
      piece = atomAdd(core, piece, text(str::equalsQuote));
      piece = atomAdd(core, piece, value);
      piece = atomAdd(core, piece, text(str::quote));
    } else {
      piece = atomAdd(core, piece, text(str::equals));
      piece = atomAdd(core, piece, value);
    }
    // Each piece is completed before it joins the result. Its left side is already text, so `+`
    // concatenates and a numeric value is never added arithmetically.
    result = atomAdd(core, result, piece);
  }
  return atomToString(core, atomAdd(core, result, text(str::closeBracket)));
}

ScriptObject* Methods::Event_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Nothing but the three basics is handed over. A subclass that does not override clone therefore
  // gets a plain Event back, without the subclass's own fields.
  return newEvent<kEventSig>(env, mn::Event, basicsOf(env, self));
}

String* Methods::Event_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The class name is a fixed string, so a subclass that inherits this method also prints as
  // Event.
  return formatted(env, self, {str::Event, str::type, str::bubbles, str::cancelable, str::eventPhase});
}

// ---- EventDispatcher ----

Atom Methods::EventDispatcher_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* target) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject>;
  // The target goes to the private constructor as it came, and only after the base constructor has
  // finished.
  aotCallPropertyVoid(env, mn::EventDispatcher_private_ctor, self, kSig,
                      aotValues<kSig>(self, target).data());
  return kAtomUndefined;
}

// Object.prototype.toString.call(this): "[object <class name>]".
String* Methods::EventDispatcher_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Object, its prototype and its toString are looked up on each call, so a function that script
  // has put in Object.prototype.toString is the one that runs. Starting from Object's prototype
  // rather than the receiver bypasses any toString of a subclass.
  const Atom objectClass = builtin::getProperty(env, mn::Object, builtin::findDefinition(env, mn::Object));
  const Atom prototype = aotGetPropertyAtomOnAtom(env, mn::prototype, objectClass);
  const Atom toString = aotGetPropertyAtomOnAtom(env, mn::toString, prototype);
  // The receiver of this call is the toString function itself; the dispatcher is the argument,
  // which `call` uses as `this`.
  constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kObject>;
  return stringOrNull(
      env, aotCallPropertyAtomOnAtom(env, mn::call, toString, kSig, aotValues<kSig>(toString, self).data()));
}

// An event that already has a target was dispatched before: a clone goes
// out instead, so the first dispatch's listeners keep their object as it
// was.
AotBool Methods::EventDispatcher_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom sent = objectAtom(event);
  // The target is read through its getter. On a first dispatch it is null and the caller's own
  // object goes out; dispatching the same object again finds a target and takes the clone branch.
  if (atomToBoolean(aotGetPropertyAtom(env, mn::Event_get_target, event))) {
    constexpr AotTypeSignature kCloneSig = kSignature<C::kObject>;
    // clone is called by name, so an overriding subclass decides what is sent. One that does not
    // override it is delivered as the class its inherited clone constructs.
    sent = aotCallPropertyAtom(env, mn::clone, event, kCloneSig, aotValues<kCloneSig>(event).data());
  }
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny>;
  // The result is that of dispatchEventFunction, whichever object was sent. The event travels
  // untyped because clone's result is an unchecked atom.
  return aotCallPropertyBoolean(env, mn::EventDispatcher_dispatchEventFunction, self, kSig,
                                aotValues<kSig>(self, sent).data());
}

// Called by the URL-loading natives with a response's status, URL and
// header text. Errors while the headers are parsed or the event is
// dispatched are dropped (the natives have nobody to report them to); a
// failed parse dispatches nothing.
void Methods::EventDispatcher_dispatchHttpStatusEvent(MethodEnv* env, ScriptObject* self, uint32_t status,
                                                      String* responseLocation, String* headers) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The activation object holds the locals that the header closure must see. The closure looks up
  // httpStatusEvent by name along its scope chain, so the value has to be in the activation's
  // slot, not just in a C++ variable.
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  // Outermost first: the dispatcher, then the activation, so that the activation's names are found
  // before the dispatcher's.
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  // Null until the event has been constructed further down; the closure does not run before then.
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_httpStatusEvent, kNullObjectAtom);
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_status, core->uintToAtom(status));
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_responseLocation,
            stringAtom(responseLocation));
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_headers, stringAtom(headers));

  const Atom statusClass =
      builtin::getProperty(env, mn::HTTPStatusEvent, builtin::findDefinition(env, mn::HTTPStatusEvent));
  String* type = stringOrNull(
      env, aotGetPropertyAtomOnAtom(env, mn::HTTPStatusEvent_static_HTTP_RESPONSE_STATUS, statusClass));
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kInt>;
  // The event neither bubbles nor can be cancelled. The unsigned status becomes a signed int here,
  // while the activation keeps the unsigned value.
  ScriptObject* event = newEvent<kSig>(env, mn::HTTPStatusEvent, {type, 0, 0}, int32_t(status));
  // This must come before the forEach call: the parser fetches the event from this slot for each
  // header it adds.
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_httpStatusEvent, event->asAtom());
  // The constructor takes no URL, so it is set as a property afterwards, and before the dispatch
  // so that listeners can read it.
  aotSetPropertyString(env, mn::HTTPStatusEvent_get_responseURL, event, responseLocation);

  // A null header text splits as the text "null": one line without a colon.
  String* text = atomToString(core, stringAtom(headers));
  // The limit is the largest uint, so it does not cut the list short. Header text that ends in a
  // line break yields a last empty line, which has no colon and is skipped by the parser.
  constexpr AotTypeSignature kSplitSig = kSignature<C::kString, C::kString, C::kUint>;
  const Atom lines = aotCallPropertyAtomOnAtom(
      env, mn::as3Split, text->asAtom(), kSplitSig,
      aotValues<kSplitSig>(text, blockString(env, str::crlf), uint32_t(0xFFFFFFFF)).data());
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_headerArray, lines);
  FunctionObject* parse =
      builtin::closureOver(env, scopes, method::EventDispatcher_closure_parseResponseHeader);
  storeSlot(activation, slot::EventDispatcher_dispatchHttpStatusEvent_parseResponseHeader, parse->asAtom());

  // Parsing and dispatch share one try block, which is what makes a parse error skip the dispatch.
  // The steps above lie outside it, so an error while the event is built or the text is split
  // still reaches the caller.
  aotTryCatch(
      env, nullptr,
      [&] {
        constexpr AotTypeSignature kEachSig = kSignature<C::kAny, C::kFunction>;
        // Runs to the end of the lines before the dispatch, so listeners see the complete header
        // list.
        aotCallPropertyVoidOnAtom(env, mn::as3ForEach, lines, kEachSig,
                                  aotValues<kEachSig>(lines, parse).data());
        constexpr AotTypeSignature kDispatchSig = kSignature<C::kObject, C::kObject>;
        // Goes through the public dispatchEvent by name, so a subclass's override takes part. The
        // boolean result is not used.
        aotCallPropertyBoolean(env, mn::EventDispatcher_dispatchEvent, self, kDispatchSig,
                               aotValues<kDispatchSig>(self, event).data());
      },
      [](Atom) {});
}

// One header line: the name before its first colon, unchanged, and the
// trimmed rest as the value; a line without a colon adds nothing.
void Methods::EventDispatcher_closure_parseResponseHeader(MethodEnv* env, Atom, Atom line, int32_t,
                                                          ArrayObject*) {
  // The receiver, index and array that come with each forEach call are ignored. The line is the
  // only input, and the event is reached through the scopes captured with the closure.
  AOT_METHOD_FRAME(env);
  AvmCore* core = env->core();
  constexpr AotTypeSignature kIndexSig = kSignature<C::kAny, C::kString, C::kInt>;
  const Atom colon =
      aotCallPropertyAtomOnAtom(env, mn::indexOf, line, kIndexSig,
                                aotValues<kIndexSig>(line, blockString(env, str::colon), int32_t(0)).data());
  // Only -1 means there is no colon. A line that starts with one has index 0 and still adds a
  // header, with an empty name.
  if (atomToNumber(colon) == -1) return;
  constexpr AotTypeSignature kSliceSig = kSignature<C::kAny, C::kInt, C::kAny>;
  String* name =
      stringOrNull(env, aotCallPropertyAtomOnAtom(env, mn::slice, line, kSliceSig,
                                                  aotValues<kSliceSig>(line, int32_t(0), colon).data()));
  constexpr AotTypeSignature kRestSig = kSignature<C::kAny, C::kAny>;
  // For "Host: a:80" the colon is at 4: slice(0, 4) gives "Host", and slice(5) gives " a:80",
  // which trims to "a:80". Later colons stay in the value because only the first is searched for.
  const Atom afterColon = atomAdd(core, colon, core->intToAtom(1));
  String* rest = stringOrNull(env, aotCallPropertyAtomOnAtom(env, mn::slice, line, kRestSig,
                                                             aotValues<kRestSig>(line, afterColon).data()));
  ScriptObject* dispatcherClass = builtin::definitionByName(env, mn::EventDispatcher);
  // The static method is called directly by its method id, with the class object as receiver,
  // rather than looked up by name.
  String* value = builtin::callBlockMethod<AotValueKind::kString>(
      env, method::EventDispatcher_static_trimHeaderValue, dispatcherClass, rest);
  const Atom header = constructByName(env, mn::URLRequestHeader, name, value)->asAtom();
  // The strict lookup walks the closure's scopes and finds the variable in the activation, so each
  // response's parser fills the event of its own call.
  const Atom event = builtin::getProperty(
      env, mn::EventDispatcher_dispatchHttpStatusEvent_httpStatusEvent,
      builtin::findStrict(env, mn::EventDispatcher_dispatchHttpStatusEvent_httpStatusEvent));
  const Atom list = aotGetPropertyAtomOnAtom(env, mn::HTTPStatusEvent_get_responseHeaders, event);
  constexpr AotTypeSignature kPushSig = kSignature<C::kAny, C::kAny>;
  // The header is pushed onto the Array that the getter returns and nothing is written back, so
  // header order follows line order and repeated names give separate entries.
  aotCallPropertyVoidOnAtom(env, mn::as3Push, list, kPushSig, aotValues<kPushSig>(list, header).data());
}

// Drops leading and trailing spaces and tabs only; other white space stays.
String* Methods::EventDispatcher_static_trimHeaderValue(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A null value raises an error here, before its length is read. An empty string passes and comes
  // back empty.
  if (!value) aotThrowNullReceiver(env);
  // The range [start, end) shrinks from both sides. For two spaces, "gzip" and a tab (length 7),
  // start stops at 2 and end at 6. If all is blank, start reaches end, the second loop does not
  // run and the result is empty; its bound check also keeps end - 1 from wrapping below zero.
  uint32_t start = 0;
  uint32_t end = uint32_t(value->length());
  while (start < end && isBlank(value, start)) ++start;
  while (end > start && isBlank(value, end - 1)) --end;
  return value->substring(int32_t(start), int32_t(end));
}

// ---- the text, data and error events ----

Atom Methods::TextEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                             AotBool cancelable, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable)});
  // This slot is the one store for the text: DataEvent's data uses it too, and ErrorEvent passes
  // its text up to this constructor instead of keeping a copy.
  storeSlot(self, slot::TextEvent_m_text, stringAtom(text));
  return kAtomUndefined;
}

// The clone carries a copy of the receiver's native text-input record.
ScriptObject* Methods::TextEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // Read from the slot, so an overridden text getter is not consulted here, unlike in the clones
  // of the error events.
  String* text = stringOrNull(env, self->getSlotAtom(slot::TextEvent_m_text - 1));
  ScriptObject* made = newEvent<kTextSig>(env, mn::TextEvent, b, text);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject>;
  // The call is made on the new event with the original as its argument, so it can only follow the
  // construction.
  aotCallPropertyVoid(env, mn::TextEvent_copyNativeData, made, kSig, aotValues<kSig>(made, self).data());
  return made;
}

String* Methods::TextEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::TextEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::text});
}

Atom Methods::DataEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                             AotBool cancelable, String* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The data travels as the text argument of the base constructor, which stores it; no slot of its
  // own is written here.
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable),
                       stringAtom(data)});
  return kAtomUndefined;
}

// data is TextEvent's text: super.text, whose getter and setter only read
// and write m_text, so the slot is used in place.
String* Methods::DataEvent_get_data(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stringOrNull(env, self->getSlotAtom(slot::TextEvent_m_text - 1));
}

void Methods::DataEvent_set_data(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Since the slot is shared, setting data also changes what text returns.
  storeSlot(self, slot::TextEvent_m_text, stringAtom(value));
}

ScriptObject* Methods::DataEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The value comes through the data getter by name, so a subclass's override decides what the
  // clone carries.
  return newEvent<kTextSig>(env, mn::DataEvent, b,
                            stringOrNull(env, aotGetPropertyAtom(env, mn::DataEvent_get_data, self)));
}

String* Methods::DataEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::DataEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::data});
}

Atom Methods::ErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                              AotBool cancelable, String* text, int32_t id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable),
                       stringAtom(text)});
  // Stored after the base constructor has run. The text needs no store here, because the base has
  // already kept it.
  storeSlot(self, slot::ErrorEvent_m_errorID, env->core()->intToAtom(id));
  return kAtomUndefined;
}

ScriptObject* Methods::ErrorEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  String* text = stringOrNull(env, aotGetPropertyAtom(env, mn::TextEvent_get_text, self));
  // The id comes straight from the slot while the text comes through its getter, so overriding
  // errorID does not affect this clone. The IOErrorEvent and SecurityErrorEvent clones do use the
  // errorID getter.
  const int32_t id = atomToInt32(self->getSlotAtom(slot::ErrorEvent_m_errorID - 1));
  return newEvent<kErrorSig>(env, mn::ErrorEvent, b, text, id);
}

String* Methods::ErrorEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::ErrorEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::text, str::errorID});
}

// IOErrorEvent and SecurityErrorEvent: ErrorEvent with all five arguments,
// cloned from the text and errorID getters.
#define PLUMO_ERROR_EVENT_BODIES(Name)                                                                    \
  Atom Methods::Name##_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,            \
                            AotBool cancelable, String* text, int32_t id) {                               \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                  \
    constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable), \
                         stringAtom(text), env->core()->intToAtom(id)});                                  \
    return kAtomUndefined;                                                                                \
  }                                                                                                       \
  ScriptObject* Methods::Name##_clone(MethodEnv* env, ScriptObject* self) {                               \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                  \
    const EventBasics b = basicsOf(env, self);                                                            \
    String* text = stringOrNull(env, aotGetPropertyAtom(env, mn::TextEvent_get_text, self));              \
    const int32_t id = aotGetPropertyInt(env, mn::ErrorEvent_get_errorID, self);                          \
    return newEvent<kErrorSig>(env, mn::Name, b, text, id);                                               \
  }                                                                                                       \
  String* Methods::Name##_toString(MethodEnv* env, ScriptObject* self) {                                  \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                  \
    return formatted(                                                                                     \
        env, self,                                                                                        \
        {str::Name, str::type, str::bubbles, str::cancelable, str::eventPhase, str::text, str::errorID}); \
  }
// The macro argument also names the entries in mn and str, so a class added here needs both. The
// constructors store nothing themselves: text and id go up to the base.
PLUMO_ERROR_EVENT_BODIES(IOErrorEvent)
PLUMO_ERROR_EVENT_BODIES(SecurityErrorEvent)
#undef PLUMO_ERROR_EVENT_BODIES

// The error is stored before the base constructor runs; its errorID becomes
// the event's id, and a later change of `error` leaves the id alone.
Atom Methods::AsyncErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                   AotBool cancelable, String* text, ScriptObject* error) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::AsyncErrorEvent_error, objectAtom(error));
  // A null error gives id 0 without a property read. Otherwise errorID is read by name once, so an
  // error whose errorID is 7 gives the event id 7, even if the error changes later.
  const int32_t id = error ? aotGetPropertyInt(env, mn::errorID, error) : 0;
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable),
                       stringAtom(text), env->core()->intToAtom(id)});
  return kAtomUndefined;
}

ScriptObject* Methods::AsyncErrorEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  String* text = stringOrNull(env, aotGetPropertyAtom(env, mn::TextEvent_get_text, self));
  // The clone shares the error object and is not given the id: its constructor derives it from the
  // error again. If errorID was changed in between, the clone's id follows the new value while the
  // original keeps the old one.
  const Atom error = self->getSlotAtom(slot::AsyncErrorEvent_error - 1);
  constexpr AotTypeSignature kSig =
      kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kString, C::kObject>;
  return newEvent<kSig>(env, mn::AsyncErrorEvent, b, text, error);
}

String* Methods::AsyncErrorEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Eight strings and the receiver make nine codes, so this call takes the nibble-string path in
  // formatted.
  return formatted(env, self,
                   {str::AsyncErrorEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::text, str::error, str::errorID});
}

// ---- UncaughtErrorEvent, HTTPStatusEvent ----

// The text stays "" and the id 0: only type and flags go to ErrorEvent.
Atom Methods::UncaughtErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                      AotBool cancelable, Atom error) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable)});
  // The error is stored as an untyped atom, so a number or string is kept just as an object is.
  storeSlot(self, slot::UncaughtErrorEvent__error, error);
  return kAtomUndefined;
}

ScriptObject* Methods::UncaughtErrorEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kAny>;
  // Passed untyped for the same reason: an object code in the signature would not suit a primitive
  // value.
  return newEvent<kSig>(env, mn::UncaughtErrorEvent, b,
                        self->getSlotAtom(slot::UncaughtErrorEvent__error - 1));
}

String* Methods::UncaughtErrorEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The error itself is not among the printed properties, nor are the inherited text and id.
  return formatted(env, self,
                   {str::UncaughtErrorEvent, str::type, str::bubbles, str::cancelable, str::eventPhase});
}

// Each event starts with an empty header Array of its own.
Atom Methods::HTTPStatusEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                   AotBool cancelable, int32_t status) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), booleanAtom(bubbles), booleanAtom(cancelable)});
  storeSlot(self, slot::HTTPStatusEvent_m_status, env->core()->intToAtom(status));
  // The Array is created per instance because parseResponseHeader appends to it in place; a shared
  // one would mix the headers of different responses.
  storeSlot(self, slot::HTTPStatusEvent_m_responseHeaders,
            env->toplevel()->arrayClass()->newArray(0)->asAtom());
  return kAtomUndefined;
}

// The clone shares the receiver's header Array: the one its own
// constructor made is replaced.
ScriptObject* Methods::HTTPStatusEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  const int32_t status = aotGetPropertyInt(env, mn::HTTPStatusEvent_get_status, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean, C::kInt>;
  // The constructor accepts only the status, so the URL and the headers have to be set on the
  // finished clone.
  ScriptObject* made = newEvent<kSig>(env, mn::HTTPStatusEvent, b, status);
  aotSetPropertyAtom(env, mn::HTTPStatusEvent_get_responseURL, made,
                     aotGetPropertyAtom(env, mn::HTTPStatusEvent_get_responseURL, self));
  // After this, a header pushed onto either event's list shows in both. The same property name
  // serves for reading from the original and writing to the clone.
  aotSetPropertyAtom(env, mn::HTTPStatusEvent_get_responseHeaders, made,
                     aotGetPropertyAtom(env, mn::HTTPStatusEvent_get_responseHeaders, self));
  return made;
}

String* Methods::HTTPStatusEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The response headers are not printed; only the status and the URL follow the common event
  // properties.
  return formatted(env, self,
                   {str::HTTPStatusEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::status, str::responseURL});
}

// ---- URLRequestHeader ----

Atom Methods::URLRequestHeader_ctor(MethodEnv* env, ScriptObject* self, String* name, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // Name and value are stored as given, without trimming or checking. The header parser trims the
  // value before it constructs the object.
  storeSlot(self, slot::URLRequestHeader_name, stringAtom(name));
  storeSlot(self, slot::URLRequestHeader_value, stringAtom(value));
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
