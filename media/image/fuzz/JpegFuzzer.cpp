// libFuzzer entry: the JPEG decoder's whole call sequence on each input,
// under the movie player's size rule.
#include "media/image/tests/DecodeImageBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const media::test::MoviePlayer player;
  media::test::decodeImageBytes(media::test::ImageKind::kJpeg, {data, size}, player);
  return 0;
}
