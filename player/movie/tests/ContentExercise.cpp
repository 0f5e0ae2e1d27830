// See ContentExercise.h.
#include "player/movie/tests/ContentExercise.h"

#include <algorithm>
#include <memory>

#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/SoundFakes.h"

namespace player::test {

// Nothing is checked here: a round passes by running to its end. Two control bytes and at least
// one content byte are needed, so shorter input returns at once.
void exerciseContentDelivery(const uint8_t* data, size_t size) {
  if (size < 3) return;
  FakeSeams fakes;
  RecordingMix mix;
  MovieSeams seams = fakes.seams();
  seams.sound = &mix;
  auto movie = std::make_unique<ScriptPlayer>(seams);
  // Mode's bits are read separately: 0x2D gives an event sound (low bits 1), a loader, loading
  // version 7 and player version 10.
  const uint8_t mode = data[0], split = data[1];
  static constexpr uint32_t kFlags[4] = {0, kRequestEventSound, kRequestStreamSound, 0};
  movie->requestFlags = kFlags[mode & 3];
  movie->hasLoader = (mode & 4) != 0;
  movie->loadingMovieVersion = 6 + ((mode >> 3) & 3);
  fakes.player.effectiveVersion = (mode & 0x20) ? 10 : 9;
  const uint8_t* bytes = data + 2;
  const size_t length = size - 2;
  // The added 1 keeps the loop moving when split is 0; 255 gives chunks of 9436 bytes.
  const size_t step = 1 + split * 37u;
  for (size_t at = 0; at < length; at += step) {
    movie->deliverContent(bytes + at, static_cast<int32_t>(std::min(step, length - at)));
  }
  movie->contentDone();
  movie->streamDone(true, movie->loadingMovieVersion);
  // Hostile input may leave no parsed header, and then there is no first tag to play from.
  if (movie->headerParsed && movie->loadState == kLoadOk) {
    movie->setPosition(movie->firstTagPosition);
    for (int frame = 0; frame < 4; ++frame) movie->doFrame(1, false);
    for (int pull = 0; pull < 8; ++pull) mix.pull();
  }
  movie.reset();
}

}  // namespace player::test
