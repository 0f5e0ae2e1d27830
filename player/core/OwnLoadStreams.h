// OwnLoadStreams: the player's own stream roads (PlayerLoadStreams.h) as
// the player holds them: made on the first stream of the request queue or
// of the script core, and kept until the player goes. A part that makes a
// stream of the player's own takes the roads through it, without the
// player.
//
// Invariant: once made, the same roads answer for the holder's whole life.
#pragma once

#include <memory>

class CorePlayer;

namespace player {

class PlayerLoadStreams;

class OwnLoadStreams {
 public:
  explicit OwnLoadStreams(CorePlayer& player);
  ~OwnLoadStreams();
  OwnLoadStreams(const OwnLoadStreams&) = delete;
  OwnLoadStreams& operator=(const OwnLoadStreams&) = delete;

  // The roads, made now when there are none.
  PlayerLoadStreams& get();
  bool made() const { return m_streams != nullptr; }

 private:
  CorePlayer& m_player;
  std::unique_ptr<PlayerLoadStreams> m_streams;
};

}  // namespace player
