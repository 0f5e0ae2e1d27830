// The array-like operations of classic objects (elements named by decimal
// indexes with a "length" variable) and the stores by C-text name (see
// ScriptObject.h).
//
// Element loops count in 64 bits, so lengths near the 32-bit limit cannot
// wrap; a length cut deletes only the elements that exist.
#include <algorithm>
#include <string>
#include <vector>

#include "classic/values/ClassicSeams.h"
#include "classic/values/ScriptNameHashTable.h"
#include "classic/values/ScriptObject.h"
#include "gc/collector/GC.h"

namespace classic {

namespace {

constexpr uint32_t kLengthAttributes = kDontEnumerate | kDontDelete;

bool inIndexRange(int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }

int32_t clampIndex(int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }

}  // namespace

void ScriptObject::internName(ScriptAtom& out, const char* text) {
  m_player->internStringRep16(out, newStringRep16(*m_player, text, m_player->activeVersion()));
}

void ScriptObject::indexName(ScriptAtom& out, int32_t index) { m_player->indexName(out, index); }

int32_t ScriptObject::getLength() {
  if (!m_player) return 0;
  ScriptAtom name;
  internName(name, "length");
  ScriptProperty* record = findVariable(name);
  return record ? atomInt32(record->valueAtom()) : 0;
}

void ScriptObject::getElement(int32_t index, ScriptAtom& out) {
  if (!m_player || index < 0 || index >= getLength()) return;
  ScriptAtom name;
  indexName(name, index);
  if (ScriptProperty* record = findVariable(name)) ScriptAtom::assign(out, record->valueAtom());
}

void ScriptObject::setElement(int32_t index, const ScriptAtom& value) {
  if (!m_player) return;
  ScriptAtom name;
  indexName(name, index);
  deleteVariable(name);
  setVariable(name, value, 0);
}

void ScriptObject::moveElement(int32_t from, int32_t to) {
  if (!m_player) return;
  ScriptAtom fromName;
  ScriptAtom toName;
  indexName(fromName, from);
  indexName(toName, to);
  ScriptAtom value;
  if (ScriptProperty* record = findVariableExact(fromName)) ScriptAtom::assign(value, record->valueAtom());
  int32_t position = 0;
  if (m_indexTable && m_recordsInUse < m_recordCapacity && !getScriptThread()) {
    if (m_indexTable->lookupIndex(m_records, toName, &position, true) &&
        !(m_records[position].flags() & kDontDelete)) {
      if (m_records[position].flags() & kHasAccessor) removeAccessor(toName);
      // The element moves to the end of the order under the same name.
      const int32_t end = m_recordsInUse++;
      storeNameWord(m_records[end], reinterpret_cast<uintptr_t>(ScriptNameHashTable::nameOfAtom(toName)));
      ScriptAtom::setInObject(gc::GC::gcOf(this), m_records, m_records[end].valueAtom(), value);
      m_indexTable->slot(m_indexTable->probe(m_records, ScriptNameHashTable::nameOfAtom(toName), true)) = end;
      gc::GC::gcOf(this)->writeBarrierOn(m_records);
      m_records[position].clear();
      if (m_lastFound == &m_records[position]) m_lastFound = m_records;
    } else {
      setVariable(toName, value, 0);
    }
  } else {
    deleteVariable(toName);
    setVariable(toName, value, 0);
  }
  ScriptAtom::setUndefined(value);
}

void ScriptObject::deleteElement(int32_t index, bool sharedKind) {
  ScriptAtom name;
  indexName(name, index);
  ClassicSharedData* shared = m_player->sharedData();
  if (sharedKind && shared) shared->deleteSharedElement(this, name);
  else deleteVariable(name);
}

void ScriptObject::shiftElements(int32_t distance) {
  if (!m_player || !m_player->objectReachable(this, 1)) return;
  const int64_t length = getLength();
  if (length == 0 || distance == 0) return;
  const bool shared = m_kind == kSharedDataKind || hasSharedObjects();
  if (distance < 0) {
    const int64_t drop = -int64_t(distance);
    if (shared)
      for (int64_t i = 0; i < drop && i < length; ++i) deleteElement(int32_t(i), true);
    for (int64_t j = drop; j < length; ++j) moveElement(int32_t(j), int32_t(j + distance));
    if (m_kind == kArrayKind) setLength(clampIndex(std::max<int64_t>(length + distance, 0)), true);
    return;
  }
  for (int64_t i = length - 1; i >= 0; --i)
    if (inIndexRange(i + distance)) moveElement(int32_t(i), int32_t(i + distance));
  for (int32_t i = 0; i < distance; ++i) setElement(i, ScriptAtom{});
  if (m_kind == kArrayKind) setLength(clampIndex(length + distance), true);
}

void ScriptObject::popValue(ScriptAtom& out) {
  if (!m_player) return;
  const int64_t length = getLength();
  if (length == 0 || !inIndexRange(length - 1)) return;
  const auto last = int32_t(length - 1);
  ScriptAtom name;
  indexName(name, last);
  if (ScriptProperty* record = findVariable(name)) ScriptAtom::assign(out, record->valueAtom());
  deleteElement(last, m_kind == kSharedDataKind || hasSharedObjects());
  if (m_kind == kArrayKind) setLength(last, true);
}

void ScriptObject::pushValue(const ScriptAtom& value, uint32_t flags) {
  if (!m_player) return;
  const int32_t length = getLength();
  ScriptAtom name;
  indexName(name, length);
  setVariable(name, value, flags);
  if (m_kind != kArrayKind) setLength(clampIndex(int64_t(length) + 1), true);
}

void ScriptObject::setLength(int32_t length, bool create) {
  if (!m_player) return;
  ScriptAtom name;
  internName(name, "length");
  ScriptAtom lengthAtom;
  ScriptAtom::setInt(lengthAtom, length, *m_player);
  ScriptProperty* record = findVariable(name);
  if (!record) {
    if (!create || !setVariable(name, lengthAtom, kLengthAttributes)) {
      ScriptAtom::setUndefined(lengthAtom);
      return;
    }
    record = findVariable(name);
    if (!record) return;
  }
  const ScriptAtom& held = record->valueAtom();
  int64_t old = 0;
  if (held.isInteger()) old = held.integerValue();
  else if (held.kind() == kAtomNumber)
    old = int64_t(std::clamp(held.numberValue(), double(INT32_MIN), double(INT32_MAX)));
  // A watch on "length" sees the new length; its result is not used.
  ScriptAtom watched;
  ScriptAtom::assign(watched, lengthAtom);
  callWatchForProperty(record, watched, false);
  ScriptAtom::setUndefined(watched);
  if (length != old) {
    if (m_kind == kArrayKind && length < old) {
      // Only the elements that exist, in ascending order: a huge old length
      // costs nothing.
      const int64_t first = std::max<int32_t>(length, 0);
      std::vector<int32_t> doomed;
      for (int32_t i = 0; i < m_recordsInUse; ++i) {
        const StringRep16* key = m_records[i].nameString();
        if (key && key->hasDecimalValue() && key->decimalValue() >= first && key->decimalValue() < old)
          doomed.push_back(key->decimalValue());
      }
      std::sort(doomed.begin(), doomed.end());
      doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
      const bool shared = hasSharedObjects();
      for (const int32_t element : doomed) deleteElement(element, shared);
    }
    // The calls and deletions may have moved or removed the record.
    if (ScriptProperty* current = findVariable(name))
      ScriptAtom::setInObject(gc::GC::gcOf(this), m_records, current->valueAtom(), lengthAtom);
  }
  ScriptAtom::setUndefined(lengthAtom);
}

ScriptProperty* ScriptObject::setVariableNamed(const char* name, const ScriptAtom& value, uint32_t flags) {
  if (!m_player) return nullptr;
  ScriptAtom atom;
  internName(atom, name);
  return setVariable(atom, value, flags);
}

bool ScriptObject::setBooleanNamed(const char* name, bool value) {
  ScriptAtom atom;
  ScriptAtom::initBoolean(atom, value ? 1 : 0);
  return setVariableNamed(name, atom, 0) != nullptr;
}

bool ScriptObject::setNumberNamed(const char* name, double value) {
  if (!m_player) return false;
  ScriptAtom atom;
  ScriptAtom::setNumber(atom, value, *m_player);
  const bool stored = setVariableNamed(name, atom, 0) != nullptr;
  ScriptAtom::setUndefined(atom);
  return stored;
}

bool ScriptObject::setStringVariable(const ScriptAtom& name, const char* text) {
  if (!m_player) return false;
  ScriptAtom value;
  ScriptAtom::setString(value, newStringRep16(*m_player, text ? text : "", m_player->codeVersion()));
  return setVariable(name, value, 0) != nullptr;
}

bool ScriptObject::setStringNamed(const char* name, const char* text) {
  if (!m_player) return false;
  ScriptAtom atom;
  internName(atom, name);
  return setStringVariable(atom, text);
}

void setBytesTotal(ScriptObject* dataTarget, int32_t bytes) {
  if (!dataTarget || !dataTarget->services()) return;
  ScriptAtom count;
  ScriptAtom::setInt(count, bytes < 0 ? 0 : bytes, *dataTarget->services());
  dataTarget->setVariableNamed("_bytesTotal", count, kDontEnumerate | kDontDelete);
  ScriptAtom::setUndefined(count);
}

void applyInitProperties(player::ScriptThread* thread, ScriptObject* timelineObject, ScriptObject* pending) {
  if (!thread || !timelineObject || !pending) return;
  ClassicPlayerServices* player = timelineObject->services();
  if (!player) return;
  ClassicDisplayProperties* display = player->displayProperties();
  ScriptPropertyIterator it;
  it.init(pending, false);
  while (ScriptProperty* record = it.next()) {
    if (record->flags() & kDontEnumerate) continue;
    ScriptAtom name;
    record->nameAtom(name);
    ScriptAtom value;
    ScriptAtom::assign(value, record->valueAtom());
    const int32_t index = display ? display->displayPropertyIndex(name) : -1;
    if (index >= 0) display->setDisplayPropertyValue(thread, index, value);
    else timelineObject->setVariable(name, value, 0);
    ScriptAtom::setUndefined(value);
  }
}

}  // namespace classic
