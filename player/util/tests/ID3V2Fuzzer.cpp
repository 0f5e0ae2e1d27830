// libFuzzer entry of the ID3 version 2 reader (clang builds only): the
// input is the start of an MP3 file. Whatever it holds, the walk ends, every
// frame it delivers has an id of at most four characters (the id's bytes up
// to a zero) and takes at least the 11 bytes of a frame header and its
// encoding byte, and trimming its text stays inside it. The first byte
// picks the movie version the walk reads for.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "player/util/ID3V2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t movieVersion = data[0] & 1 ? 10 : 8;
  const std::span<const uint8_t> file(data + 1, size - 1);
  player::ID3V2 tag;
  if (tag.readHeader(file) <= 0) return 0;
  const char *id, *text;
  size_t delivered = 0;
  std::vector<char> copy;
  while (tag.nextFrame(&id, &text, movieVersion) == 1) {
    if (strnlen(id, 5) > 4) __builtin_trap();
    if (++delivered * 11 > file.size()) __builtin_trap();
    copy.assign(text, text + std::strlen(text) + 1);
    player::trimTrailingSpace(copy.data());
  }
  return 0;
}
