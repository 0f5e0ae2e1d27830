// A host view of the stage for the display tests: fixed screen and device
// answers, the content size, full-screen state and orientation kept as the
// stage natives set them.
#pragma once

#include <cstdint>

#include "player/core/StageView.h"

namespace velmora::test {

struct FakeStageView final : player::StageView {
  bool isFullScreen() override { return fullScreen; }
  bool isFullScreenInteractive() override { return interactive; }
  void setFullScreen(bool full, bool keys) override {
    fullScreen = full;
    interactive = keys;
    ++fullScreenCalls;
  }
  uint32_t screenWidth() override { return 1024; }
  uint32_t screenHeight() override { return 768; }
  int32_t contentWidth() override { return width; }
  int32_t contentHeight() override { return height; }
  float scaleFactor() override { return scale; }
  void resizeContent(int32_t w, int32_t h) override {
    width = w;
    height = h;
    ++resizes;
  }
  player::StageOrientation orientation() override { return current; }
  void setOrientation(player::StageOrientation o) override { current = o; }
  player::StageOrientation deviceOrientation() override { return player::StageOrientation::kUpsideDown; }
  bool autoOrients() override { return true; }

  bool fullScreen = false, interactive = false;
  int fullScreenCalls = 0;
  int32_t width = 550, height = 400;
  float scale = 1.0f;
  int resizes = 0;
  player::StageOrientation current = player::StageOrientation::kDefault;
};

}  // namespace velmora::test
