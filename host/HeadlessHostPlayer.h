// The headless host player: the platform side of a player that loads one
// movie from its bytes, plays it tick by tick on a virtual clock (or, with
// realtime, on the player's frame-clock thread) and renders each frame into
// pixels in memory, with the collector in its incremental mode. The plumo
// program writes those frames as PNGs; the tests' headless player wraps it.
//
// Invariant: one host player lives at a time (it owns the process's
// collected heap); frames are counted in the order the player renders them,
// and the same movie always gives the same pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace player {
class DisplayList;
class DrawHost;
}  // namespace player
namespace render {
class Canvas;
}

namespace host {

class HeadlessHostPlayer {
 public:
  // realtime: the frame-clock thread asks for the ticks; draw builds the
  // display list's objects (none: the builders that read the movie's
  // shapes, morphs and static text).
  explicit HeadlessHostPlayer(bool realtime = false, player::DrawHost* draw = nullptr);
  ~HeadlessHostPlayer();
  HeadlessHostPlayer(const HeadlessHostPlayer&) = delete;
  HeadlessHostPlayer& operator=(const HeadlessHostPlayer&) = delete;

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
  // Ticks until the next frame is rendered, at most tickLimit times; false
  // when the player quit, the realtime clock asked for no tick, or no frame
  // came within the limit.
  bool playFrame(int64_t tickLimit = 100);
  // Frames rendered so far, and the ticks played.
  int32_t renderedFrames() const;
  int64_t ticks() const;
  // The player quit on corrupt data or on an fscommand.
  bool quit() const;
  // The last rendered frame (premultiplied 32-bit pixels); valid until the
  // next tick.
  render::Canvas* frame() const;
  // Runs use on the shown display list inside the player's heap entry
  // (nothing before load); whatever the list presents meanwhile is no
  // frame: the last frame, its canvas and the count stay as they were.
  void inspectStage(const std::function<void(player::DisplayList&)>& use);

  struct Parts;

 private:
  std::unique_ptr<Parts> m_parts;
};

}  // namespace host
