// Socket addresses: the wire form, family changes, equality and hash, the
// list built from an array, and IPv6 text against glibc's inet_ntop.
#include "net/p2p/transport/util/Sockaddr.h"

#include <arpa/inet.h>

#include <cstring>
#include <random>

#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using SockaddrTest = UtilTest;

Sockaddr* parsed(Sockaddr* address, const char* text, uint16_t port) {
  sockaddr_in6 in6{};
  sockaddr_in in4{};
  if (inet_pton(AF_INET, text, &in4.sin_addr) == 1) {
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    EXPECT_TRUE(address->setSockaddr(reinterpret_cast<sockaddr*>(&in4)));
  } else {
    EXPECT_EQ(inet_pton(AF_INET6, text, &in6.sin6_addr), 1) << text;
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    EXPECT_TRUE(address->setSockaddr(reinterpret_cast<sockaddr*>(&in6)));
  }
  return address;
}

// Comparing the returned length with strlen checks two things at once: the text is terminated, and
// the terminator is not counted.
std::string text(const Sockaddr& address, bool addressOnly) {
  char out[kSockaddrTextSize];
  const int length = address.toText(out, addressOnly);
  EXPECT_EQ(length, int(std::strlen(out)));
  return std::string(out, size_t(length));
}

TEST_F(SockaddrTest, WireFormRoundTrips) {
  struct Row {
    std::vector<uint8_t> wire;
    // Bytes consumed: one leading byte, the address and a two-byte port with the high byte first.
    // That is 1 + 4 + 2 = 7 for IPv4 and 1 + 16 + 2 = 19 for IPv6; 0x04, 0xD2 reads as 1234.
    int used;
    const char* text;
    // In these rows the origin equals the low two bits of the leading byte: 0x02 and 0x7E give 2,
    // 0x81 gives 1. Encoding 0x7E again yields 0x02, so the bits in between are not carried
    // through a round trip.
    int origin;
    std::vector<uint8_t> encoded;  // empty: same as wire
  } rows[] = {
      {{0x02, 192, 0, 2, 1, 0x04, 0xD2}, 7, "192.0.2.1:1234", 2, {}},
      {{0x7E, 10, 0, 0, 1, 0x00, 0x50}, 7, "10.0.0.1:80", 2, {0x02, 10, 0, 0, 1, 0x00, 0x50}},
      {{0x81, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x50},
       19,
       "[2001:db8::1]:80",
       1,
       {}},
  };
  for (const Row& row : rows) {
    Sockaddr address;
    ASSERT_EQ(address.decodeAddress(row.wire.data(), row.wire.data() + row.wire.size()), row.used);
    EXPECT_EQ(text(address, false), row.text);
    EXPECT_EQ(address.origin(), row.origin);
    uint8_t out[kEncodedIPv6Length];
    ASSERT_EQ(address.encodeAddress(out), row.used);
    EXPECT_EQ(std::vector<uint8_t>(out, out + row.used), row.encoded.empty() ? row.wire : row.encoded);
  }
  Sockaddr none;
  uint8_t out[kEncodedIPv6Length];
  // The filler shows that the encoder itself writes all seven zero bytes for an address that was
  // never set.
  memset(out, 0xEE, sizeof out);
  ASSERT_EQ(none.encodeAddress(out), 7);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(7, 0));
}

TEST_F(SockaddrTest, ShortRecordsFailAndLeaveTheAddress) {
  // The leading byte alone announces the 19-byte form. With 7 bytes available an IPv4 record would
  // fit, so the decoder has to take the needed length from that byte; 18 is one byte short.
  const uint8_t v6[19] = {0x80};
  const uint8_t v4[7] = {0x01, 1, 2, 3, 4, 0, 9};
  struct Row {
    const uint8_t* bytes;
    size_t available;
  } rows[] = {{v6, 7}, {v6, 18}, {v6, 0}, {v4, 6}, {v4, 1}, {nullptr, 0}};  // no pointer arithmetic on null
  for (const Row& row : rows) {
    Sockaddr address;
    // The address starts out filled so that a decoder storing fields before it has checked the
    // length would change the text compared below.
    parsed(&address, "198.51.100.7", 9);
    EXPECT_EQ(address.decodeAddress(row.bytes, row.bytes + row.available), 0) << row.available;
    EXPECT_EQ(text(address, false), "198.51.100.7:9");
  }
}

TEST_F(SockaddrTest, FamilyChanges) {
  Sockaddr address;
  parsed(&address, "192.0.2.1", 4000);
  // With true the address is carried over: IPv4 becomes the ::ffff: mapped form, and the way back
  // recovers the same four bytes and port.
  ASSERT_TRUE(address.setFamily(AF_INET6, true));
  EXPECT_EQ(text(address, false), "[::ffff:192.0.2.1]:4000");
  ASSERT_TRUE(address.setFamily(AF_INET, true));
  EXPECT_EQ(text(address, false), "192.0.2.1:4000");
  EXPECT_TRUE(address.setFamily(AF_INET, true)) << "the same family";
  EXPECT_FALSE(address.setFamily(AF_UNIX, false));
  EXPECT_FALSE(address.setFamily(AF_UNIX, true));
  EXPECT_EQ(text(address, false), "192.0.2.1:4000");
  ASSERT_TRUE(address.setFamily(AF_INET6, false));
  EXPECT_EQ(text(address, false), "[::]:4000") << "the port stays, the address does not";

  parsed(&address, "2001:db8::1", 5);
  // 2001:db8::1 lacks the mapped prefix, so there is no IPv4 address to extract; the refused
  // change must leave the IPv6 text as it was.
  EXPECT_FALSE(address.canConvertTo(AF_INET));
  EXPECT_FALSE(address.setFamily(AF_INET, true));
  EXPECT_EQ(text(address, true), "2001:db8::1");
  // Without a family there is nothing to convert and nowhere to keep a port, so both setters
  // refuse and the getters answer zero.
  Sockaddr empty;
  EXPECT_FALSE(empty.setFamily(AF_INET6, true));
  EXPECT_EQ(empty.port(), 0);
  EXPECT_FALSE(empty.setPort(80));
  EXPECT_EQ(empty.hash(), 0u);
  EXPECT_EQ(empty.toText(std::span<char>(), true), 0);
}

TEST_F(SockaddrTest, EqualityIgnoresScopeAndFlowAndHashesAlike) {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(1935);
  inet_pton(AF_INET6, "fe80::1", &a.sin6_addr);
  // b differs from a in scope and flow alone, which isolates those two fields in the comparison.
  sockaddr_in6 b = a;
  b.sin6_scope_id = 3;
  b.sin6_flowinfo = 77;
  Sockaddr x, y, z;
  x.setSockaddr(reinterpret_cast<sockaddr*>(&a));
  y.setSockaddr(reinterpret_cast<sockaddr*>(&b));
  EXPECT_TRUE(x.isEqual(&y));
  // Addresses that compare equal must hash equal, or a hashed lookup with one would miss the
  // other.
  EXPECT_EQ(x.hash(), y.hash());
  EXPECT_NE(x.hash(), 0u);
  parsed(&z, "fe80::1", 1936);
  EXPECT_FALSE(x.isEqual(&z));
  EXPECT_FALSE(x.isEqual(nullptr));
  EXPECT_TRUE(systemSockaddrEqual(nullptr, nullptr));
  EXPECT_FALSE(systemSockaddrEqual(x.getSockaddr(), nullptr));
  Sockaddr v4, mapped;
  parsed(&v4, "192.0.2.1", 1936);
  parsed(&mapped, "::ffff:192.0.2.1", 1936);
  EXPECT_FALSE(v4.isEqual(&mapped)) << "families differ";
  // Until here z differed from x by its port, 1936 against 1935; the copy has to replace the port
  // along with the address.
  EXPECT_TRUE(z.copyFrom(&x));
  EXPECT_TRUE(z.isEqual(&x));
  EXPECT_EQ(x.sockaddrLength(), 28u);
  EXPECT_EQ(v4.sockaddrLength(), 16u);
  EXPECT_EQ(systemSockaddrLength(nullptr), 0u);
}

TEST_F(SockaddrTest, TextCases) {
  struct Row {
    const char* address;
    uint16_t port;
    bool addressOnly;
    const char* text;
  } rows[] = {
      {"2001:db8::1", 80, false, "[2001:db8::1]:80"},
      {"::", 0, true, "::"},
      {"::ffff:192.0.2.1", 0, true, "::ffff:192.0.2.1"},
      {"::1.2.3.4", 0, true, "::1.2.3.4"},
      {"::1", 65535, false, "[::1]:65535"},
      {"1:0:0:2:0:0:3:4", 0, true, "1::2:0:0:3:4"},
      {"1:0:2:0:3:0:4:0", 0, true, "1:0:2:0:3:0:4:0"},
      {"1::", 0, true, "1::"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 65535, false,
       "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535"},
      {"0.0.0.0", 0, false, "0.0.0.0:0"},
      {"255.255.255.255", 65535, true, "255.255.255.255"},
  };
  // The rows fix the choice of the zero run: of two runs of equal length the first is shortened,
  // as in 1::2:0:0:3:4, and a single zero group is written out.
  for (const Row& row : rows) {
    Sockaddr address;
    parsed(&address, row.address, row.port);
    EXPECT_EQ(text(address, row.addressOnly), row.text);
  }
  // One byte below the required size is refused even though "::1" would fit easily: the check is
  // on the buffer, not on the text at hand.
  char small[kSockaddrTextSize - 1];
  Sockaddr address;
  parsed(&address, "::1", 1);
  EXPECT_EQ(address.toText(small, true), 0) << "the buffer must hold the longest text";
}

TEST_F(SockaddrTest, IPv6TextMatchesInetNtop) {
  std::mt19937 rng(53);
  for (int i = 0; i < 20000; ++i) {
    // Mostly zero groups, so runs and the dotted forms are common.
    uint8_t bytes[16];
    for (int g = 0; g < 8; ++g) {
      // Five picks in eight give a zero group, one gives 0xFFFF and two a random value. The fixed
      // seed repeats the same addresses on every run.
      const uint32_t pick = rng() % 8;
      const uint16_t group = pick < 5 ? 0 : pick == 5 ? 0xFFFF : uint16_t(rng());
      // High byte first, the network order in which inet_ntop reads the groups.
      bytes[2 * g] = uint8_t(group >> 8);
      bytes[2 * g + 1] = uint8_t(group);
    }
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_addr, bytes, 16);
    char want[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, bytes, want, sizeof want), nullptr);
    Sockaddr address;
    address.setSockaddr(reinterpret_cast<sockaddr*>(&in6));
    ASSERT_EQ(text(address, true), want);
  }
}

TEST_F(SockaddrTest, ListFromArrayKeepsAcceptedEntries) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(1);
  sockaddr_in bad{};
  bad.sin_family = AF_UNIX;
  sockaddr_in6 c{};
  c.sin6_family = AF_INET6;
  c.sin6_port = htons(3);
  // The null entry and the one with family AF_UNIX are skipped without failing the call, and the
  // others keep their order, so ports 1 and 3 end up first and last.
  const sockaddr* array[] = {reinterpret_cast<sockaddr*>(&a), nullptr, reinterpret_cast<sockaddr*>(&bad),
                             reinterpret_cast<sockaddr*>(&c)};
  List* list = sockaddrListFromArray(array, 4);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(static_cast<Sockaddr*>(list->firstObject())->port(), 1);
  EXPECT_EQ(static_cast<Sockaddr*>(list->lastObject())->port(), 3);
  list->release();
  // A null array is an error when entries are promised, but with a count of 0 it gives an empty
  // list, which the caller must release like any other.
  EXPECT_EQ(sockaddrListFromArray(nullptr, 2), nullptr);
  List* empty = sockaddrListFromArray(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count(), 0);
  empty->release();
  uint8_t four[4] = {10, 20, 30, 40};
  char out[kIPv4TextSize];
  EXPECT_EQ(formatIPv4(four, out), 11);
  EXPECT_STREQ(out, "10.20.30.40");
}

}  // namespace
}  // namespace RTMFPUtil::test
