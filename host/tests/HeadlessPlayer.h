// The tests' headless player: the host's headless player, the same loop the
// plumo program plays movies with, and the stage's full redraw beside its
// frame, which only tests ask for. It keeps the player's test namespace,
// where the tests that play whole movies live; it is test code of host/,
// compiled into the host's tests, so no library of the host links the
// player's test support.
//
// Invariant: it adds no loop of its own; every tick is the host player's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/HeadlessHostPlayer.h"

namespace classic {
class TargetPaths;
}
namespace render {
class MemoryCanvas;
}

namespace player::test {

class HeadlessPlayer : public host::HeadlessHostPlayer {
 public:
  using HeadlessHostPlayer::HeadlessHostPlayer;
  ~HeadlessPlayer();

  // The stage as it stands now, redrawn in full into a canvas of the test
  // player's own (premultiplied words, rows top down): the last frame's
  // pixels when its passes missed nothing. The frame's canvas, the dirty
  // list and the count of rendered frames stay as they were.
  std::vector<uint32_t> redrawnFrame();
  // Makes the script world (the player's script core, the root movie's top
  // level and stage) after load, before the play. Every case's world is
  // the same, and under the collection stress it is most of a short play's
  // cost, so only the first world a process makes is made under the
  // stress (a rooting fault in it still fails there); the play after it,
  // which collects over the world at every stressed allocation, is
  // stressed in full. False before load.
  bool makeScriptWorldBeforePlay();
  // Runs use on the player and the target paths of its classic side
  // inside its heap entry (nothing before load).
  void useClassicPaths(const std::function<void(CorePlayer&, classic::TargetPaths&)>& use);

 private:
  std::unique_ptr<render::MemoryCanvas> m_fullCanvas;
};

}  // namespace player::test
