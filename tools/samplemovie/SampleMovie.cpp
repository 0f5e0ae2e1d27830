// samplemovie: writes the sample movie (Sample.h) and its frame table.
// Usage: samplemovie OUT.swf FRAMES.json
#include <cstdio>
#include <string>
#include <vector>

#include "tools/samplemovie/Sample.h"

namespace {

// Builds the sample once and writes its bytes and its JSON to the two given paths, the second only
// if the first succeeded; the exit code is 2 for a wrong argument count and 1 for a failed write.
bool writeFile(const char* path, const void* data, size_t size) {
  FILE* file = fopen(path, "wb");
  const bool written = file && fwrite(data, 1, size, file) == size;
  // Buffered bytes may reach the disk only here, so a full fwrite alone does not prove success.
  if (file && fclose(file) != 0) return false;
  if (!written) fprintf(stderr, "samplemovie: cannot write %s\n", path);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: samplemovie OUT.swf FRAMES.json\n");
    return 2;
  }
  const samplemovie::Sample sample;
  const std::vector<uint8_t> bytes = sample.movieBytes();
  const std::string frames = sample.frameJson();
  return writeFile(argv[1], bytes.data(), bytes.size()) && writeFile(argv[2], frames.data(), frames.size())
             ? 0
             : 1;
}
