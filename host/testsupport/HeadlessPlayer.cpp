// The tests' headless player: frame-by-frame play and the full redraw of
// the stage over the host's headless player.
#include "host/testsupport/HeadlessPlayer.h"

#include "player/testsupport/RectScene.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace player::test {

HeadlessPlayer::~HeadlessPlayer() = default;

bool HeadlessPlayer::playFrame() {
  const int32_t before = renderedFrames();
  for (int32_t i = 0; i < 100 && !quit(); ++i) {
    if (!tick()) return false;
    if (renderedFrames() > before) return true;
  }
  return false;
}

std::vector<uint32_t> HeadlessPlayer::redrawnFrame() {
  std::vector<uint32_t> pixels;
  inspectStage([&](player::DisplayList& list) {
    if (!m_fullCanvas)
      m_fullCanvas =
          std::make_unique<render::MemoryCanvas>(width(), height(), render::kFormat32Premultiplied, 4);
    pixels = redrawStageInto(list, *m_fullCanvas);
  });
  return pixels;
}

}  // namespace player::test
