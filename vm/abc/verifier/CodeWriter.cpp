// The verify-all stage: what a verified method creates is queued with the
// core, which verifies it when it drains its queues.
#include "vm/abc/verifier/CodeWriter.h"

#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/verifier/OpcodeInfo.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

void VerifyallWriter::emitOp(FrameState* s, const uint8_t* pc, uint32_t op, Traits* type) {
  if (op == OP_newactivation) core->enqueueTraits(type);
  next->emitOp(s, pc, op, type);
}

void VerifyallWriter::emitOpWithOperand(FrameState* s, const uint8_t* pc, uint32_t op, uint32_t operand,
                                        Traits* type) {
  if (op == OP_newclass && type) {
    core->enqueueTraits(type);
    core->enqueueTraits(type->itraits);
  } else if (op == OP_newfunction) {
    PoolObject* pool = method->pool();
    if (operand < pool->methods.length()) core->enqueueFunction(pool->methods[operand]);
    core->enqueueTraits(type);
  }
  next->emitOpWithOperand(s, pc, op, operand, type);
}

}  // namespace velmora
