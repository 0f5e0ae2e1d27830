// The compiled members of pz.managers.StyleManager: one instance, made on
// first use, holds the global styles (UIComponent's default table itself),
// each registered class's default table, its class styles and its
// instances. A shared value is the class style, else the global style, else
// the class default, null and undefined counting as absent at every level;
// it is pushed into an instance with its setSharedStyle.
//
// Invariant: classes are keyed by an instance's exact class, never a base,
// and every Dictionary holds its keys weakly. The name lookups catch only
// Error values.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;

// The constructor fills the hash and the three dictionaries, so callers use those without a null
// test. globalStyles holds whatever UIComponent's getStyleDefinition returned, so its readers do
// test it.
ScriptObject* tableSlot(ScriptObject* manager, uint32_t slotId) { return asObject(slotOf(manager, slotId)); }

ScriptObject* managerClass(MethodEnv* env) { return builtin::definitionByName(env, mn::StyleManager); }

// Goes through getInstance rather than reading the static slot, so whichever style call comes
// first builds the manager and no set-up call has to precede it.
ScriptObject* manager(MethodEnv* env) {
  return asObject(builtin::callBlockMethod<AotValueKind::kAtom>(env, method::StyleManager_static_getInstance,
                                                                managerClass(env)));
}

// Takes an instance or a class. The result can be null when no class is found, so test it with
// absent before using it as a dictionary key.
Atom classDefOf(MethodEnv* env, Atom component) {
  return builtin::callBlockMethod<AotValueKind::kAtom>(env, method::StyleManager_static_getClassDef,
                                                       managerClass(env), component);
}

Atom sharedStyleOf(MethodEnv* env, ScriptObject* instance, String* name) {
  return builtin::callBlockMethod<AotValueKind::kAtom>(env, method::StyleManager_static_getSharedStyle,
                                                       managerClass(env), instance, name);
}

// The value is looked up afresh for the instance instead of being passed in by the caller. When a
// global style goes from 5 to 8 while the instance's class has its own value 3, the instance is
// handed 3 again, not 8.
void pushSharedStyle(MethodEnv* env, ScriptObject* instance, String* name) {
  const Atom value = sharedStyleOf(env, instance, name);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*, Atom>();
  aotCallPropertyVoid(env, mn::setSharedStyle, instance, kSig, aotValues<kSig>(instance, name, value).data());
}

void invalidateClass(MethodEnv* env, Atom componentClass, String* name) {
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::StyleManager_static_invalidateComponentStyle,
                                                managerClass(env), asObject(componentClass), name);
}

}  // namespace

// styleToClassesHash is a plain object keyed by style name and maps to dictionaries of classes;
// the other three tables are dictionaries keyed by class. registerInstance fills the entries
// later, class by class.
Atom Methods::StyleManager_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::StyleManager_styleToClassesHash, aotNewObject(env, 0, nullptr));
  storeSlot(self, slot::StyleManager_classToInstancesDict, newDictionary(env, true));
  storeSlot(self, slot::StyleManager_classToStylesDict, newDictionary(env, true));
  storeSlot(self, slot::StyleManager_classToDefaultStylesDict, newDictionary(env, true));
  ScriptObject* component = builtin::definitionByName(env, mn::UIComponent);
  // The returned table is stored without a copy, so setStyle and clearStyle write straight into
  // the object UIComponent handed out.
  storeSlot(self, slot::StyleManager_globalStyles,
            builtin::callBlockMethod<AotValueKind::kAtom>(env, method::UIComponent_static_getStyleDefinition,
                                                          component));
  return kAtomUndefined;
}

Atom Methods::StyleManager_static_getInstance(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The slot is written only after construction has finished. Nothing the constructor runs may
  // therefore ask for the manager: it would find the slot still empty and start constructing a
  // second one.
  if (ScriptObject* made = asObject(slotOf(self, slot::StyleManager_static__instance))) return made->asAtom();
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const Atom owner = builtin::findDefinition(env, mn::StyleManager);
  ScriptObject* made = aotConstructProperty(env, mn::StyleManager, kSig, aotValues<kSig>(owner).data());
  storeSlot(self, slot::StyleManager_static__instance, made->asAtom());
  return made->asAtom();
}

// A class stands for itself; anything else for the class its qualified name
// resolves to, globally or else in a component's own application domain.
ScriptObject* Methods::StyleManager_static_getClassDef(MethodEnv* env, ScriptObject* self, Atom component) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Returning a class unchanged lets the result of an earlier lookup be passed in again without
  // resolving its name.
  if (isInstanceOf(env, component, mn::Class)) return asObject(component);
  // Stays null if both lookups below throw an Error, so the caller sees a failed lookup as null
  // and not as an exception.
  Atom found = kNullObjectAtom;
  tryError(
      env,
      [&] {
        const Atom name = callPackageFunction(env, mn::plumoGetQualifiedClassName, component);
        found = asClass(env, callPackageFunction(env, mn::plumoGetDefinitionByName, name));
      },
      [&](Atom) {
        // Reached only when the global lookup threw. A value that is not a UIComponent has no
        // domain to search here, so it resolves to null.
        if (!isInstanceOf(env, component, mn::UIComponent)) return;
        tryError(
            env,
            [&] {
              const Atom name = callPackageFunction(env, mn::plumoGetQualifiedClassName, component);
              found = asClass(env, definitionInDomain(env, component, name));
            },
            [](Atom) {});
      });
  return asObject(found);
}

// The first instance of a class pays for the set-up: finding the default table, indexing its style
// names and creating the class's entries. Later instances are just recorded and given their
// styles. Registering the same instance twice adds no second entry but pushes its styles again.
void Methods::StyleManager_static_registerInstance(MethodEnv* env, ScriptObject* self,
                                                   ScriptObject* instance) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, instance ? instance->asAtom() : kNullObjectAtom);
  if (absent(classDef)) return;
  ScriptObject* instances = tableSlot(inst, slot::StyleManager_classToInstancesDict);
  // The presence of an instance dictionary is the mark that this class has been set up.
  if (absent(instances->getAtomProperty(classDef))) {
    instances->setAtomProperty(classDef, newDictionary(env, true));
    // The nearest class up the chain with a getStyleDefinition of its own.
    Atom target = classDef;
    Atom defaultStyles = kNullObjectAtom;
    bool searching = true;
    // Statics are not inherited in ActionScript, so the walk asks each class in turn. For C
    // extends B extends UIComponent, where B declares getStyleDefinition and C does not, the first
    // pass finds nothing on C and moves target to B; the second calls B's method and stops.
    while (searching && absent(defaultStyles)) {
      const Atom definition = aotGetPropertyAtomOnAtom(env, mn::getStyleDefinition, target);
      if (!absent(definition)) {
        constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
        defaultStyles = orNull(aotCallValueAlt(env, definition, kSig, aotValues<kSig>(target).data()));
        // Ends the walk even if the call gave null, so a class that returns no table gets no
        // defaults instead of its parent's.
        break;
      }
      // The superclass is sought in the instance's own domain first and globally second, the
      // reverse of getClassDef. If the first attempt throws, target has not been assigned, so the
      // second starts from the same class.
      tryError(
          env,
          [&] {
            const Atom base = callPackageFunction(env, mn::plumoGetQualifiedSuperclassName, target);
            target = asClass(env, definitionInDomain(env, instance->asAtom(), base));
          },
          [&](Atom) {
            tryError(
                env,
                [&] {
                  const Atom base = callPackageFunction(env, mn::plumoGetQualifiedSuperclassName, target);
                  target = asClass(env, callPackageFunction(env, mn::plumoGetDefinitionByName, base));
                },
                [&](Atom) {
                  defaultStyles = builtin::callBlockMethod<AotValueKind::kAtom>(
                      env, method::UIComponent_static_getStyleDefinition,
                      builtin::definitionByName(env, mn::UIComponent));
                  // Needed besides the assignment above: if UIComponent's table were null, the
                  // loop condition would still hold and the walk would go on.
                  searching = false;
                });
          });
    }
    ScriptObject* styleToClasses = tableSlot(inst, slot::StyleManager_styleToClassesHash);
    AvmCore* core = env->core();
    // A null table adds nothing to the index, but the class still gets its other entries below.
    if (ScriptObject* table = asObject(defaultStyles)) {
      for (int32_t i = table->nextNameIndex(0); i > 0; i = table->nextNameIndex(i)) {
        // Interned so that the same name arriving as a different string object finds the same
        // entry.
        const Atom key = core->internString(atomToString(core, table->nextName(i)))->asAtom();
        Atom classes = styleToClasses->getAtomProperty(key);
        // Builds the reverse index that invalidateStyle reads. If Button's defaults name skin and
        // textPadding, both names lead to Button. A style missing from the defaults is not
        // indexed, even if a class style sets it.
        if (absent(classes)) {
          classes = newDictionary(env, true);
          styleToClasses->setAtomProperty(key, classes);
        }
        asObject(classes)->setAtomProperty(classDef, kTrueAtom);
      }
    }
    // Must be stored before setSharedStyles runs at the end, which takes the names to push from
    // this table.
    tableSlot(inst, slot::StyleManager_classToDefaultStylesDict)->setAtomProperty(classDef, defaultStyles);
    ScriptObject* classStyles = tableSlot(inst, slot::StyleManager_classToStylesDict);
    // setComponentStyle may have created this table before any instance existed; replacing it
    // would lose those styles.
    if (absent(classStyles->getAtomProperty(classDef)))
      classStyles->setAtomProperty(classDef, aotNewObject(env, 0, nullptr));
  }
  // The key carries the information and true is a filler. Weak keys mean that being registered
  // does not keep an instance alive.
  asObject(instances->getAtomProperty(classDef))->setAtomProperty(instance->asAtom(), kTrueAtom);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::StyleManager_static_setSharedStyles, self,
                                                instance);
}

// The default table supplies the names, while getSharedStyle supplies the values. With defaults
// {alpha: 0.5} and class styles {alpha: 0.3, extra: 1}, the instance receives alpha as 0.3 and is
// not sent extra.
void Methods::StyleManager_static_setSharedStyles(MethodEnv* env, ScriptObject* self,
                                                  ScriptObject* instance) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, instance ? instance->asAtom() : kNullObjectAtom);
  if (absent(classDef)) return;
  ScriptObject* defaults =
      asObject(tableSlot(inst, slot::StyleManager_classToDefaultStylesDict)->getAtomProperty(classDef));
  // Null for a class that has not been registered, or whose getStyleDefinition gave no table.
  if (!defaults) return;
  AvmCore* core = env->core();
  for (int32_t i = defaults->nextNameIndex(0); i > 0; i = defaults->nextNameIndex(i))
    pushSharedStyle(env, instance, atomToString(core, defaults->nextName(i)));
}

// Class style, else global style, else class default; 0, false and "" are
// values.
Atom Methods::StyleManager_static_getSharedStyle(MethodEnv* env, ScriptObject* self, ScriptObject* instance,
                                                 String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, instance ? instance->asAtom() : kNullObjectAtom);
  const Atom key = keyOf(env, name);
  // A missing table reads as undefined, so the search moves on to the next level with no separate
  // test.
  const auto lookIn = [&](ScriptObject* table) {
    return table ? table->getAtomProperty(key) : kAtomUndefined;
  };
  // With no class, both per-class levels come out empty and the global style alone can answer.
  const auto perClass = [&](uint32_t slotId) {
    return absent(classDef) ? nullptr : asObject(tableSlot(inst, slotId)->getAtomProperty(classDef));
  };
  Atom value = lookIn(perClass(slot::StyleManager_classToStylesDict));
  // A null left at one level does not hide the next. With class style null, global 0 and default
  // 5, the answer is 0.
  if (!absent(value)) return value;
  value = lookIn(tableSlot(inst, slot::StyleManager_globalStyles));
  if (!absent(value)) return value;
  return orNull(lookIn(perClass(slot::StyleManager_classToDefaultStylesDict)));
}

namespace {
// The styles set on the class (null: none, or no class).
ScriptObject* classStyles(ScriptObject* inst, Atom classDef) {
  return absent(classDef)
             ? nullptr
             : asObject(tableSlot(inst, slot::StyleManager_classToStylesDict)->getAtomProperty(classDef));
}
}  // namespace

// Reads the class level alone, with no fallback to global or default, so null means that the class
// has no style of its own under that name.
Atom Methods::StyleManager_static_getComponentStyle(MethodEnv* env, ScriptObject* self, Atom component,
                                                    String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, component);
  ScriptObject* styles = classStyles(inst, classDef);
  return styles ? orNull(styles->getAtomProperty(keyOf(env, name))) : kNullObjectAtom;
}

void Methods::StyleManager_static_clearComponentStyle(MethodEnv* env, ScriptObject* self, Atom component,
                                                      String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, component);
  ScriptObject* styles = classStyles(inst, classDef);
  const Atom key = keyOf(env, name);
  // Nothing stored means nothing changes for the instances, so they are not touched.
  if (!styles || absent(styles->getAtomProperty(key))) return;
  // Must precede the invalidation, which looks the value up again: the instances then receive the
  // global style or the class default.
  styles->deleteAtomProperty(key);
  invalidateClass(env, classDef, name);
}

void Methods::StyleManager_static_setComponentStyle(MethodEnv* env, ScriptObject* self, Atom component,
                                                    String* name, Atom style) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  const Atom classDef = classDefOf(env, component);
  ScriptObject* byClass = tableSlot(inst, slot::StyleManager_classToStylesDict);
  Atom styles = byClass->getAtomProperty(classDef);
  // Works before any instance of the class is registered. The style waits here, and
  // registerInstance keeps the table and applies it.
  if (absent(styles)) {
    styles = aotNewObject(env, 0, nullptr);
    byClass->setAtomProperty(classDef, styles);
  }
  // A false result ends the call without a push. The store has to come before invalidateClass,
  // since the push reads the value back from this table.
  if (!storeChangedStyle(env, asObject(styles), keyOf(env, name), style)) return;
  invalidateClass(env, classDef, name);
}

void Methods::StyleManager_static_invalidateStyle(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  ScriptObject* classes =
      asObject(tableSlot(inst, slot::StyleManager_styleToClassesHash)->getAtomProperty(keyOf(env, name)));
  // No registered class names this style in its defaults, so there is nobody to notify.
  if (!classes) return;
  for (int32_t i = classes->nextNameIndex(0); i > 0; i = classes->nextNameIndex(i))
    invalidateClass(env, asClass(env, classes->nextName(i)), name);
}

// Reaches the instances filed under exactly this class. A subclass has its own entry, so a style
// set on Button is not pushed to instances of a class derived from Button.
void Methods::StyleManager_static_invalidateComponentStyle(MethodEnv* env, ScriptObject* self,
                                                           ScriptObject* componentClass, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* inst = manager(env);
  ScriptObject* instances = componentClass ? asObject(tableSlot(inst, slot::StyleManager_classToInstancesDict)
                                                          ->getAtomProperty(componentClass->asAtom()))
                                           : nullptr;
  if (!instances) return;
  for (int32_t i = instances->nextNameIndex(0); i > 0; i = instances->nextNameIndex(i)) {
    const Atom key = instances->nextName(i);
    // registerInstance does not check what it is given, so keys that are not UIComponents are
    // passed over here.
    if (isInstanceOf(env, key, mn::UIComponent)) pushSharedStyle(env, asObject(key), name);
  }
}

// Writes the global table first and then notifies through the reverse index. Classes with their
// own value for the style are notified too, but receive that value again.
void Methods::StyleManager_static_setStyle(MethodEnv* env, ScriptObject* self, String* name, Atom style) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* globals = tableSlot(manager(env), slot::StyleManager_globalStyles);
  if (!globals || !storeChangedStyle(env, globals, keyOf(env, name), style)) return;
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::StyleManager_static_invalidateStyle, self, name);
}

// Stores null instead of deleting the key, unlike clearComponentStyle. Lookups treat null as
// absent, so instances fall back to their class default, and the change still goes through
// setStyle's notification.
void Methods::StyleManager_static_clearStyle(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::StyleManager_static_setStyle, self, name,
                                                kNullObjectAtom);
}

// Reports the global level alone; class styles and class defaults are not consulted.
Atom Methods::StyleManager_static_getStyle(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* globals = tableSlot(manager(env), slot::StyleManager_globalStyles);
  return globals ? orNull(globals->getAtomProperty(keyOf(env, name))) : kNullObjectAtom;
}

}  // namespace velmora::abc::app
