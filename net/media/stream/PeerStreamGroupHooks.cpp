// A group stream's play and publish through the connection's interface.
#include "net/media/stream/PeerStreamGroupHooks.h"

namespace net {

namespace {

// The running peer-to-peer interface of the stream's connection, or null.
PeerGroupInterface* runningInterfaceOf(NetStream& stream) {
  NetConnection* connection = stream.connection();
  PeerGroupInterface* peer = connection ? connection->peerGroupInterface() : nullptr;
  return peer && peer->isRunning() ? peer : nullptr;
}

}  // namespace

bool PeerStreamGroupHooks::subscribe(NetStream& stream, std::string_view name) {
  PeerGroupInterface* peer = runningInterfaceOf(stream);
  return peer && peer->playStream(stream.streamId(), name);
}

void PeerStreamGroupHooks::stopSubscription(NetStream& stream) {
  if (PeerGroupInterface* peer = runningInterfaceOf(stream)) peer->stopStreamPlaying(stream.streamId());
}

bool PeerStreamGroupHooks::publish(NetStream& stream, std::string_view name) {
  PeerGroupInterface* peer = runningInterfaceOf(stream);
  return peer && peer->publishStream(stream.streamId(), name);
}

void PeerStreamGroupHooks::unpublish(NetStream& stream) {
  if (PeerGroupInterface* peer = runningInterfaceOf(stream)) peer->stopStreamPublishing(stream.streamId());
}

}  // namespace net
