// A subscriber's closeStream on a stream published directly to peers: the
// first such publisher (in the connection's list order) that lists the
// subscriber lets it go once, and the subscriber takes the publisher's
// clock position as its final time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"

namespace net {
namespace {

using namespace connectiontest;

struct ListingPeer : StreamScriptPeer {
  std::vector<StreamScriptPeer*> peers;
  std::vector<StreamScriptPeer*>* unconnected = nullptr;
  int32_t objectEncoding() override { return 0; }
  void deliverStatus(const StatusEvent&) override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
  }
  int32_t peerStreamCount() override { return int32_t(peers.size()); }
  StreamScriptPeer* peerStreamAt(int32_t index) override { return peers[size_t(index)]; }
  void removePeerStreamAt(int32_t index) override { peers.erase(peers.begin() + index); }
  void joinUnconnectedPeerStreams() override { unconnected->push_back(this); }
};

void closeStream(NetStream& stream) {
  TCBuffer out;
  for (const Value& value : {text("closeStream"), number(0), null()}) write(out, value);
  TCMessage message(int32_t(out.position()));
  message.setType(kMessageCommandAmf0);
  message.appendPayload(out.data(), int32_t(out.position()));
  stream.commands().onCommandMessage(message);
}

TEST(StreamPeerPublishingTest, TheFirstDirectPublisherListingTheSubscriberLetsItGo) {
  ClosingTransportList closing;
  NetConnection connection{closing};
  std::vector<StreamScriptPeer*> unconnected;
  ListingPeer subscriberPeer, otherPeer, notDirectPeer, firstPeer, laterPeer;
  subscriberPeer.unconnected = &unconnected;
  // A new stream joins the list at its head: the list is the subscriber,
  // then one not published directly, then the first and the later direct
  // publishers, each listing the subscriber.
  std::unique_ptr<NetStream> later(NetStream::create(&connection, {}, &laterPeer));
  std::unique_ptr<NetStream> first(NetStream::create(&connection, {}, &firstPeer));
  std::unique_ptr<NetStream> notDirect(NetStream::create(&connection, {}, &notDirectPeer));
  std::unique_ptr<NetStream> subscriber(NetStream::create(&connection, {}, &subscriberPeer));
  first->setDirectPublish(true);
  later->setDirectPublish(true);
  notDirectPeer.peers = {&subscriberPeer};
  firstPeer.peers = {&otherPeer, &subscriberPeer};
  laterPeer.peers = {&subscriberPeer};
  subscriber->fields().streamNames[0] = "published";
  closeStream(*subscriber);
  EXPECT_EQ(unconnected, std::vector<StreamScriptPeer*>{&subscriberPeer});
  EXPECT_EQ(firstPeer.peers, std::vector<StreamScriptPeer*>{&otherPeer});
  EXPECT_EQ(laterPeer.peers, std::vector<StreamScriptPeer*>{&subscriberPeer});
  EXPECT_EQ(notDirectPeer.peers, std::vector<StreamScriptPeer*>{&subscriberPeer});
  EXPECT_TRUE(subscriber->fields().streamNames[0].empty());
  // The publisher's clock (not running) answers the time it was asked at.
  const double position = first->time().clock().position(first->nowMs()) / 1000.0;
  EXPECT_GT(subscriber->fields().finalTime, 0.0);
  EXPECT_NEAR(subscriber->fields().finalTime, position, 1.0);
  // Once more: the later publisher lists it still, so it leaves that one.
  closeStream(*subscriber);
  EXPECT_EQ(unconnected.size(), 2u);
  EXPECT_TRUE(laterPeer.peers.empty());
  closeStream(*subscriber);
  EXPECT_EQ(unconnected.size(), 2u);
}

}  // namespace
}  // namespace net
