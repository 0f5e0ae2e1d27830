// The embedded movie's bounds; the bytes come from the generated assembly
// file, which includes the movie between the two symbols below.
#include "app/movie/embedded/EmbeddedMovie.h"

extern "C" const uint8_t plumo_app_movie_begin[];
extern "C" const uint8_t plumo_app_movie_end[];

namespace appmovie {

std::span<const uint8_t> embeddedMovie() {
  return {plumo_app_movie_begin, size_t(plumo_app_movie_end - plumo_app_movie_begin)};
}

}  // namespace appmovie
