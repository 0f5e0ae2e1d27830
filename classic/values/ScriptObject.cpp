// The classic object's destruction (values released, prototype link
// dropped, handle cut) and its handle; the variable store is
// VariableStore.cpp.
#include "classic/values/ScriptObject.h"

#include <cstring>

#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptNameHashTable.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/barriers/ZeroCountTable.h"
#include "gc/roots/GCWeakRef.h"

namespace classic {

// Tears the object down in a fixed order: the native callback first, while records, prototype and
// extension are still intact, then the extension's contents, the handles, the records and the
// prototype count.
ScriptObject::~ScriptObject() {
  if (m_extension && m_extension->nativeCallback) {
    // The callback runs under the object's own context.
    ScriptNativeCallback callback = m_extension->nativeCallback;
    // Cleared before the call, so the callback is no longer registered on the object while it
    // runs.
    m_extension->nativeCallback = nullptr;
    player::SecurityContext* previous = m_player ? m_player->currentSecurityContext() : nullptr;
    if (m_player) m_player->setCurrentSecurityContext(securityContext());
    callback(this, m_extension->nativeData);
    if (m_player) m_player->setCurrentSecurityContext(previous);
  }
  // Comes after the callback because release() nulls the native data that the callback is given.
  if (m_extension) m_extension->release();
  if (m_strongHandle) m_strongHandle->m_object = nullptr;
  m_strongHandle = nullptr;
  // With the link gone, a weak handle that outlives the object answers by its target path, if it
  // has one, or with null.
  if (m_weakHandle) gc::writeBarrier(&m_weakHandle->m_link, static_cast<gc::GCWeakRef*>(nullptr));
  m_weakHandle = nullptr;
  // The record array goes back to the collector with the object: when the
  // sweep finalizes the object the array may be garbage of the same sweep,
  // which the collector reclaims only after the sweep's last finalizer.
  if (m_ownsRecords) {
    // Slots from m_recordsInUse on are free, so the release stops there.
    for (int32_t i = 0; i < m_recordsInUse; ++i) ScriptAtom::setUndefined(m_records[i].valueAtom());
    delete m_indexTable;
  }
  m_indexTable = nullptr;
  m_records = m_lastFound = nullptr;
  m_recordsInUse = m_recordCapacity = 0;
  gc::rcDecrement(m_prototype);
  m_prototype = nullptr;
  m_extension = nullptr;
}

void ScriptObjectExtension::release() {
  delete[] registeredClassName;
  registeredClassName = nullptr;
  ScriptAtom::setUndefined(primitiveValue);
  freeSharedObjects();
  // The array may be garbage of the same sweep, which frees nothing before
  // its last finalizer: its counted atoms are released here.
  if (atomArray)
    for (int64_t i = atomArray[0]; i > 0; --i)
      ScriptAtom::setUndefined(reinterpret_cast<ScriptAtom*>(atomArray)[i]);
  // Word 0 holds the count and the atoms sit at 1 to count, which is why the loop above runs down
  // to 1 and leaves word 0 alone.
  atomArray = nullptr;
  accessorTable = nullptr;
  nativeData = nullptr;
  nativeCallback = nullptr;
}

void ScriptObjectExtension::freeSharedObjects() {
  while (ScriptSharedObjectNode* node = sharedObjects) {
    // The head is unlinked before it is deleted, so the list does not lead to a node under
    // destruction.
    sharedObjects = node->next;
    delete node;
  }
}

ScriptObject* newScriptObject(ClassicPlayerServices& player, int32_t capacity) {
  auto* object = new (player.gc()) ScriptObject(player, capacity);
  object->setSecurityContext(player.currentSecurityContext());
  object->m_overrideSecurityContext = player.currentOverrideSecurityContext();
  return object;
}

void ScriptObject::leaveZeroCountTable() {
  if (!(m_countWord & gc::kRCInZCT)) return;
  // The table is given the count word as it stands, so the mask below must come after this call.
  gc::GC::gcOf(this)->zct().remove(this, m_countWord);
  m_countWord &= gc::kRCLeaveMask;
}

// Native function, callback, native data, class name, primitive value, sound and index survive;
// the rest of the extension is emptied.
void ScriptObject::clear() {
  if (m_indexTable) m_indexTable->clear();
  if (m_records) {
    // One barrier on the whole array stands in for a barrier on each record cleared below.
    gc::GC::gcOf(this)->writeBarrierOn(m_records);
    for (int32_t i = 0; i < m_recordCapacity; ++i) m_records[i].clear();
  }
  // The cache points at the first slot, now cleared, or is null when there is no array.
  m_lastFound = m_records;
  gc::rcDecrement(m_prototype);
  m_prototype = nullptr;
  if (m_extension) {
    if (int64_t* array = m_extension->atomArray) {
      for (int64_t i = array[0]; i > 0; --i)
        ScriptAtom::setUndefined(reinterpret_cast<ScriptAtom*>(array)[i]);
      // The field is dropped before the block is freed, so the extension does not point at freed
      // memory. The atoms were set to undefined first to give back their counts.
      m_extension->atomArray = nullptr;
      gc::GC::freeObject(array);
    }
    m_extension->freeSharedObjects();
    if (ScriptWatchHashTable* table = m_extension->accessorTable) {
      table->releaseAll();
      m_extension->accessorTable = nullptr;
    }
  }
  m_eventMask = 0;
}

void ScriptObject::setAccessorTable(ScriptWatchHashTable* table) {
  // Compares with the effective value, as the other setters do: storing null in an object without
  // an extension changes nothing and allocates none.
  if (table != accessorTable()) gc::writeBarrier(&ownExtension()->accessorTable, table);
}

// Asking for the list creates the extension even when the list stays empty; hasSharedObjects()
// tests without that cost.
ScriptSharedObjectNode** ScriptObject::sharedObjectList() { return &ownExtension()->sharedObjects; }

// A length of 3 allocates four words: word 0 holds 3, words 1 to 3 hold undefined, and the caller
// gets the address of word 1. A negative length counts as 0. Pointers into an earlier array are
// invalid after the call.
ScriptAtom* ScriptObject::makeAtomArray(int32_t length) {
  if (length < 0) length = 0;
  ScriptObjectExtension* extension = ownExtension();
  if (extension->atomArray) {
    int64_t* old = extension->atomArray;
    for (int64_t i = old[0]; i > 0; --i) ScriptAtom::setUndefined(reinterpret_cast<ScriptAtom*>(old)[i]);
    extension->atomArray = nullptr;
    gc::GC::freeObject(old);
  }
  static_assert(sizeof(ScriptAtom) == sizeof(int64_t));
  // Widening before the addition keeps length + 1 from overflowing at the largest int32_t.
  auto* array = static_cast<int64_t*>(gc::GC::gcOf(this)->alloc((size_t(length) + 1) * sizeof(int64_t),
                                                                gc::kGCContainsPointers | gc::kGCZero));
  array[0] = length;
  // Written raw, since the new words hold no earlier value to release.
  for (int32_t i = 1; i <= length; ++i) reinterpret_cast<ScriptAtom*>(array)[i].m_data = kAtomUndefined;
  gc::writeBarrier(&extension->atomArray, array);
  return reinterpret_cast<ScriptAtom*>(array) + 1;
}

// An array of length 0 still gives a non-null pointer, which must not be read; null means that no
// array was made.
ScriptAtom* ScriptObject::atomArray() const {
  int64_t* array = nativeFields().atomArray;
  return array ? reinterpret_cast<ScriptAtom*>(array) + 1 : nullptr;
}

int32_t ScriptObject::atomArrayLength() const {
  int64_t* array = nativeFields().atomArray;
  return array ? int32_t(array[0]) : 0;
}

const ScriptObjectNativeFields& ScriptObject::nativeFields() const {
  // Shared by every object without an extension, so writes go through ownExtension() instead.
  static constexpr ScriptObjectNativeFields kInitial{};
  return m_extension ? *m_extension : kInitial;
}

ScriptObjectExtension* ScriptObject::ownExtension() {
  if (!m_extension) gc::writeBarrier(&m_extension, new (gc::GC::gcOf(this)) ScriptObjectExtension());
  return m_extension;
}

void ScriptObject::setNativeIndex(int32_t index) {
  if (index != nativeIndex()) ownExtension()->nativeIndex = index;
}

void ScriptObject::setSoundHandle(uint32_t sound) {
  // The sound is silently dropped for another kind, so setKind(kSoundKind) has to come first.
  if (m_kind == kSoundKind && sound != soundHandle()) ownExtension()->soundHandle = sound;
}

void ScriptObject::setPrimitiveValue(const ScriptAtom& value) {
  if (value.m_data == primitiveValue().m_data) return;
  ScriptObjectExtension* extension = ownExtension();
  // The atom lives in the extension, so the extension, not this object, is named as its container.
  ScriptAtom::setInObject(gc::GC::gcOf(this), extension, extension->primitiveValue, value);
}

void ScriptObject::setRegisteredClassName(const char* name) {
  const char* current = registeredClassName();
  // Pointer equality covers null over null and an object given its own name, which the delete[]
  // below would otherwise free before the copy.
  if (current == name || (current && name && std::strcmp(current, name) == 0)) return;
  ScriptObjectExtension* extension = ownExtension();
  delete[] extension->registeredClassName;
  extension->registeredClassName = nullptr;
  if (!name) return;
  const size_t length = std::strlen(name);
  extension->registeredClassName = new char[length + 1];
  std::memcpy(extension->registeredClassName, name, length + 1);
}

void ScriptObject::setNativeFunction(ScriptNativeFunction function) {
  if (function != nativeFunction()) ownExtension()->nativeFunction = function;
}

void ScriptObject::setNativeCallback(ScriptNativeCallback callback) {
  if (callback != nativeCallback()) ownExtension()->nativeCallback = callback;
}

void ScriptObject::setNativeData(void* data) {
  if (data == nativeData()) return;
  ScriptObjectExtension* extension = ownExtension();
  gc::writeBarrier(&extension->nativeData, data);
}

void ScriptObject::replaceNativeData(uint8_t kind, void* data, ScriptNativeCallback release) {
  // The old pair is read before the setters overwrite it. Its release runs last, so it sees the
  // object with its new kind and data, and is skipped when the data pointer is unchanged.
  ScriptNativeCallback oldRelease = nativeCallback();
  void* oldData = nativeData();
  setKind(kind);
  setNativeData(data);
  setNativeCallback(release);
  if (oldRelease && oldData && oldData != data) oldRelease(this, oldData);
}

ScriptObjectStrongHandle* ScriptObject::strongHandle() {
  if (!m_strongHandle)
    gc::writeBarrier(&m_strongHandle, new (gc::GC::gcOf(this)) ScriptObjectStrongHandle(this));
  return m_strongHandle;
}

ScriptObjectHandle* ScriptObject::handle() {
  if (!m_weakHandle)
    gc::writeBarrier(&m_weakHandle, new (gc::GC::gcOf(this)) ScriptObjectHandle(m_player, this));
  return m_weakHandle;
}

ScriptObjectHandle::ScriptObjectHandle(ClassicPlayerServices* player, ScriptObject* object)
    : m_player(player) {
  // A handle made for null has neither link nor path, so it resolves to null.
  if (!object) return;
  gc::writeBarrier(&m_link, gc::GC::getWeakRef(object));
  if (player::ScriptThread* thread = object->getScriptThread(); thread && m_player) {
    m_targetPath = m_player->targetPathOf(thread);
    m_hasTargetPath = true;
  }
}

ScriptObject* ScriptObjectHandle::getObject(bool skipAccessCheck) {
  auto* candidate = m_link ? static_cast<ScriptObject*>(m_link->get()) : nullptr;
  // The path is tried when the link gives nothing. The cast yields null if what the path finds is
  // not a ScriptObject.
  if (!candidate && m_hasTargetPath && m_player)
    candidate = dynamic_cast<ScriptObject*>(m_player->resolveTargetPathFromRoot(m_targetPath.c_str()));
  if (!candidate || skipAccessCheck || !m_player) return candidate;
  // The same cross-context check for an object found by path as for a live
  // one: a replacement timeline of another context stays out of reach.
  return m_player->objectReachable(candidate, 0) ? candidate : nullptr;
}

namespace {

// Character kinds whose display objects receive every clip event.
constexpr int32_t kButtonKind = 2;
constexpr int32_t kSpriteKind = 6;
constexpr int32_t kLoadedSpriteKind = 97;
constexpr int32_t kRootKind = 98;
// Clip-only events (load, enter frame, unload, mouse and data events,
// initialize, construct) and the key events that buttons also receive.
constexpr uint32_t kClipOnlyBits = 0x3Fu | (1u << 8) | (1u << 9) | (1u << 18);
// A mask of 0x1C1 (bits 0, 6, 7 and 8) becomes 0xC0 for a button and 0 for other restricted kinds.
constexpr uint32_t kKeyBits = (1u << 6) | (1u << 7);

}  // namespace

uint32_t ScriptObject::computeEventHandlerMask() {
  player::ScriptThread* thread = getScriptThread();
  if (!thread || !m_player || !m_securityContext) return 0;
  if (m_player->movieVersionOf(thread) <= 5) return 0;
  uint32_t mask = m_eventMask;
  int32_t prototypes = 0;
  for (ScriptObject* p = getPrototype(); p; p = p->getPrototype()) {
    mask |= p->m_eventMask;
    // The limit also ends a prototype chain that loops back on itself. The bits gathered so far
    // still go through the filter below.
    if (++prototypes >= kPrototypeLimit) {
      m_player->abortScripts();
      break;
    }
  }
  const int32_t kind = m_player->characterKindOf(thread);
  // A negative kind is left unfiltered, like the three clip kinds.
  if (kind >= 0 && kind != kSpriteKind && kind != kLoadedSpriteKind && kind != kRootKind) {
    mask &= ~kClipOnlyBits;
    if (kind != kButtonKind) mask &= ~kKeyBits;
  }
  return mask;
}

uint32_t ScriptObject::eventHandlerMask() {
  // The fresh result is returned without being stored; updateEventHandlerMask() is what stores it.
  return m_player && m_player->handlerMaskStale() ? computeEventHandlerMask() : m_eventMask;
}

ScopeChain::ScopeChain(ScriptObjectStrongHandle* scope, ScopeChain* parent, uint32_t first, uint32_t second)
    : m_first(first), m_second(second) {
  startCounting();
  gc::writeBarrier(&m_scope, scope);
  // The parent is held by a count, given back in the destructor; the scope handle is stored with a
  // plain barrier and no count.
  gc::writeBarrierRC(&m_parent, parent);
}

ScopeChain* ScopeChain::push(ScriptObject* object, ScopeChain* parent, uint32_t first, uint32_t second) {
  // A parent without a parent of its own is one record, far from the limit, so counting is
  // skipped. With 15 records a new one is made; with 16 the parent comes back and the object's
  // count is untouched.
  if (parent && parent->m_parent) {
    int32_t records = 0;
    for (ScopeChain* at = parent; at; at = at->m_parent)
      if (++records >= kMaxRecords) return parent;
  }
  // Only a record that releases the count takes one: a count taken for a
  // record with a non-zero second word would never be given back.
  if (second == 0) gc::rcIncrement(object);
  return new (gc::GC::gcOf(object)) ScopeChain(object->strongHandle(), parent, first, second);
}

ScopeChain::~ScopeChain() {
  // Must mirror the condition in push(), and so runs before m_second is zeroed below. The object
  // is reached through its handle, which gives null once the object is destroyed.
  if (m_second == 0 && m_scope) gc::rcDecrement(m_scope->getObject());
  m_scope = nullptr;
  gc::rcDecrement(m_parent);
  m_parent = nullptr;
  m_first = m_second = 0;
}

player::ScriptThread* ScopeChain::firstTimeline(ScopeChain* chain) {
  for (ScopeChain* at = chain; at; at = at->m_parent) {
    ScriptObject* object = at->m_scope ? at->m_scope->getObject() : nullptr;
    // A record whose object has been destroyed is passed over, and the walk goes on outward.
    if (!object) continue;
    ClassicPlayerServices* player = object->services();
    if (player && !player->objectReachable(object, 0)) continue;
    player::ScriptThread* thread = object->getScriptThread();
    // An object without a player skips both the reach and the level test, so its timeline is taken
    // as it is.
    if (thread && (!player || player->levelOf(thread) != kGlobalLevel)) return thread;
  }
  return nullptr;
}

ScriptProperty* ScriptObject::lookupRecord(const ScriptAtom& name) { return findVariableExact(name); }

}  // namespace classic
