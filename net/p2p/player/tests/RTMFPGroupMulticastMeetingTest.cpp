// Two serverless RTMFP connections on lo, each with its groups controller
// and NetGroup calls, join one group whose specifier lists an IP multicast
// address with member updates on: they find each other by announcement
// alone (no server), one posts, the other is told of the posting with its
// bytes, and when the first closes its group the other hears its
// neighbour go. Runs in the network namespace of in_multicast_namespace.sh
// and skips elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/player/RTMFPNetGroupCalls.h"
#include "net/p2p/transport/util/SHA256Context.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

// Routing and posting, IP multicast member updates, then (behind the
// separator) 239.0.0.1 port 30000.
constexpr const char* kMeetingGroup = "G:01000103011b00070aef0000017530";

// The group events one connection files, kept whole.
class MeetingHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char*, const char*) override {}
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(*event);
  }
  // The first event of the code so far, if any.
  std::optional<RTMFPGroupEvent> find(const std::string& code) {
    std::lock_guard<std::mutex> hold(lock);
    for (const RTMFPGroupEvent& event : events)
      if (event.code == code) return event;
    return std::nullopt;
  }
  std::string codes() {
    std::lock_guard<std::mutex> hold(lock);
    std::string all;
    for (const RTMFPGroupEvent& event : events) all += event.code + " ";
    return all;
  }
  std::mutex lock;
  std::vector<RTMFPGroupEvent> events;
};

RTMFPInterface::Settings meetingSettings() {
  RTMFPInterface::Settings settings;
  const char key[] = "multicast meetin";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// One member: a serverless connection whose loop runs on its own thread.
struct Member {
  Member() : rtmfp(&host, meetingSettings()), calls(rtmfp) {
    network = std::thread([this] {
      if (rtmfp.connect(nullptr, 0, "rtmfp:")) rtmfp.run();
    });
  }
  ~Member() {
    rtmfp.closeAndWait();
    network.join();
  }
  MeetingHost host;
  RTMFPInterface rtmfp;
  RTMFPNetGroupCalls calls;
  std::thread network;
  int target = 0;
};

bool waitFor(MeetingHost& host, const std::string& code, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (host.find(code)) return true;
    usleep(10000);
  }
  return host.find(code).has_value();
}

std::string sha256Text(const std::vector<uint8_t>& bytes) {
  RTMFPUtil::SHA256Context context;
  uint8_t digest[RTMFPUtil::SHA256Context::kDigestSize];
  context.update(bytes.data(), uint32_t(bytes.size()));
  context.finish(digest);
  std::string text;
  char pair[3];
  for (uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string opensslSha256(const std::vector<uint8_t>& bytes) {
  std::string escaped;
  char octal[8];
  for (uint8_t byte : bytes) {
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    escaped += octal;
  }
  const std::vector<std::string> lines =
      base::test::runToolLines("printf '" + escaped + "' | openssl dgst -sha256 -r");
  if (lines.empty()) return {};
  return lines[0].substr(0, 64);
}

class RTMFPGroupMulticastMeetingTest : public RTMFPUtil::test::UtilTest {};

TEST_F(RTMFPGroupMulticastMeetingTest, TwoMembersMeetByAnnouncementPostAndPart) {
  if (!std::getenv("PLUMO_MULTICAST_NAMESPACE")) {
    const char* why = std::getenv("PLUMO_MULTICAST_NAMESPACE_MISSING");
    GTEST_SKIP() << "no multicast namespace: " << (why ? why : "run through in_multicast_namespace.sh");
  }
  Member first, second;
  for (int i = 0; i < 500 && !(first.calls.isRunning() && second.calls.isRunning()); ++i) usleep(10000);
  ASSERT_TRUE(first.calls.isRunning());
  ASSERT_TRUE(second.calls.isRunning());

  RTMFP::PlumoGroup* firstGroup = first.calls.join(kMeetingGroup, &first.target);
  RTMFP::PlumoGroup* secondGroup = second.calls.join(kMeetingGroup, &second.target);
  ASSERT_NE(firstGroup, nullptr);
  ASSERT_NE(secondGroup, nullptr);
  EXPECT_EQ(first.rtmfp.groupSockets().count(), 1) << "one socket for the group's multicast address";

  ASSERT_TRUE(waitFor(first.host, "NetGroup.Neighbor.Connect", 10000)) << first.host.codes();
  ASSERT_TRUE(waitFor(second.host, "NetGroup.Neighbor.Connect", 10000)) << second.host.codes();
  const RTMFPGroupEvent met = *second.host.find("NetGroup.Neighbor.Connect");
  EXPECT_EQ(met.peer, first.rtmfp.nearIdText());
  EXPECT_EQ(met.target, &second.target);
  EXPECT_EQ(met.neighbor, second.calls.groupAddressOfPeer(first.rtmfp.nearIdText()));
  EXPECT_EQ(first.host.find("NetGroup.Neighbor.Connect")->peer, second.rtmfp.nearIdText());

  // An AMF0 text.
  const std::vector<uint8_t> posting{0x02, 0x00, 0x07, 'o', 'n', ' ', 'l', 'i', 'n', 'e'};
  ASSERT_TRUE(first.calls.post(firstGroup, posting));
  ASSERT_TRUE(waitFor(second.host, "NetGroup.Posting.Notify", 10000)) << second.host.codes();
  const RTMFPGroupEvent heard = *second.host.find("NetGroup.Posting.Notify");
  EXPECT_EQ(heard.bytes, posting);
  EXPECT_EQ(heard.target, &second.target);
  const std::string expectedId = opensslSha256(posting);
  ASSERT_EQ(expectedId.size(), 64u);
  EXPECT_EQ(sha256Text(heard.bytes), expectedId) << "the message id the connection files";

  first.calls.close(firstGroup);
  ASSERT_TRUE(waitFor(second.host, "NetGroup.Neighbor.Disconnect", 20000)) << second.host.codes();
  EXPECT_EQ(second.host.find("NetGroup.Neighbor.Disconnect")->peer, first.rtmfp.nearIdText());
  second.calls.close(secondGroup);
}

}  // namespace
}  // namespace net
