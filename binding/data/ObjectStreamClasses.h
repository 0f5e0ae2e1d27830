// The script classes through which ActionScript takes part in AMF
// serialisation: plumo.utils.ObjectInput (class 301) and ObjectOutput (302),
// the views of the reader or writer that calls an externalizable object's
// readExternal or writeExternal; plumo.net.DynamicPropertyOutput (253), the
// output a custom dynamic-property writer writes members into; and
// plumo.net.ObjectEncoding (77), the encoding constants and the static
// dynamicPropertyWriter that the AMF writers consult.
//
// Invariant: a view's `stream` is a plain pointer to a reader or writer that
// lives on the native stack of the call the view was made for. It is set
// only by a StreamBinding, which clears it on every exit of that call, so a
// view a script keeps, or one it constructs itself, has no stream, and its
// natives throw Error #2037 instead of touching one.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class DataInput;
class DataOutput;
class ObjectOutput;
class String;
class VelmoraObjectInput;
class VelmoraObjectOutput;

// The bases of the three view classes: instances of the pair convention
// whose class only makes instances of its own type.
template <class Instance>
class StreamViewClass : public PlayerClassClosure {
 public:
  explicit StreamViewClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};

template <class Stream>
class StreamViewObject : public PlayerScriptObject {
 public:
  using StreamType = Stream;
  using PlayerScriptObject::PlayerScriptObject;
  ~StreamViewObject() override { stream = nullptr; }

  Stream* stream = nullptr;

 protected:
  // The stream, or Error #2037 when the view has none.
  Stream& live();
};

// Binds a view to its stream for the extent of one call.
template <class View>
class StreamBinding {
 public:
  StreamBinding(View* view, typename View::StreamType* stream) : m_view(view) { view->stream = stream; }
  ~StreamBinding() { m_view->stream = nullptr; }
  StreamBinding(const StreamBinding&) = delete;
  StreamBinding& operator=(const StreamBinding&) = delete;

 private:
  View* m_view;
};

class ObjectInputObject final : public StreamViewObject<VelmoraObjectInput> {
 public:
  using StreamViewObject::StreamViewObject;

  void readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  AotBool readBoolean();
  int32_t readByte();
  uint32_t readUnsignedByte();
  int32_t readShort();
  uint32_t readUnsignedShort();
  int32_t readInt();
  uint32_t readUnsignedInt();
  double readFloat();
  double readDouble();
  String* readMultiByte(uint32_t length, String* charSet);
  String* readUTF();
  String* readUTFBytes(uint32_t length);
  uint32_t bytesAvailable();
  // One AMF3 value through the reader at work, whose tables references
  // resolve against, whatever its objectEncoding.
  Atom readObject();
  uint32_t objectEncoding();
  void setObjectEncoding(uint32_t version);
  String* endian();
  void setEndian(String* type);
};

class ObjectOutputObject final : public StreamViewObject<VelmoraObjectOutput> {
 public:
  using StreamViewObject::StreamViewObject;

  void writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  void writeBoolean(AotBool value);
  void writeByte(int32_t value);
  void writeShort(int32_t value);
  void writeInt(int32_t value);
  void writeUnsignedInt(uint32_t value);
  void writeFloat(double value);
  void writeDouble(double value);
  void writeMultiByte(String* value, String* charSet);
  void writeUTF(String* value);
  void writeUTFBytes(String* value);
  // The value in AMF3 through the writer at work, sharing its tables,
  // whatever its objectEncoding.
  void writeObject(Atom value);
  uint32_t objectEncoding();
  void setObjectEncoding(uint32_t version);
  String* endian();
  void setEndian(String* type);
};

class DynamicPropertyOutputObject final : public StreamViewObject<ObjectOutput> {
 public:
  using StreamViewObject::StreamViewObject;

  // The name and value in the encoding of the writer at work.
  void writeDynamicProperty(String* name, Atom value);
};

class ObjectInputClass final : public StreamViewClass<ObjectInputObject> {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ObjectInput;
  using StreamViewClass::StreamViewClass;
};

class ObjectOutputClass final : public StreamViewClass<ObjectOutputObject> {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ObjectOutput;
  using StreamViewClass::StreamViewClass;
};

class DynamicPropertyOutputClass final : public StreamViewClass<DynamicPropertyOutputObject> {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::DynamicPropertyOutput;
  using StreamViewClass::StreamViewClass;
};

class ObjectEncodingClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ObjectEncoding;

  explicit ObjectEncodingClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~ObjectEncodingClass() override;

  // ArgumentError #2012 with the class's name.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The static accessors; the writer is a counted reference.
  ScriptObject* dynamicPropertyWriter() { return m_dynamicPropertyWriter; }
  void setDynamicPropertyWriter(ScriptObject* value);

 private:
  ScriptObject* m_dynamicPropertyWriter = nullptr;
};

}  // namespace velmora
