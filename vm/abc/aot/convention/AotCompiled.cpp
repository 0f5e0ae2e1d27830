// The out-of-line part of the compiled-method convention: linking the
// method-frame record, the null receiver, the stack check, barriered slot
// stores and pool decoding. Invariant: the record is linked before anything
// here can throw.
#include "vm/abc/aot/convention/AotCompiled.h"

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

// Carries a call from its block into a compiled function and serves the function while it runs.
// Word 0 of the block names the callee's MethodEnv; from it come the no-body test and the stack
// check, and the entry's adapter then makes the call. The function's own AotMethodFrame puts a
// record at the head of the core's chain until it returns. Slot stores pass through the
// collector's write barriers, and names and strings come from the pool of the environment's
// method.
void aotThrowNullReceiver(MethodEnv* env) {
  aotCheckNotNullAtom(env, 0);
  PLUMO_UNREACHABLE("a null atom always raises");
}

namespace {
// The check of aotStackCheck, inlined into every entry of compiled code.
inline void checkStack(MethodEnv* env) {
  AvmCore* core = env->method()->pool()->core;
  core->stackCheck(env);
  char probe;
  // The address of a local shows how deep the native stack is. The stack grows downwards, so an
  // address at or above the limit still has room.
  if (reinterpret_cast<uintptr_t>(&probe) >= core->stackLimit()) return;
  core->throwStackOverflow(env->toplevel());
}
}  // namespace

void aotStackCheck(MethodEnv* env) { checkStack(env); }

AotWord aotEnterCompiled(const AotMethodEntry& entry, const AotWord* block) {
  MethodEnv* env = reinterpret_cast<MethodEnv*>(uintptr_t(block[0]));
  // aotNoBodyStub does not return, so the stub's adapter, which would end the process, is not
  // reached from here.
  if (aotIsNoBody(entry)) aotNoBodyStub(env);
  checkStack(env);
  return entry.adapter(entry.function, block);
}

AotWord aotEnterCompiledAlt(const AotMethodEntry& entry, const AotWord* block) {
  return aotEnterCompiled(entry, block);
}

void aotNoBodyStub(MethodEnv* env) {
  throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
}

void aotNoBodyStubNumber(MethodEnv* env) { aotNoBodyStub(env); }

AotMethodFrame::AotMethodFrame(MethodEnv* env) : m_core(env->method()->pool()->core) {
  // The record is filled in before it becomes the head, so the chain leads from it to the caller's
  // record at once.
  m_record.next = m_core->currentMethodFrame;
  m_record.env = reinterpret_cast<uintptr_t>(env);
  m_core->currentMethodFrame = &m_record;
  // Runs last because it can throw. The record then stays linked, as no destructor runs for a
  // constructor that failed, and the catching exception frame puts its saved head back.
  aotStackCheckWith(m_core, env);
}

AotMethodFrame::~AotMethodFrame() {
  if (!m_core->unwindingScript) m_core->currentMethodFrame = m_record.next;
}

void aotSetSlotPointer(MethodEnv* env, void* object, uint32_t offset, const void* value) {
  gc::GC::writeBarrierRC(env->core()->gc(), object, static_cast<char*>(object) + offset, value);
}

void aotSetSlotAtom(MethodEnv* env, void* object, uint32_t offset, Atom value) {
  writeBarrierAtom(env->core()->gc(), object, reinterpret_cast<Atom*>(static_cast<char*>(object) + offset),
                   value);
}

void aotMultiname(MethodEnv* env, uint32_t index, Multiname& name) { name = aotNameEntry(env, index)->name; }

String* aotConstantString(MethodEnv* env, uint32_t index) { return env->method()->pool()->getString(index); }

Atom aotConstantStringAtom(MethodEnv* env, uint32_t index) {
  return reinterpret_cast<Atom>(aotConstantString(env, index)) | kStringType;
}

}  // namespace velmora
