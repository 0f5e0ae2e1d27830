// The discovery's DHCP messages: the request's bytes, also as tshark's DHCP
// dissector reads them; the parse of untrusted datagrams; the option order;
// and the table of replies that describe a proxy or do not.
#include "net/media/proxydiscovery/DhcpMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/proxydiscovery/tests/DiscoveryReplies.h"

namespace net {
namespace {

using discoverytest::reply;

// Checks request building, parsing and reply reading against fixed expectations, and the request
// also against an independent dissector. tsharkDhcpFields writes the datagram as a hex dump, has
// text2pcap wrap it into a capture, and returns tshark's lines without their indentation, so that
// has can compare whole lines. It gives an empty list when the dump cannot be opened, and removes
// both scratch files after the tools have run. The later tests use no tool; their datagrams come
// from the serialiser, with bytes changed, dropped or added where a parse must fail.
std::vector<std::string> tsharkDhcpFields(const std::vector<uint8_t>& datagram) {
  const std::string dump = base::test::scratchPath("ppad-request.txt");
  const std::string capture = base::test::scratchPath("ppad-request.pcap");
  FILE* out = fopen(dump.c_str(), "w");
  if (!out) return {};
  for (size_t i = 0; i < datagram.size(); i += 16) {
    // text2pcap expects each line to start with the offset in hex, so the second line of a dump
    // begins 000010.
    fprintf(out, "%06zx", i);
    for (size_t j = i; j < std::min(datagram.size(), i + 16); ++j) fprintf(out, " %02x", datagram[j]);
    fprintf(out, "\n");
  }
  fclose(out);
  std::vector<std::string> fields;
  // With -u, text2pcap puts made-up UDP headers with ports 68 and 67 before the bytes, and by
  // those ports tshark picks its DHCP dissector. The && keeps tshark from running when the
  // conversion has failed.
  for (const std::string& line : base::test::runToolLines("text2pcap -q -u 68,67 " + dump + " " + capture +
                                                          " && tshark -r " + capture + " -V -O dhcp")) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) fields.push_back(line.substr(start));
  }
  std::remove(dump.c_str());
  std::remove(capture.c_str());
  return fields;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DhcpMessageTest, TheRequestIsAnInformWithTheDiscoveryTextAndTag) {
  const std::vector<uint8_t> bytes = buildDiscoveryRequest(0x12345678, 1000, 3, "rtmfp://group");
  const std::string text = "tag=ppadreq;timestamp=1000;zone=3;uri=rtmfp://group";
  const std::string tag(kDiscoveryTag);
  // With a text of 51 bytes and a tag of 34 this is 240 + 53 + 3 + 3 + 36 + 1 = 336: an option
  // costs its code and length on top of its data, the end option a single byte.
  ASSERT_EQ(bytes.size(), 240 + (2 + text.size()) + 3 + 3 + (2 + tag.size()) + 1);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8),
            (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  // Bytes 8 to 235 are secs, flags, the four addresses, chaddr, sname and file, which the request
  // leaves zero: 2 + 2 + 16 + 16 + 64 + 128 = 228.
  EXPECT_TRUE(std::all_of(bytes.begin() + 8, bytes.begin() + 236, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 236, bytes.begin() + 240),
            (std::vector<uint8_t>{99, 130, 83, 99}));
  std::vector<uint8_t> options = {43, uint8_t(text.size())};
  options.insert(options.end(), text.begin(), text.end());
  options.insert(options.end(), {53, 1, 8, 55, 1, 43, 60, uint8_t(tag.size())});
  options.insert(options.end(), tag.begin(), tag.end());
  options.push_back(255);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 240, bytes.end()), options);

  // The checks above need no tool, so they have run even where the rest is skipped.
  if (access("/usr/bin/tshark", X_OK) != 0 || access("/usr/bin/text2pcap", X_OK) != 0)
    GTEST_SKIP() << "tshark or text2pcap is not installed";
  const std::vector<std::string> fields = tsharkDhcpFields(bytes);
  EXPECT_TRUE(has(fields, "Message type: Boot Request (1)")) << ::testing::PrintToString(fields);
  // tshark reads the transaction id most significant byte first, so 0x12345678 shows with its
  // bytes reversed.
  EXPECT_TRUE(has(fields, "Transaction ID: 0x78563412"));
  EXPECT_TRUE(has(fields, "Magic cookie: DHCP"));
  EXPECT_TRUE(has(fields, "DHCP: Inform (8)"));
  EXPECT_TRUE(has(fields, "Parameter Request List Item: (43) Vendor-Specific Information"));
  EXPECT_TRUE(has(fields, "Vendor class identifier: " + tag));
  EXPECT_TRUE(has(fields, "Length: " + std::to_string(text.size())));
  EXPECT_TRUE(has(fields, "Option End: 255"));
}

TEST(DhcpMessageTest, ALongUriIsCutAt255Characters) {
  const std::string uri(300, 'u');
  // The text up to and including "uri=" takes 39 characters with this timestamp and zone, so 216
  // of the 300 letters are left.
  const std::optional<DhcpMsg> message = DhcpMsg::parse(buildDiscoveryRequest(1, 2, 65535, uri));
  ASSERT_TRUE(message);
  const DhcpOption* information = message->findOption(43);
  ASSERT_NE(information, nullptr);
  const std::string text(information->data.begin(), information->data.end());
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text, ("tag=ppadreq;timestamp=2;zone=65535;uri=" + uri).substr(0, 255));
}

TEST(DhcpMessageTest, ADatagramThatCannotBeAMessageFails) {
  // A parse needs no option, not even an end, so the bare 240 bytes are a valid base from which
  // each case below departs in one point.
  std::vector<uint8_t> fixed = DhcpMsg().serialize();
  ASSERT_EQ(fixed.size(), 240u);
  ASSERT_TRUE(DhcpMsg::parse(fixed));
  EXPECT_TRUE(DhcpMsg::parse(fixed)->options.empty());
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"239 bytes", std::vector<uint8_t>(fixed.begin(), fixed.end() - 1)},
      {"another magic",
       [&] {
         std::vector<uint8_t> b = fixed;
         // The last cookie byte is the most significant one, so the word reads 0x00538263.
         b[239] = 0;
         return b;
       }()},
      {"a length of 0",
       [&] {
         std::vector<uint8_t> b = fixed;
         b.insert(b.end(), {43, 0, 255});
         return b;
       }()},
      {"a length past the end",
       [&] {
         std::vector<uint8_t> b = fixed;
         // The option claims 5 bytes and only 2 are left.
         b.insert(b.end(), {43, 5, 'a', 'b'});
         return b;
       }()},
      {"a code without its length",
       [&] {
         std::vector<uint8_t> b = fixed;
         b.push_back(43);
         return b;
       }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(DhcpMsg::parse(c.bytes)) << c.name;
}

TEST(DhcpMessageTest, OptionsKeepTheirCodeOrder) {
  DhcpMsg message;
  const uint8_t one[1] = {1};
  const uint8_t two[1] = {2};
  message.addOption(60, one);
  message.addOption(0);
  message.addOption(43, one);
  message.addOption(53, one);
  // The list is 43, 53, 60, 0 by now; this option goes to index 1, behind the first 43, which the
  // last check tells by its data.
  message.addOption(43, two);
  std::vector<int> codes;
  for (const DhcpOption& option : message.options) codes.push_back(option.code);
  EXPECT_EQ(codes, (std::vector<int>{43, 43, 53, 60, 0}));
  EXPECT_EQ(message.options[1].data, std::vector<uint8_t>{2});
}

TEST(DhcpMessageTest, RepliesThatDescribeAProxy) {
  const std::string tag(kDiscoveryTag);
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
    // An empty optional means the reply must be refused.
    std::optional<ProxyInfo> proxy;
  } cases[] = {
      {"the first seven bytes of the tag", reply("Vantric", 5, "tag=ppadresp;proxyinfo=proxy.lan:8080"),
       ProxyInfo{"proxy.lan", 8080, 0, 0, 0, {}}},
      {"the other vendor's tag",
       reply(std::string(kDiscoveryTagOther), 5, "tag=ppadresp;proxyinfo=10.0.0.9:3128"),
       ProxyInfo{"10.0.0.9", 3128, 0, 0, 0, {}}},
      {"user data in the text's order",
       reply(tag, 5, "tag=ppadresp;proxyinfo=proxy.lan:8080;affinity=2;zone=7;b=;c=x=y;timestamp=-5;wait=x"),
       ProxyInfo{"proxy.lan", 8080, -5, 0, 2, {{"zone", "7"}, {"b", ""}, {"c", "x=y"}}}},
      {"a segment without '=' is skipped", reply(tag, 5, "tag=ppadresp;junk;proxyinfo=h:1"),
       ProxyInfo{"h", 1, 0, 0, 0, {}}},
      {"an offer", reply(tag, 2, "tag=ppadresp;proxyinfo=proxy.lan:8080"), std::nullopt},
      {"a request", reply(tag, 5, "tag=ppadresp;proxyinfo=proxy.lan:8080", 1), std::nullopt},
      {"a tag longer than the vendor's", reply(tag + "!", 5, "tag=ppadresp;proxyinfo=h:1"), std::nullopt},
      {"another vendor class", reply("Plumo", 5, "tag=ppadresp;proxyinfo=h:1"), std::nullopt},
      {"only the tag pair", reply(tag, 5, "tag=ppadresp"), std::nullopt},
      {"no proxyinfo", reply(tag, 5, "tag=ppadresp;affinity=1;a=b"), std::nullopt},
      {"a proxyinfo without ':'", reply(tag, 5, "tag=ppadresp;proxyinfo=h"), std::nullopt},
      {"port 0", reply(tag, 5, "tag=ppadresp;proxyinfo=h:0"), std::nullopt},
      {"the request's tag", reply(tag, 5, "tag=ppadreq;proxyinfo=h:1"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ProxyInfo> proxy = readDiscoveryReply(c.datagram);
    ASSERT_EQ(proxy.has_value(), c.proxy.has_value());
    if (!proxy) continue;
    // Compared field by field, since ProxyInfo has no operator==; ProxyUserData has one, so its
    // list is compared whole.
    EXPECT_EQ(proxy->host, c.proxy->host);
    EXPECT_EQ(proxy->port, c.proxy->port);
    EXPECT_EQ(proxy->timestamp, c.proxy->timestamp);
    EXPECT_EQ(proxy->wait, c.proxy->wait);
    EXPECT_EQ(proxy->affinity, c.proxy->affinity);
    EXPECT_EQ(proxy->userData, c.proxy->userData);
  }
}

}  // namespace
}  // namespace net
