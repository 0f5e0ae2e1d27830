// The native half of plumo.net.SharedObject. The script object is a bridge
// (AvmBridgeObject) whose classic peer is the script object of a core
// shared object (classic/sharedobjects), made and reached through the
// classic SharedObject natives (id 2106): getLocal and getRemote find or
// make it, the compiled members call its methods by index through invoke.
// What the script side adds is its own `data`, `client`, `objectEncoding`
// and per-property change flags, and AS3SharedObject, the core subclass
// that stores that data in AMF0 or AMF3 (the encoding in the data-version
// word) and reports status as NetStatusEvents.
//
// Invariant: the script object and its core object each point at the
// other while both live, and whichever goes first clears the other's
// pointer: a core object without its script object leaves the store and
// writes nothing (abandon), so the file keeps the last flushed data. The
// script object counts its classic peer, whose native data is the core
// object.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"
#include "binding/net/SharedObjectPropertyFlags.h"
#include "classic/sharedobjects/SharedObject.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class AS3SharedObject;
class HeapHashtable;
class SharedObjectObject;

class SharedObjectClass final : public PlayerClassClosure {
 public:
  explicit SharedObjectClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The object of that name and path: the live one, else a new one; #2007
  // for a null name, #2146 when networking is "none", #2134 when the
  // store refuses it.
  ScriptObject* getLocal(String* name, String* localPath, AotBool secure);
  // As getLocal for a server's object; #2005 for a persistence that is
  // neither a Boolean nor a String.
  ScriptObject* getRemote(String* name, String* remotePath, Atom persistence, AotBool secure);
  // The classic class's handlers of that name; #2007 for a null URL,
  // IllegalOperationError #2014 for an answer that is no number.
  int32_t deleteAll(String* url);
  int32_t getDiskUsage(String* url);
  uint32_t defaultObjectEncoding() const { return m_defaultObjectEncoding; }
  // 0 or 3; ArgumentError #2008 otherwise.
  void setDefaultObjectEncoding(uint32_t version);

 private:
  ScriptObject* find(int32_t createIndex, const char* operation, const Atom* args, int32_t count);
  int32_t classicHandler(const char* name, String* url);

  uint32_t m_defaultObjectEncoding = 3;
};

class SharedObjectObject final : public AvmBridgeObject, public SharedObjectFlagOwner {
 public:
  // ArgumentError #2012 unless getLocal or getRemote constructs it.
  SharedObjectObject(VTable* ivtable, ScriptObject* prototype);
  ~SharedObjectObject() override;

  Atom data() const { return m_data; }
  // #2159 before the classic half is attached; a remote object's is its
  // connection's (that of NetConnection's class without one).
  uint32_t objectEncoding();
  // 0 or 3 (#2008); #2159 unattached; ReferenceError #1074 for a remote
  // object.
  void setObjectEncoding(uint32_t version);
  Atom client() const;
  // A non-null object, else TypeError #2004.
  void setClient(Atom value);
  void setDirty(String* propertyName);
  Atom invoke(uint32_t index, const Atom* args, uint32_t count);
  Atom invokeWithArgsArray(uint32_t index, ArrayObject* args);

  // Calls addressed to the shared object go to its client.
  bool callScriptMethod(const char* methodName, const classic::ScriptAtom* args, int32_t count,
                        ScriptObject* receiver, classic::ScriptAtom* result) override;

  // --- SharedObjectFlagOwner ---
  HeapHashtable* propertyFlags() const override { return m_dirtyFlags; }
  AvmCore* core() const override { return ScriptObject::core(); }

  // The classic half of getLocal and getRemote: the peer (kind 19 once
  // the core object is made) reached through natives of id 2106.
  void attachClassicObject(classic::ScriptObject* object);
  AS3SharedObject* coreObject() const { return m_core; }
  void setCoreObject(AS3SharedObject* core) { m_core = core; }
  // A new empty data object (the core's clear).
  void replaceData();
  void setDataProperty(Atom name, Atom value);

 private:
  Atom m_data = kNullObjectAtom;    // counted
  Atom m_client = kNullObjectAtom;  // counted; this object at construction
  HeapHashtable* m_dirtyFlags = nullptr;
  uint32_t m_objectEncoding = 3;
  AS3SharedObject* m_core = nullptr;  // not counted; see the invariant
};

// The core shared object of a script shared object.
class AS3SharedObject final : public classic::SharedObject {
 public:
  AS3SharedObject(classic::SharedObjectStore& store, SharedObjectObject* peer);
  ~AS3SharedObject() override;

  SharedObjectObject* peer() const { return m_peer; }
  // The script object went: nothing of it is read again.
  void peerGone();

  void clearData() override;
  bool callScriptMethod(const char* name, const classic::ScriptAtom* arguments, int32_t count) override;
  // The peer's encoding word, then each dynamic property of its data but
  // functions: the name and value in that encoding and the property's
  // change byte (0 for a local object).
  bool writeData(classic::TCScriptVariableParser& writer, bool clearReferencesAfter) override;
  // The same layout back into the peer's data; a part that fails to read
  // leaves the data empty.
  void readData(classic::TCScriptVariableParser& reader, size_t end, bool clearReferencesAfter) override;
  void attachDataOwners() override {}
  // The server's events applied to the peer's data, collected into one
  // "sync" event's change list (a reject keeps the server's value and
  // names the local one as "oldValue"). A change's value is AMF3 only in
  // a message of an AMF3 kind, for a peer of encoding 3, behind the 0x11
  // marker; AMF0 otherwise.
  void processMessage(const uint8_t* events, size_t length, bool amf3Message) override;
  // The requests for the script side's changed names (its change flags),
  // in the peer's encoding.
  bool writeChanges(classic::TCScriptVariableParser& writer) override;
  void sendStatus(const char* code, const char* level, const char* description = nullptr,
                  const char* details = nullptr) override;

 private:
  SharedObjectObject* m_peer;
};

// The core object the classic natives make for a script object: an
// AS3SharedObject when it is the wrapper of a SharedObjectObject (kind
// 39), else a plain core object.
classic::SharedObject* newCoreSharedObject(classic::SharedObjectStore& store, classic::ScriptObject* script);

}  // namespace velmora
