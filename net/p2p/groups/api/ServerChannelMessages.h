// The messages of a group's flows with the RTMFP server: the server channel
// (the manager's flow naming the group and the server's flow back with
// peers to contact) and the fill-in flows of a multicast stream (the
// server's flow with the stream key, fragments, values and statistics
// requests; this node's reply flow with fill-in requests, fragment replies
// and statistics reports). Kinds and types are VLUs; the one-byte kinds are
// one-byte VLUs.
//
// Invariant: decoders read only within the message they are given and
// refuse (false) a message whose kind or value cannot be read; encoders
// leave the buffer as it was when they fail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

enum ServerChannelKind : uint64_t {
  kServerChannelOpen = 0x01,
  kFillinFragment = 0x20,
  kFillinValue = 0x22,
  kFillinStatistics = 0x25,
  kFillinRequest = 0x2b,
  kFillinFragmentReply = 0x2d,
};

// The option of the channel's open message that carries the identity text.
constexpr uint64_t kServerChannelIdentityOption = 16;

// The peer types of the server's channel messages.
enum ServerPeerType : uint64_t { kServerPeerNeighbor = 11, kServerPeerMember = 27 };

// 0x01, then the identity text as a type-16 option.
bool encodeServerChannelOpen(std::string_view identityText, RTMFPUtil::Data* out);

struct ServerPeerMessage {
  uint64_t type = 0;
  std::span<const uint8_t> identity;  // the rest of the message
};
bool decodeServerPeer(std::span<const uint8_t> message, ServerPeerMessage* out);

// A fill-in flow's message after its first (the stream key): the kind, and
// for 0x22 the value, for 0x20 the fragment bytes.
struct FillinMessage {
  uint64_t kind = 0;
  uint64_t value = 0;
  std::span<const uint8_t> fragment;
};
bool decodeFillinMessage(std::span<const uint8_t> message, FillinMessage* out);

bool encodeFillinRequest(uint64_t index, RTMFPUtil::Data* out);
bool encodeFragmentReply(uint64_t value, RTMFPUtil::Data* out);

// What a statistics report carries, in the stream counters' order.
struct FillinStatistics {
  struct Native {
    uint64_t datagrams = 0;
    uint64_t bytes = 0;
  };
  std::optional<Native> native;  // only for a stream with IP multicast statistics
  uint64_t highestSequence = 0;
  uint64_t groupFragments = 0;
  uint64_t groupBytes = 0;
  uint64_t fillinFragments = 0;
  uint64_t fillinBytes = 0;
  // bytes and fragments pushed to peers, requested by peers, pushed from
  // peers, requested from peers: the stream's counters in their order.
  uint64_t streamCounters[8] = {};
};

// 0x25, then records 13 and 14 (with native statistics), 0 to 4, and 5 to
// 12 (fragments before bytes of each exchange), each value a VLU.
bool encodeStatisticsReport(const FillinStatistics& statistics, RTMFPUtil::Data* out);

}  // namespace RTMFP
