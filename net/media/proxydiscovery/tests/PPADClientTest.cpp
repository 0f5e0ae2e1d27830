// The discovery client against ppad_responder.py on the loopback interface
// (the destination is given, so nothing is broadcast): one request a
// socket, a one-byte answer to every datagram, the proxies of the ACKs kept
// in order and the smallest affinity chosen; no answer gives no proxy, and
// the wait ends once the caller no longer wants it.
#include "net/media/proxydiscovery/PPADClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/proxydiscovery/DhcpMessage.h"
#include "net/media/proxydiscovery/tests/DiscoveryReplies.h"
#include "platform/curl/tests/LoopbackServer.h"

namespace net {
namespace {

using discoverytest::hex;
using discoverytest::reply;

struct Responder {
  std::string replies = base::test::scratchPath("ppad-replies.txt");
  std::string log = base::test::scratchPath("ppad-log.txt");
  std::unique_ptr<platform::curl::test::LoopbackServer> server;

  explicit Responder(const std::vector<std::vector<uint8_t>>& datagrams) {
    std::remove(log.c_str());
    std::ofstream out(replies);
    for (const auto& datagram : datagrams) out << hex(datagram) << "\n";
    out.close();
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_PPAD_RESPONDER, replies, log);
  }
  ~Responder() {
    server.reset();
    std::remove(replies.c_str());
    std::remove(log.c_str());
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

PlatformSocketAddress loopback() {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  PlatformSocketAddress address;
  address.setFromSockaddr(&in, sizeof in);
  return address;
}

std::vector<uint8_t> fromHex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(PPADClientTest, TheSmallestAffinityOfTheAcksIsChosen) {
  const std::string tag(kDiscoveryTag);
  Responder responder({
      reply(tag, 5, "tag=ppadresp;proxyinfo=first.lan:8080;affinity=5"),
      reply(tag, 2, "tag=ppadresp;proxyinfo=offer.lan:8080;affinity=1"),  // an offer: ignored
      reply(tag, 5, "tag=ppadresp;proxyinfo=second.lan:3128;affinity=3;site=north"),
      {1, 2, 3},  // no message at all
  });
  ASSERT_GT(responder.server->port(), 0);
  PPADClient client(loopback());
  client.discover(responder.server->port(), "rtmfp://group", 70000, 400, 1234);
  // Each of the two sockets heard both ACKs (the sockets' answers
  // interleave, so the choice meets both orders of the affinities).
  std::vector<std::string> heard;
  for (const ProxyInfo& proxy : client.proxies()) heard.push_back(proxy.host);
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"first.lan", "first.lan", "second.lan", "second.lan"}));
  const ProxyInfo* chosen = client.chooseProxy();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->host, "second.lan");
  EXPECT_EQ(chosen->port, 3128);
  EXPECT_EQ(chosen->userData, (std::vector<ProxyUserData>{{"site", "north"}}));

  std::vector<std::string> requests;
  int answers = 0;
  for (const std::string& line : responder.lines()) {
    if (line.rfind("request ", 0) == 0) requests.push_back(line.substr(8));
    if (line == "answer 00") ++answers;
  }
  ASSERT_EQ(requests.size(), 2u) << "one request on each socket";
  EXPECT_EQ(answers, 8) << "every datagram answered with a zero byte";
  const std::optional<DhcpMsg> request = DhcpMsg::parse(fromHex(requests[0]));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->op, 1);
  const DhcpOption* text = request->findOption(43);
  ASSERT_NE(text, nullptr);
  // The zone is cut to 16 bits.
  EXPECT_EQ(std::string(text->data.begin(), text->data.end()),
            "tag=ppadreq;timestamp=1234;zone=4464;uri=rtmfp://group");
}

TEST(PPADClientTest, NoAnswerIsNoProxy) {
  Responder responder({});
  ASSERT_GT(responder.server->port(), 0);
  PPADClient client(loopback());
  client.discover(responder.server->port(), "", 0, 100, 0);
  EXPECT_EQ(client.chooseProxy(), nullptr);
}

TEST(PPADClientTest, TheWaitEndsWhenTheCallerNoLongerWantsIt) {
  Responder responder({});
  ASSERT_GT(responder.server->port(), 0);
  PPADClient client(loopback());
  const auto start = std::chrono::steady_clock::now();
  int asked = 0;
  client.discover(responder.server->port(), "", 0, 60000, 0, [&] { return ++asked < 3; });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace net
