// The player's callbacks of one group handle (`PlumoGroup`): a NetGroup's
// events, and a NetStream's stream data and stream reset. The group API
// layer calls them on the connection's worker thread, every one with the
// handle and the context the player gave at the join first; the player
// copies what it needs and posts it to the main thread.
//
// Invariant: no callback reaches a handle that is not open; a callback may
// close its own handle, and then nothing more reaches it. Texts and bytes
// are borrowed for the call. The order of the operations is the
// interface's slot order (two destructors, then slots 2 to 14); every body
// here does nothing.
#pragma once

#include <cstdint>

namespace RTMFP {

class PlumoGroup;
class SwarmRequest;

class IPlumoGroupAdapter {
 public:
  virtual ~IPlumoGroupAdapter() = default;

  // 2, 3: the neighbour's group address (64 lower-case hexadecimal digits)
  // and its peer ID text.
  virtual void onNeighborConnected(PlumoGroup* group, void* context, const char* address,
                                   const char* peerId) {
    (void)group, (void)context, (void)address, (void)peerId;
  }
  virtual bool onNeighborDisconnected(PlumoGroup* group, void* context, const char* address,
                                      const char* peerId) {
    (void)group, (void)context, (void)address, (void)peerId;
    return false;
  }
  // 4: the texts are read with the handle's coverage getters.
  virtual void onLocalCoverageChanged(PlumoGroup* group, void* context) { (void)group, (void)context; }
  // 5, 6: a multicast stream name came up in the group, or its last stream
  // went.
  virtual void onMulticastStreamPublished(PlumoGroup* group, void* context, const char* name) {
    (void)group, (void)context, (void)name;
  }
  virtual void onMulticastStreamUnpublished(PlumoGroup* group, void* context, const char* name) {
    (void)group, (void)context, (void)name;
  }
  // 7: a message of the stream the handle plays: its first fragment's
  // sequence number and its fragment count.
  virtual void onGroupStreamData(PlumoGroup* group, void* context, const uint8_t* bytes, uint32_t length,
                                 uint64_t firstSequence, uint32_t fragmentCount) {
    (void)group, (void)context, (void)bytes, (void)length, (void)firstSequence, (void)fragmentCount;
  }
  // 8: the played stream changed; comes before the new stream's first
  // message.
  virtual void onGroupStreamReset(PlumoGroup* group, void* context) { (void)group, (void)context; }
  // 9.
  virtual bool onPostingReceived(PlumoGroup* group, void* context, const uint8_t* bytes, uint32_t length) {
    (void)group, (void)context, (void)bytes, (void)length;
    return false;
  }
  // 10: fromLocal is 1 when the local peer sent the message and is itself
  // the nearest, 0 when it came from a neighbour.
  virtual void onRoutedMessageReceived(PlumoGroup* group, void* context, const char* sender,
                                       uint8_t fromLocal, const uint8_t* bytes, uint32_t length) {
    (void)group, (void)context, (void)sender, (void)fromLocal, (void)bytes, (void)length;
  }
  // 11 to 14: object replication. A request is answered through the
  // group's writeRequest or denyRequest.
  virtual void onObjectFetchSent(PlumoGroup* group, void* context, uint64_t index) {
    (void)group, (void)context, (void)index;
  }
  virtual bool onObjectFetchFailed(PlumoGroup* group, void* context, uint64_t index) {
    (void)group, (void)context, (void)index;
    return false;
  }
  virtual void onObjectRequested(PlumoGroup* group, void* context, uint64_t index, SwarmRequest* request) {
    (void)group, (void)context, (void)index, (void)request;
  }
  virtual void onObjectFetched(PlumoGroup* group, void* context, uint64_t index, const uint8_t* bytes,
                               uint32_t length) {
    (void)group, (void)context, (void)index, (void)bytes, (void)length;
  }
};

}  // namespace RTMFP
