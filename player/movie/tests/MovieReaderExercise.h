// One round of random reads over untrusted bytes, shared by the libFuzzer
// target and the seeded test: the movie-data reader and the ID3 text reader
// are driven by operations drawn from the same bytes they read.
//
// Invariant: the buffer is read in place at its exact size, so under
// AddressSanitizer any byte read outside it fails the round; the round also
// checks what the readers promise (strings end inside the buffer, tags lie
// within the bytes announced, converted text is valid UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>

namespace player::test {

void exerciseMovieReaders(const uint8_t* data, size_t size);

}  // namespace player::test
