// The classic object's variable store (see ScriptObject.h): finding by the
// player's case rule, storing with the attribute rules, the record array's
// growth and deleting.
//
// Invariant: records are appended in insertion order and move only when the
// array is rebuilt, which keeps the order; every store of a pointer into the
// record array or the object goes through the collector's barrier.
#include <cstring>

#include <algorithm>
#include <string>

#include "base/Check.h"
#include "classic/values/ClassicSeams.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptNameHashTable.h"
#include "classic/values/ScriptObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/NumberText.h"
#include "player/util/VmUtilities.h"

namespace classic {

namespace {

// The most records an object may hold: capacities come from scripts, so a
// larger one is refused (the player quits) rather than aborting the heap.
constexpr int32_t kMaxRecords = INT32_MAX / 2 / int32_t(sizeof(ScriptProperty));

// Both callers test the limit first and ask the player to quit, so the check here only backs them
// up. The block is zeroed because growRecords asks isLive of every slot up to the capacity,
// including slots that were never filled.
ScriptProperty* allocRecords(gc::GC* gc, int32_t capacity) {
  PLUMO_CHECK(capacity <= kMaxRecords);
  return static_cast<ScriptProperty*>(
      gc->alloc(size_t(capacity) * sizeof(ScriptProperty), gc::kGCContainsPointers | gc::kGCZero));
}

// The name is the lower-case text `special` by the rule: exactly that text,
// or (ignoring case) its folded form is.
bool isNamed(const StringRep16* name, const char* special, bool exact) {
  // The folded form may be null, which matches nothing. Equal length plus a matching start makes
  // the whole text equal, so "lengthy" does not pass for "length".
  auto* string = const_cast<StringRep16*>(exact ? name : canonicalName(name));
  return string && string->length() == int64_t(std::strlen(special)) && string->startsWithText(special);
}

// startsWithText compares only while both texts last, so the one-letter name "o" would pass for
// the prefix "on"; the length test rules that out.
bool startsWith(const StringRep16* name, const char* prefix) {
  return const_cast<StringRep16*>(name)->startsWithText(prefix) &&
         name->length() >= int64_t(std::strlen(prefix));
}

// The version-limited bits that code of the version clears from a target.
uint32_t versionBitsCleared(int32_t version) {
  // Example: code of version 7 clears the bits of versions 8, 9 and 10, code of version 8 those of
  // 9 and 10, and code of version 10 or above clears nothing. getPrototype uses the same mask to
  // hide a record from older code.
  if (version <= 5) return kVersionLimitedBits;
  if (version <= 7) return kFromVersion8 | kFromVersion9 | kFromVersion10;
  if (version == 8) return kFromVersion9 | kFromVersion10;
  if (version == 9) return kFromVersion10;
  return 0;
}

}  // namespace

// Leaves a usable record array in every case, even when the requested capacity is refused. The
// name index is built here only for large capacities; a smaller object is scanned until
// setVariable gives it its ninth record.
ScriptObject::ScriptObject(ClassicPlayerServices& player, int32_t capacity) : m_player(&player) {
  startCounting();
  // Code of version 8 and below may build an object and store it only
  // later: the next reap must not take it for garbage meanwhile.
  if (const int32_t version = player.currentContextMovieVersion(); version > 0 && version <= 8)
    leaveZeroCountTable();
  int32_t rounded = capacity < kMinimumCapacity ? kMinimumCapacity : capacity;
  if (rounded > kMaxRecords) {
    // The object still gets the minimum array, so code that runs before the player stops finds
    // valid records.
    player.requestQuit();
    rounded = kMinimumCapacity;
  }
  gc::GC* gc = gc::GC::gcOf(this);
  gc::writeBarrier(&m_records, allocRecords(gc, rounded));
  m_recordCapacity = rounded;
  m_ownsRecords = true;
  // findRecord reads the name through this pointer without a bounds check, so it must point into
  // the current array. An empty first slot is a valid target, as its null name equals no name
  // looked up.
  m_lastFound = m_records;
  if (rounded < kIndexedCapacity) return;
  // Without a table, lookups fall back to the linear scan in findRecord.
  if (player.quitRequested()) {
    player.requestQuit();
    return;
  }
  m_indexTable = new ScriptVarIndexNameHashTable(rounded);
}

// Names are compared by pointer, so the name must be interned. The last found record is tried
// first, then the index table when there is one, else the records in insertion order. It does not
// update m_lastFound itself. The result points into the record array and goes stale when the array
// is compacted or replaced.
ScriptProperty* ScriptObject::findRecord(const StringRep16* name, bool exact) {
  if (!name) return nullptr;
  if (m_lastFound && m_lastFound->nameString() == name) return m_lastFound;
  if (m_indexTable) {
    // The table looks names up as atoms, so the bare string pointer is tagged as a name again.
    ScriptAtom atom;
    atom.m_data = ScriptAtom::taggedWord(name, kAtomName);
    int32_t index = 0;
    return m_indexTable->lookupIndex(m_records, atom, &index, exact) ? &m_records[index] : nullptr;
  }
  const StringRep16* folded = canonicalName(name);
  for (int32_t i = 0; i < m_recordsInUse; ++i) {
    const StringRep16* key = m_records[i].nameString();
    // Ignoring case compares the two folded forms, also by pointer. A deleted record has a null
    // name, which must not reach canonicalName.
    if (key == name || (!exact && key && canonicalName(key) == folded)) return &m_records[i];
  }
  return nullptr;
}

// Remembers a hit in m_lastFound, so a run of reads and stores of one variable skips the search. A
// miss keeps the earlier entry.
ScriptProperty* ScriptObject::findVariableExact(const ScriptAtom& name) {
  ScriptProperty* found = findRecord(ScriptNameHashTable::nameOfAtom(name), true);
  if (found) m_lastFound = found;
  return found;
}

// The lookup for running scripts: it gives null when the player says the object is not reachable,
// and takes the case rule from the player. Without a player, case is ignored.
ScriptProperty* ScriptObject::findVariable(const ScriptAtom& name) {
  if (!ScriptAtom::isNonEmptyName(name)) return nullptr;
  if (m_player && !m_player->objectReachable(this, 1)) return nullptr;
  const bool exact = m_player && m_player->exactNames();
  return findRecord(ScriptNameHashTable::nameOfAtom(name), exact);
}

// Skips both the reachability test and the player's case rule, unlike findVariable.
ScriptProperty* ScriptObject::findVariableNoCase(const ScriptAtom& name) {
  if (!ScriptAtom::isNonEmptyName(name)) return nullptr;
  return findRecord(ScriptNameHashTable::nameOfAtom(name), false);
}

// The text must be interned before the search, since a fresh string with the same units would
// match no record by pointer.
ScriptProperty* ScriptObject::findVariableNamed(const char* text) {
  if (!m_player) return nullptr;
  ScriptAtom name;
  m_player->internStringRep16(name, newStringRep16(*m_player, text, m_player->activeVersion()));
  return findVariable(name);
}

// Reads the "__proto__" variable rather than the m_prototype field, so the version bits on that
// record count: one marked kFromVersion8 gives null to code of version 7. Null also comes back
// when the value is not an object or the object is not a ScriptObject.
ScriptObject* ScriptObject::getPrototype() {
  if (!m_player) return nullptr;
  ScriptAtom name;
  m_player->internStringRep16(name, newStringRep16(*m_player, "__proto__", 10));
  ScriptProperty* record = findVariable(name);
  if (!record || record->valueAtom().kind() != kAtomObject) return nullptr;
  const uint32_t limited = record->flags() & kVersionLimitedBits;
  if (limited && (limited & versionBitsCleared(m_player->codeVersion()))) return nullptr;
  return dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(record->valueAtom().untaggedPointer()));
}

// The name is written as a plain word, so the barrier on the whole record block has to be issued
// by hand.
void ScriptObject::storeNameWord(ScriptProperty& record, uintptr_t word) {
  gc::GC::gcOf(this)->writeBarrierOn(m_records);
  record.name = word;
}

// Rebuilds every entry from the records. Needed when the table is first made and after records
// have moved, because entries are positions in the array.
void ScriptObject::reindex() {
  if (!m_indexTable) m_indexTable = new ScriptVarIndexNameHashTable(16);
  m_indexTable->clear();
  for (int32_t i = 0; i < m_recordsInUse; ++i)
    if (m_records[i].isLive()) m_indexTable->insertIndex(m_records, i);
}

// Makes room for at least one more record when the array is full, or returns false with the
// records untouched. Any ScriptProperty pointer taken before the call is stale after it.
bool ScriptObject::growRecords() {
  int32_t live = 0;
  for (int32_t i = 0; i < m_recordCapacity; ++i) live += m_records[i].isLive() ? 1 : 0;
  const bool holes = live < m_recordsInUse;
  gc::GC* gc = gc::GC::gcOf(this);
  // Below three quarters live, squeezing out the holes is enough. With capacity 16, 11 live
  // records (44 < 48) compact in place, while 12 (48 < 48 fails) double the array to 32. The
  // 64-bit products cannot overflow.
  if (4 * int64_t(live) < 3 * int64_t(m_recordCapacity)) {
    // Compaction in place, in order; a moved record's old slot becomes empty.
    int32_t to = 0;
    gc->writeBarrierOn(m_records);
    for (int32_t from = 0; from < m_recordsInUse; ++from) {
      if (!m_records[from].isLive()) continue;
      if (from != to) {
        // The target index never passes the source index, so no record is overwritten before it
        // has been moved.
        m_records[to] = m_records[from];
        m_records[from] = ScriptProperty{};
      }
      ++to;
    }
  } else {
    // Tested before doubling, so the new capacity neither overflows nor trips the check in
    // allocRecords.
    if (m_recordCapacity > kMaxRecords / 2) {
      m_player->requestQuit();
      return false;
    }
    const int32_t capacity = m_recordCapacity * 2;
    ScriptProperty* records = allocRecords(gc, capacity);
    int32_t to = 0;
    for (int32_t from = 0; from < m_recordsInUse; ++from)
      if (m_records[from].isLive()) records[to++] = m_records[from];
    ScriptProperty* old = m_records;
    gc::writeBarrier(&m_records, records);
    m_recordCapacity = capacity;
    // An array the object does not own is left alone; the replacement belongs to the object from
    // here on.
    if (m_ownsRecords) gc::GC::freeObject(old);
    m_ownsRecords = true;
  }
  m_recordsInUse = live;
  m_lastFound = m_records;
  // Without holes every record kept its position, so the existing entries still hold, even in a
  // new array.
  if (m_indexTable && holes) reindex();
  return true;
}

// Keeps an array's length above its highest stored index: storing "7" into an array of length 3
// makes the length 8. Storing "length" sets it directly. A name that gives no index leaves it at
// -1, and negative indexes change nothing.
void ScriptObject::keepArrayLength(const StringRep16* key, const ScriptAtom& value, int32_t version,
                                   bool exact) {
  int64_t index = -1;
  if (key->hasDecimalValue()) {
    index = key->decimalValue();
  } else if (isNamed(key, "length", exact)) {
    setLength(atomInt32(value), false);
    return;
  } else if (version <= 6) {
    // Old code reads a name like "3rd" as 3.
    std::u16string text(const_cast<StringRep16*>(key)->buffer(), size_t(key->length()));
    int32_t parsed = 0;
    if (!player::parseIntRadixWide(text.c_str(), &parsed, 10, false)) return;
    index = parsed;
  }
  // The sum is made in 64 bits and clamped, so index 2147483647 gives length 2147483647 instead of
  // wrapping.
  if (index >= 0 && index >= getLength()) setLength(int32_t(std::min<int64_t>(index + 1, INT32_MAX)), true);
}

// Values other than numbers go through the script layer's conversion; without a player or its
// script calls they count as 0.
int32_t ScriptObject::atomInt32(const ScriptAtom& value) {
  if (value.isInteger()) return value.integerValue();
  if (value.kind() == kAtomNumber) return player::doubleToInt32(value.numberValue());
  ClassicScriptCalls* calls = m_player ? m_player->scriptCalls() : nullptr;
  return calls ? player::doubleToInt32(calls->atomToNumber(value)) : 0;
}

// Runs the watch callback and then the setter for a store. target, value and inherited are updated
// for the caller. False means the object or the record is gone and the store must stop; true means
// target is valid again, also when there was no accessor to run.
bool ScriptObject::callAccessors(const ScriptAtom& name, ScriptProperty*& target, ScriptAtom& value,
                                 bool& inherited, bool newRecordAccessor, ScriptObject* owner) {
  ScriptAccessorRecord* accessor = owner->findAccessorRecord(name);
  if (!accessor) return true;
  const StringRep16* key = ScriptNameHashTable::nameOfAtom(name);
  // Accessors of a later version are dropped by the first store from older code.
  if (const int32_t running = m_player->runningContextVersion(); running > 0) {
    const uint32_t bits = target->flags();
    // Example: an accessor marked kFromVersion9 is dropped when the running context is version 8
    // and kept when it is 9.
    if (((bits & kFromVersion8) && running <= 7) || ((bits & kFromVersion9) && running <= 8) ||
        ((bits & kFromVersion10) && running <= 9)) {
      accessor->setGetter(ScriptAtom{});
      accessor->setSetter(ScriptAtom{});
      target->clearFlags(kHasAccessor);
      // With this cleared, storeInto goes on to write the value into the slot instead of returning
      // after the setter.
      inherited = false;
    }
  }
  // A watch belongs to the object being stored to, so for an inherited setter it is looked up here
  // and not on the prototype.
  ScriptAccessorRecord* watchRecord = inherited ? findAccessorRecord(name) : accessor;
  // A timeline's object may be destroyed by the calls: its handle tells.
  ScriptObjectStrongHandle* handle = getScriptThread() ? strongHandle() : nullptr;
  // Taken before any script runs, to tell afterwards whether target still points at the same
  // record.
  const ScriptProperty* records = owner->m_records;
  const uintptr_t nameWord = target->name;
  if (watchRecord && !isUndefined(watchRecord->watchCallback)) {
    callWatch(watchRecord, target, value, newRecordAccessor);
    // Once the handle is empty this object is destroyed, so no member may be touched on the way
    // out.
    if (handle && !handle->getObject()) return false;
  }
  if (callSetter(accessor, value) && handle && !handle->getObject()) return false;
  // The calls may have grown, compacted or changed the records.
  if (owner->m_records != records || target->name != nameWord) {
    target = owner->findRecord(key, m_player->exactNames());
    if (!target) return false;
  }
  return true;
}

// Connects a stored variable to text fields and queues their refresh. False is returned only when
// the record has vanished during the call; having nothing to bind is a success.
bool ScriptObject::bindTextFields(const ScriptAtom& name, ScriptProperty*& target) {
  ClassicTextBindings* bindings = m_player->textBindings();
  player::ScriptThread* thread = getScriptThread();
  if (!thread || !bindings || !bindings->hasBoundFields()) return true;
  ScriptAtom bindingName;
  ScriptAtom::boundTextFields(bindingName, target->valueAtom());
  const uintptr_t kind = bindingName.m_data & kAtomTagMask;
  // Neither a name nor a string means the value has no binding yet, so the path is asked for. That
  // call may change the records, hence the same snapshot test as in callAccessors.
  if (kind != kAtomName && kind != kAtomString) {
    const ScriptProperty* records = m_records;
    const uintptr_t nameWord = target->name;
    bindings->variablePath(thread, name, bindingName);
    if (m_records != records || target->name != nameWord) {
      target = findRecord(ScriptNameHashTable::nameOfAtom(name), m_player->exactNames());
      if (!target) return false;
    }
    if (!ScriptAtom::isNonEmptyName(bindingName)) return true;
    ScriptAtom::bindInObject(target->valueAtom(), *m_player, bindingName);
  }
  // The value is read again here, because bindInObject may just have given it a box.
  if (TextField* box = target->valueAtom().box())
    bindings->addPendingRefresh(bindingName, box, m_player->exactNames());
  return true;
}

// Finds the record to write, else a prototype's accessor, else appends a new record, then leaves
// the write itself to storeInto. Null means the store was refused or the record did not survive
// it.
ScriptProperty* ScriptObject::setVariable(const ScriptAtom& name, const ScriptAtom& value, uint32_t flags) {
  if (!m_player || !m_records || !ScriptAtom::isNonEmptyName(name)) return nullptr;
  if (!m_player->objectReachable(this, 1)) return nullptr;
  const int32_t version = m_player->codeVersion();
  const bool exact = m_player->exactNames();
  const StringRep16* key = ScriptNameHashTable::nameOfAtom(name);
  if (m_kind == kArrayKind) keepArrayLength(key, value, version, exact);
  ScriptProperty* target = exact ? findVariableExact(name) : findRecord(key, false);
  // The object whose records hold the target: a prototype's for an
  // inherited setter.
  ScriptObject* owner = this;
  bool inherited = false;
  bool newRecordAccessor = false;
  if (target) {
    if ((target->flags() & kReadOnly) && !(flags & kOverrideReadOnly)) return nullptr;
  } else {
    // This flag is a request of the one call, not an attribute, so it must not reach the new
    // record's flags.
    flags &= ~uint32_t(kOverrideReadOnly);
    if (!(flags & kOwnStore)) {
      int32_t steps = 0;
      // Looks for an accessor up the chain, nearest prototype first. Objects without the accessor
      // flag are passed over cheaply, and a record marked kFromVersion8 does not count for code
      // below version 8.
      for (ScriptObject* p = getPrototype(); p; p = p->getPrototype()) {
        if (p->m_objectFlags & kHasAccessors) {
          ScriptProperty* record = p->findRecord(key, exact);
          ScriptAccessorRecord* accessor = p->findAccessorRecord(name);
          if (record && accessor && !isUndefined(accessor->getter) &&
              (!(record->flags() & kFromVersion8) || version >= 8)) {
            target = record;
            owner = p;
            inherited = true;
            break;
          }
        }
        // A chain may loop back on itself; the limit ends the walk, and the store then continues
        // as an own variable.
        if (++steps >= kPrototypeLimit) {
          m_player->abortScripts();
          break;
        }
      }
    }
    if (!target) {
      // Growth comes before the slot's address is taken, since it moves the records.
      if (m_recordsInUse >= m_recordCapacity && !growRecords()) return nullptr;
      target = &m_records[m_recordsInUse];
      target->valueAtom().m_data = kAtomUndefined;  // a free slot holds nothing counted
      storeNameWord(*target, reinterpret_cast<uintptr_t>(key));
      target->addFlags(flags, m_records);
      if (m_indexTable) {
        // The name must already be in the record, as the table reads it from there.
        m_indexTable->insertIndex(m_records, m_recordsInUse);
        // Up to eight records are scanned without a table; the ninth builds one over all of them,
        // the new record included.
        ++m_recordsInUse;
      } else if (++m_recordsInUse >= 9) {
        reindex();
      }
      // A watch can be registered for a name before the variable exists. Flagging the new record
      // makes storeInto run that callback for this first store too.
      if (ScriptWatchHashTable* table = accessorTable(); table && table->record(name, exact)) {
        target->addFlags(kHasAccessor, m_records);
        newRecordAccessor = true;
      }
    }
  }

  // A counted copy: the calls below may drop every other holder.
  ScriptAtom stored;
  ScriptAtom::assign(stored, value);
  ScriptProperty* result = storeInto(name, target, stored, flags, owner, inherited, newRecordAccessor);
  ScriptAtom::setUndefined(stored);
  return result;
}

// Order matters: accessors run first and may replace the value, the target or the inherited state;
// then the slot is written; then the names with a special meaning are handled; text field binding
// comes last.
ScriptProperty* ScriptObject::storeInto(const ScriptAtom& name, ScriptProperty* target, ScriptAtom& stored,
                                        uint32_t flags, ScriptObject* owner, bool inherited,
                                        bool newRecordAccessor) {
  const int32_t version = m_player->codeVersion();
  const bool exact = m_player->exactNames();
  const StringRep16* key = ScriptNameHashTable::nameOfAtom(name);
  if (ClassicTextBindings* bindings = m_player->textBindings(); bindings && bindings->hasBoundFields())
    bindings->markChanged(name);
  if ((target->flags() & kHasAccessor) &&
      !callAccessors(name, target, stored, inherited, newRecordAccessor, owner))
    return nullptr;
  // Done after callAccessors, which reads these bits to decide whether to drop an accessor. Bits
  // the caller passes in flags stay: version 7 code storing with kFromVersion8 keeps that bit and
  // clears those of 9 and 10.
  target->clearFlags(versionBitsCleared(version) & ~flags);
  if (inherited) {
    // The setter took the value; the prototype's variable stays as it was.
    if (m_marking && !m_player->buildingGlobals()) target->addFlags(kMarkedVariable, owner->m_records);
    return target;
  }
  ScriptAtom& slot = target->valueAtom();
  // A value bound to text fields is changed inside its box, so the binding outlives the store.
  if (TextField* box = slot.box()) TextField::setValue(box, stored);
  else ScriptAtom::setInObject(gc::GC::gcOf(owner), owner->m_records, slot, stored);
  target->clearFlags(kHiddenConstructor);

  if (startsWith(key, "on")) {
    const int32_t index = m_player->eventIndexOfName(name);
    if (index >= 0) {
      // One bit per event, so the index has to be below 32; a negative index means the name is no
      // event.
      m_eventMask |= 1u << index;
      m_player->markHandlerMaskStale();
    }
  } else if (startsWith(key, "_") && owner == this) {
    if (isNamed(key, "__proto__", exact)) {
      const ScriptAtom& value = target->valueAtom();
      auto* prototype = value.kind() == kAtomObject
                            ? dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(value.untaggedPointer()))
                            : nullptr;
      // A direct copy of the variable for fast walks, such as the one below; a value that is not a
      // ScriptObject makes it null.
      gc::writeBarrierRC(&m_prototype, prototype);
      int32_t steps = 0;
      // The new chain may bring event handlers with it. The first ancestor with any handler marks
      // the mask stale, which ends the walk; the step limit ends it on a cyclic chain.
      for (ScriptObject* p = prototype; p && !m_player->handlerMaskStale() && steps < kPrototypeLimit;
           p = p->m_prototype, ++steps) {
        if (p->m_eventMask) m_player->markHandlerMaskStale();
      }
    } else if (isNamed(key, "__resolve", exact) && target->valueAtom().kind() == kAtomObject) {
      m_objectFlags |= kHasResolveHandler;
    }
  }
  if (m_marking && !m_player->buildingGlobals()) target->addFlags(kMarkedVariable, owner->m_records);
  // A null result here means the record vanished while binding; the value had already been
  // written.
  if (owner == this && !bindTextFields(name, target)) return nullptr;
  return target;
}

// Unbinds every bound variable and returns how many there were. The variables themselves stay.
int32_t ScriptObject::releaseTextFieldBindings() {
  if (!m_player) return 0;
  ClassicTextBindings* bindings = m_player->textBindings();
  const bool exact = m_player->exactNames();
  int32_t unbound = 0;
  ScriptPropertyIterator it;
  it.init(this, false);
  while (ScriptProperty* record = it.next()) {
    ScriptAtom bindingName;
    ScriptAtom::boundTextFields(bindingName, record->valueAtom());
    const uintptr_t kind = bindingName.m_data & kAtomTagMask;
    if (kind != kAtomName && kind != kAtomString) continue;
    // The name lives in the box that the unbinding releases.
    ScriptAtom heldName;
    ScriptAtom::assign(heldName, bindingName);
    ScriptAtom::bindInObject(record->valueAtom(), *m_player, ScriptAtom());
    if (bindings) bindings->removePendingRefresh(heldName, exact);
    ScriptAtom::setUndefined(heldName);
    ++unbound;
  }
  return unbound;
}

// Returns true only when a record was removed; a missing or kDontDelete variable is left alone.
// Everything needed from the record is read before it is cleared, because the cleanup below still
// uses its name and binding.
bool ScriptObject::deleteVariable(const ScriptAtom& name) {
  ScriptProperty* record = findVariable(name);
  if (!record || (record->flags() & kDontDelete)) return false;
  const bool exact = m_player && m_player->exactNames();
  const bool heldObject = record->valueAtom().kind() == kAtomObject;
  // A bound variable's binding name leaves the pending refreshes with it.
  ScriptAtom bindingName;
  ScriptAtom::boundTextFields(bindingName, record->valueAtom());
  const bool bound =
      (bindingName.m_data & kAtomTagMask) == kAtomName || (bindingName.m_data & kAtomTagMask) == kAtomString;
  const StringRep16* key = record->nameString();
  ScriptAtom keyAtom;
  record->nameAtom(keyAtom);
  // The binding name lives in the box that the clearing releases.
  ScriptAtom heldName;
  if (bound) ScriptAtom::assign(heldName, bindingName);
  // Removed while the record still has its name, since the table is given the records to find the
  // entry.
  if (m_indexTable) m_indexTable->removeIndex(m_records, name, exact);
  gc::GC::gcOf(this)->writeBarrierOn(m_records);
  // Leaves a hole and does not lower m_recordsInUse, so the other records keep their positions and
  // index entries; growRecords closes the hole later.
  record->clear();
  if (m_lastFound == record) m_lastFound = m_records;
  ClassicTextBindings* bindings = m_player ? m_player->textBindings() : nullptr;
  player::ScriptThread* thread = getScriptThread();
  if (bound && thread && bindings) bindings->removePendingRefresh(heldName, exact);
  ScriptAtom::setUndefined(heldName);
  if (m_player && startsWith(key, "on")) {
    const int32_t index = m_player->eventIndexOfName(name);
    if (index >= 0) m_eventMask &= ~(1u << index);
  }
  // Mirrors storeInto, which sets the flag only for an object value.
  if (heldObject && isNamed(key, "__resolve", exact)) m_objectFlags &= uint8_t(~kHasResolveHandler);
  if (thread && bindings && bindings->hasBoundFields()) bindings->clearBoundFields(thread, keyAtom);
  // Uses the record's own spelling, which may differ in case from the name passed in.
  removeAccessor(keyAtom);
  return true;
}

}  // namespace classic
