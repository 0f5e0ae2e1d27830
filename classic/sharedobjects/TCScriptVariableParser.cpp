// The AMF0 routines, one per marker, each serving both directions by the
// buffer's mode.
#include "classic/sharedobjects/TCScriptVariableParser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "platform/threads/TimeServices.h"
#include "vm/core/values/AtomConversions.h"

namespace classic {

namespace {

// New C text of a string or name atom (its own code page, else UTF-8),
// freed at the end of the scope.
struct EncodedText {
  explicit EncodedText(const ScriptAtom& atom) : text(ScriptAtom::toEncodedTextCopy(atom)) {}
  ~EncodedText() { gc::freeIfNotNull(text); }
  EncodedText(const EncodedText&) = delete;
  EncodedText& operator=(const EncodedText&) = delete;
  // The view ends at the text's first zero byte, and must not be used after this struct has gone
  // out of scope and freed the text.
  std::string_view view() const { return text ? std::string_view(text) : std::string_view(); }
  char* text;
};

ScriptAtom objectAtomOf(ScriptObject* object) {
  ScriptAtom atom;
  atom.m_data = ScriptAtom::taggedWord(object, kAtomObject);
  return atom;
}

// The holder is needed because it decides whether the value is callable. The kind is tested first,
// so isCallable is asked about object atoms only.
bool isFunctionValue(ScriptObject* holder, const ScriptAtom& value) {
  return value.kind() == kAtomObject && holder->isCallable(value);
}

// The UTC offset field of a written date: minutes west of Greenwich, 0 east.
uint16_t dateZoneOf(double t) {
  const double minutes = dateTimezoneOffset(t);
  // An offset of 300 is written as 300, while -60 and NaN both become 0.
  return uint16_t(velmora::doubleToUint32(minutes < 0 || std::isnan(minutes) ? 0 : minutes));
}

}  // namespace

TCScriptVariableParser::TCScriptVariableParser(const uint8_t* data, size_t size, AmfValueHost& host,
                                               bool allowStrictArrays)
    : m_buffer(data, TCBuffer::byteCount(size)), m_host(host), m_allowStrictArrays(allowStrictArrays) {}

TCScriptVariableParser::TCScriptVariableParser(AmfValueHost& host, bool allowStrictArrays)
    : m_host(host), m_allowStrictArrays(allowStrictArrays) {}

// Objects met while writing carry their table index, so the table must be cleared here even if the
// caller never asked for it; otherwise they would keep an index into a table that is gone.
TCScriptVariableParser::~TCScriptVariableParser() { clearReferences(); }

// --- the reference table ---

void TCScriptVariableParser::clearReferences() {
  for (int32_t i = 0; i < m_count; ++i) {
    ScriptObject* object = m_table[i];
    if (!object) continue;
    // An object's index is reset only if it still names this slot, so an index set since for
    // another slot is left alone.
    if (writing() && object->nativeIndex() == i) object->setNativeIndex(-1);
    // The slot is emptied before the count drops, so the table never points at an object that the
    // decrement may have destroyed.
    m_table[i] = nullptr;
    gc::rcDecrement(object);
  }
  // The root covers the table's memory, so it has to go before that memory is freed.
  m_tableRoot.reset();
  gc::freeIfNotNull(m_table);
  m_table = nullptr;
  m_count = 0;
  m_capacity = 0;
}

// Stores a counted reference at the index, growing the table by one step when needed. An index
// that is negative, or still out of range after one step, is ignored; enterReference moves up by
// one each time, so one step is enough for it.
void TCScriptVariableParser::setReference(ScriptObject* object, int32_t index) {
  if (index < 0) return;
  if (index >= m_capacity) {
    const int32_t capacity = m_capacity + kTableStep;
    if (index >= capacity) return;
    auto* grown =
        static_cast<ScriptObject**>(gc::systemNew(size_t(capacity) * sizeof(ScriptObject*), gc::kSystemZero));
    if (m_table) std::memcpy(grown, m_table, size_t(m_capacity) * sizeof(ScriptObject*));
    // The new table already holds the copied pointers when its root is made, and the old root is
    // dropped only afterwards. The objects are therefore rooted throughout, and the old memory is
    // freed once no root covers it.
    auto root =
        std::make_unique<gc::GCRoot>(m_host.services().gc(), grown, size_t(capacity) * sizeof(ScriptObject*));
    m_tableRoot = std::move(root);
    gc::freeIfNotNull(m_table);
    m_table = grown;
    m_capacity = capacity;
  }
  // Counting the new object up before the old one down keeps an object alive when it is stored
  // over itself.
  gc::rcIncrement(object);
  ScriptObject* old = m_table[index];
  m_table[index] = object;
  gc::rcDecrement(old);
}

// Gives the object the next index, starting from 0. When writing, the index is also noted on the
// object, so markerOf can recognise a repeat without searching the table.
void TCScriptVariableParser::enterReference(ScriptObject* object) {
  setReference(object, m_count);
  if (writing()) object->setNativeIndex(m_count);
  ++m_count;
}

ScriptObject* TCScriptVariableParser::reference(int32_t index) const {
  return index >= 0 && index < m_count ? m_table[index] : nullptr;
}

// Tells whether a strict array would lose something: a visible, non-function property whose name
// has any character but a digit. "12" passes, while "-1" and "name" do not. Hidden properties and
// functions are skipped because they are not written in either array form.
bool TCScriptVariableParser::hasNonIndexProperties(ScriptObject* object) {
  ScriptPropertyIterator it;
  it.init(object, false);
  while (ScriptProperty* record = it.next()) {
    if ((record->flags() & kDontEnumerate) || isFunctionValue(object, record->value)) continue;
    ScriptAtom name;
    record->nameAtom(name);
    EncodedText text(name);
    for (char c : text.view())
      if (c < '0' || c > '9') return true;
  }
  return false;
}

// --- names ---

bool TCScriptVariableParser::writeNameText(std::string_view text) {
  // The length field has 16 bits. A longer name is refused before anything is written, which lets
  // callers skip the property cleanly.
  if (text.size() > kMaxShortLength) return false;
  m_buffer.writeU16(uint16_t(text.size()));
  m_buffer.writeBytes(text.data(), TCBuffer::byteCount(text.size()));
  return true;
}

bool TCScriptVariableParser::writeName(const ScriptAtom& name) {
  EncodedText text(name);
  return writeNameText(text.view());
}

// A name cut short by the end of the data becomes the empty name; callers learn of the failure
// from the buffer.
void TCScriptVariableParser::readName(ScriptAtom& out) {
  const uint16_t length = m_buffer.readU16();
  const uint8_t* bytes = m_buffer.readBytes(TCBuffer::byteCount(length));
  const std::string text = bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
  m_host.nameAtom(out, text.c_str());
}

// --- entry points ---

int32_t TCScriptVariableParser::writeValue(ScriptAtom& value, bool clearReferencesAfter) {
  const int32_t marker = serializeVariable(value, nullptr);
  // A caller that passes false keeps the table, so a later value can refer back to objects of this
  // one.
  if (clearReferencesAfter) clearReferences();
  return marker;
}

int32_t TCScriptVariableParser::readValue(ScriptAtom& value, bool clearReferencesAfter) {
  // The direction comes from the buffer's mode in serializeVariable, not from the method called,
  // so both entry points share one path.
  return writeValue(value, clearReferencesAfter);
}

int32_t TCScriptVariableParser::serializeNamedVariable(ScriptAtom& value, ScriptAtom& name,
                                                       bool clearReferencesAfter) {
  const int32_t marker = serializeVariable(value, &name);
  if (clearReferencesAfter) clearReferences();
  return marker;
}

int32_t TCScriptVariableParser::serializeVariable(ScriptAtom& value, ScriptAtom* name) {
  return writing() ? writeVariable(value, name) : readVariable(value, name);
}

// --- writing ---

const char* TCScriptVariableParser::registeredClassOf(ScriptObject* object) {
  ScriptProperty* record = object->findVariableNamed("constructor");
  // The fallback is used both when "constructor" is missing and when it holds something other than
  // a function.
  if (!record || !isFunctionValue(object, record->value))
    record = object->findVariableNamed("__constructor__");
  if (!record || !isFunctionValue(object, record->value)) return nullptr;
  const char* className = objectOfAtom(record->value)->registeredClassName();
  // A name counts only while the host still has a class registered under it; otherwise the object
  // is written as a plain one.
  return className && m_host.registeredClass(className) ? className : nullptr;
}

// Chooses the marker without writing anything. `object` is set for object values only and stays
// null for the rest, which writeVariable relies on for its depth check.
int32_t TCScriptVariableParser::markerOf(const ScriptAtom& value, ScriptObject*& object) {
  object = nullptr;
  switch (value.kind()) {
    case kAtomInteger:
    case kAtomNumber:
      return kAmfNumber;
    case kAtomUndefined:
    case kAtomHandle:
      return kAmfUndefined;
    case kAtomNull:
      return kAmfNull;
    case kAtomFalse:
      return kAmfBoolean;
    case kAtomString:
    case kAtomName: {
      EncodedText text(value);
      // The limit applies to the encoded bytes, not to characters, because the length field counts
      // bytes.
      return text.view().size() > kMaxShortLength ? kAmfLongString : kAmfString;
    }
    case kAtomObject:
      break;
    default:
      return kAmfUnsupported;
  }
  object = objectOfAtom(value);
  if (!object) return kAmfUndefined;
  const int32_t index = object->nativeIndex();
  // The noted index may belong to another parser's table, so it is trusted only if this table
  // holds the same object there. An index too large for the 16-bit reference field is refused.
  if (index >= 0 && reference(index) == object)
    return index > int32_t(kMaxShortLength) ? kRefused : kAmfReference;
  if (carriesVelmoraValue(object)) return kAmfAvmPlusObject;
  if (m_host.isXMLDocument(object)) return kAmfXMLDocument;
  switch (object->kind()) {
    case ScriptObject::kArrayKind:
      // A strict array stores values by position only, so an array with named properties takes the
      // ECMA form, which stores names.
      return m_allowStrictArrays && !hasNonIndexProperties(object) ? kAmfStrictArray : kAmfEcmaArray;
    case kDateObjectKind:
      return kAmfDate;
    case 0:
      break;
    default:
      return kAmfUnsupported;
  }
  const char* className = registeredClassOf(object);
  if (!className) return kAmfObject;
  // The length is checked here because writeObject does not look at the result of writing the
  // class name.
  return std::strlen(className) > kMaxShortLength ? kRefused : kAmfTypedObject;
}

// Returns the marker written, or kRefused with no bytes added for this value or its name.
// Containers can therefore leave out a refused property or put another value in its place.
int32_t TCScriptVariableParser::writeVariable(const ScriptAtom& value, const ScriptAtom* name) {
  ScriptObject* object = nullptr;
  const int32_t marker = markerOf(value, object);
  if (marker == kRefused) return kRefused;
  // A reference has no body to descend into, so it is allowed at any depth. Unlike the other
  // refusals, this one marks the buffer as failed, which ends the loops of all enclosing objects.
  if (object && marker != kAmfReference && m_depth >= kMaxDepth) {
    m_buffer.setWriteFailed();
    return kRefused;
  }
  // The name precedes the marker, the order in which readVariable takes them.
  if (name && !writeName(*name)) return kRefused;
  // This case returns before the marker byte below is written.
  if (marker == kAmfAvmPlusObject) {
    ScriptAtom held = value;
    serializeVelmoraObject(held);
    return marker;
  }
  m_buffer.writeU8(uint8_t(marker));
  switch (marker) {
    case kAmfNumber:
      // Integers are widened first, so 5 goes out as the bits of 5.0, 0x4014000000000000.
      m_buffer.writeU64(std::bit_cast<uint64_t>(double(value.numberValue())));
      break;
    case kAmfBoolean:
      m_buffer.writeU8(value.booleanValue() ? 1 : 0);
      break;
    case kAmfString:
    case kAmfLongString:
      writeString(value, marker == kAmfLongString);
      break;
    case kAmfReference:
      m_buffer.writeU16(uint16_t(object->nativeIndex()));
      break;
    case kAmfDate: {
      double t = 0;
      dateValueOf(object, t);
      m_buffer.writeU64(std::bit_cast<uint64_t>(double(t)));
      m_buffer.writeU16(dateZoneOf(t));
      break;
    }
    case kAmfXMLDocument: {
      ScriptAtom held = value;
      serializeXML(held);
      break;
    }
    case kAmfTypedObject: {
      ScriptAtom held = value;
      serializeTypedObject(held);
      break;
    }
    case kAmfObject:
    case kAmfEcmaArray:
    case kAmfStrictArray:
      writeObject(object, uint8_t(marker));
      break;
    default:
      break;  // undefined, null, unsupported: no body
  }
  return marker;
}

void TCScriptVariableParser::writeString(const ScriptAtom& value, bool longForm) {
  EncodedText text(value);
  const std::string_view bytes = text.view();
  if (longForm) m_buffer.writeU32(uint32_t(bytes.size()));
  else m_buffer.writeU16(uint16_t(bytes.size()));
  m_buffer.writeBytes(bytes.data(), TCBuffer::byteCount(bytes.size()));
}

void TCScriptVariableParser::serializeTypedObject(ScriptAtom& value) {
  if (writing()) writeObject(objectOfAtom(value), kAmfTypedObject);
  else readObject(value, kAmfTypedObject);
}

void TCScriptVariableParser::serializeXML(ScriptAtom& value) {
  if (writing()) {
    ScriptObject* document = objectOfAtom(value);
    enterReference(document);
    std::string text;
    m_host.xmlText(document, text);
    m_buffer.writeU32(uint32_t(text.size()));
    m_buffer.writeBytes(text.data(), TCBuffer::byteCount(text.size()));
    return;
  }
  ScriptObject* document = m_host.newPlainObject();
  // The value receives the object before the constructor and the parser run, so when the text is
  // cut short the caller is left with an XML object into which nothing was parsed.
  ScriptAtom::setObject(value, document, m_host.services());
  m_host.runGlobalConstructor("XML", document);
  const uint32_t length = m_buffer.readU32();
  const uint8_t* bytes = m_buffer.readBytes(TCBuffer::byteCount(length));
  if (!bytes) return;
  const std::string text(reinterpret_cast<const char*>(bytes), length);
  m_host.parseXML(document, text.c_str());
}

void TCScriptVariableParser::writeObject(ScriptObject* object, uint8_t marker) {
  ++m_depth;
  // The object is entered before its contents, so a property that leads back to it is written as a
  // reference instead of being descended into again.
  enterReference(object);
  const bool array = marker == kAmfEcmaArray || marker == kAmfStrictArray;
  const int32_t length = array ? object->getLength() : 0;
  if (array) m_buffer.writeU32(uint32_t(length));
  // The class name is looked up again and must be found: markerOf picks this marker only for an
  // object with a registered class.
  if (marker == kAmfTypedObject) writeNameText(registeredClassOf(object));
  if (marker == kAmfStrictArray) {
    // The count written above tells the reader where a strict array ends. The other forms end with
    // an empty name and the end marker.
    writeStrictElements(object, length);
  } else {
    writeProperties(object);
    m_buffer.writeU16(0);
    m_buffer.writeU8(kAmfObjectEnd);
  }
  --m_depth;
}

// Writes exactly one value per index, since the reader numbers the elements by position. With
// length 3 and only element 1 set, the output is undefined, the value, undefined.
void TCScriptVariableParser::writeStrictElements(ScriptObject* object, int32_t length) {
  for (int32_t i = 0; i < length && !m_buffer.failed(); ++i) {
    ScriptAtom name;
    m_host.services().indexName(name, i);
    ScriptProperty* record = object->findVariable(name);
    if (!record || (record->flags() & kDontEnumerate) || isFunctionValue(object, record->value)) {
      m_buffer.writeU8(kAmfUndefined);
      continue;
    }
    ScriptAtom element = record->value;
    // A refused element has written nothing, so an undefined marker fills its place and the later
    // elements keep their indexes.
    if (writeVariable(element, nullptr) == kRefused) m_buffer.writeU8(kAmfUndefined);
  }
}

void TCScriptVariableParser::writeProperties(ScriptObject* object) {
  // An own property hides an inherited one of the same (interned) name.
  std::unordered_set<const StringRep16*> written;
  written.reserve(16);
  int32_t links = 0;
  // The limit on links ends the walk even if the prototype chain is a loop.
  for (ScriptObject* on = object; on && links < ScriptObject::kPrototypeLimit && !m_buffer.failed();
       on = on->prototypeLink(), ++links) {
    ScriptPropertyIterator it;
    it.init(on, false);
    while (ScriptProperty* record = it.next()) {
      if (m_buffer.failed()) return;
      if ((record->flags() & kDontEnumerate) || isFunctionValue(on, record->value)) continue;
      // The set compares pointers, which is enough because equal names share one interned string.
      if (!written.insert(record->nameString()).second) continue;
      ScriptAtom name;
      record->nameAtom(name);
      ScriptAtom element = record->value;
      // The result can be ignored: a refused property has left no bytes, so it is simply missing
      // from the output.
      writeVariable(element, &name);
    }
  }
}

// Writes one event per changed property: a type byte, a u32 length and the body. A null or
// undefined value becomes a removal, which carries only the name. Returns whether any event was
// written.
bool TCScriptVariableParser::writeSharedObjectChanges(ScriptObject* data, bool clearReferencesAfter) {
  constexpr uint8_t kChangeRequest = 3;
  constexpr uint8_t kRemoveRequest = 10;
  bool wrote = false;
  ScriptPropertyIterator it;
  it.init(data, false);
  while (ScriptProperty* record = it.next()) {
    if (m_buffer.failed()) break;
    const ScriptAtom& value = record->value;
    const bool removal = value.kind() == kAtomUndefined || value.kind() == kAtomNull;
    // A hidden property is passed over unless it is undefined, in which case it still goes out as
    // a removal.
    if ((record->flags() & kDontEnumerate) && value.kind() != kAtomUndefined) continue;
    if (isFunctionValue(data, value)) continue;
    const uint8_t state = record->statusBits();
    // Only a property with bit 0 set and bit 1 clear is written: state 1 qualifies, while 0, 2 and
    // 3 are skipped.
    if ((state & 2) || !(state & 1)) continue;
    const int32_t start = m_buffer.position();
    m_buffer.writeU8(removal ? kRemoveRequest : kChangeRequest);
    m_buffer.writeU32(0);
    ScriptAtom name;
    record->nameAtom(name);
    bool refused = false;
    if (removal) {
      refused = !writeName(name);
    } else {
      ScriptAtom element = value;
      refused = writeVariable(element, &name) == kRefused;
    }
    if (refused) {
      // Goes back to the start of the event, so the next one overwrites its header. The status
      // bits stay as they were, leaving the change pending.
      m_buffer.setPosition(start);
      continue;
    }
    const int32_t end = m_buffer.position();
    m_buffer.setPosition(start + 1);
    // The 5 is the type byte plus the length field: an event from 0 to 20 has a body of 15. The
    // position then returns to the end for the next event.
    m_buffer.writeU32(uint32_t(end - start - 5));
    m_buffer.setPosition(end);
    record->setStatusBits(2, data->m_records);
    wrote = true;
    // Clearing after each event makes its references start from 0 again, so that it can be read on
    // its own.
    if (clearReferencesAfter) clearReferences();
  }
  return wrote;
}

// --- reading ---

int32_t TCScriptVariableParser::readVariable(ScriptAtom& value, ScriptAtom* name) {
  if (name) readName(*name);
  const uint8_t marker = m_buffer.readU8();
  // On failure the value is left untouched and the marker means nothing, so callers check the
  // buffer before using either.
  if (m_buffer.failed()) return marker;
  ClassicPlayerServices& services = m_host.services();
  switch (marker) {
    case kAmfNumber: {
      const double number = std::bit_cast<double>(m_buffer.readU64());
      ScriptAtom::setNumber(value, number, services);
      break;
    }
    case kAmfBoolean:
      ScriptAtom::setBoolean(value, m_buffer.readU8() != 0);
      break;
    case kAmfString:
    case kAmfMovieClip:
      readString(value, m_buffer.readU16());
      break;
    case kAmfLongString:
      readString(value, m_buffer.readU32());
      break;
    case kAmfNull:
      ScriptAtom::setNull(value);
      break;
    case kAmfUndefined:
    case kAmfUnsupported:
      ScriptAtom::setUndefined(value);
      break;
    case kAmfReference: {
      // An index that has not been entered yields null, and the value becomes undefined.
      ScriptObject* object = reference(m_buffer.readU16());
      if (object) ScriptAtom::setObject(value, object, services);
      else ScriptAtom::setUndefined(value);
      break;
    }
    case kAmfDate: {
      const double t = std::bit_cast<double>(m_buffer.readU64());
      m_buffer.readU16();  // the writer's zone: the reader's own applies
      if (m_buffer.failed()) break;
      ScriptAtom::setObject(value, m_host.newDate(t), services);
      break;
    }
    case kAmfXMLDocument:
      serializeXML(value);
      break;
    case kAmfTypedObject:
      serializeTypedObject(value);
      break;
    case kAmfAvmPlusObject:
      readVelmoraObject(value);
      break;
    case kAmfObject:
    case kAmfEcmaArray:
    case kAmfStrictArray:
      readObject(value, marker);
      break;
    default:
      // The end marker also arrives here; returning it is what stops the property loop in
      // readObject.
      break;  // record sets and unknown markers: nothing read
  }
  return marker;
}

void TCScriptVariableParser::readString(ScriptAtom& value, size_t length) {
  const uint8_t* bytes = m_buffer.readBytes(TCBuffer::byteCount(length));
  // The string is built only after readBytes has found the bytes, so a false length in the data
  // cannot cause a large allocation.
  const std::string text = bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
  ScriptAtom::setUndefined(value);
  ScriptAtom::initStringFromText(value, m_host.services(), text.c_str(), m_host.movieVersion());
}

void TCScriptVariableParser::readObject(ScriptAtom& value, uint8_t marker) {
  // Limits the recursion that nested data can cause. The underflow flag also stops the loops of
  // all enclosing objects.
  if (m_depth >= kMaxDepth) {
    m_buffer.setUnderflow();
    return;
  }
  ClassicPlayerServices& services = m_host.services();
  ScriptObject* object = nullptr;
  ScriptObject* constructor = nullptr;
  uint32_t length = 0;
  if (marker == kAmfObject || marker == kAmfTypedObject) {
    object = m_host.newPlainObject();
    ScriptAtom::setObject(value, object, services);
    if (marker == kAmfTypedObject) {
      const uint16_t size = m_buffer.readU16();
      const uint8_t* bytes = m_buffer.readBytes(TCBuffer::byteCount(size));
      const std::string text =
          bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
      // An empty or unregistered class name leaves the constructor null, and the object is then
      // filled like a plain one.
      constructor = text.empty() ? nullptr : m_host.registeredClass(text.c_str());
    }
    if (constructor) {
      // The class links are hidden, so writeProperties skips them if the object is written again.
      object->setVariableNamed("constructor", objectAtomOf(constructor), kDontEnumerate | kDontDelete);
      ScriptProperty* prototype = constructor->findVariableNamed("prototype");
      if (prototype && objectOfAtom(prototype->value))
        object->setVariableNamed("__proto__", prototype->value, kDontEnumerate | kDontDelete);
    } else if (marker == kAmfObject || m_host.movieVersion() > 7) {
      m_host.runGlobalConstructor("Object", object);
    }
  } else {
    object = m_host.newArray();
    ScriptAtom::setObject(value, object, services);
    length = m_buffer.readU32();
    // The length is unsigned in the data but signed here: 4294967295 is capped to 2147483647.
    object->setLength(int32_t(std::min<uint32_t>(length, INT32_MAX)), true);
  }
  ++m_depth;
  // Entering the object before its contents are read lets a reference inside them resolve to the
  // object itself.
  enterReference(object);
  if (marker == kAmfStrictArray) {
    // The length alone does not drive the loop: it stops once the data runs out, and the INT32_MAX
    // bound keeps the index cast below from turning negative.
    for (uint32_t i = 0; i < length && i <= uint32_t(INT32_MAX) && !m_buffer.failed(); ++i) {
      HeldAtom element;
      readVariable(element.atom, nullptr);
      if (m_buffer.failed()) break;
      ScriptAtom name;
      services.indexName(name, int32_t(i));
      object->setVariable(name, element.atom, 0);
    }
  } else {
    // An ECMA array is read by this loop too, up to the end marker; its stored length does not
    // limit the number of properties.
    while (!m_buffer.failed()) {
      HeldAtom element;
      ScriptAtom name;
      const int32_t read = readVariable(element.atom, &name);
      if (m_buffer.failed() || read == kAmfObjectEnd) break;
      if (isStringKind(name)) object->setVariable(name, element.atom, 0);
    }
  }
  --m_depth;
  // The constructor runs last so that it sees the properties already set, and it is not run on an
  // object whose data was cut short.
  if (constructor && !m_buffer.failed()) m_host.callConstructor(constructor, object);
}

}  // namespace classic
