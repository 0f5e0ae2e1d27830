// Getter/setter properties and watch points of classic objects (see
// ScriptAccessors.h and ScriptObject.h): the records, the object's table of
// them, and the watch call the store makes.
#include "classic/values/ScriptAccessors.h"

#include <cstring>

#include "classic/values/ClassicSeams.h"
#include "classic/values/ScriptObject.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

void ScriptAccessorRecord::store(ScriptAtom& slot, const ScriptAtom& value) {
  if (slot.m_data != value.m_data) ScriptAtom::setInObject(gc::GC::gcOf(this), this, slot, value);
}

void ScriptAccessorRecord::releaseAll() {
  ScriptAtom::setUndefined(watchCallback);
  ScriptAtom::setUndefined(watchData);
  ScriptAtom::setUndefined(getter);
  ScriptAtom::setUndefined(setter);
}

ScriptAccessorRecord* ScriptWatchHashTable::record(const ScriptAtom& name, bool exact) const {
  uintptr_t value = 0;
  return lookup(name, &value, exact) ? reinterpret_cast<ScriptAccessorRecord*>(value) : nullptr;
}

void ScriptWatchHashTable::insertRecord(const ScriptAtom& name, ScriptAccessorRecord* record, bool exact) {
  insert(const_cast<StringRep16*>(nameOfAtom(name)), reinterpret_cast<uintptr_t>(record), exact);
}

void ScriptWatchHashTable::releaseAll() {
  Iterator it{0, this};
  while (it.index < m_capacity)
    if (uintptr_t value = nextValue(it)) reinterpret_cast<ScriptAccessorRecord*>(value)->releaseAll();
  clear();
}

namespace {

// The object a function value stands for: objects and timeline handles
// directly, other values through the interpreter's conversion.
ScriptObject* functionObject(ClassicPlayerServices* player, const ScriptAtom& value) {
  const uintptr_t kind = value.kind();
  if (kind == kAtomObject)
    return dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(value.untaggedPointer()));
  if (kind == kAtomHandle)
    return static_cast<ScriptObjectStrongHandle*>(value.untaggedPointer())->getObject();
  ClassicScriptCalls* calls = player ? player->scriptCalls() : nullptr;
  return calls ? calls->toObject(value) : nullptr;
}

}  // namespace

bool ScriptObject::isCallable(const ScriptAtom& value) {
  ScriptObject* function = functionObject(m_player, value);
  return function && function->hasNativeFunction();
}

ScriptAccessorRecord* ScriptObject::findAccessorRecord(const ScriptAtom& name) {
  ScriptWatchHashTable* table = accessorTable();
  return table ? table->record(name, m_player && m_player->exactNames()) : nullptr;
}

namespace {

ScriptWatchHashTable* tableOf(ScriptObject* object) {
  ScriptWatchHashTable* table = object->accessorTable();
  if (!table) {
    table = new (gc::GC::gcOf(object)) ScriptWatchHashTable();
    object->setAccessorTable(table);
  }
  return table;
}

// The table's record of the name, inserted (all members initial) when missing.
ScriptAccessorRecord* recordOf(ScriptObject* object, const ScriptAtom& name, bool exact) {
  ScriptWatchHashTable* table = tableOf(object);
  ScriptAccessorRecord* record = table->record(name, exact);
  if (!record) {
    record = new (gc::GC::gcOf(object)) ScriptAccessorRecord();
    table->insertRecord(name, record, exact);
  }
  return record;
}

}  // namespace

bool ScriptObject::addProperty(const ScriptAtom& name, const ScriptAtom& getter, const ScriptAtom& setter,
                               uint32_t flags) {
  if (!m_player || !ScriptAtom::isNonEmptyName(name) || !isCallable(getter)) return false;
  if (!isUndefined(setter) && setter.value() != kAtomNull && !isCallable(setter)) return false;
  ScriptProperty* property = findVariable(name);
  if (!property) property = setVariable(name, ScriptAtom{}, kOwnStore);
  if (!property) return false;
  property->addFlags(flags | kHasAccessor, m_records);
  ScriptAccessorRecord* record = recordOf(this, name, m_player->exactNames());
  record->setGetter(getter);
  record->setSetter(setter);
  m_objectFlags |= kHasAccessors;
  return true;
}

ScriptObject* ScriptObject::defineNativeFunction(const char* name, ScriptNativeFunction function, void* data,
                                                 uint32_t flags) {
  if (!m_player || !name) return nullptr;
  ScriptObject* made = newScriptObject(*m_player, 0);
  if (!made) return nullptr;
  made->setNativeFunction(function);
  made->setNativeData(data);
  ScriptAtom atom;
  ScriptAtom::setObject(atom, made, *m_player);
  const bool stored = setVariableNamed(name, atom, flags) != nullptr;
  ScriptAtom::setUndefined(atom);
  return stored ? made : nullptr;
}

bool ScriptObject::addNativeAccessor(const ScriptAtom& name, ScriptNativeFunction function, void* getterData,
                                     void* setterData, uint32_t flags) {
  if (!m_player) return false;
  ScriptObject* getter = newScriptObject(*m_player, 0);
  ScriptObject* setter = newScriptObject(*m_player, 0);
  if (!getter || !setter) return false;
  getter->setNativeFunction(function);
  getter->setNativeData(getterData);
  setter->setNativeFunction(function);
  setter->setNativeData(setterData);
  ScriptAtom getterAtom;
  ScriptAtom setterAtom;
  ScriptAtom::setObject(getterAtom, getter, *m_player);
  ScriptAtom::setObject(setterAtom, setter, *m_player);
  const bool added = addProperty(name, getterAtom, setterAtom, flags);
  ScriptAtom::setUndefined(getterAtom);
  ScriptAtom::setUndefined(setterAtom);
  return added;
}

bool ScriptObject::addNativeAccessorNamed(const char* name, ScriptNativeFunction function, void* getterData,
                                          void* setterData, uint32_t flags) {
  if (!m_player) return false;
  ScriptAtom atom;
  internName(atom, name);
  return addNativeAccessor(atom, function, getterData, setterData, flags);
}

bool ScriptObject::addNativeAccessorList(const char* names, ScriptNativeFunction function,
                                         uintptr_t firstData) {
  ScriptObject* prototype = getPrototype();
  if (!prototype || (prototype->m_objectFlags & kHasNativeAccessorList)) return false;
  // The accessors belong to the prototype's context, whoever installs them.
  player::SecurityContext* previous = m_player->currentSecurityContext();
  m_player->setCurrentSecurityContext(prototype->securityContext());
  uintptr_t data = firstData;
  for (const char* name = names; name && *name; name += std::strlen(name) + 1, data += 2)
    prototype->addNativeAccessorNamed(name, function, reinterpret_cast<void*>(data),
                                      reinterpret_cast<void*>(data + 1), 0);
  m_player->setCurrentSecurityContext(previous);
  prototype->m_objectFlags |= kHasNativeAccessorList;
  return true;
}

bool ScriptObject::defineArgumentsAccessor() {
  if (!m_player) return false;
  ScriptAtom getter;
  ScriptAtom setter;
  if (!m_player->argumentsAccessors(getter, setter)) return false;
  ScriptAtom name;
  internName(name, "arguments");
  return setVariable(name, ScriptAtom{}, 0) && addProperty(name, getter, setter, 0);
}

bool ScriptObject::watch(const ScriptAtom& name, const ScriptAtom& callback, const ScriptAtom& userData,
                         bool exact) {
  if (!m_player || !ScriptAtom::isNonEmptyName(name) || !isCallable(callback)) return false;
  ScriptAccessorRecord* record = recordOf(this, name, exact);
  record->setWatchCallback(callback);
  record->setWatchData(userData);
  if (ScriptProperty* property = findVariable(name)) property->addFlags(kHasAccessor, m_records);
  return true;
}

bool ScriptObject::unwatch(const ScriptAtom& name) {
  ScriptWatchHashTable* table = accessorTable();
  if (!table || !ScriptAtom::isNonEmptyName(name)) return false;
  const bool exact = m_player && m_player->exactNames();
  ScriptAccessorRecord* record = table->record(name, exact);
  if (!record || !isUndefined(record->getter)) return false;
  if (ScriptProperty* property = findVariable(name)) property->clearFlags(kHasAccessor);
  table->removeRecord(name, exact);
  return true;
}

void ScriptObject::removeAccessor(const ScriptAtom& name) {
  ScriptWatchHashTable* table = accessorTable();
  if (!table) return;
  const bool exact = m_player && m_player->exactNames();
  ScriptAccessorRecord* record = table->record(name, exact);
  if (!record) return;
  record->setGetter(ScriptAtom{});
  record->setSetter(ScriptAtom{});
  if (!isUndefined(record->watchCallback)) return;
  if (ScriptProperty* property = findVariable(name)) property->clearFlags(kHasAccessor);
  table->removeRecord(name, exact);
}

bool ScriptObject::enterCall(ScriptAccessorRecord* record, bool enter, bool byFlag) {
  if (enter) {
    if (record->busy || record->depth > kMaxCallDepth) return false;
    if (byFlag) record->busy = 1;
    else ++record->depth;
  } else if (byFlag) {
    record->busy = 0;
  } else if (record->depth > 0) {
    --record->depth;
  }
  return true;
}

void ScriptObject::callWatch(ScriptAccessorRecord* record, ScriptProperty* property, ScriptAtom& value,
                             bool newVariable) {
  if (!m_player || !record || !property) return;
  if (record->busy || record->depth > kMaxCallDepth) return;
  ScriptObject* function = functionObject(m_player, record->watchCallback);
  ClassicScriptCalls* calls = m_player->scriptCalls();
  if (!function || !calls) return;
  // The callback sees (name, old value, new value, watch data); counted
  // copies keep them alive whatever the callback deletes.
  ScriptAtom arguments[4];
  ScriptAtom name;
  property->nameAtom(name);
  ScriptAtom::assign(arguments[0], name);
  ScriptAtom::assign(arguments[1], property->valueAtom());
  if (newVariable && isUndefined(property->valueAtom())) {
    int32_t steps = 0;
    for (ScriptObject* p = getPrototype(); p; p = p->getPrototype()) {
      if (ScriptProperty* old = p->findVariable(name)) {
        ScriptAtom::assign(arguments[1], old->valueAtom());
        break;
      }
      if (++steps >= kPrototypeLimit) {
        m_player->abortScripts();
        break;
      }
    }
  }
  ScriptAtom::assign(arguments[2], value);
  ScriptAtom::assign(arguments[3], record->watchData);
  ScriptAtom result;
  // The callback may destroy this object: nothing of it is read afterwards.
  const bool byFlag = m_player->codeVersion() <= 6;
  enterCall(record, true, byFlag);
  calls->callFunction(this, function, arguments, 4, false, result);
  enterCall(record, false, byFlag);
  ScriptAtom::assign(value, result);
  ScriptAtom::setUndefined(result);
  for (ScriptAtom& argument : arguments) ScriptAtom::setUndefined(argument);
}

void ScriptObject::callWatchForProperty(ScriptProperty* property, ScriptAtom& value, bool newVariable) {
  if (!property) return;
  ScriptAtom name;
  property->nameAtom(name);
  callWatch(findAccessorRecord(name), property, value, newVariable);
}

bool ScriptObject::callSetter(ScriptAccessorRecord* record, const ScriptAtom& value) {
  ScriptObject* function = functionObject(m_player, record->setter);
  ClassicScriptCalls* calls = m_player->scriptCalls();
  const bool byFlag = m_player->codeVersion() <= 6;
  if (!function || !calls || !enterCall(record, true, byFlag)) return false;
  ScriptAtom argument;
  ScriptAtom::assign(argument, value);
  ScriptAtom result;
  // The setter may destroy this object: nothing of it is read afterwards.
  calls->callFunction(this, function, &argument, 1, true, result);
  enterCall(record, false, byFlag);
  ScriptAtom::setUndefined(result);
  ScriptAtom::setUndefined(argument);
  return true;
}

}  // namespace classic
