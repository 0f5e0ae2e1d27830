// The headless play-and-render harness: a player that loads one movie from
// its bytes, plays it tick by tick on a virtual clock (or, with realtime,
// on the player's frame-clock thread) and renders each frame into pixels in
// memory. The plumo program writes those frames as PNGs; tests look at them.
//
// Invariant: one harness lives at a time (it owns the process's collected
// heap); frames are counted in the order the player renders them, and the
// same movie always gives the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace player {
class DrawHost;
}
namespace render {
class Canvas;
}

namespace player::test {

class HeadlessPlayer {
 public:
  // realtime: the frame-clock thread asks for the ticks; draw builds the
  // display list's objects (none: the builders that read the movie's
  // shapes, morphs and static text).
  explicit HeadlessPlayer(bool realtime = false, player::DrawHost* draw = nullptr);
  ~HeadlessPlayer();
  HeadlessPlayer(const HeadlessPlayer&) = delete;
  HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

  // The anti-alias factor the display list draws at: 1, 2 or 4 (the default,
  // high quality). Set before load.
  void setAntialiasFactor(int32_t factor);
  // Loads the movie (copied) and starts its player; false with the reason
  // in *error when the movie is refused.
  bool load(std::span<const uint8_t> bytes, std::string* error);
  // The header's frame count, or the ShowFrame tags when the header says 0.
  int32_t frameCount() const;
  int32_t width() const;
  int32_t height() const;

  // Plays one tick (renders the frame when it is due); false when the
  // realtime clock asked for none within a second.
  bool tick();
  // Ticks until the next frame is rendered; false when the player quit or
  // no frame came within a hundred ticks.
  bool playFrame();
  // Frames rendered so far, and the ticks played.
  int32_t renderedFrames() const;
  int64_t ticks() const;
  // The player quit on corrupt data or on an fscommand.
  bool quit() const;
  // The last rendered frame (premultiplied 32-bit pixels); valid until the
  // next tick.
  render::Canvas* frame() const;
  // The stage as it stands now, redrawn in full into a canvas of the
  // harness's own (premultiplied words, rows top down): the last frame's
  // pixels when its passes missed nothing. The frame's canvas, the dirty
  // list and the count of rendered frames stay as they were.
  std::vector<uint32_t> redrawnFrame();

  struct Parts;

 private:
  std::unique_ptr<Parts> m_parts;
};

}  // namespace player::test
