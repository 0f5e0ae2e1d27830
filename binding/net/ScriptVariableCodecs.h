// The player core's AMF0 codec bound to the script object that owns the
// data, so that script values (typed objects, XML documents, AMF3 values)
// travel through the classic layer unchanged. ScriptVariableInput and
// ScriptVariableOutput each are a TCScriptVariableParser and, over the
// codec's own buffer, an AMF3 and an AMF0 object reader or writer;
// ScriptVariableParserPtr makes the right codec for a caller (a plain one
// without an owner) and destroys it.
//
// Read hooks: marker 0x11 reads one AMF3 value when the owner's encoding is
// above 2 and one AMF0 value (its marker included) otherwise; 0x10 a typed
// object body through the AMF0 reader; 0x0F an XML document. The result
// comes back as a classic object of kind 39 standing for the script object
// (a primitive as its classic value). The write hook takes such an object
// and writes the script value: AMF0 below encoding 3, else 0x11 and AMF3.
//
// Invariants: no script exception leaves a hook: it is reported as
// uncaught with no target and the value becomes undefined; the codec goes
// on after the bytes consumed. The reader parts pull their bytes from the
// codec's buffer, so its position moves with them, and a short buffer is
// EOFError #2030 inside the hook. The codec's table of classic objects and
// the tables of the AMF0 and AMF3 parts are separate. A codec object lives
// in a pointer-scanned block of the collector held by the holder, a local
// of its caller, so the readers' and writers' tables are found by marking.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "binding/amf/ClassicObjectInput.h"
#include "binding/amf/ClassicObjectOutput.h"
#include "binding/amf/VelmoraObjectInput.h"
#include "binding/amf/VelmoraObjectOutput.h"

namespace velmora {

class PlayerToplevel;
class ScriptObject;
class String;

// The owner's objectEncoding: that of a NetConnection, NetStream or
// SharedObject (their getter), 3 for any other owner.
uint32_t ownerObjectEncoding(ScriptObject* owner);
// The pinned encoding, else the owner's.
inline uint32_t ownerObjectEncoding(ScriptObject* owner, uint32_t pinned) {
  return pinned != ~0u ? pinned : ownerObjectEncoding(owner);
}

// What the change writer reads of a script-side shared object: its
// encoding, its data object and its table of changed member names, each
// with a state word (bit 0: changed and not yet sent; 2 once written).
class SharedObjectChanges {
 public:
  virtual ~SharedObjectChanges() = default;
  virtual uint32_t objectEncoding() = 0;
  virtual Atom dataObject() = 0;
  virtual uint32_t changeCount() = 0;
  virtual String* changeName(uint32_t index) = 0;
  virtual uint32_t& changeState(uint32_t index) = 0;
};

// The encoding argument of the codec objects that asks ownerObjectEncoding
// at every hook; a caller that knows its owner's encoding may pin it.
inline constexpr uint32_t kOwnerEncoding = ~0u;

class ScriptVariableInput final : public classic::TCScriptVariableParser,
                                  public VelmoraObjectInput,
                                  public ClassicObjectInput {
 public:
  ScriptVariableInput(ScriptObject* owner, const uint8_t* data, size_t size, classic::AmfValueHost& host,
                      bool strictArrays, uint32_t encoding = kOwnerEncoding);
  ~ScriptVariableInput() override;

  ScriptObject* owner() const { return m_owner; }
  // The codec side (its readValue, not the object readers').
  classic::TCScriptVariableParser& codec() { return *this; }

  uint32_t available() override;
  void read(void* buffer, uint32_t count) override;
  Toplevel* toplevel() const override;
  CharsetCodePages& charsetCodePages() override { return m_codePages; }

 protected:
  void readVelmoraObject(classic::ScriptAtom& value) override;
  void serializeTypedObject(classic::ScriptAtom& value) override;
  void serializeXML(classic::ScriptAtom& value) override;

 private:
  // Runs the read at the frame boundary and stores its wrapped result.
  template <class Read>
  void readWrapped(classic::ScriptAtom& value, Read&& read);

  ScriptObject* m_owner;  // counted
  uint32_t m_encoding;
  CharsetCodePages m_codePages;
};

class ScriptVariableOutput final : public classic::TCScriptVariableParser,
                                   public VelmoraObjectOutput,
                                   public ClassicObjectOutput {
 public:
  ScriptVariableOutput(ScriptObject* owner, classic::AmfValueHost& host, bool strictArrays,
                       uint32_t encoding = kOwnerEncoding);
  ~ScriptVariableOutput() override;

  ScriptObject* owner() const { return m_owner; }
  classic::TCScriptVariableParser& codec() { return *this; }

  // Appends the changes of the script-side shared object (null: none) and
  // answers whether anything was written. Per changed member: 3, a u32
  // length, the name and the value, or 10, the length and the name for
  // undefined and null; functions are skipped and keep their state.
  bool writeSharedObjectChanges(SharedObjectChanges* sharedObject);

  void write(const void* buffer, uint32_t count) override;
  bool allowsStrictArrays() override { return m_strictArrays; }
  Toplevel* toplevel() const override;
  CharsetCodePages& charsetCodePages() override { return m_codePages; }

 protected:
  bool carriesVelmoraValue(classic::ScriptObject* object) override;
  void serializeVelmoraObject(classic::ScriptAtom& value) override;

 private:
  ScriptObject* m_owner;  // counted
  uint32_t m_encoding;
  bool m_strictArrays;
  CharsetCodePages m_codePages;
};

// The owning holder of one codec object, a local of its caller.
class ScriptVariableParserPtr {
 public:
  ScriptVariableParserPtr() = default;
  ~ScriptVariableParserPtr() { reset(); }
  ScriptVariableParserPtr(const ScriptVariableParserPtr&) = delete;
  ScriptVariableParserPtr& operator=(const ScriptVariableParserPtr&) = delete;

  // Over the bytes: a ScriptVariableInput bound to the owner, or a plain
  // codec when the owner is null. strictArrays is the codec's setting.
  static void makeReader(ScriptVariableParserPtr& holder, ScriptObject* owner, const uint8_t* data,
                         size_t length, classic::AmfValueHost& player, bool strictArrays);
  // Into a new, empty buffer, likewise.
  static void makeWriter(ScriptVariableParserPtr& holder, ScriptObject* owner, classic::AmfValueHost& player,
                         bool strictArrays);

  classic::TCScriptVariableParser* get() const { return m_parser; }
  classic::TCScriptVariableParser* operator->() const { return m_parser; }
  // The bound forms; null for a plain codec.
  ScriptVariableInput* input() const;
  ScriptVariableOutput* output() const;
  // Destroys the codec object; the holder is then empty.
  void reset();

 private:
  enum class Kind : uint8_t { kNone, kPlain, kInput, kOutput };
  template <class T, class... Args>
  void emplace(Kind kind, gc::GC* collector, Args&&... args);

  classic::TCScriptVariableParser* m_parser = nullptr;
  gc::GC* m_collector = nullptr;
  Kind m_kind = Kind::kNone;
};

}  // namespace velmora
