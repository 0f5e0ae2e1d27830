// The script SharedObject over its classic peer (see the header).
#include "binding/net/SharedObjectClasses.h"

#include <string>
#include <utility>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/ScriptVariableCodecs.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "binding/amf/AmfSupport.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "library/player/playerAbc/net/SharedObject.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerParts.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;
using classic::ScriptAtom;

namespace {

// Gives script a SharedObject whose members live in a script object, while a classic core object
// handles storage and the server connection. find wraps a fresh script object and calls a classic
// native; newCoreSharedObject recognises the wrapper and pairs it with an AS3SharedObject. The two
// halves then hold plain pointers to each other, which the first one destroyed clears. writeData
// and readData move the members to and from the file, and writeChanges and processMessage trade
// changes with the server, guided by a table of flags per property.
constexpr int32_t kSharedObjectNatives = 2106;
enum : int32_t { kGetLocalInto = 302, kGetRemoteInto = 303 };
constexpr uint32_t kAmf0 = 0;
constexpr uint32_t kAmf3 = 3;
constexpr uint8_t kAmf0ObjectEnd = 9;

// A null text is replaced by the empty one, because the text goes on as a zero-terminated string.
String* textOf(AvmCore* core, const char* text) { return core->newStringFromUtf8Z(text ? text : ""); }

// The player error of that class and id with up to two texts.
[[noreturn]] void throwError(PlayerToplevel* top, ClassClosure* errorClass, int32_t id,
                             const char* first = nullptr, const char* second = nullptr) {
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  PlayerErrorArguments arguments{};
  if (first) arguments[0] = textOf(core, first);
  if (second) arguments[1] = textOf(core, second);
  core->throwPlayerError(errorClass, id, arguments);
}

// SecurityError #2146 naming the running code, the operation and the
// permission when the player's networking permission is "none".
void refuseWithoutNetworking(PlayerToplevel* top, const char* operation) {
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  const player::EmbeddingSettings& embedding = core->parts().embedding;
  // The value 2 is the permission "none"; with any other value the method returns and the
  // operation goes on.
  if (embedding.allowNetworking() != 2) return;
  player::SecurityContext* caller = top->currentSecurityContext();
  PlayerErrorArguments arguments{};
  // Code that runs without a security context is named by an empty text.
  arguments[0] = textOf(core, caller ? caller->urlText() : "");
  arguments[1] = textOf(core, operation);
  arguments[2] = textOf(core, embedding.allowNetworkingName());
  core->throwPlayerError(top->securityErrorClass(), kSecuritySandboxViolationCallError, arguments);
}

// Calls the shared-object native of that index with the classic value
// first and then the values converted. Each is pushed as soon as it is
// converted: a conversion may collect, and only the classic stack holds
// the values converted before it.
void callClassicNative(PlayerToplevel* top, int32_t index, const ScriptAtom& first, const Atom* args,
                       int32_t count, ScriptAtom& out) {
  // Set before the early return below, so that a missing classic side or native leaves undefined
  // here. find then sees no core object and throws its creation error.
  ScriptAtom::setUndefined(out);
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(top->core())->parts().requests);
  classic::ScriptObject* function = side ? side->nativeFunction(kSharedObjectNatives, index) : nullptr;
  if (!function) return;
  // Holds the function itself through the conversions and the call.
  classic::HeldAtom held;
  ScriptAtom::setObject(held.atom, function, side->services());
  // Pushed last to first, so that the wrapper ends on top as the first argument. For getLocal the
  // order is secure, path, name and then the wrapper, which makes 4 arguments from a count of 3.
  for (int32_t i = count - 1; i >= 0; --i) {
    classic::HeldAtom value;
    if (args[i] != kUndefinedAtom) convertAtomToScriptAtom(value.atom, top, args[i], nullptr);
    side->push(value.atom);
  }
  side->push(first);
  side->callEventHandler(nullptr, nullptr, "", count + 1, false, function);
  side->pop(out);
}

// Answers the core only where it is an AS3SharedObject. A core made for classic code fails the
// dynamic_cast and gives null, as does a value that is no object.
AS3SharedObject* scriptCoreOf(const ScriptAtom& value) {
  classic::ScriptObject* object =
      value.kind() == classic::kAtomObject ? classic::objectOfAtom(value) : nullptr;
  return dynamic_cast<AS3SharedObject*>(classic::SharedObject::of(object));
}

}  // namespace

// --- the class ---

ScriptObject* SharedObjectClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SharedObjectObject>(ivtable, ivtable, prototype);
}

// One call of the creating native (302 or 303) with a new script object's
// wrapper first: it answers the live object of that identity, or makes the
// core object for the wrapper. (The plain lookup, 202 or 203, would make a
// classic object of its own for a new name, which this call would then
// find.)
ScriptObject* SharedObjectClass::find(int32_t createIndex, const char* operation, const Atom* args,
                                      int32_t count) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  refuseWithoutNetworking(top, operation);
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  // Puts the calling script's security context in force for the native call below, until this
  // method ends.
  player::SecurityContextScope scope(&playerCore->parts().player, top->currentSecurityContext());
  ClassicPeerCalls* side = classicPeerCallsOf(playerCore->parts().requests);
  if (!side) throwError(top, top->errorClass(), kCreateSharedObjectError);
  // Made before the name is looked up, so it may prove surplus: when a live object of that
  // identity exists, this one gets no core and is left to the collector.
  ScriptObject* made =
      PlayerAvmCore::of(core())->constructNative(top, top->getClassById(p::cls::SharedObject));
  auto* shared = static_cast<SharedObjectObject*>(made);
  classic::HeldAtom wrapper;
  wrapScriptObject(wrapper.atom, side->services(), made->asAtom());
  // The wrapper becomes the new object's classic half. Its native data leads newCoreSharedObject
  // back to this script object, so the link has to stand before the native runs.
  shared->attachClassicObject(classic::objectOfAtom(wrapper.atom));
  classic::HeldAtom result;
  callClassicNative(top, createIndex, wrapper.atom, args, count, result.atom);
  // The AS3SharedObject constructor sets the core, so finding one here means that the native built
  // it for this very wrapper.
  if (shared->coreObject()) return made;
  // The live object of that name, when the script side made it; one that
  // classic code made has no script object to give.
  if (AS3SharedObject* existing = scriptCoreOf(result.atom); existing && existing->peer())
    return existing->peer();
  throwError(top, top->errorClass(), kCreateSharedObjectError);
}

ScriptObject* SharedObjectClass::getLocal(String* name, String* localPath, AotBool secure) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The name is dereferenced below without another test, so this check must not return for null.
  top->checkNullArgument(name ? name->asAtom() : kNullStringAtom, "name");
  // A null path and a false secure travel as undefined, as if the argument had been left out.
  const Atom args[] = {name->asAtom(), localPath ? localPath->asAtom() : kUndefinedAtom,
                       secure ? kTrueAtom : kUndefinedAtom};
  return find(kGetLocalInto, "SharedObject.getLocal", args, 3);
}

ScriptObject* SharedObjectClass::getRemote(String* name, String* remotePath, Atom persistence,
                                           AotBool secure) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(name ? name->asAtom() : kNullStringAtom, "name");
  // A null string also has the string kind, hence the separate null test. true and "/dir" pass,
  // while 5 and a null string end in ArgumentError.
  const bool boolean = atomKind(persistence) == kBooleanType;
  const bool text = atomKind(persistence) == kStringType && !atomIsNull(persistence);
  if (!boolean && !text)
    throwError(top, top->argumentErrorClass(), kWrongArgumentTypeError, "2", "String or Boolean");
  const Atom args[] = {name->asAtom(), remotePath ? remotePath->asAtom() : kUndefinedAtom, persistence,
                       secure ? kTrueAtom : kUndefinedAtom};
  return find(kGetRemoteInto, "SharedObject.getRemote", args, 4);
}

// Calls a method of the classic global SharedObject by its name, with the url as the one argument.
// When the classic side or that object is missing, the call is skipped and the test of the
// result's kind decides the outcome.
int32_t SharedObjectClass::classicHandler(const char* name, String* url) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(url ? url->asAtom() : kNullStringAtom, "url");
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::SecurityContextScope scope(&playerCore->parts().player, top->currentSecurityContext());
  ClassicPeerCalls* side = classicPeerCallsOf(playerCore->parts().requests);
  classic::ScriptObject* global = side ? side->globalObject() : nullptr;
  classic::HeldAtom holder, result;
  if (global && side->variableNamed(global, "SharedObject", holder.atom) &&
      holder.atom.kind() == classic::kAtomObject) {
    classic::HeldAtom argument;
    convertAtomToScriptAtom(argument.atom, top, url->asAtom(), nullptr);
    side->push(argument.atom);
    side->callEventHandler(classic::objectOfAtom(holder.atom), nullptr, name, 1, false, nullptr);
    side->pop(result.atom);
  }
  // Only a number counts as an answer; a classic method that returns nothing or a text ends in the
  // error too.
  if (result.atom.kind() != classic::kAtomInteger && result.atom.kind() != classic::kAtomNumber)
    throwError(top, top->getClassById(p::cls::IllegalOperationError), kFeatureAvailableTimeError);
  return atomToInt32(core()->doubleToAtom(result.atom.numberValue()));
}

int32_t SharedObjectClass::deleteAll(String* url) { return classicHandler("deleteAll", url); }

int32_t SharedObjectClass::getDiskUsage(String* url) { return classicHandler("getDiskUsage", url); }

void SharedObjectClass::setDefaultObjectEncoding(uint32_t version) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (version != kAmf0 && version != kAmf3)
    throwError(top, top->argumentErrorClass(), kInvalidEnumError, "defaultObjectEncoding");
  // Reaches objects constructed from now on, which copy it in their constructor. Existing ones
  // keep the encoding they have.
  m_defaultObjectEncoding = version;
}

// --- the instance ---

SharedObjectObject::SharedObjectObject(VTable* ivtable, ScriptObject* prototype)
    : AvmBridgeObject(ivtable, prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore::of(ScriptObject::core())->checkNativeConstruction(top, traits());
  gc::GC* gc = ScriptObject::core()->gc();
  gc::writeBarrier(&m_dirtyFlags, new (gc) HeapHashtable(gc, 2));
  auto* cls = static_cast<SharedObjectClass*>(top->getClassById(p::cls::SharedObject));
  if (cls) m_objectEncoding = cls->defaultObjectEncoding();
  replaceData();
}

SharedObjectObject::~SharedObjectObject() {
  // The field is emptied before peerGone runs, so nothing called from there finds the core through
  // this object. The core forgets its peer before the data and client are released below.
  if (AS3SharedObject* core = std::exchange(m_core, nullptr)) core->peerGone();
  releaseAtomSlot(&m_data);
  releaseAtomSlot(&m_client);
  m_dirtyFlags = nullptr;
}

void SharedObjectObject::attachClassicObject(classic::ScriptObject* object) {
  attachPeer(object, kSharedObjectNatives);
}

// Swaps in a new plain Object instead of deleting members one by one. Script that still holds the
// former data object keeps it, but changes to it no longer reach this shared object.
void SharedObjectObject::replaceData() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* made = top->constructWithSignature(top->objectClass());
  writeBarrierAtom(ScriptObject::core()->gc(), this, &m_data, made ? made->asAtom() : kNullObjectAtom);
}

void SharedObjectObject::setDataProperty(Atom name, Atom value) {
  if (!atomIsObject(m_data)) return;
  static_cast<ScriptObject*>(atomPtr(m_data))->setAtomProperty(name, value);
}

// Three cases decide the encoding: a local object uses its own setting, a remote one with a
// connection uses the connection's, and a remote one without a connection uses AMF3. The value
// stored by setObjectEncoding therefore counts for local objects only. Throws once either the
// classic object or the core is gone.
uint32_t SharedObjectObject::objectEncoding() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bridgedObject() || !m_core) throwError(top, top->errorClass(), kSharedObjectObjectInvalidError);
  if (m_core->flags() & classic::kLocalOnly) return m_objectEncoding;
  if (classic::SharedObjectConnection* connection = m_core->connection())
    return uint32_t(connection->objectEncoding());
  // Without a connection: the NetConnection class's default encoding. That
  // class has no native side yet, so its default, AMF3, stands here.
  return kAmf3;
}

void SharedObjectObject::setObjectEncoding(uint32_t version) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Tested before the state of the object, so a version such as 1 gives ArgumentError even where
  // the core is gone.
  if (version != kAmf0 && version != kAmf3)
    throwError(top, top->argumentErrorClass(), kInvalidEnumError, "objectEncoding");
  if (!bridgedObject() || !m_core) throwError(top, top->errorClass(), kSharedObjectObjectInvalidError);
  // A remote object's encoding belongs to its connection, so the property behaves as read-only
  // there.
  if (!(m_core->flags() & classic::kLocalOnly))
    throwError(top, top->referenceErrorClass(), kWriteToReadOnly, "objectEncoding", "plumo.net.SharedObject");
  m_objectEncoding = version;
}

void SharedObjectObject::setClient(Atom value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!atomIsObject(value) || atomIsNull(value))
    throwError(top, top->typeErrorClass(), kParametersInvalidError);
  // The object itself is kept as null, so that it counts no reference to
  // itself.
  writeBarrierAtom(ScriptObject::core()->gc(), this, &m_client,
                   atomPtr(value) == static_cast<ScriptObject*>(this) ? kNullObjectAtom : value);
}

// Null stands for this object itself, as setClient stores it, so callers get the object and not
// the null.
Atom SharedObjectObject::client() const { return atomIsNull(m_client) ? asAtom() : m_client; }

void SharedObjectObject::setDirty(String* propertyName) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  setPropertyDirty(top, *this, propertyName, bridgedObject() && m_core);
  ScriptAtom none;
  // The classic side is told without a name: the flag table, not the classic object, records which
  // property changed.
  classic::SharedObject::markDirty(bridgedObject(), none);
}

Atom SharedObjectObject::invoke(uint32_t index, const Atom* args, uint32_t count) {
  return AvmBridgeObject::invoke(index, args, int32_t(count));
}

Atom SharedObjectObject::invokeWithArgsArray(uint32_t index, ArrayObject* args) {
  return AvmBridgeObject::invokeWithArgsArray(index, args);
}

bool SharedObjectObject::callScriptMethod(const char* methodName, const ScriptAtom* args, int32_t count,
                                          ScriptObject* receiver, ScriptAtom* result) {
  // A call without a receiver, or aimed at this object, goes to the client, which is this object
  // again unless script has set another. Any other receiver is kept as given.
  if (!receiver || receiver == this)
    receiver = atomIsObject(client()) ? static_cast<ScriptObject*>(atomPtr(client())) : this;
  return AvmBridgeObject::callScriptMethod(methodName, args, count, receiver, result);
}

// --- the core object ---

AS3SharedObject::AS3SharedObject(classic::SharedObjectStore& store, SharedObjectObject* peer)
    : classic::SharedObject(store), m_peer(peer) {
  peer->setCoreObject(this);
}

AS3SharedObject::~AS3SharedObject() {
  // The last flush reads the peer's data, so it runs before the peer is
  // let go (the base's detach would find no data and write an empty file).
  try {
    // A failing flush is dropped here, because an exception that left the destructor would end the
    // program.
    detach();
  } catch (...) {
  }
  // Both links are cut, so the script object's later destruction does not call peerGone on a core
  // that no longer exists.
  if (SharedObjectObject* peer = std::exchange(m_peer, nullptr)) peer->setCoreObject(nullptr);
}

void AS3SharedObject::peerGone() {
  // Cleared before abandon, so that a call coming back into writeData, clearData or the script
  // calls finds no peer and leaves the dying script object alone.
  m_peer = nullptr;
  abandon();
}

void AS3SharedObject::clearData() {
  if (m_peer) m_peer->replaceData();
  classic::SharedObject::clearData();
}

// onStatus is not looked up as a method: it becomes a net status event with the first argument, if
// there is one, as its information, and the answer is true whatever comes of the event. Other
// names go to the peer's client.
bool AS3SharedObject::callScriptMethod(const char* name, const ScriptAtom* arguments, int32_t count) {
  if (!m_peer) return false;
  if (std::string_view(name) == "onStatus") {
    m_peer->dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false,
                              count > 0 ? &arguments[0] : nullptr);
    return true;
  }
  return m_peer->callScriptMethod(name, arguments, count, nullptr, nullptr);
}

void AS3SharedObject::sendStatus(const char* code, const char* level, const char* description,
                                 const char* details) {
  if (m_peer) m_peer->dispatchNetStatus(code, level, description, details, nullptr, nullptr, false, nullptr);
}

// Builds the members in a buffer of its own and copies them to the writer once they are complete.
// The layout is a u32 encoding, then for each member its name, its value and one flag byte. The
// answer is true only when at least one member was written; an object with none still adds the
// encoding word.
bool AS3SharedObject::writeData(classic::TCScriptVariableParser& writer, bool) {
  if (!m_peer || !atomIsObject(m_peer->data())) return false;
  SharedObjectObject* peer = m_peer;
  auto* top = static_cast<PlayerToplevel*>(peer->toplevel());
  auto* data = static_cast<ScriptObject*>(atomPtr(peer->data()));
  // Reduced to the two values the file may hold: 3 and above become 3, anything lower 0.
  const uint32_t encoding = peer->objectEncoding() >= kAmf3 ? kAmf3 : kAmf0;
  const bool local = (flags() & classic::kLocalOnly) != 0;
  ScriptVariableParserPtr holder;
  ScriptVariableParserPtr::makeWriter(holder, peer, store().host().amfHost(), false);
  ScriptVariableOutput* out = holder.output();
  // The AMF3 and AMF0 writers append to this same buffer, so the raw writes and the object writes
  // below land in the order of the calls.
  net::TCBuffer& bytes = out->codec().buffer();
  bytes.writeU32(encoding);
  bool wrote = false;
  bool failed = false;
  runProtected(
      top->core(),
      [&] {
        // Index 0 both starts and ends the walk, so members count from 1 and an empty object does
        // not enter the loop.
        for (int32_t i = data->nextNameIndex(0); i > 0; i = data->nextNameIndex(i)) {
          const Atom value = data->nextValue(i);
          // Skipped before its name is written, since a name without a value would shift
          // everything that follows for the reader.
          if (amf::isFunction(value)) continue;
          String* name = top->core()->internString(atomToString(top->core(), data->nextName(i)));
          if (encoding == kAmf3) {
            out->VelmoraObjectOutput::writeString(name);
            out->VelmoraObjectOutput::writeAmf3Value(value);
          } else {
            const std::string text = toUtf8String(name);
            bytes.writeU16(uint16_t(text.size()));
            bytes.writeBytes(text.data(), int32_t(text.size()));
            out->ClassicObjectOutput::writeValue(value);
          }
          // readData gets this byte back as the change mark. For a remote object a non-zero one
          // makes the property count as changed again after loading.
          bytes.writeU8(propertyFlagForFile(local, *peer, name));
          wrote = true;
        }
      },
      [&](Exception*) { failed = true; });
  // Nothing has reached the writer yet, so a failure leaves it as it was.
  if (failed || bytes.failed()) return false;
  writer.buffer().writeBytes(bytes.data(), bytes.position());
  return wrote;
}

// Loads what writeData wrote, in two passes: everything is decoded into a staging object first,
// then copied member by member into the peer's data. Properties already in the data and not named
// in the file stay.
void AS3SharedObject::readData(classic::TCScriptVariableParser& reader, size_t end, bool) {
  net::TCBuffer& in = reader.buffer();
  const size_t start = size_t(in.position());
  // Moved to the end at once, so that the caller's reader stands behind this block on every
  // return, whether or not the block could be used.
  in.setPosition(int32_t(end));
  setDataVersion(0);
  // The encoding word alone takes 4 bytes. With start 10 and end 13 only 3 are there and the
  // method stops; with end 14 it goes on and finds no members.
  if (!m_peer || end < start + 4) return;
  SharedObjectObject* peer = m_peer;
  auto* top = static_cast<PlayerToplevel*>(peer->toplevel());
  const bool local = (flags() & classic::kLocalOnly) != 0;
  ScriptVariableParserPtr holder;
  // The new reader sees only the bytes from start to end, so a damaged length runs into its end
  // and not into the data that follows the block.
  ScriptVariableParserPtr::makeReader(holder, peer, in.data() + start, end - start, store().host().amfHost(),
                                      false);
  ScriptVariableInput* input = holder.input();
  net::TCBuffer& bytes = input->codec().buffer();
  const uint32_t encoding = bytes.readU32();
  // Read whole into a staging object before anything is stored: a file
  // that fails loads nothing.
  ScriptObject* staging = top->constructWithSignature(top->objectClass());
  std::vector<std::pair<String*, uint8_t>> entries;
  bool failed = false;
  runProtected(
      top->core(),
      [&] {
        while (bytes.remaining() > 0 && !bytes.failed()) {
          String* name = nullptr;
          Atom value = kUndefinedAtom;
          // Follows the word stored in the file and not the peer's present encoding, which may
          // differ from the one used for writing.
          if (encoding >= kAmf3) {
            name = input->VelmoraObjectInput::readString();
            value = input->VelmoraObjectInput::readValue();
          } else {
            const uint16_t length = bytes.readU16();
            const uint8_t* text = bytes.readBytes(length);
            if (!text) break;
            name = top->core()->newStringFromUtf8WithLength(
                std::string_view(reinterpret_cast<const char*>(text), length));
            uint8_t marker = 0;
            value = input->ClassicObjectInput::readValue(&marker);
            // An object end marker in place of a value closes the list, and no change byte follows
            // it.
            if (marker == kAmf0ObjectEnd) break;
          }
          const uint8_t change = bytes.readU8();
          // The pair is staged only after its change byte was read, so a member cut off at its end
          // is not taken.
          if (bytes.failed() || !name) break;
          String* interned = top->core()->internString(name);
          staging->setAtomProperty(interned->asAtom(), value);
          entries.emplace_back(interned, change);
        }
      },
      [&](Exception*) { failed = true; });
  if (failed || bytes.failed()) return;
  for (const auto& [name, change] : entries) {
    peer->setDataProperty(name->asAtom(), staging->getAtomProperty(name->asAtom()));
    // The change marks matter to an object that exchanges changes with a server. A local one takes
    // the values and ignores the marks.
    if (local) continue;
    setPropertyFlags(*peer, name, change ? uint32_t(kPropertyChanged) : 0u);
    // A change stored before it was sent still has to go out, so the object is marked as well as
    // the property.
    if (change) markUnsent();
  }
}

namespace {

// The first byte of an event, as processMessage reads it. Any other type is passed over by its
// length.
enum : uint8_t {
  kChangeEvent = 4,
  kSuccessEvent = 5,
  kSendEvent = 6,
  kStatusEvent = 7,
  kClearEvent = 8,
  kRemoveEvent = 9,
  kUseSuccessEvent = 11,
};
// In AMF0 data this marker announces that the value after it is written in AMF3.
constexpr uint8_t kAmf3Marker = 0x11;
// The handler's name counts as one of these, so a send event delivers at most 63 arguments; values
// beyond that are not read.
constexpr int32_t kMaxSendValues = 64;

// The change list the writer reads: a snapshot of the peer's flag table,
// whose states go back into the table after the writing.
class PeerChanges final : public SharedObjectChanges {
 public:
  explicit PeerChanges(SharedObjectObject& peer) : m_peer(peer) {
    const AtomHashtable& table = peer.propertyFlags()->table();
    for (uint32_t i = atomHashtableNextIndex(table, 0); i; i = atomHashtableNextIndex(table, i)) {
      m_names.push_back(static_cast<String*>(atomPtr(atomHashtableKeyAt(table, i))));
      m_states.push_back(atomToUint32(atomHashtableValueAt(table, i)));
    }
  }
  // Has to run after the writing. A property that went out returns to the table as sent instead of
  // changed; without this step the table would keep the old state and the same change would be
  // written again next time.
  void storeBack() {
    for (size_t i = 0; i < m_names.size(); ++i) setPropertyFlags(m_peer, m_names[i], m_states[i]);
  }
  uint32_t objectEncoding() override { return m_peer.objectEncoding(); }
  Atom dataObject() override { return m_peer.data(); }
  uint32_t changeCount() override { return uint32_t(m_names.size()); }
  String* changeName(uint32_t index) override { return m_names[index]; }
  // Returned by reference, so that the state the writer sets lands in m_states, where storeBack
  // picks it up.
  uint32_t& changeState(uint32_t index) override { return m_states[index]; }

 private:
  SharedObjectObject& m_peer;
  std::vector<String*> m_names;  // interned, held by the table
  std::vector<uint32_t> m_states;
};

// Most significant byte first: 00 00 01 04 gives 260. Four bytes must be readable at p, which
// processMessage ensures by its test for a whole event header.
uint32_t u32At(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A u16-length UTF-8 text of the payload; null when it is cut short.
String* payloadText(AvmCore* core, net::TCBuffer& in) {
  const uint16_t length = in.readU16();
  const uint8_t* bytes = in.readBytes(length);
  if (!bytes) return nullptr;
  return core->internString(
      core->newStringFromUtf8WithLength(std::string_view(reinterpret_cast<const char*>(bytes), length)));
}

}  // namespace

// Applies the events of one message in order, each framed as a type byte, a u32 length and that
// many payload bytes. Every event has its own reader and its own protected run, so a script error
// in one is reported and the next is still handled. What happened is gathered in a list that a
// single sync event carries at the end.
void AS3SharedObject::processMessage(const uint8_t* events, size_t length, bool amf3Message) {
  if (!m_peer || !atomIsObject(m_peer->data())) return;
  SharedObjectObject* peer = m_peer;
  auto* top = static_cast<PlayerToplevel*>(peer->toplevel());
  AvmCore* core = top->core();
  classic::AmfValueHost& amf = store().host().amfHost();
  ArrayObject* list = top->arrayClass()->newArray();
  // Adds one record to the list and returns it, so that the caller can put further members, such
  // as oldValue, on the same object.
  const auto entry = [&](const char* code, String* name) {
    ScriptObject* made = top->constructWithSignature(top->objectClass());
    if (name) top->setPublicProperty(made->asAtom(), "name", name->asAtom());
    top->setPublicProperty(made->asAtom(), "code", core->internLatin1(code)->asAtom());
    const Atom value = made->asAtom();
    list->push(&value, 1);
    return made;
  };
  bool force = false;
  bool clearAck = false;
  size_t at = 0;
  // A header takes 5 bytes. In a message of 12 bytes whose first event declares 2, the next header
  // starts at 7 and just fits; a shorter tail is ignored.
  while (at + 5 <= length) {
    const uint8_t type = events[at];
    const uint32_t declared = u32At(events + at + 1);
    at += 5;
    // Compared with what is left, not added to the position, so a huge declared length cannot wrap
    // around. An event cut short ends the message, but the events before it stand.
    if (declared > length - at) break;
    const uint8_t* payload = events + at;
    // Moved on before the event is handled, so that every way out of the handling continues with
    // the next event.
    at += declared;
    // While the object waits for this one type, all other events are passed over.
    if (awaitingUseSuccess() && type != kUseSuccessEvent) continue;
    ScriptVariableParserPtr holder;
    ScriptVariableParserPtr::makeReader(holder, peer, payload, declared, amf, false);
    ScriptVariableInput* input = holder.input();
    net::TCBuffer& in = input->codec().buffer();
    // Fetched again for each event, because a clear event replaces the data object.
    auto* data = static_cast<ScriptObject*>(atomPtr(peer->data()));
    runProtected(
        core,
        [&] {
          switch (type) {
            case kChangeEvent: {
              String* name = payloadText(core, in);
              if (!name || in.remaining() <= 0) return;
              Atom value;
              // The marker is only looked at here and consumed once the AMF3 path is chosen. On
              // the other path the AMF0 reader still needs to find the marker at the start of its
              // value.
              if (amf3Message && peer->objectEncoding() >= kAmf3 && in.data()[in.position()] == kAmf3Marker) {
                in.readU8();
                value = input->VelmoraObjectInput::readValue();
              } else {
                value = input->ClassicObjectInput::readValue();
              }
              const uint32_t flags = getPropertyFlags(*peer, name);
              const bool held = data->hasAtomProperty(name->asAtom());
              // A property that exists here with a change still pending or sent has lost against
              // the server's value and is listed as "reject". Without such flags, or when the
              // property is new, it is a plain "change".
              ScriptObject* item = entry(held && flags ? "reject" : "change", name);
              if (held)
                top->setPublicProperty(item->asAtom(), "oldValue", data->getAtomProperty(name->asAtom()));
              if (flags & kPropertySent) clearAck = true;
              // The server's value replaces the local one, so a local change still waiting is
              // dropped and will not be sent.
              setPropertyFlags(*peer, name, 0);
              data->setAtomProperty(name->asAtom(), value);
              setNeedsSave();
              return;
            }
            // The payload is a run of names the server has accepted. Names no longer in the data
            // are skipped.
            case kSuccessEvent:
              setNeedsSave();
              clearAck = true;
              while (in.remaining() > 0) {
                String* name = payloadText(core, in);
                if (!name) return;
                if (!data->hasAtomProperty(name->asAtom())) continue;
                const uint32_t flags = getPropertyFlags(*peer, name);
                // Sent alone means that the property was not touched since, so the acceptance
                // settles it. Sent and changed together mean that script set it again meanwhile:
                // just the sent mark goes, there is no "success" record, and the newer value waits
                // for the next writeChanges.
                if (flags == kPropertySent) {
                  entry("success", name);
                  // Null and undefined go out as a removal, so once that is accepted the property
                  // is deleted here as well.
                  if (atomIsNullOrUndefined(data->getAtomProperty(name->asAtom())))
                    data->deleteAtomProperty(name->asAtom());
                  else setPropertyFlags(*peer, name, 0);
                } else if (flags == (kPropertySent | kPropertyChanged)) {
                  setPropertyFlags(*peer, name, kPropertyChanged);
                }
              }
              return;
            case kSendEvent: {
              // The handler's name and arguments in AMF0, called on client.
              // On the native stack, which the collector scans: each read
              // may collect, and nothing else holds the values read before.
              classic::HeldAtom values[kMaxSendValues];
              int32_t count = 0;
              while (count < kMaxSendValues && in.remaining() > 0) {
                input->codec().readValue(values[count].atom, false);
                // A value cut short drops the whole call, including the values read before it.
                if (in.failed()) return;
                ++count;
              }
              // The first value must be the handler's name; the rest become its arguments, which
              // is why the copy below starts at 1.
              if (count == 0 || !classic::isStringKind(values[0].atom)) return;
              char* handler = ScriptAtom::toUtf8Copy(values[0].atom);
              std::vector<ScriptAtom> args;
              for (int32_t i = 1; i < count; ++i) args.push_back(values[i].atom);
              // The former state is put back afterwards instead of a plain false, so a send event
              // handled inside another handler does not end the outer dispatch.
              const bool wasInDispatch = inDispatch();
              setInDispatch(true);
              if (handler) callScriptMethod(handler, args.data(), int32_t(args.size()));
              setInDispatch(wasInDispatch);
              gc::freeIfNotNull(handler);
              return;
            }
            case kStatusEvent: {
              String* code = payloadText(core, in);
              String* level = code ? payloadText(core, in) : nullptr;
              // Set before the test, so a status event with a missing code or level raises no
              // event but still ends the wait for an answer.
              clearAck = true;
              if (!level) return;
              sendStatus(toUtf8String(code).c_str(), toUtf8String(level).c_str());
              return;
            }
            case kClearEvent:
              peer->replaceData();
              entry("clear", nullptr);
              setNeedsSave();
              force = clearAck = true;
              return;
            case kRemoveEvent: {
              String* name = payloadText(core, in);
              // Marked for saving even when the name turns out to be unknown; a record is made
              // only for a property that was really deleted.
              setNeedsSave();
              if (!name || !data->hasAtomProperty(name->asAtom())) return;
              if (getPropertyFlags(*peer, name) & kPropertySent) clearAck = true;
              data->deleteAtomProperty(name->asAtom());
              entry("delete", name);
              return;
            }
            case kUseSuccessEvent:
              setAwaitingUseSuccess(false);
              // No record is added to the list here, so force is what still brings out the sync
              // event.
              force = clearAck = true;
              return;
            default:
              return;
          }
        },
        [&](Exception* exception) {
          reportUncaughtScriptError(PlayerAvmCore::of(core), exception, peer->creationSecurityContext(), top);
        });
  }
  // Dispatched once, after the last event, so listeners find the data as the whole message left
  // it.
  if (list->getLength() > 0 || force) {
    runProtected(
        core, [&] { peer->dispatchSyncEvent(core->internLatin1("sync"), false, false, list); },
        [&](Exception* exception) {
          reportUncaughtScriptError(PlayerAvmCore::of(core), exception, peer->creationSecurityContext(), top);
        });
    if (flags() & classic::kStoredOnDevice) setNeedsSave();
  }
  // Done last, so the object still counts as waiting for the server while the sync listeners run.
  if (clearAck) setAwaitingAck(false);
}

// Writes the pending changes with a codec bound to the peer, so that values follow its encoding,
// then stores the new states and appends the finished bytes to the caller's writer. The answer
// tells whether there was any change to send.
bool AS3SharedObject::writeChanges(classic::TCScriptVariableParser& writer) {
  if (!m_peer) return false;
  ScriptVariableParserPtr holder;
  ScriptVariableParserPtr::makeWriter(holder, m_peer, store().host().amfHost(), false);
  ScriptVariableOutput* out = holder.output();
  PeerChanges changes(*m_peer);
  const bool wrote = out->writeSharedObjectChanges(&changes);
  changes.storeBack();
  net::TCBuffer& bytes = out->codec().buffer();
  writer.buffer().writeBytes(bytes.data(), bytes.position());
  return wrote;
}

classic::SharedObject* newCoreSharedObject(classic::SharedObjectStore& store, classic::ScriptObject* script) {
  // The kind is tested before the cast, because the native data is known to be a script object
  // only for a wrapper. A null object, a classic one or a wrapper of another script type gets the
  // plain core below.
  if (script && script->kind() == kWrappedScriptValueKind)
    if (auto* peer = dynamic_cast<SharedObjectObject*>(static_cast<ScriptObject*>(script->nativeData())))
      return new AS3SharedObject(store, peer);
  return new classic::SharedObject(store);
}

}  // namespace velmora
