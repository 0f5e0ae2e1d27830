// The tests' headless player: the full redraw of the stage over the host's
// headless player.
#include "host/tests/HeadlessPlayer.h"

#include "classic/paths/ClassicRequestTargets.h"
#include "gc/collector/GC.h"
#include "host/assembly/ZVPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/testsupport/RectScene.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace player::test {

// Defined here, where Canvas.h is included: the header only forward-declares MemoryCanvas, and
// unique_ptr needs the complete type to delete it.
HeadlessPlayer::~HeadlessPlayer() = default;

std::vector<uint32_t> HeadlessPlayer::redrawnFrame() {
  std::vector<uint32_t> pixels;
  inspectStage([&](player::DisplayList& list) {
    // Made on the first call and kept, so later redraws reuse the same canvas.
    if (!m_fullCanvas)
      m_fullCanvas =
          std::make_unique<render::MemoryCanvas>(width(), height(), render::kFormat32Premultiplied, 4);
    pixels = redrawStageInto(list, *m_fullCanvas);
  });
  return pixels;
}

bool HeadlessPlayer::makeScriptWorldBeforePlay() {
  gc::GC* collector = hostPlayer() ? hostPlayer()->player().collector() : nullptr;
  if (!collector) return false;
  static bool worldStressed = false;
  const uint32_t stress = collector->stressInterval();
  const bool stressWorld = !worldStressed;
  // Set only past the collector check, so a call before load doesn't use up the process's one
  // stressed world; a first world that fails to be made does.
  worldStressed = true;
  if (!stressWorld) collector->setStressInterval(0);
  const bool made = makeScriptWorld();
  // Put back whether or not the world was made: with an interval of 5, a second world is made at 0
  // and the play runs at 5 again.
  if (!stressWorld) collector->setStressInterval(stress);
  return made;
}

void HeadlessPlayer::useClassicPaths(const std::function<void(CorePlayer&, classic::TargetPaths&)>& use) {
  usePlayer([&](CorePlayer& player) {
    // With request targets of another type the cast gives null and use is silently not run.
    if (auto* targets = dynamic_cast<classic::ClassicRequestTargets*>(&player.requests().requestTargets()))
      use(player, targets->paths());
  });
}

}  // namespace player::test
