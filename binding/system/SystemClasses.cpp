// The static natives of System (see SystemClasses.h).
#include "binding/system/SystemClasses.h"

#include <cstdlib>
#include <string>

#include "gc/collector/GC.h"
#include "gc/heap/AddressArena.h"
#include "gc/heap/GCHeap.h"
#include "gc/report/MemoryReport.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/data/DataIO.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerRunControl.h"
#include "player/core/PlayerState.h"
#include "player/core/ScriptRunState.h"
#include "player/util/SystemClipboard.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

constexpr double kHeapPageBytes = 4096;

bool debuggerAttached(PlayerAvmCore* core) { return core->debugger() != nullptr; }

}  // namespace

bool requestCollectionFor(PlayerAvmCore* core, player::SecurityContext* caller) {
  // A null caller counts as unprivileged and passes only with a debugger attached.
  // requestCollection passes null in just that case.
  if (!debuggerAttached(core) && !(caller && caller->isApplicationOrRuntimeDomain())) return false;
  core->gc()->setCollectionPending(true);
  return true;
}

bool pausePlayerFor(PlayerAvmCore* core) {
  if (!debuggerAttached(core)) return false;
  core->parts().runControl.pause();
  return true;
}

bool resumePlayerFor(PlayerAvmCore* core) {
  if (!debuggerAttached(core)) return false;
  core->parts().runControl.resume();
  return true;
}

PlayerAvmCore* SystemClass::playerCore() const { return PlayerAvmCore::of(core()); }

void SystemClass::setClipboard(String* text) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // A null pointer has no asAtom to ask, so the null string atom stands in for it and the check
  // sees an ordinary null argument.
  top->checkNullArgument(text ? text->asAtom() : kNullStringAtom, "text");
  PlayerAvmCore& avm = *playerCore();
  player::SecurityContext* context = avm.parts().state.effectiveContext;
  const bool privileged = context && context->isApplicationOrRuntimeDomain();
  // Privileged code never reaches the user-action test; other code, including code with no
  // context, depends on it alone.
  if (!privileged && !avm.parts().securityContexts.host().userActionInProgress())
    throwPlayerClassError(top, abc::player::cls::IllegalOperationError, kCertainActionsSuchThoseError);
  // The explicit length carries over zero characters inside the text. The string then owns a
  // writable, zero-terminated buffer that lives until the setter has returned.
  const Utf8StringCopy copy(text);
  std::string utf8(copy.c_str(), size_t(copy.length()));
  platform::setSystemClipboardText(utf8.data());
}

double SystemClass::totalMemoryNumber() {
  gc::GCHeap* heap = gc::heapInstance();
  // Before the heap exists nothing is in use, so the answer is 0 and no lock is touched.
  if (!heap) return 0;
  gc::ReentrantLockScope lock(heap->lock);
  return double(heap->numAlloc) * kHeapPageBytes;
}

double SystemClass::freeMemory() {
  gc::GCHeap* heap = gc::heapInstance();
  if (!heap) return 0;
  // One lock spans all three counters, so they describe the same moment; read separately, they
  // could give a difference the heap never had.
  gc::ReentrantLockScope lock(heap->lock);
  // Pages held but not handed out: with 1000 blocks, 200 decommitted and 700 allocated, 100 pages
  // remain, which is 409600 bytes. The signed result lets a difference below zero show as
  // negative, and it is then reported as 0.
  const int64_t unused = int64_t(heap->numBlocks) - heap->numDecommitted - heap->numAlloc;
  return unused > 0 ? double(unused) * kHeapPageBytes : 0;
}

double SystemClass::privateMemory() {
  // These are pages of the operating system, hence its page size and not kHeapPageBytes. Both
  // factors become doubles first, so the product cannot overflow an integer.
  return double(gc::processPrivatePages()) * double(gc::systemPageSize());
}

AotBool SystemClass::useCodePage() { return playerCore()->parts().scriptRun.useCodePage(); }

void SystemClass::setUseCodePage(AotBool value) {
  playerCore()->parts().scriptRun.setUseCodePage(value != 0);
}

String* SystemClass::vmVersion() { return core()->newStringFromLatin1(kVmVersionText); }

void SystemClass::pause() { pausePlayerFor(playerCore()); }

void SystemClass::resume() { resumePlayerFor(playerCore()); }

void SystemClass::requestCollection() {
  PlayerAvmCore* core = playerCore();
  // A core with a debugger needs no caller.
  player::SecurityContext* caller =
      debuggerAttached(core) ? nullptr : static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
  requestCollectionFor(core, caller);
}

void SystemClass::exit(uint32_t code) {
  // std::exit runs the atexit handlers and the destructors of static objects but does not unwind
  // the stack. On POSIX systems the parent sees only the low eight bits of the status, so 256
  // arrives as 0.
  if (std::getenv(kEnableExitVariable)) std::exit(int(code));
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSystemExitAvailableStandaloneError);
}

void SystemClass::nativeConstructionOnly(Atom object) {
  // The null object passes atomIsObject too, so it needs its own test. Both must hold before the
  // pointer is taken out of the atom and its traits are read.
  if (!atomIsObject(object) || atomIsNull(object))
    toplevel()->throwArgumentErrorString(kInvalidArgumentValue, core()->internLatin1("object"));
  playerCore()->checkNativeConstruction(toplevel(), static_cast<ScriptObject*>(atomPtr(object))->traits());
}

void SystemClass::disposeXML(ScriptObject* node) {
  if (!node) return;
  // The cast checks nothing, so the argument must be an XMLObject. One without a node is left
  // alone.
  if (E4XNode* root = static_cast<XMLObject*>(node)->node()) root->disposeTree();
}

}  // namespace velmora
