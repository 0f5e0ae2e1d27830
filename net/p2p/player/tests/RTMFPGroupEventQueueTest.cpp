// The group adapters' events: kind, code and values for each callback,
// copies of the bytes, nothing without a user object, and the stream
// notifications and reset only while events are on.
#include "net/p2p/player/RTMFPGroupEventQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/p2p/player/RTMFPConnectionHost.h"

namespace net {
namespace {

// Flattens each event handed to the host into one line of text, so a whole run of callbacks can be
// checked against a single list of strings. The host owns the event it receives, writes kind, code
// and level first, then the optional fields that are set, and lets the event go on return. The
// test calls the queue directly and in a fixed order. A bool owned by the test stands behind the
// queue's gate function, and turning it true midway lets the gated callbacks through.
class EventHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char*, const char*) override {}
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override {
    const RTMFPGroupEvent& e = *event;
    std::string line = std::to_string(e.kind) + " " + e.code + " " + e.level;
    if (!e.name.empty()) line += " name=" + e.name;
    if (!e.neighbor.empty()) line += " neighbor=" + e.neighbor;
    if (!e.peer.empty()) line += " peer=" + e.peer;
    // Zero counts as unset for the index, request and stream numbers, so the calls below pass
    // nonzero ones to make them show in the line.
    if (e.index) line += " index=" + std::to_string(e.index);
    if (e.requestId) line += " request=" + std::to_string(e.requestId);
    if (e.fromLocal) line += " local";
    if (!e.bytes.empty()) line += " bytes=" + std::string(e.bytes.begin(), e.bytes.end());
    if (e.streamId) line += " stream=" + std::to_string(e.streamId);
    // Only the presence of a target is written, because its address changes from run to run.
    line += e.target ? " +target" : "";
    events.push_back(line);
  }
  std::vector<std::string> events;
};

TEST(RTMFPGroupEventQueueTest, EachCallbackIsTheEventOfItsKind) {
  EventHost host;
  bool on = false;
  // The queue is given the address of the bool and not its value, so it sees the later change to
  // true.
  RTMFPGroupEventQueue queue(
      &host, [](const void* owner) { return *static_cast<const bool*>(owner); }, &on);
  int user = 0;
  std::string bytes = "abc";
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Before the connection completed: no stream notifications, no reset.
  queue.multicastStreamPublished(&user, "early");
  // This call takes no user object, which is why its line in the list below is the one without
  // +target.
  queue.groupStreamReset(3);
  EXPECT_TRUE(host.events.empty()) << "a publish notification before connect is silent";
  on = true;
  queue.neighborConnected(&user, "address", "peer");
  queue.neighborDisconnected(&user, "address", "peer");
  queue.localCoverageChanged(&user);
  queue.multicastStreamPublished(&user, "live");
  queue.multicastStreamUnpublished(&user, "live");
  queue.postingReceived(&user, data, 3);
  queue.routedMessageReceived(&user, "sender", true, data, 3);
  queue.objectFetchSent(&user, 5);
  queue.objectFetchFailed(&user, 6);
  // The first number is the object's index and the second the request: 7 and 8 become "index=7
  // request=8".
  queue.objectRequested(&user, 7, 8);
  queue.objectFetched(&user, 9, data, 3);
  queue.groupStreamReset(3);
  // Both results share kind 10. The flag picks code and level: true gives Success with "status",
  // false gives Failed with "error".
  queue.connectResult(&user, true);
  queue.connectResult(&user, false);
  bytes = "xyz";  // the events hold copies
  EXPECT_EQ(host.events, (std::vector<std::string>{
                             "9 NetGroup.Neighbor.Connect status neighbor=address peer=peer +target",
                             "9 NetGroup.Neighbor.Disconnect status neighbor=address peer=peer +target",
                             "8 NetGroup.LocalCoverage.Notify status +target",
                             "7 NetGroup.MulticastStream.PublishNotify status name=live +target",
                             "7 NetGroup.MulticastStream.UnpublishNotify status name=live +target",
                             "4 NetGroup.Posting.Notify status bytes=abc +target",
                             "5 NetGroup.SendTo.Notify status peer=sender local bytes=abc +target",
                             "0 NetGroup.Replication.Fetch.SendNotify status index=5 +target",
                             "0 NetGroup.Replication.Fetch.Failed status index=6 +target",
                             "1 NetGroup.Replication.Request status index=7 request=8 +target",
                             "2 NetGroup.Replication.Fetch.Result status index=9 bytes=abc +target",
                             "3 NetStream.MulticastStream.Reset status stream=3",
                             "10 NetGroup.Connect.Success status +target",
                             "10 NetGroup.Connect.Failed error +target",
                         }));
  // Without a user object nothing is raised.
  host.events.clear();
  // The gate is still open here, so the silence of the publish notification too comes from the
  // null user.
  queue.neighborConnected(nullptr, "a", "p");
  queue.postingReceived(nullptr, data, 3);
  queue.objectFetched(nullptr, 1, data, 3);
  queue.multicastStreamPublished(nullptr, "n");
  EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace net
