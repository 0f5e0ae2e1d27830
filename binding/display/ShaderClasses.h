// The native halves of plumo.display.Shader, ShaderData, ShaderInput and
// ShaderParameter. A Shader holds its data and a precision hint; the data
// takes the byte code from script and checks it for null only. No shader
// compiler is built: the hooks a shader's users ask (the blend shader, shader
// fills, filters and jobs) prepare nothing and answer that no compiled
// shader exists, so none of them has a program to run.
//
// Invariant: precision is 0 ("full") or 1 ("fast"); a refused hint leaves
// it unchanged.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

// The program and input descriptors a shader compiler would make; none
// exists in this system.
class CompiledShader;

class ShaderDataObject final : public PlayerScriptObject {
 public:
  ShaderDataObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~ShaderDataObject() override;

  // What a compiled shader is for: 1 for filters and jobs, 0 for blend
  // shaders and fills.
  enum ShaderUse : int32_t { kBlendOrFillUse = 0, kFilterOrJobUse = 1 };

  // The data hooks: the preparations do nothing; every compiled shader
  // asked for is none (counted when there is one).
  void prepareForBlend() {}
  void prepareForFill() {}
  void prepareForFilter() {}
  void prepareForJob(bool bitmapTarget) { (void)bitmapTarget; }
  CompiledShader* compiledShader(ShaderUse use, int32_t precision);
  CompiledShader* compiledShaderForFilterCopy();

  // ---- natives ----
  // TypeError #2007 naming "byteCode" for null; otherwise nothing.
  void setByteCode(ScriptObject* byteCode);

 private:
  gc::RCObject* m_reserved = nullptr;  // counted; never set in this system
};

class ShaderObject final : public PlayerScriptObject {
 public:
  ShaderObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~ShaderObject() override;

  enum Precision : uint8_t { kFullPrecision = 0, kFastPrecision = 1 };

  ShaderDataObject* data() const { return m_data; }
  // Counted store (the data accessors of script call it).
  void setData(ShaderDataObject* data);
  uint8_t precision() const { return m_precision; }

  // ---- natives ----
  // The data property: the ShaderData held (null before any), stored
  // counted; a value of another class stores null.
  ScriptObject* dataValue() { return m_data; }
  void setDataValue(ScriptObject* value) { setData(dynamic_cast<ShaderDataObject*>(value)); }
  String* precisionHint();
  // "full" or "fast"; ArgumentError #2004 for any other text.
  void setPrecisionHint(String* value);

 private:
  ShaderDataObject* m_data = nullptr;  // counted
  uint8_t m_precision = kFullPrecision;
};

class ShaderInputObject final : public PlayerScriptObject {
 public:
  ShaderInputObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~ShaderInputObject() override;

  // ---- natives ----
  // The input: a BitmapData, a ByteArray or a Vector.<Number>, stored
  // counted; anything else, null included, is ArgumentError #2004 and
  // leaves the input as it was.
  Atom input() const { return m_input ? m_input->asAtom() : kNullObjectAtom; }
  void setInput(Atom value);
  int32_t width() const { return m_width; }
  void setWidth(int32_t value) { m_width = value; }
  int32_t height() const { return m_height; }
  void setHeight(int32_t value) { m_height = value; }
  // What a compiled shader would say of the input; none is made, so 0.
  int32_t channels() const { return m_channels; }
  int32_t index() const { return m_index; }

 private:
  ScriptObject* m_input = nullptr;  // counted
  int32_t m_width = 0, m_height = 0, m_channels = 0, m_index = 0;
};

class ShaderParameterObject final : public PlayerScriptObject {
 public:
  ShaderParameterObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~ShaderParameterObject() override;

  // ---- natives ----
  // The value: an Array, stored counted (null stores null).
  ArrayObject* value() const { return m_value; }
  void setValue(ArrayObject* value);
  // What a compiled shader would say of the parameter; none is made, so the
  // type stays null and the index 0.
  String* type() const { return m_type; }
  int32_t index() const { return m_index; }

 private:
  String* m_type = nullptr;        // counted
  ArrayObject* m_value = nullptr;  // counted
  int32_t m_index = 0;
};

// The class objects make their instances; no fields of their own.
template <class Instance>
class ShaderFamilyClass : public PlayerClassClosure {
 public:
  explicit ShaderFamilyClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};

class ShaderClass final : public ShaderFamilyClass<ShaderObject> {
 public:
  using ShaderFamilyClass::ShaderFamilyClass;
};
class ShaderDataClass final : public ShaderFamilyClass<ShaderDataObject> {
 public:
  using ShaderFamilyClass::ShaderFamilyClass;
};
class ShaderInputClass final : public ShaderFamilyClass<ShaderInputObject> {
 public:
  using ShaderFamilyClass::ShaderFamilyClass;
};
class ShaderParameterClass final : public ShaderFamilyClass<ShaderParameterObject> {
 public:
  using ShaderFamilyClass::ShaderFamilyClass;
};

}  // namespace velmora
