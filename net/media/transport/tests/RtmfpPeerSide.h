// One side of a peer-to-peer test without a player: a connection of the
// transport fakes and its transport with an RTMFP peer of its own, whose
// streams register their channels with the transport's writer as a media
// connection's streams do. The tests of the transport's peer and the
// script play tests of the assembled player share it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/RtmfpPeer.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net::transporttest {

struct RtmfpPeerSide {
  RtmfpPeerSide(FakeConnection& connection, RTMFPSettings settings) {
    TransportEnvironment environment;
    auto owned = std::make_unique<RtmfpPeer>(std::move(settings));
    peer = owned.get();
    environment.ownedPeer = std::move(owned);
    transport = std::make_unique<NetConnectionTransport>(&connection, std::move(environment));
  }
  // A stream of the connection whose channels the writer pulls.
  FakeStream& addStream(FakeConnection& connection, uint32_t id) {
    auto stream = std::make_unique<FakeStream>(&connection, id);
    for (int kind = 0; kind < 4; ++kind) {
      NetMessageChannel& channel = stream->channels[kind];
      channel.attachChunkStream();
      channel.setTransport(transport.get());
      transport->writer().addStream(channel.chunkStream(), 10, uint32_t(kind));
      channel.chunkStreamAdded();
    }
    FakeStream& added = *stream;
    RankedScope hold(connection.streamLock);
    connection.streams.push_back(std::move(stream));
    return added;
  }
  // The player thread's answer to the peers that opened flows: the stream
  // of the id the peer named claims each, or the stream claimAs names for
  // that id.
  void claimIncomingPeers(FakeConnection& connection) {
    PeerInterface::IncomingPeer incoming;
    while (peer->takeIncomingPeer(incoming)) {
      const auto as = claimAs.find(incoming.streamId);
      const uint32_t id = as == claimAs.end() ? incoming.streamId : as->second;
      TransportStream* stream = nullptr;
      {
        RankedScope hold(connection.streamLock);
        stream = connection.findStream(id);
      }
      peer->answerIncomingPeer(incoming, stream);
      claimed.push_back(incoming.streamId);
    }
  }
  // Connects to host:port as to a server, its connect command (an empty
  // AMF0 text) first on the control channel; false when the transport
  // refused.
  bool connectTo(FakeConnection& connection, const std::string& host, uint16_t port) {
    const uint8_t connectBody[3] = {2, 0, 0};
    transport->setConnectCommands(nullptr, connection.channel.makeMessage(20, connectBody, 3, 0));
    TransportOptions options;
    options.uri = "rtmfp://" + host + ":" + std::to_string(port) + "/app";
    return transport->open(host, port, NetConnectionTransport::kKindRtmfp, options);
  }

  RtmfpPeer* peer = nullptr;
  std::unique_ptr<NetConnectionTransport> transport;
  std::vector<uint32_t> claimed;
  std::map<uint32_t, uint32_t> claimAs;  // a peer's stream id: the id of the stream that claims it
};

}  // namespace net::transporttest
