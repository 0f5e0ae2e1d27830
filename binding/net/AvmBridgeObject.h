// AvmBridgeObject: the base of the script objects whose work a classic
// peer does (connections, shared objects, print jobs): the movie they
// belong to, the bridged classic object, the classic native class id under
// which ASnative reaches that object's natives, and whether converting
// values for the bridge keeps a table of converted objects.
//
// The peer is made and called through the player's classic side
// (ClassicPeerCalls): arguments go on its classic value stack converted
// with convertAtomForBridge, results come back with convertScriptAtomToAtom.
// The core calls script methods of the object with callScriptMethod and
// raises its status events with dispatchNetStatus.
//
// Invariants: the object holds one counted reference of its movie handle
// from its construction to its destruction; a construction that fails
// (no code running: SecurityError #2000) has taken none and leaves nothing
// attached. The peer is counted while it is held. No script error leaves
// callScriptMethod or dispatchNetStatus: the first reports it as an
// "asyncError" event (#2095), the second as uncaught.
#pragma once

#include <cstdint>
#include <string>

#include "binding/events/EventDispatcherClasses.h"

class CorePlayer;

namespace classic {
class ClassicNatives;
class ScriptObject;
struct ClassicNativeCall;
struct ScriptAtom;
}  // namespace classic

namespace net {
struct StatusEvent;
}  // namespace net

namespace player {
class PlayerMovies;
struct ScriptPlayerHandle;
}  // namespace player

namespace velmora {

class ArrayObject;
class ClassClosure;
class PlayerToplevel;

// Throws the player error of the id in the error class, its %1 and %2
// the texts given (UTF-8; null: none): the refusals of the bridge
// classes' natives.
[[noreturn]] void throwBridgeError(PlayerToplevel* top, ClassClosure* errorClass, int32_t id,
                                   const char* first = nullptr, const char* second = nullptr);
// A new Array of the entries of the list, in order, that are neither
// undefined nor null (the peer-stream lists the getters answer).
ArrayObject* presentEntriesOf(PlayerToplevel* top, ArrayObject* list);
// Those lists' changes: an entry appended at the end, and the first entry
// that is the value taken out (false when none is).
void appendEntry(ArrayObject* list, Atom value);
bool removeFirstEntry(ArrayObject* list, Atom value);

class AvmBridgeObject : public EventDispatcherObject {
 public:
  // Attached to the movie of the running code, with no bridged object yet.
  AvmBridgeObject(VTable* ivtable, ScriptObject* prototype);
  ~AvmBridgeObject() override;

  // Creates the peer: className called as a constructor, with the
  // arguments converted for the bridge, on the classic global object (or
  // on the global's variable packageName when that is an object). The
  // result becomes the peer when it is an object, else there is none.
  // SecurityError #2000 when no code runs.
  void constructPeer(const char* className, int32_t nativeClassId, const Atom* args, int32_t count,
                     const char* packageName = nullptr);
  // The peer's construction native `method` (a stream's or a group's)
  // with four classic values: a carrier object holding `native` under
  // `carrierKind` for the call only, the peer, the connection's classic
  // object (undefined without one) and the text (`absentText`, null or
  // undefined, when there is none). Nothing without a classic side or a
  // peer.
  void constructPeerThroughCarrier(uint32_t method, uint8_t carrierKind, void* native,
                                   AvmBridgeObject* connection, const std::string* text,
                                   bool absentTextIsNull);
  // The peer's variable of that name (no attribute flags) takes the value
  // converted for the bridge; nothing without a peer.
  void setPeerVariable(const char* name, Atom value);
  // Calls one classic native handler directly, under the object's security
  // context, with the object as `this` and the arguments; its result into
  // out (owned).
  static void callPeerNative(CorePlayer* player, classic::ClassicNatives* natives,
                             void (*handler)(classic::ClassicNativeCall*), classic::ScriptObject* object,
                             int32_t methodIndex, const classic::ScriptAtom* args, int32_t count,
                             classic::ScriptAtom& out);
  // ASnative(classicNativeClassId, index) called on the peer with the
  // arguments converted for the bridge; its result converted back.
  // Undefined, and nothing called, without a peer or a native for the
  // index.
  Atom invoke(uint32_t index, const Atom* args, int32_t count);
  // invoke with the Array's elements (its length, then each by index) as
  // the arguments; a null Array gives none.
  Atom invokeWithArgsArray(uint32_t index, ScriptObject* args);
  // invoke whose last argument goes as the classic value given, unless
  // that is the classic undefined (then the script argument is converted).
  Atom invokeWithClassicLast(uint32_t index, const Atom* args, int32_t count,
                             const classic::ScriptAtom& last);
  // invoke with arguments that are classic values already, pushed as
  // they are.
  Atom invokeWithClassicArguments(uint32_t index, const classic::ScriptAtom* args, int32_t count);
  // The classic function object ASnative gives for the method index into
  // out (owned); undefined without a classic side.
  void classicNativeFunction(int32_t methodIndex, classic::ScriptAtom& out);

  // Calls the public method of the receiver (null: this object) with the
  // classic arguments converted; its result, converted for the bridge,
  // into *result when given (first made undefined). False when there is no
  // such property, and when it failed: a value that is not a function is
  // TypeError #1006; a script error is reported on this object as an
  // "asyncError" event (#2095). Subclasses redirect to their client.
  virtual bool callScriptMethod(const char* methodName, const classic::ScriptAtom* args, int32_t count,
                                ScriptObject* receiver, classic::ScriptAtom* result);
  // A "netStatus" event (not bubbling) whose info object is info
  // converted when given, else a new Object with "code", "level", the
  // extra names (null-ended) with their values, then "description" and
  // "details" when given. Without a listener an info at level "error" is
  // reported as unhandled (#2044). A listener's error is reported as
  // uncaught and the result is false.
  bool dispatchNetStatus(const char* code, const char* level, const char* description, const char* details,
                         const char* const* extraNames, const Atom* extraValues, bool cancelable,
                         const classic::ScriptAtom* info);
  // A status event of the core as a "netStatus" event: its code, level,
  // description when not empty, and its field (when it has one) holding
  // fieldValue.
  bool dispatchCoreStatus(const net::StatusEvent& event, Atom fieldValue);

  // Takes a classic object made elsewhere as the peer, reached through
  // the natives of that class id.
  void attachPeer(classic::ScriptObject* peer, int32_t nativeClassId) {
    m_classicNativeClassId = nativeClassId;
    setPeer(peer);
  }

  // The client of the objects that have one: the one kept in the slot,
  // this object while the slot is null. storeClient takes a non-null
  // object (else TypeError #2004) and keeps this object itself as null,
  // so that it counts no reference to itself.
  Atom clientIn(Atom slot) const { return atomIsNull(slot) ? asAtom() : slot; }
  void storeClient(Atom* slot, Atom value);

  player::ScriptPlayerHandle* movieHandle() const { return m_movieHandle; }
  classic::ScriptObject* bridgedObject() const { return m_bridgedObject; }
  int32_t classicNativeClassId() const { return m_classicNativeClassId; }
  bool keepsConvertedObjects() const { return m_convertedObjects; }
  void setKeepsConvertedObjects(bool keep) { m_convertedObjects = keep; }

 private:
  // Pushes the arguments last first, converted for the bridge (the last
  // as the classic value given when that is defined), calls the function
  // on `this` (construct: a new object) and pops the result into out.
  // With classicArgs, those are pushed as they are instead.
  void callOnClassicStack(classic::ScriptObject* thisObject, const char* name,
                          classic::ScriptObject* function, bool construct, const Atom* args, int32_t count,
                          const classic::ScriptAtom* last, classic::ScriptAtom& out,
                          const classic::ScriptAtom* classicArgs = nullptr);
  // The peer's native of the index called with the arguments (see the
  // invoke forms); undefined without a peer or a native.
  Atom invokeOnPeer(uint32_t index, const Atom* args, int32_t count, const classic::ScriptAtom* last,
                    const classic::ScriptAtom* classicArgs);
  void setPeer(classic::ScriptObject* peer);

  // The player's movies, which gave the handle and take it back; kept so
  // the release needs nothing of a core that may be going down.
  player::PlayerMovies* m_movies = nullptr;
  player::ScriptPlayerHandle* m_movieHandle = nullptr;
  classic::ScriptObject* m_bridgedObject = nullptr;
  int32_t m_classicNativeClassId = -1;
  bool m_convertedObjects = false;
};

}  // namespace velmora
