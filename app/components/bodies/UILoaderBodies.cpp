// The compiled members of pz.containers.UILoader: one display object shown
// in the content clip, either made at once from the source (a class, a
// class name or a display object) or loaded from a URL or from bytes
// through a plumo.display.Loader into the player's own loading (its
// security decisions kept; the load goes into the current application
// domain with no policy check). The loader info's seven load events are
// forwarded from the component ("init" at most once, nothing after
// "complete" or an error), and the content clip is scaled to the
// component's size (its aspect ratio kept or not, centred), or the
// component takes the content's size, announcing a change with "resize".
//
// Invariants: every load, loadBytes, unload and accepted source first
// leaves the current content through _unload; the scaling touches the
// content clip only, never the loaded object; the content's size is read
// only once it has arrived (contentInited), after the loader info's "init".
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;

// The loader info's events and the handler of each, in the order they are
// added; "init" is left to its own handler and to the error handler.
struct LoadListener {
  uint32_t type;
  uint32_t handler;
};
constexpr LoadListener kLoadListeners[] = {
    {str::ioErrorType, mn::UILoader_handleError},     {str::securityErrorType, mn::UILoader_handleError},
    {str::openType, mn::UILoader_passEvent},          {str::progressType, mn::UILoader_passEvent},
    {str::completeType, mn::UILoader_handleComplete}, {str::initType, mn::UILoader_handleInit},
    {str::httpStatusType, mn::UILoader_passEvent},
};
// What clearLoadEvents removes, in its order.
constexpr LoadListener kClearedListeners[] = {
    {str::ioErrorType, mn::UILoader_handleError},  {str::securityErrorType, mn::UILoader_handleError},
    {str::openType, mn::UILoader_passEvent},       {str::progressType, mn::UILoader_passEvent},
    {str::httpStatusType, mn::UILoader_passEvent}, {str::completeType, mn::UILoader_handleComplete},
};

ScriptObject* clipOf(MethodEnv* env, ScriptObject* self) {
  ScriptObject* clip = objectSlot(self, slot::UILoader_contentClip);
  if (!clip) aotThrowNullReceiver(env);
  return clip;
}

ScriptObject* loaderOf(ScriptObject* self) { return objectSlot(self, slot::UILoader_loader); }

// The current loader's info; 1009 without one.
ScriptObject* loaderInfoOf(MethodEnv* env, ScriptObject* self) {
  ScriptObject* loader = loaderOf(self);
  if (!loader) aotThrowNullReceiver(env);
  ScriptObject* info = aotGetPropertyObject(env, mn::contentLoaderInfo, loader);
  if (!info) aotThrowNullReceiver(env);
  return info;
}

// value == "" in the language's loose equality ("", 0 and false are).
bool looselyEmpty(MethodEnv* env, Atom value) {
  return atomEquals(env->core(), value, blockString(env, str::noText)->asAtom()) == kTrueAtom;
}

void loadAgain(MethodEnv* env, ScriptObject* self) {
  callVoid(env, mn::UILoader_load, self, static_cast<ScriptObject*>(nullptr),
           static_cast<ScriptObject*>(nullptr));
}

void unloadCurrent(MethodEnv* env, ScriptObject* self, bool throwError) {
  callVoid(env, mn::UILoader__unload, self, AotBool(throwError));
}

// bytesLoaded or bytesTotal of the loader's info; 0 without one.
uint32_t loadedCount(MethodEnv* env, ScriptObject* self, uint32_t name) {
  ScriptObject* loader = loaderOf(self);
  ScriptObject* info = loader ? asObject(aotGetPropertyAtom(env, mn::contentLoaderInfo, loader)) : nullptr;
  return info ? aotGetPropertyUint(env, name, info) : 0;
}

int32_t childCount(MethodEnv* env, ScriptObject* container) {
  return aotGetPropertyInt(env, mn::numChildren, container);
}

}  // namespace

Atom Methods::UILoader_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::UILoader_static_defaultStyles, aotNewObject(env, 0, nullptr));
  return kAtomUndefined;
}

// The table itself, not merged: the component has no default styles.
Atom Methods::UILoader_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotOf(self, slot::UILoader_static_defaultStyles);
}

void Methods::UILoader_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_configUI, self);
  ScriptObject* clip = newNamed(env, mn::plumoSprite);
  storeSlot(self, slot::UILoader_contentClip, clip->asAtom());
  callVoid(env, mn::addChild, self, clip);
}

// ---- properties ----

void Methods::UILoader_set_source(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (looselyEmpty(env, value)) return;
  storeSlot(self, slot::UILoader__source, value);
  unloadCurrent(env, self, false);
  if (atomToBoolean(slotOf(self, slot::UILoader__autoLoad)) && !absent(slotOf(self, slot::UILoader__source)))
    loadAgain(env, self);
}

void Methods::UILoader_set_autoLoad(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::UILoader__autoLoad, value ? kTrueAtom : kFalseAtom);
  const Atom source = slotOf(self, slot::UILoader__source);
  if (value && !loaderOf(self) && !absent(source) && !looselyEmpty(env, source)) loadAgain(env, self);
}

void Methods::UILoader_set_scaleContent(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomToBoolean(slotOf(self, slot::UILoader__scaleContent)) == bool(value)) return;
  storeSlot(self, slot::UILoader__scaleContent, value ? kTrueAtom : kFalseAtom);
  invalidateKind(env, self, str::size);
}

// Invalidates also when the value is unchanged.
void Methods::UILoader_set_maintainAspectRatio(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::UILoader__maintainAspectRatio, value ? kTrueAtom : kFalseAtom);
  invalidateKind(env, self, str::size);
}

uint32_t Methods::UILoader_get_bytesLoaded(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return loadedCount(env, self, mn::bytesLoaded);
}

uint32_t Methods::UILoader_get_bytesTotal(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return loadedCount(env, self, mn::bytesTotal);
}

// 0, not NaN, while nothing is known of the total.
double Methods::UILoader_get_percentLoaded(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t total = aotGetPropertyUint(env, mn::UILoader_get_bytesTotal, self);
  if (total == 0) return 0;
  return double(aotGetPropertyUint(env, mn::UILoader_get_bytesLoaded, self)) / double(total) * 100;
}

ScriptObject* Methods::UILoader_get_content(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ScriptObject* loader = loaderOf(self)) return aotGetPropertyObject(env, mn::content, loader);
  ScriptObject* clip = clipOf(env, self);
  if (childCount(env, clip) == 0) return nullptr;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, int32_t>();
  return aotCallPropertyObject(env, mn::getChildAt, clip, kSig, aotValues<kSig>(clip, int32_t(0)).data());
}

// ---- loading ----

// A source that gives a display object is shown at once and the request
// goes unused; anything else (a URL string) is loaded.
void Methods::UILoader_load(MethodEnv* env, ScriptObject* self, ScriptObject* request,
                            ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  unloadCurrent(env, self, false);
  const Atom source = slotOf(self, slot::UILoader__source);
  const bool noRequest = !request || absent(aotGetPropertyAtom(env, mn::url, request));
  if (noRequest && (absent(source) || looselyEmpty(env, source))) return;
  if (ScriptObject* asset = displayObjectInstance(env, self, source)) {
    callVoid(env, mn::addChild, clipOf(env, self), asset);
    storeSlot(self, slot::UILoader_contentInited, kTrueAtom);
    invalidateKind(env, self, str::size);
    return;
  }
  if (!request) {
    constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
    const Atom owner = builtin::findDefinition(env, mn::plumoURLRequest);
    request = aotConstructProperty(env, mn::plumoURLRequest, kSig,
                                   aotValues<kSig>(owner, atomToString(env->core(), source)).data());
  }
  if (!context) {
    const Atom domain = aotGetPropertyAtomOnAtom(env, mn::currentDomain,
                                                 builtin::findDefinition(env, mn::plumoApplicationDomain));
    constexpr AotTypeSignature kSig = aotSignatureOf<Atom, AotBool, Atom>();
    const Atom owner = builtin::findDefinition(env, mn::plumoLoaderContext);
    context = aotConstructProperty(env, mn::plumoLoaderContext, kSig,
                                   aotValues<kSig>(owner, AotBool(0), domain).data());
  }
  callVoid(env, mn::UILoader_initLoader, self);
  callVoid(env, mn::load, loaderOf(self), request, context);
}

// The loader's errors reach the caller unchanged; the source stays.
void Methods::UILoader_loadBytes(MethodEnv* env, ScriptObject* self, ScriptObject* bytes,
                                 ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  unloadCurrent(env, self, false);
  callVoid(env, mn::UILoader_initLoader, self);
  callVoid(env, mn::loadBytes, loaderOf(self), bytes, context);
}

void Methods::UILoader_unload(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::UILoader__source, kNullObjectAtom);
  unloadCurrent(env, self, true);
}

// Without a loader: the null-reference error.
void Methods::UILoader_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* loader = loaderOf(self);
  if (!loader) aotThrowNullReceiver(env);
  callVoid(env, mn::close, loader);
}

// A close error is always swallowed; an unload error reaches the caller
// only when it asks (unload does, the loads and the source setter do not).
void Methods::UILoader__unload(MethodEnv* env, ScriptObject* self, AotBool throwError) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* clip = clipOf(env, self);
  ScriptObject* loader = loaderOf(self);
  storeSlot(self, slot::UILoader_contentInited, kFalseAtom);
  if (!loader) {
    if (childCount(env, clip) > 0) {
      constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, int32_t>();
      aotCallPropertyAtom(env, mn::removeChildAt, clip, kSig, aotValues<kSig>(clip, int32_t(0)).data());
    }
    return;
  }
  callVoid(env, mn::UILoader_clearLoadEvents, self);
  removeChild(env, clip, loader);
  tryError(
      env, [&] { callVoid(env, mn::close, loader); }, [](Atom) {});
  Atom failure = kAtomUndefined;
  bool failed = false;
  aotTryCatch(
      env, nullptr, [&] { callVoid(env, mn::unload, loader); },
      [&](Atom value) {
        failure = value;
        failed = true;
      });
  storeSlot(self, slot::UILoader_loader, kNullObjectAtom);
  storeSlot(self, slot::UILoader_contentInited, kFalseAtom);
  if (failed && throwError) aotThrow(env, failure);
}

void Methods::UILoader_initLoader(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* loader = newNamed(env, mn::plumoLoader);
  storeSlot(self, slot::UILoader_loader, loader->asAtom());
  ScriptObject* info = loaderInfoOf(env, self);
  for (const LoadListener& l : kLoadListeners)
    listen(env, info, l.type, boundMethod(env, self, l.handler), true);
  callVoid(env, mn::addChild, clipOf(env, self), loader);
}

// ---- the load's events ----

void Methods::UILoader_passEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::dispatchEvent, self, event);
}

void Methods::UILoader_handleInit(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  unlisten(env, loaderInfoOf(env, self), str::initType, boundMethod(env, self, mn::UILoader_handleInit));
  storeSlot(self, slot::UILoader_contentInited, kTrueAtom);
  callVoid(env, mn::UILoader_passEvent, self, event);
  invalidateKind(env, self, str::size);
}

void Methods::UILoader_handleComplete(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::UILoader_clearLoadEvents, self);
  callVoid(env, mn::UILoader_passEvent, self, event);
}

void Methods::UILoader_handleError(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::UILoader_passEvent, self, event);
  callVoid(env, mn::UILoader_clearLoadEvents, self);
  unlisten(env, loaderInfoOf(env, self), str::initType, boundMethod(env, self, mn::UILoader_handleInit));
}

void Methods::UILoader_clearLoadEvents(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* info = loaderInfoOf(env, self);
  for (const LoadListener& l : kClearedListeners)
    unlisten(env, info, l.type, boundMethod(env, self, l.handler));
}

// ---- size and layout ----

// Without scaling, the size follows the content once there is one.
void Methods::UILoader_setSize(MethodEnv* env, ScriptObject* self, double width, double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!atomToBoolean(slotOf(self, slot::UILoader__scaleContent)) &&
      numberSlot(self, slot::UIComponent__width) > 0)
    return;
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_setSize, self, width, height);
}

void Methods::UILoader_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInvalid(env, self, str::size)) callVoid(env, mn::UILoader_drawLayout, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_draw, self);
}

// A loaded file's size is its nominal one (the loader info's); an object
// made from the source is measured in the clip.
void Methods::UILoader_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!atomToBoolean(slotOf(self, slot::UILoader_contentInited))) return;
  ScriptObject* clip = clipOf(env, self);
  double contentWidth = 0, contentHeight = 0;
  if (loaderOf(self)) {
    ScriptObject* info = loaderInfoOf(env, self);
    contentWidth = aotGetPropertyInt(env, mn::UIComponent_get_width, info);
    contentHeight = aotGetPropertyInt(env, mn::UIComponent_get_height, info);
  } else {
    contentWidth = numberOf(env, clip, mn::UIComponent_get_width);
    contentHeight = numberOf(env, clip, mn::UIComponent_get_height);
  }
  const double oldWidth = numberSlot(self, slot::UIComponent__width);
  const double oldHeight = numberSlot(self, slot::UIComponent__height);
  if (atomToBoolean(slotOf(self, slot::UILoader__scaleContent))) {
    callVoid(env, mn::UILoader_sizeContent, self, clip, contentWidth, contentHeight, oldWidth, oldHeight);
  } else {
    storeNumber(env, self, slot::UIComponent__width, numberOf(env, clip, mn::UIComponent_get_width));
    storeNumber(env, self, slot::UIComponent__height, numberOf(env, clip, mn::UIComponent_get_height));
  }
  if (numberSlot(self, slot::UIComponent__width) != oldWidth ||
      numberSlot(self, slot::UIComponent__height) != oldHeight)
    dispatchComponentEvent(env, self, str::resizeType, true);
}

// Fitted inside the target keeping the content's ratio (a NaN ratio takes
// the height's branch), or stretched to it; centred either way.
void Methods::UILoader_sizeContent(MethodEnv* env, ScriptObject* self, ScriptObject* target,
                                   double contentWidth, double contentHeight, double targetWidth,
                                   double targetHeight) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!target) aotThrowNullReceiver(env);
  double w = targetWidth, h = targetHeight;
  if (atomToBoolean(slotOf(self, slot::UILoader__maintainAspectRatio))) {
    const double containerRatio = targetWidth / targetHeight;
    const double contentRatio = contentWidth / contentHeight;
    if (containerRatio < contentRatio) h = w / contentRatio;
    else w = h * contentRatio;
  }
  putNumber(env, target, mn::UIComponent_get_width, w);
  putNumber(env, target, mn::UIComponent_get_height, h);
  putNumber(env, target, mn::UIComponent_get_x, targetWidth / 2 - w / 2);
  putNumber(env, target, mn::UIComponent_get_y, targetHeight / 2 - h / 2);
}

}  // namespace velmora::abc::app
