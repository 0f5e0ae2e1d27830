// SampleFrame: a sampler pseudo frame ("[enter-frame]", "[mouseEvent]", ...)
// of the script core for the length of a scope, entered only when the core
// exists and samples, and left on every way out of the scope.
#pragma once

#include "player/core/PlayerScriptCore.h"

namespace player {

class SampleFrame {
 public:
  SampleFrame(PlayerScriptCore& core, const char* label)
      : m_core(core), m_open(core.exists() && core.hasSampler()) {
    if (m_open) m_core.enterSampleFrame(label);
  }
  ~SampleFrame() {
    if (m_open) m_core.leaveSampleFrame();
  }
  SampleFrame(const SampleFrame&) = delete;
  SampleFrame& operator=(const SampleFrame&) = delete;

 private:
  PlayerScriptCore& m_core;
  bool m_open;
};

}  // namespace player
