// The compiled members of Socket and XMLSocket. Socket: the connect
// time-out over its natives.
// Each socket has one Timer (made once by _init, repeating until stopped);
// connect prepares the "securityError" event of the attempt, restarts the
// timer with the current time-out and asks the native connect. When the
// timer fires first, application content gets the native error path
// ("ioError"), other content the prepared event unless the connection
// stands without a failure.
// A connect whose native part throws stops the timer it started.
// XMLSocket: script over a Socket of its own whose connection events it
// passes on; received bytes are cut at zero bytes, each message's text
// decoded by ByteArray's toString (its byte-order marks and code page) and
// dispatched as a DataEvent "data". Its connect empties the buffer.
// Invariants: the native half stops the timer in the second declared slot
// (_timeoutTimer) when it reports "connect" or "ioError", so the handler
// runs only for an attempt that has not been reported. Between two
// receive notifications an XMLSocket's _rcvBuffer holds exactly the bytes
// of its unterminated message, from index 0, with position and
// _bytesInPacket at its length.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

constexpr uint32_t kDefaultTimeout = 20000;

ScriptObject* timerOf(MethodEnv* env, ScriptObject* self) {
  const Atom timer = slotAtom(self, slot::Socket__timeoutTimer);
  if (!atomIsObject(timer) || atomIsNull(timer)) aotThrowNullReceiver(env);
  return static_cast<ScriptObject*>(atomPtr(timer));
}

uint32_t minimumTimeout(MethodEnv* env) {
  ScriptObject* socketClass = builtin::definitionByName(env, mn::Socket);
  return atomToUint32(slotAtom(socketClass, slot::Socket_static_MIN_TIMEOUT));
}

void runInit(MethodEnv* env, ScriptObject* self) {
  callBlockMethod<K::kVoid>(env, method::Socket__init, self);
}

// ---- XMLSocket's parts ----

ScriptObject* objectSlot(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  const Atom value = slotAtom(self, slotId);
  if (!atomIsObject(value) || atomIsNull(value)) aotThrowNullReceiver(env);
  return static_cast<ScriptObject*>(atomPtr(value));
}
ScriptObject* internalSocket(MethodEnv* env, ScriptObject* self) {
  return objectSlot(env, self, slot::XMLSocket__internalSocket);
}

Atom callOnAtom(MethodEnv* env, uint32_t name, Atom receiver) {
  constexpr AotTypeSignature kSig = kSignature<C::kAny>;
  return aotCallPropertyAtomOnAtom(env, name, receiver, kSig, aotValues<kSig>(receiver).data());
}

// The text of count bytes of the buffer from start, as ByteArray's
// toString reads a whole array of them.
String* messageText(MethodEnv* env, ScriptObject* buffer, uint32_t start, uint32_t count) {
  if (count == 0) return env->core()->emptyString();
  ScriptObject* message = constructByName(env, mn::ByteArray);
  aotSetPropertyUint(env, mn::position, buffer, start);
  // readBytes takes a length of 0 for every byte: count is never 0 here.
  callByName<K::kVoid>(env, mn::Socket_readBytes, buffer, message, 0u, count);
  return callByName<K::kString>(env, mn::toString, message);
}

void dispatchData(MethodEnv* env, ScriptObject* self, String* text) {
  ScriptObject* event = constructByName(env, mn::DataEvent, textAtom(env, str::kXMLSocketData), kFalseAtom,
                                        kFalseAtom, stringAtom(text));
  callByName<K::kBoolean>(env, mn::dispatchEvent, self, event->asAtom());
}

}  // namespace

Atom Methods::Socket_ctor(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  runInit(env, self);
  if (host) callByName<K::kVoid>(env, mn::Socket_connect, self, host, port);
  return kAtomUndefined;
}

void Methods::Socket__init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom present = slotAtom(self, slot::Socket__timeoutTimer);
  if (atomIsObject(present) && !atomIsNull(present)) return;
  storeSlot(self, slot::Socket__timeout, env->core()->uintToAtom(kDefaultTimeout));
  ScriptObject* timer = constructByName(env, mn::Timer, double(kDefaultTimeout));
  storeSlot(self, slot::Socket__timeoutTimer, timer->asAtom());
  callByName<K::kVoid>(env, mn::addEventListener, timer, textAtom(env, str::kSocketTimerEvent),
                       aotGetPropertyAtom(env, mn::Socket_onTimeout, self));
}

void Methods::Socket_connect(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runInit(env, self);
  String* message = callByName<K::kString>(env, mn::Socket_internalGetSecurityErrorMessage, self, host, port);
  ScriptObject* event = constructByName(env, mn::SecurityErrorEvent, textAtom(env, str::kSocketSecurityError),
                                        kFalseAtom, kFalseAtom, stringAtom(message));
  storeSlot(self, slot::Socket__timeoutEvent, event->asAtom());
  ScriptObject* timer = timerOf(env, self);
  callByName<K::kVoid>(env, mn::reset, timer);
  aotSetPropertyAtom(env, mn::delay, timer, slotAtom(self, slot::Socket__timeout));
  callByName<K::kVoid>(env, mn::start, timer);
  // A connect refused at once has no attempt left to time out: its error
  // is the caller's, and a later "securityError" would report it twice.
  aotTryCatch(
      env, nullptr, [&] { callByName<K::kVoid>(env, mn::Socket_internalConnect, self, host, port); },
      [&](Atom thrown) {
        callByName<K::kVoid>(env, mn::stop, timer);
        aotThrow(env, thrown);
      });
}

uint32_t Methods::Socket_get_timeout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToUint32(slotAtom(self, slot::Socket__timeout));
}

// The smallest time-out is the class's MIN_TIMEOUT; there is no largest.
void Methods::Socket_set_timeout(MethodEnv* env, ScriptObject* self, uint32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t minimum = minimumTimeout(env);
  storeSlot(self, slot::Socket__timeout, env->core()->uintToAtom(value < minimum ? minimum : value));
}

// didFailureOccur runs first in every case but application content's: it
// also tells the native half that this attempt was given up.
void Methods::Socket_onTimeout(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::stop, timerOf(env, self));
  if (callByName<K::kBoolean>(env, mn::Socket_wasCalledByAppContent, self,
                              textAtom(env, str::kSocketAppContentVersion))) {
    callByName<K::kVoid>(env, mn::Socket_OnError, self);
    return;
  }
  const bool failed = callByName<K::kBoolean>(env, mn::Socket_didFailureOccur, self);
  if (failed || !aotGetPropertyBoolean(env, mn::Socket_get_connected, self))
    callByName<K::kBoolean>(env, mn::dispatchEvent, self, slotAtom(self, slot::Socket__timeoutEvent));
}

void Methods::Socket_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runInit(env, self);
  ScriptObject* timer = timerOf(env, self);
  callByName<K::kVoid>(env, mn::stop, timer);
  callByName<K::kVoid>(env, mn::reset, timer);
  callByName<K::kVoid>(env, mn::Socket_internalClose, self);
}

// ---- XMLSocket ----

Atom Methods::XMLSocket_ctor(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::XMLSocket__rcvBuffer, constructByName(env, mn::ByteArray)->asAtom());
  storeSlot(self, slot::XMLSocket__bytesInPacket, env->core()->uintToAtom(0));
  ScriptObject* socket = constructByName(env, mn::Socket, host, port);
  storeSlot(self, slot::XMLSocket__internalSocket, socket->asAtom());
  const Atom reflect = aotGetPropertyAtom(env, mn::XMLSocket_reflectEvent, self);
  for (uint32_t type :
       {str::kXMLSocketClose, str::kXMLSocketConnect, str::kXMLSocketIoError, str::kSocketSecurityError})
    callByName<K::kVoid>(env, mn::addEventListener, socket, textAtom(env, type), reflect);
  callByName<K::kVoid>(env, mn::addEventListener, socket, textAtom(env, str::kXMLSocketSocketData),
                       aotGetPropertyAtom(env, mn::XMLSocket_scanAndSendEvent, self));
  return kAtomUndefined;
}

// Every connection starts with an empty buffer: bytes a closed connection
// left unterminated belong to that peer, never to the next one's first
// message.
void Methods::XMLSocket_connect(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* buffer = objectSlot(env, self, slot::XMLSocket__rcvBuffer);
  aotSetPropertyUint(env, mn::length, buffer, 0);
  aotSetPropertyUint(env, mn::position, buffer, 0);
  storeSlot(self, slot::XMLSocket__bytesInPacket, env->core()->uintToAtom(0));
  callByName<K::kVoid>(env, mn::Socket_connect, internalSocket(env, self), host, port);
}

// The text (toXMLString of an XML value, else toString; a null or
// undefined value fails on the call, before anything is written), then one
// zero byte, then a flush.
void Methods::XMLSocket_send(MethodEnv* env, ScriptObject* self, Atom object) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* socket = internalSocket(env, self);
  const bool xml = atomIsBuiltinTypeMask(object, 1u << kBuiltinXML);
  const Atom text = callOnAtom(env, xml ? mn::toXMLString : mn::toString, object);
  callByName<K::kVoid>(env, mn::Socket_writeUTFBytes, socket, atomToString(env->core(), text));
  callByName<K::kVoid>(env, mn::Socket_writeByte, socket, int32_t(0));
  callByName<K::kVoid>(env, mn::Socket_flush, socket);
}

int32_t Methods::XMLSocket_get_timeout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToInt32(aotGetPropertyAtom(env, mn::Socket_get_timeout, internalSocket(env, self)));
}

void Methods::XMLSocket_set_timeout(MethodEnv* env, ScriptObject* self, int32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyAtom(env, mn::Socket_set_timeout, internalSocket(env, self), env->core()->intToAtom(value));
}

void Methods::XMLSocket_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::Socket_close, internalSocket(env, self));
}

AotBool Methods::XMLSocket_get_connected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return aotGetPropertyBoolean(env, mn::Socket_get_connected, internalSocket(env, self));
}

void Methods::XMLSocket_reflectEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kBoolean>(env, mn::dispatchEvent, self, objectAtom(event));
}

// Only the new bytes are examined; each complete message is dispatched
// before the next is looked for, and the bytes of the unterminated one are
// moved to the front of the buffer.
void Methods::XMLSocket_scanAndSendEvent(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ScriptObject* socket = internalSocket(env, self);
  ScriptObject* buffer = objectSlot(env, self, slot::XMLSocket__rcvBuffer);
  const uint32_t oldPosition = aotGetPropertyUint(env, mn::position, buffer);
  if (aotGetPropertyUint(env, mn::Socket_get_bytesAvailable, socket) != 0)
    callByName<K::kVoid>(env, mn::Socket_readBytes, socket, buffer, oldPosition, 0u);
  aotSetPropertyUint(env, mn::position, buffer, oldPosition);
  uint32_t inPacket = atomToUint32(slotAtom(self, slot::XMLSocket__bytesInPacket));
  const uint32_t end = aotGetPropertyUint(env, mn::Socket_get_bytesAvailable, buffer) + inPacket;
  uint32_t start = 0;
  for (uint32_t i = inPacket; i < end; ++i) {
    ++inPacket;
    if (atomToUint32(buffer->getUintProperty(i)) != 0) continue;
    String* text = messageText(env, buffer, start, inPacket - 1);
    start += inPacket;
    inPacket = 0;
    storeSlot(self, slot::XMLSocket__bytesInPacket, core->uintToAtom(0));
    dispatchData(env, self, text);
  }
  storeSlot(self, slot::XMLSocket__bytesInPacket, core->uintToAtom(inPacket));
  if (inPacket == 0) {
    aotSetPropertyUint(env, mn::length, buffer, 0);
    aotSetPropertyUint(env, mn::position, buffer, 0);
    return;
  }
  for (uint32_t k = 0; k < inPacket; ++k) buffer->setUintProperty(k, buffer->getUintProperty(start + k));
  aotSetPropertyUint(env, mn::length, buffer, inPacket);
  aotSetPropertyUint(env, mn::position, buffer, inPacket);
}

}  // namespace velmora::abc::player
