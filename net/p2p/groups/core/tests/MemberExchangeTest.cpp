// The member exchange reader: header options, records, address lists bounded
// at eight with link-local IPv6 addresses left out, and messages cut at
// every byte.
#include "net/p2p/groups/core/MemberExchange.h"

#include <arpa/inet.h>

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP::test {
namespace {

// A colon in the text selects IPv6, its absence IPv4. The text must be a numeric address, since
// inet_pton resolves no names. The port is given in host order and stored in network order.
Bytes encodedAddress(const char* text, uint16_t port) {
  RTMFPUtil::Sockaddr address;
  sockaddr_storage storage{};
  if (std::strchr(text, ':')) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    inet_pton(AF_INET6, text, &in6->sin6_addr);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    inet_pton(AF_INET, text, &in4->sin_addr);
  }
  EXPECT_TRUE(address.setSockaddr(reinterpret_cast<sockaddr*>(&storage)));
  uint8_t out[32];
  // encodeAddress returns how many bytes it wrote, and only those leave the buffer, so encoded
  // addresses can be joined end to end into one list.
  const int length = address.encodeAddress(out);
  return Bytes(out, out + length);
}

// ASSERT_TRUE returns without a value, so a helper using it must return void. A failure here ends
// this helper, not the test that called it.
void appendOption(uint64_t type, const Bytes& value, RTMFPUtil::Data* message) {
  ASSERT_TRUE(RTMFPUtil::appendOption(type, value.data(), uint32_t(value.size()), message));
}

// A record is the peer ID's length, the peer ID, the age, then options ended by a zero. Null
// addresses leave option 10 out altogether, which differs from an option with an empty list.
void appendRecord(const std::string& peerId, uint32_t age, const Bytes* addresses, RTMFPUtil::Data* message) {
  ASSERT_TRUE(RTMFPUtil::vluAppend(peerId.size(), message));
  ASSERT_TRUE(message->appendBytes(peerId.data(), uint32_t(peerId.size())));
  ASSERT_TRUE(RTMFPUtil::vluAppend(age, message));
  if (addresses) appendOption(10, *addresses, message);
  ASSERT_TRUE(RTMFPUtil::vluAppend(0, message));
}

class MemberExchangeTest : public RTMFPUtil::test::UtilTest {
 protected:
  // 0a; reply requested, nine addresses, the observed address, over-connected
  // and an unknown option; then two records.
  Bytes message() {
    RTMFPUtil::Data data;
    const uint8_t type = MemberExchangeReader::kType;
    data.appendBytes(&type, 1);
    appendOption(0, {}, &data);
    Bytes nine;
    // The ports run from 1000 to 1008, so the port alone tells which of the nine a reader kept.
    for (int i = 0; i < 9; ++i) {
      const Bytes one = encodedAddress(("10.0.0." + std::to_string(i + 1)).c_str(), uint16_t(1000 + i));
      nine.insert(nine.end(), one.begin(), one.end());
    }
    appendOption(10, nine, &data);
    appendOption(13, encodedAddress("192.0.2.7", 1935), &data);
    appendOption(15, {}, &data);
    // The unknown option is the last before the terminator: a reader that does not skip exactly
    // its two value bytes loses its place and misreads the records.
    appendOption(99, {0xAA, 0xBB}, &data);
    // This zero ends the header's options. The records follow with no count before them, so the
    // end of the message ends them.
    RTMFPUtil::vluAppend(0, &data);
    Bytes recordAddresses = encodedAddress("198.51.100.1", 2000);
    // The link-local address stands between two others, so the test shows that leaving it out does
    // not stop the reading of the rest.
    const Bytes linkLocal = encodedAddress("fe80::1", 2001);
    const Bytes global = encodedAddress("2001:db8::1", 2002);
    recordAddresses.insert(recordAddresses.end(), linkLocal.begin(), linkLocal.end());
    recordAddresses.insert(recordAddresses.end(), global.begin(), global.end());
    appendRecord("id:M1", 30, &recordAddresses, &data);
    appendRecord("id:M2", 300, nullptr, &data);
    return Bytes(data.bytes(), data.bytes() + data.length());
  }
};

TEST_F(MemberExchangeTest, TheHeaderAndRecordsReadBack) {
  // The reader hands out pointers into these bytes, so they must outlive it and its records.
  const Bytes bytes = message();
  MemberExchangeReader reader(bytes.data(), uint32_t(bytes.size()));
  MemberExchangeReader::Header header;
  ASSERT_TRUE(reader.readHeader(&header));
  EXPECT_TRUE(header.replyRequested);
  EXPECT_TRUE(header.overConnected);
  ASSERT_TRUE(header.hasObserved);
  EXPECT_EQ(header.observed.port(), 1935);
  EXPECT_EQ(header.observed.origin(), 2);
  ASSERT_TRUE(header.hasAddresses);
  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  ASSERT_TRUE(MemberExchangeReader::decodeAddresses(header.addresses, header.addressesLength, 2,
                                                    MemberExchangeReader::kMaxAddresses, false, &addresses));
  EXPECT_EQ(addresses.count(), 8) << "eight of the nine";
  // The first eight are kept, ports 1000 to 1007; the ninth is dropped without making the decoding
  // fail.
  EXPECT_EQ(static_cast<RTMFPUtil::Sockaddr*>(addresses.lastObject())->port(), 1007);

  MemberExchangeReader::Record record;
  ASSERT_EQ(reader.nextRecord(&record), MemberExchangeReader::kRecord);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.peerId), record.peerIdLength), "id:M1");
  EXPECT_EQ(record.age, 30u);
  ASSERT_TRUE(record.hasAddresses);
  RTMFPUtil::List kept(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  ASSERT_TRUE(
      MemberExchangeReader::decodeAddresses(record.addresses, record.addressesLength, 0, 8, true, &kept));
  ASSERT_EQ(kept.count(), 2) << "the link-local address is left out";
  EXPECT_EQ(static_cast<RTMFPUtil::Sockaddr*>(kept.firstObject())->port(), 2000);
  EXPECT_EQ(static_cast<RTMFPUtil::Sockaddr*>(kept.lastObject())->port(), 2002);

  // The same record object is read into again, so the addresses flag left true by the first record
  // must be cleared for the second.
  ASSERT_EQ(reader.nextRecord(&record), MemberExchangeReader::kRecord);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.peerId), record.peerIdLength), "id:M2");
  EXPECT_EQ(record.age, 300u);
  EXPECT_FALSE(record.hasAddresses);
  EXPECT_EQ(reader.nextRecord(&record), MemberExchangeReader::kEnd);
}

TEST_F(MemberExchangeTest, MessagesCutAtEveryByteReadOnlyWhatIsWhole) {
  const Bytes whole = message();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // The prefix gets a buffer of its own, so the bytes after the cut do not lie behind it for an
    // overrun to read unnoticed.
    const Bytes bytes(whole.begin(), whole.begin() + long(cut));
    MemberExchangeReader reader(bytes.data(), uint32_t(bytes.size()));
    MemberExchangeReader::Header header;
    if (!reader.readHeader(&header)) continue;
    int32_t records = 0;
    MemberExchangeReader::Record record;
    MemberExchangeReader::Result result;
    // The loop stops on any result but a record, since a cut may fall between two records or
    // inside one.
    while ((result = reader.nextRecord(&record)) == MemberExchangeReader::kRecord) {
      ASSERT_LE(record.peerId + record.peerIdLength, bytes.data() + bytes.size());
      if (record.hasAddresses) {
        ASSERT_LE(record.addresses + record.addressesLength, bytes.data() + bytes.size());
        RTMFPUtil::List list(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
        MemberExchangeReader::decodeAddresses(record.addresses, record.addressesLength, 0, 8, true, &list);
      }
      ++records;
    }
    EXPECT_LE(records, 2);
  }
  // The zero would be an empty option list, so the type byte 0b alone must cause the refusal.
  const Bytes notAnExchange = {0x0b, 0x00};
  MemberExchangeReader reader(notAnExchange.data(), uint32_t(notAnExchange.size()));
  MemberExchangeReader::Header header;
  EXPECT_FALSE(reader.readHeader(&header));
  // The option claims five bytes where only one is left, so the header must be refused.
  const Bytes badLength = {0x0a, 0x05, 0x00};
  MemberExchangeReader cutReader(badLength.data(), uint32_t(badLength.size()));
  EXPECT_FALSE(cutReader.readHeader(&header));
}

}  // namespace
}  // namespace RTMFP::test
