// The native event builders (see EventDispatcherClasses.h): the pointer,
// key, focus and text members, the timer, subtree, progress and
// orientation members, the members of the common course alone (HTTP
// status, data, sync, sample data, shader, sockets, sensors), and the
// services they share (the local point, the related object's access rule,
// the modifier keys, the update after an event). Every member follows the
// common course of dispatchMadeEvent: nothing is built while the gate is
// closed or nobody on the path listens, and an error that escapes the
// construction or the flow is reported as uncaught, never thrown. The one
// exception is the HTTP status through script, whose errors are dropped.
#include <cmath>
#include <cstring>
#include <optional>

#include "player/core/DisplayProperties.h"
#include "player/core/KeyInput.h"
#include "player/core/PlayerParts.h"
#include "player/core/RenderSettings.h"
#include "player/core/ScriptRunState.h"
#include "gc/collector/GC.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/events/DeviceEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/events/GestureEvents.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/TouchEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "platform/threads/TimeServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/desktop/ApplicationClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/PointerEventClasses.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"
#include "vm/core/debug/Sampler.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The key codes the key-state query is asked about.
constexpr int32_t kCommandKey = 15, kShiftKey = 16, kControlKey = 17, kAltKey = 18;

struct ModifierKeys {
  bool control, command, alt, shift;
  bool ctrl() const { return control || command; }
};

ModifierKeys modifierKeys(const PlayerAvmCore& avm) {
  auto down = [&](int32_t code) { return avm.parts().keys.isKeyToggled(code, 0); };
  return {down(kControlKey), down(kCommandKey), down(kAltKey), down(kShiftKey)};
}

// The stage coordinate truncated to whole twips (NaN: 0, held in range).
int32_t wholeTwips(double value) {
  if (!(value == value)) return 0;
  const double t = std::trunc(value);
  return t <= double(INT32_MIN) ? INT32_MIN : t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
}

// While the core's sampler runs, the member's work stands under a call-stack
// entry of its label; otherwise the entry stays unlinked.
class SampledWork {
 public:
  SampledWork(AvmCore* core, const char* label)
      : m_entry(core, core->sampler() ? core->sampler()->lookupFakeFrameName(label) : nullptr) {}

 private:
  CallStackEntry m_entry;
};

// The gesture phases in the order their events go out, by their bits.
constexpr struct {
  uint8_t bit;
  const char* name;
} kGesturePhases[] = {{2, "begin"}, {1, "update"}, {4, "end"}, {8, "all"}};

}  // namespace

// ---- the shared services ----

bool EventDispatcherObject::isDisplayObjectOnStage() {
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  if (!playerToplevel()->isInstanceOfClassId(self->asAtom(), p::cls::DisplayObject)) return false;
  return static_cast<DisplayObject*>(self)->stage() != nullptr;
}

void EventDispatcherObject::setEventFlagIfPresent(EventObject* event, const char* name, bool value) {
  PlayerToplevel* top = playerToplevel();
  runProtected(
      core(),
      [&] {
        if (top->getPublicProperty(event->asAtom(), name) == kUndefinedAtom) return;
        top->setPublicProperty(event->asAtom(), name, value ? kTrueAtom : kFalseAtom);
      },
      [](Exception*) {});
}

void EventDispatcherObject::globalToLocal(double stageX, double stageY, double* localX, double* localY) {
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  player::SPOINT point{wholeTwips(stageX), wholeTwips(stageY)};
  if (playerToplevel()->isInstanceOfClassId(self->asAtom(), p::cls::DisplayObject)) {
    if (player::SObject* node = static_cast<DisplayObject*>(self)->coreObject())
      PlayerAvmCore::of(core())->parts().displayProperties.globalToLocal(node, &point, false);
  }
  *localX = point.x / 20.0;
  *localY = point.y / 20.0;
}

void EventDispatcherObject::updateAfterEvent(bool mainListToo) {
  PlayerAvmCore& avm = *PlayerAvmCore::of(core());
  if (!avm.parts().render.updateAfterEventRequested()) return;
  player::DisplayList* list = displayList();
  // A null list stands for the main one; without that fallback an object
  // on no list leaves the request to the next dispatch that has a view.
  if (list || mainListToo) avm.parts().render.renderAfterEventIfRequested(list);
}

namespace {

// The pointer members' shared steps: the application's last input time,
// the InteractiveObject checks and the related object's access rule.
struct PointerCourse {
  ScriptObject* related = nullptr;
  bool relatedWithheld = false;
};

void noteUserInput(PlayerAvmCore* core, PlayerToplevel* top) {
  ScriptObject* application = core->nativeApplication();
  if (!application || !top->isInstanceOfClassId(application->asAtom(), p::cls::NativeApplication)) return;
  static_cast<ApplicationObject*>(application)
      ->setLastInputSeconds(doubleToInt32(platform::getCurrentTimeMilliseconds() / 1000.0));
}

// Whether the related object may be given to the target's listeners: the
// two creator contexts the same, or each allowed to reach the other. An
// object whose context is not known yet sets no boundary, as on the path.
bool relatedAccessible(DisplayObject* target, DisplayObject* related) {
  player::SecurityContext* a = target->securityContext();
  player::SecurityContext* b = related->securityContext();
  if (a == b || !a || !b) return true;
  return a->checkAccess(b) == player::SecurityContext::kAccessAllowed &&
         b->checkAccess(a) == player::SecurityContext::kAccessAllowed;
}

// The pointer checks of one member: false when nothing may be built.
bool preparePointer(PlayerToplevel* top, ScriptObject* self, ScriptObject* related, PointerCourse* course) {
  if (!top->isInstanceOfClassId(self->asAtom(), p::cls::InteractiveObject)) return false;
  if (!related) return true;
  if (!top->isInstanceOfClassId(related->asAtom(), p::cls::InteractiveObject)) return false;
  if (relatedAccessible(static_cast<DisplayObject*>(self), static_cast<DisplayObject*>(related))) {
    course->related = related;
  } else {
    course->relatedWithheld = true;
  }
  return true;
}

// The arguments of MouseEvent's constructor after Event's three.
struct MouseEventFields {
  double localX, localY;
  ScriptObject* related;
  bool ctrlKey, altKey, shiftKey, buttonDown;
  int32_t delta;
  bool commandKey, controlKey;
  int32_t clickCount;
};

// A MouseEvent built as its compiled constructor builds it, without a call
// into compiled code: Event's native part as newSimpleEvent makes it, the
// slots' defaults, the local point through the native setters, then the
// declared slots stored in the forms their types give them (Booleans and
// ints as 32-bit words, the related object as a counted reference). Null
// while the core has no such class.
EventObject* newMouseEvent(EventDispatcherObject* dispatcher, String* type, bool bubbles, bool cancelable,
                           const MouseEventFields& f) {
  auto* event = static_cast<MouseEventObject*>(
      dispatcher->newSimpleEvent(p::cls::MouseEvent, type, bubbles, cancelable));
  if (!event) return nullptr;
  Traits* traits = event->traits();
  applySlotDefaults(traits, event);
  event->setLocalX(f.localX);
  event->setLocalY(f.localY);
  uint8_t* slots = reinterpret_cast<uint8_t*>(event) + traits->getTraitsBindings()->newSlotStart();
  auto word = [slots](uint32_t offset, int32_t value) { std::memcpy(slots + offset, &value, sizeof value); };
  namespace at = p::slotOffset;
  word(at::MouseEvent_m_ctrlKey, f.ctrlKey);
  word(at::MouseEvent_m_altKey, f.altKey);
  word(at::MouseEvent_m_shiftKey, f.shiftKey);
  word(at::MouseEvent_m_buttonDown, f.buttonDown);
  word(at::MouseEvent_m_delta, f.delta);
  word(at::MouseEvent_m_commandKey, f.commandKey);
  word(at::MouseEvent_m_controlKey, f.controlKey);
  word(at::MouseEvent_m_clickCount, f.clickCount);
  if (f.related)
    gc::GC::writeBarrierRC(event->gc(), event, slots + at::MouseEvent_m_relatedObject, f.related);
  return event;
}

// Runs the flow of a built event over the path, marked
// "isRelatedObjectInaccessible" first when the related object was
// withheld; whether an event went out (none for no event).
bool sendBuiltEvent(EventDispatcherObject* dispatcher, EventObject* event, EventPropagationPath* path,
                    bool* prevented, bool relatedWithheld = false) {
  if (!event) return false;
  if (relatedWithheld) dispatcher->setEventFlagIfPresent(event, "isRelatedObjectInaccessible", true);
  dispatcher->dispatchWithPath(event, path, prevented);
  EventDispatcherObject::freeIfUnkept(event);
  return true;
}

// The pointer and key members' course around dispatchMadeEvent, once they
// found the gate open: under the sampler entry of the label (none for
// null), the application's last input time noted, then the event built and
// sent by build(path, prevented, &sent); *dispatched set when one went out,
// and the update after the event.
template <class Build>
bool dispatchInputEvent(EventDispatcherObject* dispatcher, PlayerToplevel* top, const char* sampledLabel,
                        String* type, bool* dispatched, Build&& build) {
  std::optional<SampledWork> sampled;
  if (sampledLabel) sampled.emplace(dispatcher->core(), sampledLabel);
  noteUserInput(PlayerAvmCore::of(dispatcher->core()), top);
  bool sent = false;
  const bool prevented = dispatcher->dispatchMadeEventPastGate(
      type, [&](EventPropagationPath* path, bool* out) { build(path, out, &sent); });
  if (sent && dispatched) *dispatched = true;
  dispatcher->updateAfterEvent(false);
  return prevented;
}

// The mouse and touch members' course: after the pointer checks, build
// makes the event from the related object to show (null when withheld)
// and the modifier keys.
template <class Build>
bool dispatchPointerEvent(EventDispatcherObject* dispatcher, PlayerToplevel* top, ScriptObject* self,
                          ScriptObject* related, String* type, bool* dispatched, Build&& build) {
  return dispatchInputEvent(dispatcher, top, nullptr, type, dispatched,
                            [&](EventPropagationPath* path, bool* out, bool* sent) {
                              PointerCourse course;
                              if (!preparePointer(top, self, related, &course)) return;
                              const ModifierKeys keys = modifierKeys(*PlayerAvmCore::of(dispatcher->core()));
                              EventObject* event = build(course.related, keys);
                              *sent = sendBuiltEvent(dispatcher, event, path, out, course.relatedWithheld);
                            });
}

}  // namespace

// ---- mouse, touch and gesture ----

bool EventDispatcherObject::dispatchMouseEvent(String* type, bool bubbles, bool cancelable, double stageX,
                                               double stageY, ScriptObject* related, int32_t delta,
                                               int32_t clickCount, bool* dispatched, bool buttonDown) {
  if (!canDispatchEvents()) return false;
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  return dispatchPointerEvent(this, playerToplevel(), self, related, type, dispatched,
                              [&](ScriptObject* shownRelated, const ModifierKeys& keys) {
                                MouseEventFields f{.localX = 0,
                                                   .localY = 0,
                                                   .related = shownRelated,
                                                   .ctrlKey = keys.ctrl(),
                                                   .altKey = keys.alt,
                                                   .shiftKey = keys.shift,
                                                   .buttonDown = buttonDown,
                                                   .delta = delta,
                                                   .commandKey = keys.command,
                                                   .controlKey = keys.control,
                                                   .clickCount = clickCount};
                                globalToLocal(stageX, stageY, &f.localX, &f.localY);
                                return newMouseEvent(this, type, bubbles, cancelable, f);
                              });
}

bool EventDispatcherObject::dispatchTouchEvent(String* type, bool bubbles, bool cancelable,
                                               const player::TouchEventInfo& touch, ScriptObject* related,
                                               bool* dispatched) {
  if (!canDispatchEvents()) return false;
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  return dispatchPointerEvent(
      this, playerToplevel(), self, related, type, dispatched,
      [&](ScriptObject* shownRelated, const ModifierKeys& keys) {
        double localX = 0, localY = 0;
        // The record's floats go to whole twips toward zero first.
        globalToLocal(std::trunc(double(touch.x)), std::trunc(double(touch.y)), &localX, &localY);
        return constructEventById<"Sbbibnnnnnobbbbb">(
            p::cls::TouchEvent, type, bubbles, cancelable, touch.touchPointId, touch.primary != 0, localX,
            localY, double(touch.sizeX), double(touch.sizeY), double(touch.pressure), shownRelated,
            keys.ctrl(), keys.alt, keys.shift, keys.command, keys.control);
      });
}

bool EventDispatcherObject::dispatchGestureEvent(String* type, bool bubbles, bool cancelable,
                                                 const player::GestureInfo& gesture, bool* dispatched) {
  if (!canDispatchEvents()) return false;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  PlayerToplevel* top = playerToplevel();
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  return dispatchInputEvent(
      this, top, nullptr, type, dispatched, [&](EventPropagationPath* path, bool* out, bool* sent) {
        if (!top->isInstanceOfClassId(self->asAtom(), p::cls::InteractiveObject)) return;
        const ModifierKeys k = modifierKeys(*playerCore);
        double localX = 0, localY = 0;
        globalToLocal(double(gesture.location.x), double(gesture.location.y), &localX, &localY);
        const bool pressAndTap = type == core()->internLatin1("gesturePressAndTap");
        auto send = [&](String* phase) {
          EventObject* event = nullptr;
          if (gesture.hasTransform && pressAndTap) {
            // The tap point goes as the record holds it.
            event = constructEventById<"SbbSnnnnbbbbb">(p::cls::PressAndTapGestureEvent, type, bubbles,
                                                        cancelable, phase, localX, localY,
                                                        double(gesture.offsetX), double(gesture.offsetY),
                                                        k.ctrl(), k.alt, k.shift, k.command, k.control);
          } else if (gesture.hasTransform) {
            event = constructEventById<"SbbSnnnnnnnbbbbb">(
                p::cls::TransformGestureEvent, type, bubbles, cancelable, phase, localX, localY,
                double(gesture.scaleX), double(gesture.scaleY), double(gesture.rotation),
                double(gesture.offsetX), double(gesture.offsetY), k.ctrl(), k.alt, k.shift, k.command,
                k.control);
          } else {
            event = constructEventById<"SbbSnnbbbbb">(p::cls::GestureEvent, type, bubbles, cancelable, phase,
                                                      localX, localY, k.ctrl(), k.alt, k.shift, k.command,
                                                      k.control);
          }
          if (sendBuiltEvent(this, event, path, out)) *sent = true;
        };
        if ((gesture.phase & 0xF) == 0) return send(nullptr);
        for (const auto& phase : kGesturePhases) {
          if (gesture.phase & phase.bit) send(core()->internLatin1(phase.name));
        }
      });
}

// ---- keys, focus and text ----

bool EventDispatcherObject::dispatchKeyboardEvent(String* type, bool bubbles, bool cancelable,
                                                  uint32_t charCode, uint32_t keyCode, uint32_t keyLocation,
                                                  bool* dispatched) {
  if (!canDispatchEvents()) return false;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  PlayerToplevel* top = playerToplevel();
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  return dispatchInputEvent(
      this, top, "[keyboardEvent]", type, dispatched, [&](EventPropagationPath* path, bool* out, bool* sent) {
        if (!top->isInstanceOfClassId(self->asAtom(), p::cls::InteractiveObject)) return;
        const ModifierKeys k = modifierKeys(*playerCore);
        // controlKey before commandKey, as the class's constructor takes them.
        EventObject* event = constructEventById<"Sbbiiibbbbb">(
            p::cls::KeyboardEvent, type, bubbles, cancelable, int32_t(charCode), int32_t(keyCode),
            int32_t(keyLocation), k.ctrl(), k.alt, k.shift, k.control, k.command);
        *sent = sendBuiltEvent(this, event, path, out);
      });
}

bool EventDispatcherObject::dispatchFocusEvent(String* type, bool bubbles, bool cancelable,
                                               ScriptObject* related, uint32_t keyCode, String* direction) {
  if (!canDispatchEvents()) return false;
  const SampledWork sampled(core(), "[focusEvent]");
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  PlayerToplevel* top = playerToplevel();
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  return dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* out) {
    PointerCourse course;
    if (!preparePointer(top, self, related, &course)) return;
    const bool shift = modifierKeys(*playerCore).shift;
    EventObject* event =
        direction ? constructEventById<"SbbobiS">(p::cls::FocusEvent, type, bubbles, cancelable,
                                                  course.related, shift, int32_t(keyCode), direction)
                  : constructEventById<"Sbbobi">(p::cls::FocusEvent, type, bubbles, cancelable,
                                                 course.related, shift, int32_t(keyCode));
    sendBuiltEvent(this, event, path, out, course.relatedWithheld);
  });
}

bool EventDispatcherObject::dispatchTextEvent(String* type, bool bubbles, bool cancelable, String* text,
                                              const player::KeyEventRecord* key) {
  if (!canDispatchEvents()) return false;
  const SampledWork sampled(core(), "[textEvent]");
  return dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* out) {
    EventObject* event = constructEventById<"SbbS">(p::cls::TextEvent, type, bubbles, cancelable, text);
    if (event && key && playerToplevel()->isInstanceOfClassId(event->asAtom(), p::cls::TextEvent))
      static_cast<TextEventObject*>(event)->attachKeyRecord(*key);
    sendBuiltEvent(this, event, path, out);
  });
}

// ---- timer, subtree, progress and orientation ----

bool EventDispatcherObject::dispatchTimerEvent(String* type, bool bubbles, bool cancelable) {
  const bool prevented = dispatchSimpleEvent(p::cls::TimerEvent, type, bubbles, cancelable);
  updateAfterEvent(true);
  return prevented;
}

void EventDispatcherObject::dispatchSimpleEventToSubtree(EventDispatcherObject* object, String* type,
                                                         bool bubbles, bool cancelable,
                                                         player::SObject* node) {
  object->dispatchSimpleEvent(p::cls::Event, type, bubbles, cancelable);
  if (!node) return;
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) {
    if (DisplayObject* childObject = DisplayObject::ofNode(child))
      dispatchSimpleEventToSubtree(childObject, type, bubbles, cancelable, child);
  }
}

bool EventDispatcherObject::dispatchProgressEvent(String* type, bool bubbles, bool cancelable,
                                                  uint64_t bytesLoaded, uint64_t bytesTotal) {
  const uint32_t classId =
      type == core()->internLatin1("outputProgress") ? p::cls::OutputProgressEvent : p::cls::ProgressEvent;
  return dispatchNativeEvent<"Sbbnn">(classId, type, bubbles, cancelable, double(bytesLoaded),
                                      double(bytesTotal));
}

bool EventDispatcherObject::dispatchStageOrientationEvent(String* type, bool bubbles, bool cancelable,
                                                          String* before, String* after) {
  // Its own gate: a collection in progress does not hold it back.
  if (!playerTakesEvents()) return false;
  EventPropagationPath path(gc());
  if (!checkListenersOnPath(type->asAtom(), false, &path)) return false;
  bool prevented = false;
  runProtected(
      core(),
      [&] {
        constructAndDispatch<"SbbSS">(&path, &prevented, p::cls::StageOrientationEvent, type, bubbles,
                                      cancelable, before, after);
      },
      [&](Exception* exception) { reportEscapedError(exception); });
  return prevented;
}

// ---- the members of the common course alone ----

bool EventDispatcherObject::dispatchStatusCodeEvent(String* type, bool bubbles, bool cancelable,
                                                    int32_t status) {
  return dispatchNativeEvent<"Sbbi">(p::cls::HTTPStatusEvent, type, bubbles, cancelable, status);
}

bool EventDispatcherObject::dispatchDataEvent(String* type, bool bubbles, bool cancelable, const char* data) {
  return dispatchNativeEvent<"Sbbs">(p::cls::DataEvent, type, bubbles, cancelable, data);
}

bool EventDispatcherObject::dispatchSyncEvent(String* type, bool bubbles, bool cancelable,
                                              ArrayObject* changeList) {
  return dispatchNativeEvent<"Sbbo">(p::cls::SyncEvent, type, bubbles, cancelable, changeList);
}

bool EventDispatcherObject::dispatchSampleDataEvent(String* type, bool bubbles, bool cancelable,
                                                    double position, ScriptObject* data) {
  return dispatchNativeEvent<"Sbbno">(p::cls::SampleDataEvent, type, bubbles, cancelable, position, data);
}

bool EventDispatcherObject::dispatchShaderEvent(String* type, bool bubbles, bool cancelable,
                                                ScriptObject* bitmapData, ScriptObject* byteArray,
                                                ScriptObject* vector) {
  return dispatchNativeEvent<"Sbbooo">(p::cls::ShaderEvent, type, bubbles, cancelable, bitmapData, byteArray,
                                       vector);
}

bool EventDispatcherObject::dispatchServerSocketConnectEvent(String* type, bool bubbles, bool cancelable,
                                                             ScriptObject* socket) {
  return dispatchNativeEvent<"Sbbo">(p::cls::ServerSocketConnectEvent, type, bubbles, cancelable, socket);
}

bool EventDispatcherObject::dispatchDatagramSocketDataEvent(String* type, bool bubbles, bool cancelable,
                                                            String* srcAddress, int32_t srcPort,
                                                            String* dstAddress, int32_t dstPort,
                                                            ScriptObject* data) {
  return dispatchNativeEvent<"SbbSiSio">(p::cls::DatagramSocketDataEvent, type, bubbles, cancelable,
                                         srcAddress, srcPort, dstAddress, dstPort, data);
}

bool EventDispatcherObject::dispatchDNSResolverEvent(String* type, bool bubbles, bool cancelable,
                                                     String* host, ScriptObject* resourceRecords) {
  return dispatchNativeEvent<"SbbSo">(p::cls::DNSResolverEvent, type, bubbles, cancelable, host,
                                      resourceRecords);
}

bool EventDispatcherObject::dispatchAccelerometerEvent(String* type, bool bubbles, bool cancelable,
                                                       double timestamp, double accelerationX,
                                                       double accelerationY, double accelerationZ) {
  return dispatchNativeEvent<"Sbbnnnn">(p::cls::AccelerometerEvent, type, bubbles, cancelable, timestamp,
                                        accelerationX, accelerationY, accelerationZ);
}

bool EventDispatcherObject::dispatchGeolocationEvent(String* type, bool bubbles, bool cancelable,
                                                     const GeolocationReport& r) {
  return dispatchNativeEvent<"Sbbnnnnnnnn">(p::cls::GeolocationEvent, type, bubbles, cancelable, r.latitude,
                                            r.longitude, r.altitude, r.horizontalAccuracy, r.verticalAccuracy,
                                            r.speed, r.heading, r.timestamp);
}

void EventDispatcherObject::dispatchHttpStatusEvent(int32_t status, String* responseUrl, String* headers) {
  // The method is EventDispatcher's private one: its name carries the
  // class's private namespace, so it is looked up by the block's multiname.
  Multiname name;
  PlayerAvmCore::of(core())->playerPool()->parseMultiname(p::mn::EventDispatcher_dispatchHttpStatusEvent,
                                                          name);
  PlayerToplevel* top = playerToplevel();
  const Binding b = top->lookupBinding(vtable->traits, &name);
  if (bindingKind(b) != kBindMethod) return;
  MethodEnv* method = vtable->methodAt(bindingId(b));
  const ScopeChain* scope = method ? method->scope() : nullptr;
  auto* context =
      scope && scope->abcEnv ? static_cast<PlayerCodeContext*>(scope->abcEnv->codeContext) : nullptr;
  auto text = [](String* s) { return s ? s->asAtom() : kNullStringAtom; };
  Atom args[] = {asAtom(), core()->intToAtom(status), text(responseUrl), text(headers)};
  runProtected(
      core(),
      [&] {
        std::optional<CodeContextScope> running;
        if (context) running.emplace(core(), context);
        top->callPropertyByBinding(asAtom(), &name, 3, args, vtable, b);
      },
      [](Exception*) {});
}

}  // namespace velmora
