// Stack bounds from pthread and the register spill before a stack scan.
#include "gc/barriers/StackScan.h"

#include <pthread.h>

#include <cstring>

#include "base/Bits.h"

namespace gc {

const void* threadStackBase() {
  thread_local const void* base = nullptr;
  if (!base) {
    pthread_attr_t attr;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &address, &size);
      pthread_attr_destroy(&attr);
    }
    base = static_cast<char*>(address) + size;
  }
  return base;
}

namespace {

// Kept out of line so that its frame (and the saved registers of its
// caller above it) lies between the scan's low end and the caller's frames.
__attribute__((noinline)) void visitBelow(StackRangeVisitor visit, void* context) {
  visit(context, __builtin_frame_address(0));
}

}  // namespace

// __builtin_unwind_init makes this frame save every callee-saved register
// in its prologue, as plain words. (A jump buffer is no substitute: the C
// library stores the frame pointer register mangled, and an optimised caller
// may keep a live pointer in that register.)
__attribute__((noinline)) void withSpilledRegisters(StackRangeVisitor visit, void* context) {
  __builtin_unwind_init();
  visitBelow(visit, context);
  // Not a tail call: the saved registers stay in this frame during the scan.
  __asm__ __volatile__("" : : : "memory");
}

__attribute__((no_sanitize("address"))) void scanWordsConservatively(const void* low, const void* high,
                                                                     uintptr_t lowest, uintptr_t highest,
                                                                     WordVisitor visit, void* context) {
  auto p = base::alignUp(reinterpret_cast<uintptr_t>(low), uintptr_t{sizeof(uintptr_t)});
  auto end = reinterpret_cast<uintptr_t>(high);
  // One unsigned compare a word. An empty range (lowest UINTPTR_MAX,
  // highest 0) lets at most the word UINTPTR_MAX through, which the
  // visitor finds unmanaged.
  uintptr_t span = highest - lowest;
  for (; p + sizeof(uintptr_t) <= end; p += sizeof(uintptr_t)) {
    uintptr_t word = *reinterpret_cast<const volatile uintptr_t*>(p);
    if (word - lowest < span) visit(context, word);
  }
}

}  // namespace gc
