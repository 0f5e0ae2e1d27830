// TCScriptVariableParser: the AMF0 codec of classic values. One instance
// either writes values into its owned buffer or reads them from the
// caller's bytes; the mode is fixed at construction and the same routines
// serve both directions. Objects met before are exchanged as references to
// their place in the reference table.
//
// Invariants: while writing, an object in the table carries its table index
// as its native index (-1 outside the table) and is written as a reference
// only when the table's entry at that index is the object itself. Every
// table entry holds a counted reference, and the table is a root while it
// exists. Reading never allocates for a length it has not found bytes for,
// stops every loop once the buffer's error flag is set, and refuses nesting
// deeper than kMaxDepth. Names and class names over 65535 bytes and
// references past index 65535 are refused when writing: nothing of that
// value is written and the routine answers kRefused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "media/messages/AmfMarkers.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/values/ScriptAtom.h"
#include "media/messages/TCBuffer.h"

namespace gc {
class GCRoot;
}

namespace classic {

using net::TCBuffer;
using enum net::AmfMarker;
class ScriptObject;

class TCScriptVariableParser {
 public:
  static constexpr int32_t kTableStep = 1024;
  static constexpr int32_t kMaxDepth = 256;
  static constexpr uint32_t kMaxShortLength = 65535;
  // What a write answers for a value it refused.
  static constexpr int32_t kRefused = -1;

  // Reading mode over size bytes at data.
  TCScriptVariableParser(const uint8_t* data, size_t size, AmfValueHost& host, bool allowStrictArrays);
  // Writing mode.
  TCScriptVariableParser(AmfValueHost& host, bool allowStrictArrays);
  virtual ~TCScriptVariableParser();
  TCScriptVariableParser(const TCScriptVariableParser&) = delete;
  TCScriptVariableParser& operator=(const TCScriptVariableParser&) = delete;

  TCBuffer& buffer() { return m_buffer; }
  bool writing() const { return m_buffer.ownsData(); }

  // One value without a name; `value` is an owned atom, replaced when
  // reading. The marker, or kRefused.
  int32_t writeValue(ScriptAtom& value, bool clearReferencesAfter);
  int32_t readValue(ScriptAtom& value, bool clearReferencesAfter);
  // One value with its name (`name` an owned atom, set when reading).
  int32_t serializeNamedVariable(ScriptAtom& value, ScriptAtom& name, bool clearReferencesAfter);
  // The core routine; name null: no name.
  int32_t serializeVariable(ScriptAtom& value, ScriptAtom* name);

  // The change events of a shared object's data object, for each property
  // changed here and not in flight: type 3 with its name and value, or 10
  // with the name alone for null and undefined (a removal), each as a u8
  // type, a u32 length and the payload. Each written property's sync state
  // becomes 2 (sent). With clearReferencesAfter the table is cleared after
  // each event. True when one was written.
  bool writeSharedObjectChanges(ScriptObject* data, bool clearReferencesAfter);

  // Every entry's object leaves the table (native index -1 when writing)
  // and its count is dropped; the table is freed.
  void clearReferences();
  // Stores a counted reference at index, growing the table by kTableStep
  // when index is not below the capacity. The caller counts the entry in.
  void setReference(ScriptObject* object, int32_t index);
  // Enters the object at the next index (its native index too when writing).
  void enterReference(ScriptObject* object);
  int32_t referenceCount() const { return m_count; }
  ScriptObject* reference(int32_t index) const;
  // Some own enumerable non-function property has a name with a character
  // outside 0-9.
  bool hasNonIndexProperties(ScriptObject* object);

  // A u16-length name: written from a name atom's text (false, nothing
  // written, when longer than 65535 bytes), read into a name atom.
  bool writeName(const ScriptAtom& name);
  bool writeNameText(std::string_view text);
  void readName(ScriptAtom& out);

 protected:
  // Marker 17: empty here, so a newer-VM value writes nothing after its name.
  virtual void serializeVelmoraObject(ScriptAtom&) {}
  // Marker 17 read: nothing here, so the value is left as it was and no
  // further byte is consumed.
  virtual void readVelmoraObject(ScriptAtom&) {}
  // Whether the object stands for a value of the newer VM (written through
  // serializeVelmoraObject); the host decides here.
  virtual bool carriesVelmoraValue(ScriptObject* object) { return m_host.isVelmoraObject(object); }
  virtual void serializeTypedObject(ScriptAtom& value);
  virtual void serializeXML(ScriptAtom& value);

  AmfValueHost& host() { return m_host; }

 private:
  int32_t writeVariable(const ScriptAtom& value, const ScriptAtom* name);
  int32_t readVariable(ScriptAtom& value, ScriptAtom* name);
  // The marker a value is written with; kRefused for a reference past
  // 65535 and for a typed object whose class name is too long.
  int32_t markerOf(const ScriptAtom& value, ScriptObject*& object);
  void writeString(const ScriptAtom& value, bool longForm);
  void readString(ScriptAtom& value, size_t length);
  void writeObject(ScriptObject* object, uint8_t marker);
  void readObject(ScriptAtom& value, uint8_t marker);
  void writeStrictElements(ScriptObject* object, int32_t length);
  void writeProperties(ScriptObject* object);
  // The registered constructor's class name of a plain object; null when
  // it has none.
  const char* registeredClassOf(ScriptObject* object);

  TCBuffer m_buffer;
  AmfValueHost& m_host;
  bool m_allowStrictArrays;
  ScriptObject** m_table = nullptr;  // systemNew, zeroed, rooted
  std::unique_ptr<gc::GCRoot> m_tableRoot;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  int32_t m_depth = 0;
};

}  // namespace classic
