// SHA-1 of a byte string, for the digest that names a compiled block.
// Invariant: the result equals what `sha1sum` prints for the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace abcdecl {

std::array<uint8_t, 20> sha1(std::span<const uint8_t> data);

}  // namespace abcdecl
