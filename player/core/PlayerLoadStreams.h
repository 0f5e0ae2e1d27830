// PlayerLoadStreams: the player's own maker of the URL streams its request
// queue loads through (movies into levels and clips, variables loads,
// policy files): platform URL streams on the globals' message queue, with
// the player's stream host, whose network transfers share one libcurl
// connection made on the first stream.
//
// Invariant: the player holds it for its whole life and closes its streams
// (the message queue's targets) before it goes, so no stream outlives the
// host and the connection it reports through.
#pragma once

#include <memory>

#include "player/core/PlayerURLStreamHost.h"
#include "player/core/UrlRequests.h"

namespace platform::curl {
class HostURLConnection;
}

namespace player {

class PlayerLoadStreams : public LoadStreamFactory {
 public:
  explicit PlayerLoadStreams(CorePlayer& player);
  ~PlayerLoadStreams() override;
  PlayerLoadStreams(const PlayerLoadStreams&) = delete;
  PlayerLoadStreams& operator=(const PlayerLoadStreams&) = delete;

  // Null without a message queue to run on.
  net::URLStream* newLoadStream(CorePlayer& player) override;

 private:
  PlayerURLStreamHost m_host;
  std::unique_ptr<platform::curl::HostURLConnection> m_connection;
};

}  // namespace player
