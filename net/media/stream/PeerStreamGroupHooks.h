// The group side of the player's streams: a stream whose specifier names
// a group plays and publishes through its connection's peer-to-peer
// interface (on an "rtmfp:" connection, the group stream of the stream's
// id), and the specifier test is the group layer's.
//
// Invariant: holds nothing of a stream; each call finds the interface of
// the stream's connection anew, and a stream without a running interface
// is refused.
#pragma once

#include "net/media/connection/PeerGroupInterface.h"
#include "net/media/stream/NetStream.h"

namespace net {

class PeerStreamGroupHooks final : public StreamGroupHooks {
 public:
  int32_t checkSpecifier(std::string_view specifier) override {
    return m_policy.checkGroupSpecifier(specifier);
  }
  bool subscribe(NetStream& stream, std::string_view name) override;
  void stopSubscription(NetStream& stream) override;
  bool publish(NetStream& stream, std::string_view name) override;
  void unpublish(NetStream& stream) override;

 private:
  PeerGroupPolicy m_policy;
};

}  // namespace net
