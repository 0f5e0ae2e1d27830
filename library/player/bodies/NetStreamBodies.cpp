// The stream's compiled members: construction after the native ctor, which
// asks the connection for a stream id ("createStream" with a Responder of
// onResult and onStatus) when the peer ID equals CONNECT_TO_JXM; the
// command senders through invoke with their codes; the named commands
// through the private call (times in milliseconds, the stream's own public
// time read for pause); the status event onStatus dispatches, the
// play-complete record and the peer-connect answer; and the play options'
// constructor.
// Invariant: the members check nothing themselves; every refusal is the
// natives', and a stream without a core peer answers undefined to every
// command (NaN, 0 or false once converted).
#include "library/player/playerAbc/net/NetStream.h"

#include "library/player/bodies/BridgeCommands.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::blockNameText;
using K = AotValueKind;

// Callers name a command by the slot id of a NetStream class constant; what goes to the native is
// the code bridgeCommand returns for that slot, not the slot id.
uint32_t streamCommand(MethodEnv* env, uint32_t slotId) { return bridgeCommand(env, mn::NetStream, slotId); }

// The values must already be Atoms, so the callers box strings, objects, flags and numbers first.
// The raw answer comes back, for a getter to convert or a command to drop.
template <class... A>
Atom streamInvoke(MethodEnv* env, ScriptObject* self, uint32_t slotId, A... values) {
  return callBlockMethod<K::kAtom>(env, method::NetStream_invoke, self, streamCommand(env, slotId),
                                   values...);
}

// ToNumber keeps a missing answer apart from a real zero: undefined gives NaN, while a core answer
// of 0 stays 0.
double streamNumber(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  return atomToNumber(streamInvoke(env, self, slotId));
}
// ToUint32 cannot express a missing answer: undefined and NaN both give 0. Out-of-range numbers
// wrap modulo 2^32, so -1 reads as 4294967295 and 4294967296 as 0.
uint32_t streamUint(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  return atomToUint32(streamInvoke(env, self, slotId));
}
Atom streamNumberAtom(MethodEnv* env, double value) { return env->core()->doubleToAtom(value); }

// this.call(this, <command>, null, values...) through the private call.
template <class... A>
void namedCommand(MethodEnv* env, ScriptObject* self, uint32_t command, A... values) {
  // The stream appears twice: first as the receiver, then as the stream argument of
  // NetStream_call. The null is cast because a bare nullptr in a template pack has its own type,
  // not ScriptObject*. The values become the rest array, in front of which NetStream_call puts the
  // other three: seek(2) ends as stream, command name, null, 2000. With a null responder no script
  // function is named to receive a result.
  callBlockMethod<K::kVoid>(env, method::NetStream_call, self, self, blockString(env, command),
                            static_cast<ScriptObject*>(nullptr), values...);
}

// "pause" with the flag and the public time in milliseconds.
void pauseCommand(MethodEnv* env, ScriptObject* self, Atom flag) {
  // The time is looked up by its public name on the object, as script would read it, not by
  // calling the compiled getter directly. ToNumber then makes a double of whatever the property
  // gives.
  const double time = atomToNumber(aotGetPropertyAtom(env, mn::time, self));
  // Seconds become milliseconds here: a time of 12.5 is sent as 12500. If the time is NaN, as for
  // a stream without a core peer, the product is NaN and is sent as such.
  namedCommand(env, self, str::kStreamPauseCommand, flag, streamNumberAtom(env, time * 1000));
}

// connection.call("createStream", new Responder(onResult, onStatus)).
void askForStreamId(MethodEnv* env, ScriptObject* self, ScriptObject* connection) {
  // Reading a method as a property gives a closure bound to this stream, so the responder can call
  // it later and still reach the right object.
  const Atom onResult = aotGetPropertyAtom(env, mn::NetStream_onResult, self);
  const Atom onStatus = aotGetPropertyAtom(env, mn::NetStream_onStatus, self);
  // The order matters: Responder's constructor takes the result function first and the status
  // function second.
  ScriptObject* responder = constructByName(env, mn::Responder, onResult, onStatus);
  // The command goes through the connection's public call method, found by name.
  // NetConnection_call then puts the command name and the responder in front of an empty rest
  // array, so the command carries no further arguments.
  callByName<K::kVoid>(env, mn::call, connection, blockString(env, str::kStreamCreateCommand), responder);
}

}  // namespace

// The order is fixed: base construction, the native part with connection and peer ID, and only
// then the possible request for a stream id, so a stream never asks for an id before its native
// constructor has returned.
Atom Methods::NetStream_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* connection, String* peerID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callBlockMethod<K::kVoid>(env, method::NetStream_ctorNative, self, connection, peerID);
  // The constant is read from the class object's static slot at run time, so the comparison uses
  // the value script sees there.
  const Atom connectToJxm =
      slotAtom(builtin::definitionByName(env, mn::NetStream), slot::NetStream_static_CONNECT_TO_JXM);
  // This is the script's == operator: two strings match by content, not by identity, and a null
  // peer ID does not match a string. With any other peer ID the connection is not asked for a
  // stream id.
  if (looselyEqual(env, stringAtom(peerID), connectToJxm)) askForStreamId(env, self, connection);
  return kAtomUndefined;
}

// This method is also the status function askForStreamId hands to the Responder, so a failure
// reported for the stream id request is dispatched as an event on the stream like other status
// information.
void Methods::NetStream_onStatus(MethodEnv* env, ScriptObject* self, Atom info) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  dispatchBridgeStatus(env, self, str::kStreamStatusType, info);
}

// Unlike the constructor, this asks for a stream id without comparing a peer ID. The attach
// command goes out first, with the stream itself in front of the connection, so the request
// follows the change of connection.
void Methods::NetStream_attach(MethodEnv* env, ScriptObject* self, ScriptObject* connection) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  streamInvoke(env, self, slot::NetStream_static_kAttach, self->asAtom(), objectAtom(connection));
  askForStreamId(env, self, connection);
}

void Methods::NetStream_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  streamInvoke(env, self, slot::NetStream_static_kClose);
}

void Methods::NetStream_attachAudio(MethodEnv* env, ScriptObject* self, ScriptObject* microphone) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A null microphone is not filtered out; the command is sent either way.
  streamInvoke(env, self, slot::NetStream_static_kAttachAudio, objectAtom(microphone));
}

void Methods::NetStream_attachCamera(MethodEnv* env, ScriptObject* self, ScriptObject* theCamera,
                                     int32_t snapshotMilliseconds) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The snapshot interval goes on as an integer with no range test, so zero and negative values
  // reach the native as given.
  streamInvoke(env, self, slot::NetStream_static_kAttachVideo, objectAtom(theCamera),
               env->core()->intToAtom(snapshotMilliseconds));
}

void Methods::NetStream_send(MethodEnv* env, ScriptObject* self, String* handlerName, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The caller's rest array is changed in place: the handler name becomes element 0 and the
  // arguments move up by one. A send of "onCue" with 1 and 2 passes "onCue", 1, 2.
  unshiftInFront(env, rest, stringAtom(handlerName));
  // The array form of invoke is used because the number of arguments is known only at run time.
  callBlockMethod<K::kAtom>(env, method::NetStream_invokeWithArgsArray, self,
                            streamCommand(env, slot::NetStream_static_kSend), rest);
}

void Methods::NetStream_step(MethodEnv* env, ScriptObject* self, int32_t frames) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The arguments have the same layout as those of NetStream_call (stream, command name, null
  // responder, value), but they travel under the step code and through plain invoke. The frame
  // count keeps its sign.
  streamInvoke(env, self, slot::NetStream_static_kStep, self->asAtom(),
               textAtom(env, str::kStreamStepCommand), kNullObjectAtom, env->core()->intToAtom(frames));
}

void Methods::NetStream_call(MethodEnv* env, ScriptObject* self, ScriptObject* stream, String* command,
                             ScriptObject* responder, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Three values go in front of the caller's, in the order written: stream, command, responder.
  // Called with one further argument 5, the array holds four elements and 5 is at index 3. The
  // stream argument is separate from self and may differ from it; namedCommand passes the same
  // object for both.
  unshiftInFront(env, rest, objectAtom(stream), stringAtom(command), objectAtom(responder));
  callBlockMethod<K::kAtom>(env, method::NetStream_invokeWithArgsArray, self,
                            streamCommand(env, slot::NetStream_static_kCall), rest);
}

// The accessors over one command each: Number, uint and Boolean getters
// convert the answer by the language's rules, setters drop it.
#define PLUMO_STREAM_NUMBER_GETTER(member, code)                               \
  double Methods::NetStream_get_##member(MethodEnv* env, ScriptObject* self) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                       \
    return streamNumber(env, self, slot::NetStream_static_##code);             \
  }
// The two macro arguments are separate because the property and its command code can differ in
// name: decodedFrames uses kGetTotalFrames.
#define PLUMO_STREAM_UINT_GETTER(member, code)                                   \
  uint32_t Methods::NetStream_get_##member(MethodEnv* env, ScriptObject* self) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                         \
    return streamUint(env, self, slot::NetStream_static_##code);                 \
  }
// The value is boxed and sent as it is, NaN and negative numbers included. Nothing is stored here,
// so a later read asks the core peer again and may give a different number from the one set.
#define PLUMO_STREAM_NUMBER_SETTER(member, code)                                           \
  void Methods::NetStream_set_##member(MethodEnv* env, ScriptObject* self, double value) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                   \
    streamInvoke(env, self, slot::NetStream_static_##code, streamNumberAtom(env, value));  \
  }

// Each read sends one command, so two reads in a row can differ. Only bufferTime,
// maxPauseBufferTime, backBufferTime and bufferTimeMax also get a setter below; the other
// properties in this list are read-only here.
PLUMO_STREAM_NUMBER_GETTER(bufferTime, kGetBufferTime)
PLUMO_STREAM_NUMBER_GETTER(maxPauseBufferTime, kGetMaxPauseBufferTime)
PLUMO_STREAM_NUMBER_GETTER(backBufferTime, kGetBackBufferTime)
PLUMO_STREAM_NUMBER_GETTER(backBufferLength, kGetBackBufferLength)
PLUMO_STREAM_NUMBER_GETTER(bufferTimeMax, kGetBufferTimeMax)
PLUMO_STREAM_NUMBER_GETTER(time, kGetTime)
PLUMO_STREAM_NUMBER_GETTER(currentFPS, kGetCurrentFps)
PLUMO_STREAM_NUMBER_GETTER(bufferLength, kGetBufferLength)
PLUMO_STREAM_NUMBER_GETTER(liveDelay, kGetLiveDelay)
PLUMO_STREAM_UINT_GETTER(bytesLoaded, kGetBytesLoaded)
PLUMO_STREAM_UINT_GETTER(bytesTotal, kGetBytesTotal)
PLUMO_STREAM_UINT_GETTER(decodedFrames, kGetTotalFrames)
PLUMO_STREAM_UINT_GETTER(videoCodec, kGetVideoCodecID)
PLUMO_STREAM_UINT_GETTER(audioCodec, kGetAudioCodecID)
PLUMO_STREAM_NUMBER_SETTER(bufferTime, kSetBufferTime)
PLUMO_STREAM_NUMBER_SETTER(maxPauseBufferTime, kSetMaxPauseBufferTime)
PLUMO_STREAM_NUMBER_SETTER(backBufferTime, kSetBackBufferTime)
PLUMO_STREAM_NUMBER_SETTER(bufferTimeMax, kSetBufferTimeMax)

#undef PLUMO_STREAM_NUMBER_GETTER
#undef PLUMO_STREAM_UINT_GETTER
#undef PLUMO_STREAM_NUMBER_SETTER

AotBool Methods::NetStream_get_inBufferSeek(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The truth test makes undefined, null, 0, NaN and the empty string false.
  return atomToBoolean(streamInvoke(env, self, slot::NetStream_static_kGetInBufferSeek));
}

void Methods::NetStream_set_inBufferSeek(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  streamInvoke(env, self, slot::NetStream_static_kSetInBufferSeek, flagAtom(value));
}

void Methods::NetStream_receiveAudio(MethodEnv* env, ScriptObject* self, AotBool flag) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The flag travels as a named command through NetStream_call, not under a command code of its
  // own.
  namedCommand(env, self, str::kStreamReceiveAudioCommand, flagAtom(flag));
}

void Methods::NetStream_receiveVideo(MethodEnv* env, ScriptObject* self, AotBool flag) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  namedCommand(env, self, str::kStreamReceiveVideoCommand, flagAtom(flag));
}

// The frame rate goes under the name "receiveVideo" too.
void Methods::NetStream_receiveVideoFPS(MethodEnv* env, ScriptObject* self, double fps) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The two messages differ only in the type of their last value: receiveVideo(true) sends a
  // Boolean, while a frame rate of 15 sends the Number 15. Boxing the rate as a flag would turn it
  // into the other command.
  namedCommand(env, self, str::kStreamReceiveVideoCommand, streamNumberAtom(env, fps));
}

void Methods::NetStream_pause(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Pausing at 3.25 seconds sends true and 3250.
  pauseCommand(env, self, kTrueAtom);
}

void Methods::NetStream_resume(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Resuming uses the same command as pausing with the flag false, and the current time still goes
  // along.
  pauseCommand(env, self, kFalseAtom);
}

// Neither true nor false: the core peer flips its state.
void Methods::NetStream_togglePause(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  pauseCommand(env, self, kAtomUndefined);
}

void Methods::NetStream_seek(MethodEnv* env, ScriptObject* self, double offset) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The offset is in seconds and is sent in milliseconds without rounding: 1.5 becomes 1500 and
  // 0.0125 becomes 12.5. Negative offsets and NaN are passed on.
  namedCommand(env, self, str::kStreamSeekCommand, streamNumberAtom(env, offset * 1000));
}

// A null or empty type sends the name alone.
void Methods::NetStream_publish(MethodEnv* env, ScriptObject* self, String* name, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The null test must come first, since length() is called through the pointer. Without a type
  // the argument list is one value shorter, instead of ending in null or an empty string. A null
  // name is still sent.
  if (type && type->length() > 0)
    namedCommand(env, self, str::kStreamPublishCommand, stringAtom(name), stringAtom(type));
  else namedCommand(env, self, str::kStreamPublishCommand, stringAtom(name));
}

// The parameter has no name because the answer is true whatever is passed.
AotBool Methods::NetStream_onPeerConnect(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}

Atom Methods::NetStream_static_createOnPlayStatusCompleteObject(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Each call builds a new object, so a handler that changes its record does not affect later
  // ones.
  ScriptObject* record = constructByName(env, mn::Object);
  // The level uses the same text as the event type onStatus dispatches, so changing that string
  // changes both.
  record->setAtomProperty(blockNameText(env, mn::level), textAtom(env, str::kStreamStatusType));
  record->setAtomProperty(blockNameText(env, mn::code), textAtom(env, str::kStreamPlayCompleteCode));
  return record->asAtom();
}

Atom Methods::NetStreamPlayOptions_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  // The three slots are stored as Numbers after base construction and read -2, -1 and -1 until
  // script assigns them.
  storeSlot(self, slot::NetStreamPlayOptions_start, core->doubleToAtom(-2));
  storeSlot(self, slot::NetStreamPlayOptions_len, core->doubleToAtom(-1));
  storeSlot(self, slot::NetStreamPlayOptions_offset, core->doubleToAtom(-1));
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
