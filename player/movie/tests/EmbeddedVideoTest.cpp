// Where a video object's decoding starts: nothing for the frame already
// shown (or one whose nearest present frame is it), the unbroken run after
// the last decoded frame, otherwise the nearest key frame at or before the
// shown one, backwards seeks and missing frames included.
#include "player/movie/EmbeddedVideo.h"

#include <gtest/gtest.h>

#include <string>

#include "gc/alloc/SystemMemory.h"
#include "player/display/CharacterDefinition.h"

namespace player {
namespace {

// Frames written as a text: '.' missing, 'k' a key frame, 'p' a predicted one.
struct Frames {
  explicit Frames(const std::string& layout) : kinds(layout) {
    video.frameCount = uint16_t(layout.size());
    for (size_t n = 0; n < layout.size(); ++n) {
      if (layout[n] != '.')
        storeVideoFrame(video, uint32_t(n), reinterpret_cast<const uint8_t*>(&kinds[n]), 1);
    }
  }
  ~Frames() { gc::systemDelete(video.frames); }
  std::string kinds;
  VideoPart video{};
};

TEST(EmbeddedVideoTest, DecodeRunTable) {
  struct Row {
    const char* name;
    const char* frames;
    int32_t requested, lastDecoded;
    bool decode;
    int32_t first;
  };
  const Row rows[] = {
      {"the first frame", "kppp", 0, -1, true, 0},
      {"nothing decoded yet, an unbroken run", "kppppp", 5, -1, true, 0},
      {"the next frame only", "kppppp", 3, 2, true, 3},
      {"a run after the last decoded", "kppppp", 5, 2, true, 3},
      {"a gap: back to the key frame", "kppkp.p", 6, 2, true, 3},
      {"a gap before the only key frame", "kp.ppp", 5, 1, true, 0},
      {"backwards to the nearest key frame", "kpkppp", 3, 5, true, 2},
      {"backwards with no key frame", "pppp", 1, 3, true, 0},
      {"the shown frame is missing, its predecessor decoded", "kpp..", 4, 2, false, 0},
      {"the shown frame is missing, decoded from the key frame", "kpkp..", 5, 1, true, 2},
      {"nothing present at or before it", "..kp", 1, -1, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Frames frames(row.frames);
    int32_t asked = 0;
    const VideoDecodeRun run =
        videoDecodeRun(frames.video, row.requested, row.lastDecoded, [&](const VideoFrameEntry& entry) {
          ++asked;
          return entry.data[0] == 'k';
        });
    EXPECT_EQ(run.decode, row.decode);
    if (row.decode) {
      EXPECT_EQ(run.first, row.first);
    }
    if (!row.decode) {
      EXPECT_EQ(asked, 0);
    }
  }
}

}  // namespace
}  // namespace player
