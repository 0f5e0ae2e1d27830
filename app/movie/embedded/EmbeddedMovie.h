// The application movie as the executable carries it: the generator's file,
// copied byte for byte into read-only data at link time.
//
// Invariant: the span covers exactly the stored movie, from its signature to
// its last byte, and stays valid for the life of the process.
#pragma once

#include <cstdint>
#include <span>

namespace appmovie {

std::span<const uint8_t> embeddedMovie();
// The movie's name, as its file is called where the generator writes it.
inline constexpr char kEmbeddedMovieName[] = "Tidewell";

}  // namespace appmovie
