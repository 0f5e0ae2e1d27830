// movie_generator: writes the application movie and its manifest.
//
//   movie_generator --stub app.stub --font NotoNaskhArabic-Regular.ttf --out movie.swf --manifest movie.txt
//                   [--frames movie.frames.json]
//
// The font may be missing (an empty path or no file): the pictures then use the built-in stroke font.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/movie/generator/AppMovie.h"
#include "app/movie/generator/Art.h"

namespace {

// Turns command-line options into two or three output files. main collects the paths, reads the
// stub, builds the Art object from the font path and hands both to generateApplicationMovie, whose
// movie, manifest and optional frames go through writeFile. Writing starts only once the whole
// result is in memory. Exit code 2 means bad options, 1 a bad stub or a failed write.
bool writeFile(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // The file is closed even after a short write, and a failing fclose counts as failure because
  // buffered bytes may be written only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string stubPath, fontPath, outPath, manifestPath, framesPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    std::string* target = arg == "--stub"       ? &stubPath
                          : arg == "--font"     ? &fontPath
                          : arg == "--out"      ? &outPath
                          : arg == "--manifest" ? &manifestPath
                          : arg == "--frames"   ? &framesPath
                                                : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "movie_generator: unknown option %s\n", arg.c_str());
      return 2;
    }
    *target = argv[i + 1];
  }
  if (stubPath.empty() || outPath.empty() || manifestPath.empty()) {
    std::fprintf(
        stderr,
        "usage: movie_generator --stub FILE [--font FILE] --out FILE --manifest FILE [--frames FILE]\n");
    return 2;
  }
  std::ifstream in(stubPath, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A stub that
  // cannot be opened gives an empty vector, which the size check rejects.
  const std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stub.size() != 24) {
    std::fprintf(stderr, "movie_generator: %s is not a 24-byte stub\n", stubPath.c_str());
    return 1;
  }
  const moviegen::Art art(fontPath);
  if (!art.hasFont())
    std::fprintf(stderr, "movie_generator: no font at '%s', drawing with strokes\n", fontPath.c_str());
  const moviegen::GeneratedMovie movie = moviegen::generateApplicationMovie(art, stub);
  // The first failure stops the chain; files already written stay.
  if (!writeFile(outPath, movie.movie.data(), movie.movie.size()) ||
      !writeFile(manifestPath, movie.manifest.data(), movie.manifest.size()) ||
      (!framesPath.empty() && !writeFile(framesPath, movie.frames.data(), movie.frames.size()))) {
    std::fprintf(stderr, "movie_generator: cannot write %s or %s\n", outPath.c_str(), manifestPath.c_str());
    return 1;
  }
  return 0;
}
