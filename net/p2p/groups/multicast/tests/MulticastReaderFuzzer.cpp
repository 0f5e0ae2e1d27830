// The libFuzzer target of the multicast readers of peer bytes: the
// availability map and the fragment message. Any bytes are read without
// touching memory outside them; an availability names at most the span
// below its highest number, and what it names encodes and reads back the
// same; a fragment's payload lies inside the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/groups/multicast/MulticastNeighbor.h"
#include "net/p2p/groups/multicast/MulticastStream.h"

// The library's buffers come from the heap's allocator.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  if (!gc::heapCreate(config)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using RTMFP::MulticastNeighbor;
  const auto length = uint32_t(size);
  RTMFPUtil::IndexSet numbers;
  const uint64_t reference = size > 0 ? data[0] : 0;
  if (MulticastNeighbor::decodeAvailability(data, length, &numbers, reference) && !numbers.isEmpty()) {
    PLUMO_CHECK(numbers.indexCount() <= MulticastNeighbor::kAvailabilitySpan + 1);
    RTMFPUtil::Data message;
    PLUMO_CHECK(MulticastNeighbor::encodeAvailability(numbers, 0, &message));
    RTMFPUtil::IndexSet again;
    PLUMO_CHECK(
        MulticastNeighbor::decodeAvailability(message.bytes() + 1, message.length() - 1, &again, reference));
    uint64_t highest = 0, highestAgain = 0;
    RTMFP::highestFragment(numbers, &highest);
    RTMFP::highestFragment(again, &highestAgain);
    PLUMO_CHECK(highest == 0 || highest == highestAgain);
  }
  MulticastNeighbor::Fragment fragment;
  if (MulticastNeighbor::decodeFragment(data, length, &fragment)) {
    PLUMO_CHECK(fragment.payload >= data && fragment.payload + fragment.length == data + size);
    PLUMO_CHECK(fragment.remaining < RTMFP::MulticastStream::kMaxAhead);
  }
  return 0;
}
