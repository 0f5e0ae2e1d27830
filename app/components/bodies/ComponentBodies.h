// What the component set's compiled bodies share: slot and table access,
// absent values (null and undefined), interned table keys, the weak-keyed
// Dictionary, the strict-equality store of a style value, and the calls
// every component makes by name (listeners, invalidation, its events, style
// values and skins).
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "app/appAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/Atom.h"

namespace velmora {
class MethodEnv;
class ScriptObject;
class String;
class Traits;
}  // namespace velmora

namespace velmora::abc::app::components {

// The block's strings and slot stores every body uses.
using builtin::blockString;
using builtin::storeSlot;

// Math.max and Math.min of two Numbers: NaN when either is NaN.
inline double mathMax(double a, double b) { return a != a || b != b ? a + b : (a > b ? a : b); }
inline double mathMin(double a, double b) { return a != a || b != b ? a + b : (a < b ? a : b); }
inline bool absent(Atom value) { return atomIsNull(value) || value == kAtomUndefined; }
inline Atom orNull(Atom value) { return value == kAtomUndefined ? kNullObjectAtom : value; }
inline Atom stringAtom(String* text) { return text ? text->asAtom() : kNullStringAtom; }
// The object of the atom; null for null, undefined and primitives.
ScriptObject* asObject(Atom value);
Atom slotOf(ScriptObject* self, uint32_t slotId);
ScriptObject* objectSlot(ScriptObject* self, uint32_t slotId);
// A Number slot read, and written as a Number atom.
double numberSlot(ScriptObject* self, uint32_t slotId);
void storeNumber(MethodEnv* env, ScriptObject* self, uint32_t slotId, double value);
// The interned key of a name in a plain table ("null" for a null name).
Atom keyOf(MethodEnv* env, String* name);
// Whether the value is an instance of the class the block's name holds.
bool isInstanceOf(MethodEnv* env, Atom value, uint32_t className);
// A new Dictionary, its keys weak or strong.
Atom newDictionary(MethodEnv* env, bool weakKeys);
// Stores the value under the key unless it is already there (strictly
// equal) and is no TextFormat, whose fields may have changed since; true
// when it stored.
bool storeChangedStyle(MethodEnv* env, ScriptObject* table, Atom key, Atom value);
// A package function of plumo.utils, by the block's name, called with one value.
Atom callPackageFunction(MethodEnv* env, uint32_t name, Atom value);
// loaderInfo.applicationDomain.getDefinition(name) of the object.
Atom definitionInDomain(MethodEnv* env, Atom object, Atom name);
// The value taken as a Class: null when it is none.
Atom asClass(MethodEnv* env, Atom value);
// The traits of Error, which the name lookups catch.
Traits* errorTraits(MethodEnv* env);

// One entry of a class's default style table: its name (the block's
// string) and its value, null, false, an int or another of the block's
// strings.
struct StyleDefault {
  enum class Kind { kNull, kFalse, kInt, kText };
  uint32_t name;
  Kind kind;
  int32_t value;  // the int, or the string's index
};
// A new plain table of the entries, in their order.
Atom newStyleTable(MethodEnv* env, std::span<const StyleDefault> entries);
// A class initializer's one job: its table of the entries stored in the
// class's default-styles slot; undefined, the initializer's result.
Atom storeDefaultStyles(MethodEnv* env, ScriptObject* self, uint32_t slotId,
                        std::span<const StyleDefault> entries);

// The eight states a button's skins and icons are styled for, in the
// order of the style tables: X(state, arguments...) for each, as entries
// of a list.
#define PLUMO_BUTTON_STATES(X, ...)                                                               \
  X(up, __VA_ARGS__), X(down, __VA_ARGS__), X(over, __VA_ARGS__), X(disabled, __VA_ARGS__),       \
      X(selectedDisabled, __VA_ARGS__), X(selectedUp, __VA_ARGS__), X(selectedDown, __VA_ARGS__), \
      X(selectedOver, __VA_ARGS__)
// A state's style (upSkin) whose default is the owner's string of that
// name (Button_upSkin), and one without a default.
#define PLUMO_STATE_STYLE(state, owner, suffix) \
  { str::state##suffix, components::StyleDefault::Kind::kText, str::owner##_##state##suffix }
#define PLUMO_STATE_UNSET(state, suffix) \
  { str::state##suffix, components::StyleDefault::Kind::kNull, 0 }
// The unset focus rectangle, and the label text's styles of the cells and
// radio buttons (unset formats and fonts, a padding of 5).
#define PLUMO_FOCUS_RECT_UNSET                                      \
  {str::focusRectSkin, components::StyleDefault::Kind::kNull, 0}, { \
    str::focusRectPadding, components::StyleDefault::Kind::kNull, 0 \
  }
#define PLUMO_LABEL_TEXT_STYLES                                            \
  {str::textFormat, components::StyleDefault::Kind::kNull, 0},             \
      {str::disabledTextFormat, components::StyleDefault::Kind::kNull, 0}, \
      {str::embedFonts, components::StyleDefault::Kind::kNull, 0}, {       \
    str::textPadding, components::StyleDefault::Kind::kInt, 5              \
  }
// super(self): the base constructor with no arguments.
void constructSuper(MethodEnv* env, ScriptObject* self);
// The style name of a button's state: its mouse state, or "disabled" when
// it is disabled; "selected" before it with its first letter upper-cased
// when it is selected; the suffix (the block's string) after it.
String* stateStyleName(MethodEnv* env, ScriptObject* self, uint32_t suffix);

// UIComponent.mergeStyles(first, second).
Atom mergedStyles(MethodEnv* env, Atom first, Atom second);
// Calls a class's accessibility hook with the component, unless it is unset.
void runAccessibilityHook(MethodEnv* env, Atom hook, ScriptObject* self);

// ---- calls by name ----

// receiver.name(values...), its result dropped.
template <class... A>
void callVoid(MethodEnv* env, uint32_t name, ScriptObject* receiver, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  aotCallPropertyVoid(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}
// The receiver's method of the name, bound to it.
ScriptObject* boundMethod(MethodEnv* env, ScriptObject* self, uint32_t name);
// addEventListener(type, listener, false, 0, weak) on the target; the type
// is the block's string.
void listen(MethodEnv* env, ScriptObject* target, uint32_t type, ScriptObject* listener, bool weak);
void unlisten(MethodEnv* env, ScriptObject* target, uint32_t type, ScriptObject* listener);
// super.name read and written from the running method's class.
Atom superGet(MethodEnv* env, ScriptObject* self, uint32_t name);
void superSet(MethodEnv* env, ScriptObject* self, uint32_t name, Atom value);
// invalidate(kind) with a deferred draw; the kind is the block's string.
void invalidateKind(MethodEnv* env, ScriptObject* self, uint32_t kind);
// A new ComponentEvent of the type, not cancelable, dispatched on the component.
void dispatchComponentEvent(MethodEnv* env, ScriptObject* self, uint32_t type, bool bubbles);
// A new event of the class (the block's name) and type (the block's
// string), bubbling, its other arguments at their defaults, dispatched on
// the target.
void dispatchBubbling(MethodEnv* env, ScriptObject* target, uint32_t eventClass, uint32_t type);
// The block's string of the id.
String* blockText(MethodEnv* env, uint32_t id);
// isInvalid(kind, more...) of the component, every kind its own argument so
// that the method's rest list holds each one; the kinds are the block's
// strings.
template <class... More>
bool isInvalid(MethodEnv* env, ScriptObject* self, uint32_t kind, More... more) {
  constexpr AotTypeSignature kSig =
      aotSignatureOf<ScriptObject*, String*, std::conditional_t<true, String*, More>...>();
  return aotCallPropertyBoolean(
             env, mn::UIComponent_isInvalid, self, kSig,
             aotValues<kSig>(self, blockText(env, kind), blockText(env, uint32_t(more))...).data()) == 1;
}
// addChildAt(child, index) and removeChild(child) of the container.
void addChildAt(MethodEnv* env, ScriptObject* self, ScriptObject* child, int32_t index);
void removeChild(MethodEnv* env, ScriptObject* self, ScriptObject* child);
// A Number property of the object, read and written by name.
double numberOf(MethodEnv* env, ScriptObject* object, uint32_t name);
void putNumber(MethodEnv* env, ScriptObject* object, uint32_t name, double value);
// The key code of the space bar, which presses a button.
constexpr int32_t kSpaceKey = 32;
// new C() of the class the block's name holds.
ScriptObject* newNamed(MethodEnv* env, uint32_t className);
// A new ScrollEvent of the direction, delta and position.
ScriptObject* newScrollEvent(MethodEnv* env, String* direction, double delta, double position);
// getStyleValue(name) of the component.
Atom styleValue(MethodEnv* env, ScriptObject* self, String* name);
// getDisplayObjectInstance(value) of the component.
ScriptObject* displayObjectInstance(MethodEnv* env, ScriptObject* self, Atom value);

// try { body() } catch (e:Error) { handler(e) }.
template <class Body, class Handler>
void tryError(MethodEnv* env, Body&& body, Handler&& handler) {
  Traits* const type = errorTraits(env);
  aotTryCatch(env, &type, body, handler);
}

}  // namespace velmora::abc::app::components
