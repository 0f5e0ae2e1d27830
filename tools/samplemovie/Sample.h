// The sample movie without scripts (`scripts/run.sh SAMPLE` plays it): 48 frames at
// 24 per second on a 320 x 480 stage, with lossless and JPEG bitmap fills,
// solid and gradient fills, strokes (fill-styled ones too), a morph, a sprite,
// a clip layer, a layer in multiply mode, a fading colour transform and
// placements that move every frame; and beside it the frame table
// (tools/moviewriter/FrameTable.h) that tests turn into one SVG a frame and that the headless
// play benchmark draws with cairo.
//
// Invariant: the movie depends on nothing but this code, so every build
// writes the same bytes, and the table describes exactly its frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/FrameTable.h"

namespace samplemovie {

using moviewriter::FrameTable;
using moviewriter::Stage;

class Sample {
 public:
  // Writes the movie and its table.
  Sample();
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;

  // The movie's bytes (uncompressed).
  std::vector<uint8_t> movieBytes() const;
  // The frame table as JSON (FrameTable::json).
  std::string frameJson() const;

  const FrameTable& table() const { return m_table; }
  // The main timeline's display list of each frame.
  const Stage& mainStage() const { return *m_main; }
  const moviewriter::Rect& stage() const;
  moviewriter::Rgba background() const;

 private:
  moviewriter::Movie m_movie;
  FrameTable m_table;
  moviewriter::Timeline m_blink;  // the sprite's timeline
  std::unique_ptr<Stage> m_blinkStage, m_main;
};

}  // namespace samplemovie
