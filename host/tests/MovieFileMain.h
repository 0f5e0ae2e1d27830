// The whole main of a tool that writes one test movie: `TOOL OUT.swf`
// writes the movie's bytes; 2 on a usage error, 1 when the file cannot be
// written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace player::test {

inline int writeMovieMain(int argc, char** argv, const char* tool, const std::vector<uint8_t>& bytes) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.swf\n", tool);
    return 2;
  }
  FILE* file = fopen(argv[1], "wb");
  const bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && fclose(file) != 0) return 1;
  if (!written) fprintf(stderr, "%s: cannot write %s\n", tool, argv[1]);
  return written ? 0 : 1;
}

}  // namespace player::test
