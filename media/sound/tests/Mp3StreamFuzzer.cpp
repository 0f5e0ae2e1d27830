// Feeds the MP3 stream decoder random pieces of hostile data: the first
// byte picks the piece sizes, the output room and whether the first piece is
// fed before the first decode; the rest is the stream, finished (the guard
// fed) once it is all fed. Each piece lives in its own block, freed once the
// next one is fed, and the one fed first is freed at the first answer (the
// decoder must no longer read it then), so a read outside the piece or of a
// stale one is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Check.h"
#include "media/sound/Mp3StreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  const uint8_t shape = bytes[0];
  const uint8_t* data = bytes + 1;
  const size_t length = size - 1;
  media::Mp3StreamDecoder decoder;
  decoder.reset();
  std::vector<uint8_t> pcm(10240);
  const int32_t room = (shape & 0x80) ? 10240 : 1 + (shape & 0x7F) * 37;
  std::unique_ptr<uint8_t[]> piece, previous;
  size_t at = 0, pieceLength = 0;
  // Feeds the next piece; false when the decoder took nothing.
  const auto feedNext = [&] {
    const size_t n = std::min(length - at, size_t{1} + (shape * 131 + at * 7) % 1500);
    previous = std::move(piece);
    piece = std::make_unique<uint8_t[]>(n);
    std::memcpy(piece.get(), data + at, n);
    if (decoder.feed(int32_t(n), piece.get()) != int32_t(n)) return false;
    PLUMO_CHECK(!previous || !decoder.isUsingRange(previous.get(), pieceLength));
    previous.reset();
    pieceLength = n;
    at += n;
    return true;
  };
  bool fedFirst = (shape & 0x40) && length > 0 && feedNext();
  for (int32_t step = 0; step < 100000; ++step) {
    int32_t written = 0, rate = 0, channels = 0;
    const int32_t status = decoder.decode(pcm.data(), room, &written, &rate, &channels);
    PLUMO_CHECK(written >= 0 && written <= room);
    if (fedFirst) {
      fedFirst = false;
      PLUMO_CHECK(status != media::Mp3StreamDecoder::kDecoded);
      PLUMO_CHECK(!decoder.isUsingRange(piece.get(), pieceLength));
      piece.reset();
    }
    if (status == media::Mp3StreamDecoder::kDecoded) continue;
    if (status != media::Mp3StreamDecoder::kNeedInput) break;
    if (at >= length) {
      if (decoder.finish()) continue;
      break;
    }
    if (!feedNext()) break;
  }
  return 0;
}
