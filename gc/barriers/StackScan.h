// The conservative view of the calling thread's native stack: the stack's
// base (its highest address, from pthread) and a call that spills the
// callee-saved registers into the current frame before it hands the live
// part of the stack to a scanner.
//
// Invariant: every word that a caller's frame or a register held when
// withSpilledRegisters was called lies in [low, top) of the range it passes
// on. The scanners read words that the compiler may consider uninitialised
// or out of bounds; they are exempt from AddressSanitizer (and listed in
// gc/valgrind.supp for memcheck).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

// The highest address of the calling thread's stack (cached per thread).
const void* threadStackBase();

using StackRangeVisitor = void (*)(void* context, const void* low);

// Spills the registers, then calls visit(context, low) with low at or below
// every live word of the caller's frames.
void withSpilledRegisters(StackRangeVisitor visit, void* context);

// Calls visit(context, word) for every pointer-sized word of [low, high)
// (low rounded up to a word boundary) that lies in [lowest, highest): the
// words outside the collector's managed range, most of a stack, cost one
// compare each instead of a call.
using WordVisitor = void (*)(void* context, uintptr_t word);
void scanWordsConservatively(const void* low, const void* high, uintptr_t lowest, uintptr_t highest,
                             WordVisitor visit, void* context);

}  // namespace gc
