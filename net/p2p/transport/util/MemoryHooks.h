// The four memory hooks of the peer-to-peer library: every raw buffer the
// library manages itself (byte buffers, list storage, nodes, buffers handed
// to and from its adapters) comes from them; objects use the ordinary
// allocator. The memory is the collector's non-collected allocator: size
// classes up to 2032 bytes, whole heap pages above.
//
// Invariant: the hooks never answer a block smaller than asked. A request the
// allocator cannot serve prints the out-of-memory line and ends the process
// (the library counts references by hand, so no abort may unwind through
// its frames); only `rtmfpCalloc` answers null, for a product above 32 bits.
// A heap must exist; the hooks may be called from any thread.
#pragma once

#include <cstddef>

// size bytes (0 is served as 1), not zeroed.
void* rtmfpMalloc(size_t size);
// count * size zeroed bytes (0 is served as 1); null when the product does
// not fit in 32 bits.
void* rtmfpCalloc(size_t count, size_t size);
// A new block of size bytes holding the old block's first bytes (as many as
// both hold); the old block is freed. A null block behaves as rtmfpMalloc.
void* rtmfpRealloc(void* block, size_t size);
// Null is ignored.
void rtmfpFree(void* block);

namespace RTMFPUtil {

// What a block from the hooks can hold: its class's item size, or the pages
// recorded for a whole-page block.
size_t rtmfpUsableSize(const void* block);

}  // namespace RTMFPUtil
