// The buffers' destructors, out of line so that each class has one home for
// its dispatch table. None of them frees the bytes.
#include "vm/abc/ScriptBuffer.h"

namespace velmora {

ScriptBufferImpl::~ScriptBufferImpl() = default;
ReadOnlyScriptBufferImpl::~ReadOnlyScriptBufferImpl() = default;
ConstDataScriptBufferImpl::~ConstDataScriptBufferImpl() = default;

}  // namespace velmora
