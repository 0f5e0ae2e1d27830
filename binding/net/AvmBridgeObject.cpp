// The bridge base: its movie, its classic peer and the calls between the
// two script layers (see the header).
#include "binding/net/AvmBridgeObject.h"

#include <array>
#include <string>

#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "net/media/connection/NetConnection.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerRequests.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityScopes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/values/AtomConversions.h"

class CorePlayer;

namespace velmora {

using classic::ScriptAtom;

namespace {

// The arguments of a script call: up to 1000 atoms on the native stack,
// more in the collector's stack memory (a root), freed on return.
class ArgumentAtoms {
 public:
  static constexpr size_t kOnStack = 1000;
  ArgumentAtoms(gc::GC* gc, size_t count) {
    if (count <= kOnStack) {
      m_atoms = m_stack.data();
      return;
    }
    m_atoms = static_cast<Atom*>(gc->allocStackMemory(count * sizeof(Atom), &m_marker));
    m_heap = true;
  }
  ~ArgumentAtoms() {
    if (m_heap) m_marker.gc->freeStackMemory(m_marker.top);
  }
  ArgumentAtoms(const ArgumentAtoms&) = delete;
  ArgumentAtoms& operator=(const ArgumentAtoms&) = delete;
  Atom* get() const { return m_atoms; }

 private:
  std::array<Atom, kOnStack> m_stack;
  Atom* m_atoms = nullptr;
  gc::StackMemoryMarker m_marker{};
  bool m_heap = false;
};

// A classic value released when it goes.
struct OwnedAtom {
  ScriptAtom atom;
  OwnedAtom() = default;
  OwnedAtom(const OwnedAtom&) = delete;
  OwnedAtom& operator=(const OwnedAtom&) = delete;
  ~OwnedAtom() { ScriptAtom::setUndefined(atom); }
};

}  // namespace

void throwBridgeError(PlayerToplevel* top, ClassClosure* errorClass, int32_t id, const char* first,
                      const char* second) {
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  PlayerErrorArguments arguments{};
  if (first) arguments[0] = core->newStringFromUtf8Z(first);
  if (second) arguments[1] = core->newStringFromUtf8Z(second);
  core->throwPlayerError(errorClass, id, arguments);
}

ArrayObject* presentEntriesOf(PlayerToplevel* top, ArrayObject* list) {
  ArrayObject* made = top->arrayClass()->newArray(0);
  const uint32_t length = list ? list->getLength() : 0;
  for (uint32_t i = 0, j = 0; i < length; ++i) {
    const Atom entry = list->getUintProperty(i);
    if (entry == kUndefinedAtom || atomIsNull(entry)) continue;
    made->setUintProperty(j++, entry);
  }
  return made;
}

void appendEntry(ArrayObject* list, Atom value) {
  if (list) list->push(&value, 1);
}

bool removeFirstEntry(ArrayObject* list, Atom value) {
  const uint32_t length = list ? list->getLength() : 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (list->getUintProperty(i) != value) continue;
    list->spliceDense(i, 1, nullptr, 0);
    return true;
  }
  return false;
}

void AvmBridgeObject::storeClient(Atom* slot, Atom value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!atomIsObject(value) || atomIsNull(value))
    throwBridgeError(top, top->typeErrorClass(), kParametersInvalidError);
  writeBarrierAtom(core()->gc(), this, slot,
                   atomPtr(value) == static_cast<ScriptObject*>(this) ? kNullObjectAtom : value);
}

AvmBridgeObject::AvmBridgeObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // The bridged object, the class id and the flag hold their empty values
  // already; the handle comes last, so a throw here has taken nothing.
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::ScriptPlayer* movie = top->currentScriptPlayer();
  m_movies = &PlayerAvmCore::of(core())->parts().movies;
  m_movieHandle = m_movies->acquireHandle(movie);
}

AvmBridgeObject::~AvmBridgeObject() {
  gc::releaseRCPointer(&m_bridgedObject);
  if (m_movieHandle) m_movies->releaseHandle(m_movieHandle);
}

void AvmBridgeObject::setPeer(classic::ScriptObject* peer) { gc::writeBarrierRC(&m_bridgedObject, peer); }

void AvmBridgeObject::callOnClassicStack(classic::ScriptObject* thisObject, const char* name,
                                         classic::ScriptObject* function, bool construct, const Atom* args,
                                         int32_t count, const ScriptAtom* last, ScriptAtom& out,
                                         const ScriptAtom* classicArgs) {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  if (!side) {
    ScriptAtom::setUndefined(out);
    return;
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    OwnedAtom value;
    if (classicArgs) ScriptAtom::assign(value.atom, classicArgs[i]);
    else if (last && i == count - 1 && last->m_data != classic::kAtomUndefined)
      ScriptAtom::assign(value.atom, *last);
    else convertAtomForBridge(value.atom, this, args[i]);
    side->push(value.atom);
  }
  player::ScriptThread* timeline = m_movieHandle ? m_movieHandle->movie : nullptr;
  side->callEventHandler(thisObject, timeline, name, count, construct, function);
  side->pop(out);
}

void AvmBridgeObject::constructPeer(const char* className, int32_t nativeClassId, const Atom* args,
                                    int32_t count, const char* packageName) {
  m_classicNativeClassId = nativeClassId;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  CorePlayer& player = PlayerAvmCore::of(core())->parts().player;
  player::SecurityContextScope scope(&player, top->currentSecurityContext());
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  classic::ScriptObject* holder = side ? side->globalObject() : nullptr;
  if (side && holder && packageName) {
    OwnedAtom package;
    if (side->variableNamed(holder, packageName, package.atom) && classic::objectOfAtom(package.atom))
      holder = classic::objectOfAtom(package.atom);
  }
  OwnedAtom made;
  callOnClassicStack(holder, className, nullptr, true, args, count, nullptr, made.atom);
  classic::ScriptObject* peer = classic::objectOfAtom(made.atom);
  // A peer the classic constructor left without a context takes the
  // running code's, so the code that made it may hand it to the natives.
  if (peer && !peer->hasSecurityContext()) peer->setSecurityContext(top->currentSecurityContext());
  setPeer(peer);
}

void AvmBridgeObject::constructPeerThroughCarrier(uint32_t method, uint8_t carrierKind, void* native,
                                                  AvmBridgeObject* connection, const std::string* text,
                                                  bool absentTextIsNull) {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  classic::ScriptObject* peer = bridgedObject();
  if (!side || !peer) return;
  classic::ClassicPlayerServices& services = side->services();
  classic::HeldAtom args[4];
  classic::ScriptObject* carrier = classic::newScriptObject(services, 0);
  if (!carrier) return;
  ScriptAtom::setObject(args[0].atom, carrier, services);
  carrier->replaceNativeData(carrierKind, native, nullptr);
  ScriptAtom::setObject(args[1].atom, peer, services);
  if (classic::ScriptObject* connectionPeer = connection ? connection->bridgedObject() : nullptr)
    ScriptAtom::setObject(args[2].atom, connectionPeer, services);
  if (text) ScriptAtom::initStringFromText(args[3].atom, services, text->c_str(), services.codeVersion());
  else if (absentTextIsNull) ScriptAtom::setNull(args[3].atom);
  invokeWithClassicArguments(method, &args[0].atom, 4);
  carrier->replaceNativeData(classic::kPlainObjectKind, nullptr, nullptr);
}

void AvmBridgeObject::setPeerVariable(const char* name, Atom value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SecurityContextScope scope(&PlayerAvmCore::of(core())->parts().player,
                                     top->currentSecurityContext());
  if (!m_bridgedObject) return;
  OwnedAtom converted;
  convertAtomForBridge(converted.atom, this, value);
  m_bridgedObject->setVariableNamed(name, converted.atom, 0);
}

void AvmBridgeObject::callPeerNative(CorePlayer* player, classic::ClassicNatives* natives,
                                     void (*handler)(classic::ClassicNativeCall*),
                                     classic::ScriptObject* object, int32_t methodIndex,
                                     const ScriptAtom* args, int32_t count, ScriptAtom& out) {
  player::SecurityContextScope scope(player, object ? object->securityContext() : nullptr);
  classic::ClassicNativeCall call;
  call.player = natives;
  call.argc = count;
  call.argv = args;
  call.methodIndex = methodIndex;
  if (object) ScriptAtom::setObject(call.thisValue, object, natives->services());
  handler(&call);
  ScriptAtom::assign(out, call.result);
  ScriptAtom::setUndefined(call.result);
  ScriptAtom::setUndefined(call.thisValue);
}

Atom AvmBridgeObject::invokeWithClassicLast(uint32_t index, const Atom* args, int32_t count,
                                            const ScriptAtom& last) {
  return invokeOnPeer(index, args, count, count > 0 ? &last : nullptr, nullptr);
}

Atom AvmBridgeObject::invokeWithClassicArguments(uint32_t index, const ScriptAtom* args, int32_t count) {
  return invokeOnPeer(index, nullptr, count, nullptr, args);
}

Atom AvmBridgeObject::invokeOnPeer(uint32_t index, const Atom* args, int32_t count, const ScriptAtom* last,
                                   const ScriptAtom* classicArgs) {
  if (!m_bridgedObject) return kUndefinedAtom;
  CorePlayer& player = PlayerAvmCore::of(core())->parts().player;
  player::SecurityContextScope scope(&player, m_bridgedObject->securityContext());
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  classic::ScriptObject* function =
      side ? side->nativeFunction(m_classicNativeClassId, int32_t(index)) : nullptr;
  // No native for the index: nothing to call.
  if (!function) return kUndefinedAtom;
  // Held while the arguments convert, which may collect.
  OwnedAtom held;
  ScriptAtom::setObject(held.atom, function, side->services());
  OwnedAtom result;
  callOnClassicStack(m_bridgedObject, "", function, false, args, count, last, result.atom, classicArgs);
  return convertScriptAtomToAtom(static_cast<PlayerToplevel*>(toplevel()), result.atom);
}

Atom AvmBridgeObject::invoke(uint32_t index, const Atom* args, int32_t count) {
  ScriptAtom undefined;
  return invokeWithClassicLast(index, args, count, undefined);
}

Atom AvmBridgeObject::invokeWithArgsArray(uint32_t index, ScriptObject* args) {
  const uint32_t count =
      args ? atomToUint32(
                 static_cast<PlayerToplevel*>(toplevel())->getPublicProperty(args->asAtom(), "length"))
           : 0;
  ArgumentAtoms atoms(core()->gc(), count);
  for (uint32_t i = 0; i < count; ++i) atoms.get()[i] = args->getUintProperty(i);
  return invoke(index, atoms.get(), int32_t(count));
}

void AvmBridgeObject::classicNativeFunction(int32_t methodIndex, ScriptAtom& out) {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  classic::ScriptObject* function =
      side ? side->nativeFunction(m_classicNativeClassId, methodIndex) : nullptr;
  if (function) ScriptAtom::setObject(out, function, side->services());
  else ScriptAtom::setUndefined(out);
}

bool AvmBridgeObject::callScriptMethod(const char* methodName, const ScriptAtom* args, int32_t count,
                                       ScriptObject* receiver, ScriptAtom* result) {
  if (result) ScriptAtom::setUndefined(*result);
  if (!receiver) receiver = this;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  bool called = false;
  runAtFrameBoundary(
      core(),
      [&] {
        const Atom method = top->getPublicProperty(receiver->asAtom(), methodName);
        if (method == kUndefinedAtom) return;
        ArgumentAtoms argv(core()->gc(), size_t(count) + 1);
        argv.get()[0] = receiver->asAtom();
        for (int32_t i = 0; i < count; ++i) argv.get()[i + 1] = convertScriptAtomToAtom(top, args[i]);
        if (!atomIsObject(method)) top->throwTypeErrorForName(kNotAFunction, "value");
        const Atom value = static_cast<ScriptObject*>(atomPtr(method))->call(count, argv.get());
        if (result) convertAtomForBridge(*result, this, value);
        called = true;
      },
      [&](Exception* exception) {
        dispatchAsyncErrorEvent(core()->internLatin1("asyncError"), false, false, methodName,
                                exception->value());
      });
  return called;
}

bool AvmBridgeObject::dispatchNetStatus(const char* code, const char* level, const char* description,
                                        const char* details, const char* const* extraNames,
                                        const Atom* extraValues, bool cancelable, const ScriptAtom* info) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  bool dispatched = false;
  runAtFrameBoundary(
      core(),
      [&] {
        ScriptObject* infoObject = nullptr;
        if (info) {
          const Atom converted = convertScriptAtomToAtom(top, *info);
          if (atomIsObject(converted)) infoObject = static_cast<ScriptObject*>(atomPtr(converted));
        } else {
          infoObject = top->constructWithSignature(top->objectClass());
          const Atom object = infoObject->asAtom();
          auto text = [&](const char* value) { return core()->internLatin1(value ? value : "")->asAtom(); };
          top->setPublicProperty(object, "code", text(code));
          top->setPublicProperty(object, "level", text(level));
          for (int32_t i = 0; extraNames && extraNames[i]; ++i)
            top->setPublicProperty(object, extraNames[i], extraValues[i]);
          if (description) top->setPublicProperty(object, "description", text(description));
          if (details) top->setPublicProperty(object, "details", text(details));
        }
        dispatched = dispatchNetStatusEvent(core()->internLatin1("netStatus"), false, cancelable, infoObject);
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, creationSecurityContext(), top);
        dispatched = false;
      });
  return dispatched;
}

bool AvmBridgeObject::dispatchCoreStatus(const net::StatusEvent& event, Atom fieldValue) {
  const std::string code(event.code);
  const std::string level(event.level);
  const std::string description(event.description);
  const std::string field(event.field);
  const char* names[2] = {field.empty() ? nullptr : field.c_str(), nullptr};
  return dispatchNetStatus(code.c_str(), level.c_str(), description.empty() ? nullptr : description.c_str(),
                           nullptr, names, &fieldValue, false, nullptr);
}

}  // namespace velmora
