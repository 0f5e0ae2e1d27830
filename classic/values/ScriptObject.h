// ScriptObject: the classic (ActionScript 1 and 2) object with its variable
// store (VariableStore.cpp): property records in insertion order in a
// collected array, an index of record positions from the ninth record (or
// from a capacity of 8), a one-record lookup cache, the prototype link of
// the last "__proto__" store, its own event-handler bits and its security
// contexts; its strong handle; and ThreadScriptObject, the classic object
// of a timeline.
//
// Invariant: the last-found record, when set, is a record of the array;
// records beyond recordsInUse are free, holes below it are records without
// a name; an index table, when present, indexes every live record. Names
// match by the player's case rule (exact under the version-7 rules, else by
// their folded twins). A strong handle resolves to its object until the
// object is destroyed, then to nothing; a timeline object answers its
// timeline until the timeline goes. An object made without a player has no
// records and refuses every store.
#pragma once

#include <cstdint>
#include <string>

#include "classic/values/ScriptProperty.h"
#include "gc/collector/GCObject.h"
#include "player/movie/ScriptThread.h"

namespace player {
class SecurityContext;
}

namespace classic {

class ScriptObject;
class ScriptAccessorRecord;
class ScriptWatchHashTable;

// A node of an object's shared-object list, owned by the object and kept
// by the shared-object code.
struct ScriptSharedObjectNode {
  virtual ~ScriptSharedObjectNode() = default;
  ScriptSharedObjectNode* next = nullptr;
};

// What a timeline atom (tag 3) points at: the object while it exists.
class ScriptObjectStrongHandle : public gc::GCTracedObject {
 public:
  explicit ScriptObjectStrongHandle(ScriptObject* object) : m_object(object) {}
  ScriptObject* getObject() const { return m_object; }

 private:
  friend class ScriptObject;
  ScriptObject* m_object;
};

// Names an object across its lifetime: by a weak link while it lives and,
// for a timeline's object, by the timeline's target path taken when the
// handle was made. A path resolves from the root, so a timeline replaced
// under the same path answers in place of the dead one.
class ScriptObjectHandle : public gc::GCFinalizedTracedObject {
 public:
  ScriptObjectHandle(ClassicPlayerServices* player, ScriptObject* object);
  // The object, or by path the timeline object now under it; null when
  // neither answers or, unless skipAccessCheck, the running code may not
  // reach the result.
  ScriptObject* getObject(bool skipAccessCheck);
  bool hasTargetPath() const { return m_hasTargetPath; }
  const std::string& targetPath() const { return m_targetPath; }

 private:
  friend class ScriptObject;
  ClassicPlayerServices* m_player;
  gc::GCWeakRef* m_link = nullptr;
  std::string m_targetPath;
  bool m_hasTargetPath = false;
};

// The native code of a function object, given the function and the call.
using ScriptNativeFunction = void (*)(ScriptObject* function, void* call);
// Called when a native object is destroyed, with its native data.
using ScriptNativeCallback = void (*)(ScriptObject* object, void* nativeData);

// The native data of an object, at its initial values until a setter
// changes one.
struct ScriptObjectNativeFields {
  int32_t nativeIndex = -1;
  uint32_t soundHandle = 0;
  ScriptAtom primitiveValue{};
  char* registeredClassName = nullptr;  // owned
  ScriptNativeFunction nativeFunction = nullptr;
  ScriptNativeCallback nativeCallback = nullptr;
  void* nativeData = nullptr;                       // collected
  ScriptWatchHashTable* accessorTable = nullptr;    // collected
  ScriptSharedObjectNode* sharedObjects = nullptr;  // owned list
  // Collected: the element count, then the atoms.
  int64_t* atomArray = nullptr;
};

// An object's own native data, made by the first setter that changes a
// field; objects that never change one share the initial values and
// allocate nothing. Its owner alone reaches it, and the owner's destructor
// releases what it holds: it has no finalizer of its own, so a sweep that
// takes both never destroys it before the owner's destructor reads it (the
// collector reclaims its memory only after that sweep's last destructor).
class ScriptObjectExtension : public gc::GCTracedObject, public ScriptObjectNativeFields {
 public:
  // Frees the owned name and shared-object list and drops the counted
  // values; the native data stays for the owner's release callback.
  void release();
  void freeSharedObjects();
};

class ScriptObject : public gc::RCObject {
 public:
  static constexpr int32_t kMinimumCapacity = 4;
  // From this capacity on an object has a name index.
  static constexpr int32_t kIndexedCapacity = 8;
  static constexpr int32_t kPrototypeLimit = 256;
  // Object flags.
  static constexpr uint8_t kHasAccessors = 0x1;
  static constexpr uint8_t kHasNativeAccessorList = 0x2;
  static constexpr uint8_t kHasResolveHandler = 0x4;
  // The kind of array-like objects, and of shared-object data.
  static constexpr uint8_t kArrayKind = 7;
  static constexpr uint8_t kSharedDataKind = 20;
  // Nesting of setter and watch calls from code of version 7 and above.
  static constexpr uint8_t kMaxCallDepth = 64;

  // An object without records and without a player (the store refuses).
  ScriptObject() { startCounting(); }
  // Room for max(capacity, 4) records in the collector and, from 8, a name
  // index of that capacity; when the player is quitting, or the index
  // cannot be made, the player is asked to quit and the object scans.
  // Made while the player's current context is of a movie of version 8 or
  // below, the object stays out of the zero-count table.
  ScriptObject(ClassicPlayerServices& player, int32_t capacity);
  // Its handle resolves to nothing from here on; every value is released.
  ~ScriptObject() override;

  // --- the variable store ---
  // The record of the name by the player's case rule, after the access
  // check (mode 1); null for an invalid name or when refused.
  ScriptProperty* findVariable(const ScriptAtom& name);
  // Identity only, no access check; a found record is remembered.
  ScriptProperty* findVariableExact(const ScriptAtom& name);
  // By the name interned from C text (the active movie's reading).
  ScriptProperty* findVariableNamed(const char* text);
  // Ignoring case whatever the active movie.
  ScriptProperty* findVariableNoCase(const ScriptAtom& name);
  // The object of "__proto__" unless the running code's version withholds it.
  ScriptObject* getPrototype();
  // Stores the value under the name; the record, or null when refused
  // (invalid name, access, read-only without 0x40). flags seed a new
  // record (0x40 never kept); 0x200 is also stored.
  ScriptProperty* setVariable(const ScriptAtom& name, const ScriptAtom& value, uint32_t flags);
  // False when there is no such variable or it may not be deleted.
  bool deleteVariable(const ScriptAtom& name);
  // Every variable bound to text fields is unbound, keeping its value, and
  // leaves the pending refreshes; the count unbound.
  int32_t releaseTextFieldBindings();
  // Empties the object in place: index and records (the count stays, so
  // the slots are holes until growth), prototype link, atom array,
  // shared-object list, accessor table and handler bits.
  void clear();

  // --- getters, setters and watch points (ScriptAccessors.cpp) ---
  // The accessor record of the name by the active movie's case rule.
  ScriptAccessorRecord* findAccessorRecord(const ScriptAtom& name);
  // Gives the variable (made as an own variable when missing) a getter and
  // a setter (undefined: none); false for an invalid name, a getter that is
  // not callable or a setter that is neither undefined nor callable.
  bool addProperty(const ScriptAtom& name, const ScriptAtom& getter, const ScriptAtom& setter,
                   uint32_t flags);
  // Getter and setter are two new function objects of the native function,
  // told apart by their native data.
  bool addNativeAccessor(const ScriptAtom& name, ScriptNativeFunction function, void* getterData,
                         void* setterData, uint32_t flags);
  bool addNativeAccessorNamed(const char* name, ScriptNativeFunction function, void* getterData,
                              void* setterData, uint32_t flags);
  // defineNativeFunction: a new function object of the native function
  // and its data, stored as the named variable (with the flags); the new
  // function, null when it could not be made or stored.
  ScriptObject* defineNativeFunction(const char* name, ScriptNativeFunction function, void* data,
                                     uint32_t flags = 0);
  // Once per prototype (object flag 0x2): the zero-separated names, ended
  // by an empty one, each get accessors of data first, first + 1, then the
  // next pair, installed under the prototype's security context.
  bool addNativeAccessorList(const char* names, ScriptNativeFunction function, uintptr_t firstData);
  // The "arguments" variable of an activation object, read through the
  // player's accessors.
  bool defineArgumentsAccessor();
  bool watch(const ScriptAtom& name, const ScriptAtom& callback, const ScriptAtom& userData, bool exact);
  // False when the name has no watch or also has a getter.
  bool unwatch(const ScriptAtom& name);
  // Drops the name's getter and setter; the record goes when no watch
  // remains.
  void removeAccessor(const ScriptAtom& name);
  // Runs the record's watch callback on the value about to be stored into
  // the property, which becomes the callback's result. For a new variable
  // (`newVariable`) the old value is the first prototype's that has one.
  void callWatch(ScriptAccessorRecord* record, ScriptProperty* property, ScriptAtom& value, bool newVariable);
  void callWatchForProperty(ScriptProperty* property, ScriptAtom& value, bool newVariable);
  bool isCallable(const ScriptAtom& value);

  // --- array-like operations and stores by C-text name (ArrayOperations.cpp) ---
  // "length" as a 32-bit integer, 0 without it.
  int32_t getLength();
  // Copies element `index` when it exists below the length; else `out`
  // keeps its value.
  void getElement(int32_t index, ScriptAtom& out);
  // The element is stored again, at the end of the store's order.
  void setElement(int32_t index, const ScriptAtom& value);
  void moveElement(int32_t from, int32_t to);
  // Moves every element by the distance (negative: toward 0, dropping the
  // first ones).
  void shiftElements(int32_t distance);
  void popValue(ScriptAtom& out);
  void pushValue(const ScriptAtom& value, uint32_t flags);
  // Stores "length" (made with attributes 0x3 when missing and `create`),
  // an array first dropping the elements at and above the new length.
  void setLength(int32_t length, bool create);
  ScriptProperty* setVariableNamed(const char* name, const ScriptAtom& value, uint32_t flags);
  bool setBooleanNamed(const char* name, bool value);
  bool setNumberNamed(const char* name, double value);
  // The text is read by the running code's version: the system code page up
  // to 5, UTF-8 from 6.
  bool setStringVariable(const ScriptAtom& name, const char* text);
  bool setStringNamed(const char* name, const char* text);
  ScriptObject* prototypeLink() const { return m_prototype; }
  uint8_t objectFlags() const { return m_objectFlags; }
  uint8_t kind() const { return m_kind; }
  void setKind(uint8_t kind) { m_kind = kind; }
  uint32_t ownEventHandlerMask() const { return m_eventMask; }
  // The handler bits of a timeline's object: its own and its prototypes'
  // (the walk cut at 256 prototypes, which aborts the scripts), kept to the
  // events its display object can receive; 0 without a security context
  // and for movies of version 5 and below.
  uint32_t computeEventHandlerMask();
  // Stores the computed bits as the object's own.
  void updateEventHandlerMask() { m_eventMask = computeEventHandlerMask(); }
  // The stored bits, or a fresh computation while the player's masks are
  // stale.
  uint32_t eventHandlerMask();
  // While set, every store adds attribute 0x20.
  void setMarking(bool marking) { m_marking = marking ? 1 : 0; }

  // --- native data (the initial values until first changed) ---
  static constexpr uint8_t kSoundKind = 9;
  const ScriptObjectNativeFields& nativeFields() const;
  int32_t nativeIndex() const { return nativeFields().nativeIndex; }
  uint32_t soundHandle() const { return nativeFields().soundHandle; }
  const ScriptAtom& primitiveValue() const { return nativeFields().primitiveValue; }
  const char* registeredClassName() const { return nativeFields().registeredClassName; }
  ScriptNativeFunction nativeFunction() const { return nativeFields().nativeFunction; }
  bool hasNativeFunction() const { return nativeFunction() != nullptr; }
  ScriptNativeCallback nativeCallback() const { return nativeFields().nativeCallback; }
  void* nativeData() const { return nativeFields().nativeData; }
  bool hasOwnExtension() const { return m_extension != nullptr; }
  void setNativeIndex(int32_t index);
  // Only a Sound object (kind 9) keeps a sound.
  void setSoundHandle(uint32_t sound);
  void setPrimitiveValue(const ScriptAtom& value);
  // Keeps a copy of the text; null clears.
  void setRegisteredClassName(const char* name);
  void setNativeFunction(ScriptNativeFunction function);
  void setNativeCallback(ScriptNativeCallback callback);
  void setNativeData(void* data);
  // Makes the object a native object of `kind` holding `data`, released by
  // `release`. Native data it held before goes through its own release
  // callback, the only code that knows its type, once the switch is made.
  void replaceNativeData(uint8_t kind, void* data, ScriptNativeCallback release);
  ScriptWatchHashTable* accessorTable() const { return nativeFields().accessorTable; }
  void setAccessorTable(ScriptWatchHashTable* table);
  // The head of the shared-object list (the object gets its own extension).
  ScriptSharedObjectNode** sharedObjectList();
  bool hasSharedObjects() const { return nativeFields().sharedObjects != nullptr; }
  // The atom array: `length` undefined atoms replacing any earlier array.
  ScriptAtom* makeAtomArray(int32_t length);
  ScriptAtom* atomArray() const;
  int32_t atomArrayLength() const;

  // The timeline of a timeline's object; null for every other object.
  virtual player::ScriptThread* getScriptThread() const { return nullptr; }
  // The object's handle, made on first use.
  ScriptObjectStrongHandle* strongHandle();
  // The object's weak handle, made on first use.
  ScriptObjectHandle* handle();
  void setSecurityContext(player::SecurityContext* context) { m_securityContext = context; }
  // Out of the collector's zero-count table: no reap takes the object for
  // garbage before a count is taken and dropped.
  void leaveZeroCountTable();

  // The record named by the atom (exact match), or null; a record found is
  // remembered so the next lookup of the same name needs no hashing.
  ScriptProperty* lookupRecord(const ScriptAtom& name);
  // The override context when set, else the object's own.
  player::SecurityContext* securityContext() const {
    return m_overrideSecurityContext ? m_overrideSecurityContext : m_securityContext;
  }
  bool hasSecurityContext() const { return m_securityContext != nullptr; }

  // The player whose rules the object follows; null for an object made
  // without one.
  ClassicPlayerServices* services() const { return m_player; }

  ScriptProperty* m_lastFound = nullptr;
  ScriptVarIndexNameHashTable* m_indexTable = nullptr;
  ScriptProperty* m_records = nullptr;
  int32_t m_recordsInUse = 0;
  int32_t m_recordCapacity = 0;
  player::SecurityContext* m_securityContext = nullptr;
  player::SecurityContext* m_overrideSecurityContext = nullptr;
  ScriptObjectStrongHandle* m_strongHandle = nullptr;
  ScriptObjectHandle* m_weakHandle = nullptr;

 private:
  // The record by the rule (exact or ignoring case), without the check.
  ScriptProperty* findRecord(const StringRep16* name, bool exact);
  // Room for one more record: compaction in place while fewer than three
  // quarters are live, else a doubled array; false (the player asked to
  // quit) when the array may not grow further.
  bool growRecords();
  void reindex();
  // The array upkeep of kind 7 before a store of the name.
  void keepArrayLength(const StringRep16* key, const ScriptAtom& value, int32_t version, bool exact);
  // The setter and watch calls of a store into a record with 0x800; false
  // when the object or the record went during the calls. `target` is found
  // again when the records moved.
  bool callAccessors(const ScriptAtom& name, ScriptProperty*& target, ScriptAtom& value, bool& inherited,
                     bool newRecordAccessor, ScriptObject* owner);
  // Steps of a store once the target is known: watch and setter calls,
  // version bits, the value, special names, marking and text fields.
  ScriptProperty* storeInto(const ScriptAtom& name, ScriptProperty* target, ScriptAtom& stored,
                            uint32_t flags, ScriptObject* owner, bool inherited, bool newRecordAccessor);
  // ToInt32 of a value (non-numbers through the interpreter's conversion;
  // 0 without one).
  int32_t atomInt32(const ScriptAtom& value);
  // Binds a timeline's variable to its text fields after a store.
  bool bindTextFields(const ScriptAtom& name, ScriptProperty*& target);
  // The element deleted through the shared-object code when the object is
  // shared-object data, else as a variable.
  void deleteElement(int32_t index, bool sharedKind);
  void indexName(ScriptAtom& out, int32_t index);
  // The name atom of C text as the active movie reads it.
  void internName(ScriptAtom& out, const char* text);
  // The recursion guard of setter and watch calls (`byFlag`: the busy flag
  // for code of version 6 and below, else the depth): false when a call may
  // not start.
  static bool enterCall(ScriptAccessorRecord* record, bool enter, bool byFlag);
  // Runs the record's setter on the value; false when it did not run.
  bool callSetter(ScriptAccessorRecord* record, const ScriptAtom& value);
  void storeNameWord(ScriptProperty& record, uintptr_t word);

  ScriptObjectExtension* ownExtension();

  ClassicPlayerServices* m_player = nullptr;
  ScriptObjectExtension* m_extension = nullptr;  // null: the initial values
  ScriptObject* m_prototype = nullptr;           // counted
  uint32_t m_eventMask = 0;
  uint8_t m_objectFlags = 0;
  uint8_t m_kind = 0;
  uint8_t m_marking = 0;
  bool m_ownsRecords = false;
};

// The timeline's classic object, made (held counted by the timeline, with
// the security context of its movie's object) when it has none.
ScriptObject* timelineScriptObject(ClassicPlayerServices& player, player::ScriptThread* thread);

// A new object for the player's running code: its security context and
// override context are the player's current ones.
ScriptObject* newScriptObject(ClassicPlayerServices& player, int32_t capacity);

// Stores the byte count of a movie's load (negatives as 0) as the data
// target's "_bytesTotal" (don't enumerate, don't delete).
void setBytesTotal(ScriptObject* dataTarget, int32_t bytes);
// A timeline's pending initial properties, in store order: enumerable
// display properties go to the timeline's display object, every other
// variable into the timeline's object. The caller then drops `pending`.
void applyInitProperties(player::ScriptThread* thread, ScriptObject* timelineObject, ScriptObject* pending);

// One record of the scope chain of a classic call: the scope object's
// strong handle and the enclosing chain (counted). While `second` is 0 the
// record holds a counted reference to its scope object.
class ScopeChain : public gc::RCObject {
 public:
  static constexpr int32_t kMaxRecords = 16;
  // The level of the global pseudo-timeline, which is never a call's timeline.
  static constexpr int32_t kGlobalLevel = 15999;

  // A new record of the object in front of the parent; the parent itself
  // (nothing made) when it already holds 16 records.
  static ScopeChain* push(ScriptObject* object, ScopeChain* parent, uint32_t first, uint32_t second);
  // From the innermost record outward, the first timeline of a scope object
  // the running code may reach whose level is not the global pseudo-level.
  static player::ScriptThread* firstTimeline(ScopeChain* chain);
  ~ScopeChain() override;

  ScriptObjectStrongHandle* scope() const { return m_scope; }
  ScopeChain* parent() const { return m_parent; }
  uint32_t first() const { return m_first; }
  uint32_t second() const { return m_second; }

 private:
  ScopeChain(ScriptObjectStrongHandle* scope, ScopeChain* parent, uint32_t first, uint32_t second);

  ScriptObjectStrongHandle* m_scope = nullptr;
  ScopeChain* m_parent = nullptr;  // counted
  uint32_t m_first = 0;
  uint32_t m_second = 0;
};

// The classic object of a timeline (movie clip or movie), made by
// ScriptAtom::initHandle and held counted by the timeline.
class ThreadScriptObject : public ScriptObject, public player::ScriptThreadObjectLink {
 public:
  // A store of 4 records.
  ThreadScriptObject(ClassicPlayerServices& services, player::ScriptThread* thread)
      : ScriptObject(services, kMinimumCapacity), m_thread(thread) {}
  ~ThreadScriptObject() override {
    if (m_thread) m_thread->forgetScriptObject();
  }
  player::ScriptThread* getScriptThread() const override { return m_thread; }
  void detachScriptThread() override { m_thread = nullptr; }
  uint32_t clipEventMask() override { return eventHandlerMask(); }

 private:
  player::ScriptThread* m_thread;
};

}  // namespace classic
