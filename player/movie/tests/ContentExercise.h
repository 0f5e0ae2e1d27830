// One round of content delivery driven by its input: the first bytes choose
// the load (movie, image, event or streaming sound, with or without a
// loader, the loading version), the rest is split into chunks by the input
// itself and handed to deliverContent, then contentDone and the end of the
// stream, and the made movie is played a few frames into a recording mix.
// The seeded test runs it in every build; the libFuzzer target over it runs
// in the clang build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player::test {

void exerciseContentDelivery(const uint8_t* data, size_t size);

}  // namespace player::test
