// The shader natives and the data hooks (see ShaderClasses.h).
#include "binding/display/ShaderClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

// The counted fields are raw pointers, so each destructor gives its references back by hand; a new
// counted field needs the same line.
ShaderDataObject::~ShaderDataObject() { gc::releaseRCPointer(&m_reserved); }

CompiledShader* ShaderDataObject::compiledShader(ShaderUse, int32_t) { return nullptr; }

CompiledShader* ShaderDataObject::compiledShaderForFilterCopy() { return nullptr; }

void ShaderDataObject::setByteCode(ScriptObject* byteCode) {
  // A non-null byte code is neither read nor kept, so this native never changes the object.
  if (!byteCode) static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, "byteCode");
}

ShaderObject::~ShaderObject() { gc::releaseRCPointer(&m_data); }

void ShaderObject::setData(ShaderDataObject* data) { gc::writeBarrierRC(&m_data, data); }

String* ShaderObject::precisionHint() {
  return core()->internLatin1(m_precision == kFullPrecision ? "full" : "fast");
}

void ShaderObject::setPrecisionHint(String* value) {
  // Null is tested before the comparison, so a null hint ends in the error branch just as unknown
  // text does. The member is written only in the two accepted branches.
  if (value && value->equalsLatin1("full")) {
    m_precision = kFullPrecision;
  } else if (value && value->equalsLatin1("fast")) {
    m_precision = kFastPrecision;
  } else {
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
  }
}

ShaderInputObject::~ShaderInputObject() { gc::releaseRCPointer(&m_input); }

void ShaderInputObject::setInput(Atom value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The order of the tests matters: the cast to ScriptObject in the last one is valid only for a
  // non-null object atom, which the first two establish. A number atom stops at the first test.
  const bool accepted = atomIsObject(value) && !atomIsNull(value) &&
                        (top->isInstanceOfClassId(value, p::cls::BitmapData) ||
                         top->isInstanceOfClassId(value, p::cls::ByteArray) ||
                         dynamic_cast<DoubleVectorObject*>(static_cast<ScriptObject*>(atomPtr(value))));
  // The store below relies on this throw not returning; otherwise a refused value would be cast
  // and counted as an object.
  if (!accepted) top->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
  gc::writeBarrierRC(&m_input, static_cast<ScriptObject*>(atomPtr(value)));
}

ShaderParameterObject::~ShaderParameterObject() {
  gc::releaseRCPointer(&m_type);
  gc::releaseRCPointer(&m_value);
}

void ShaderParameterObject::setValue(ArrayObject* value) { gc::writeBarrierRC(&m_value, value); }

}  // namespace velmora
