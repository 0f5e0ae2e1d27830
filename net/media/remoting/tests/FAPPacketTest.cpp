// The remoting packet: two calls in one request body (checked against the
// independent AMF0 encoder), headers replaced by letter case, removed
// without a value and carried to the next packet, and replies: an answer
// to /1/onResult, a newer version, six bytes, an unhandled must-understand
// header, a message cut short after an answered one, lying lengths, and a
// closed packet that ends with its last reply.
#include "net/media/remoting/FAPPacket.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/connection/tests/ConnectionFakes.h"

namespace net {
namespace {

using namespace connectiontest;

// Drives the packet against a recording client and compares exact bytes, log lines and removed
// ids. Reply builds wire bytes by hand, serving both as input to the parser and as the expected
// form of a request body. Client decodes what the packet delivers and writes deliveries and status
// reports into one log, so their relative order is checked too. Values on both sides pass through
// this encoder.
std::vector<uint8_t> encoded(const Value& value) {
  TCBuffer out;
  write(out, value);
  return std::vector<uint8_t>(out.data(), out.data() + out.position());
}

// Decodes with the tests' reader and records each delivery.
struct Client : RemotingClient {
  // Serves as the version written into requests and as the highest reply version accepted, so with
  // 0 a reply of version 3 is refused.
  uint16_t version = 0;
  // The tests here leave the set empty, so deliveries count as unhandled. That is what makes the
  // must-understand header fail while an ordinary header passes.
  std::set<std::string> handlers;  // header names and message targets that have one
  std::vector<std::string> log;
  std::vector<int32_t> removed;

  uint16_t packetVersion() override { return version; }
  Delivery deliver(std::string_view target, const uint8_t* data, int32_t length, bool isMessage,
                   bool mustUnderstand) override {
    Reader reader(data, length);
    Value value;
    // A value that cannot be decoded returns the default Delivery, whose consumed of -1 tells the
    // packet that the value ended early. Nothing is logged for it.
    if (!reader.readOne(value)) return {};
    Delivery delivery;
    delivery.consumed = reader.consumed();
    delivery.handled = handlers.count(std::string(target)) > 0;
    // std::stoi stops at the second slash, so "/2/onResult" gives 2. "/onStatus" has no second
    // slash and is logged without answering a call.
    const std::string t(target);
    // "/N/onResult": the responder of call N answered.
    if (isMessage && t.size() > 1 && t[0] == '/' && t.find('/', 1) != std::string::npos)
      delivery.answeredCallId = std::stoi(t.substr(1));
    // An exclamation mark after the target records that the must-understand flag reached the
    // client.
    log.push_back((isMessage ? "message " : "header ") + t + (mustUnderstand ? "!" : "") + "=" +
                  value.describe());
    return delivery;
  }
  // The details argument is left out of the log. An empty code still leaves its separating space,
  // so the closing report reads "status status " with a space at the end.
  void reportStatus(std::string_view level, std::string_view code, std::string_view description,
                    std::string_view) override {
    log.push_back("status " + std::string(level) + " " + std::string(code) +
                  (description.empty() ? "" : " " + std::string(description)));
  }
  void removeResponder(int32_t id) override { removed.push_back(id); }
};

// A reply in the wire format.
struct Reply {
  std::vector<uint8_t> bytes;
  void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  // The comma operator fixes the order, high byte first: 0x0102 is written as 01 02.
  void u16(uint32_t v) { u8(v >> 8), u8(v); }
  void u32(uint32_t v) { u16(v >> 16), u16(v); }
  void text(const std::string& s) {
    u16(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  // A lyingLength of zero or more replaces the length field alone; the value's bytes are still
  // written in full. This shows whether the parser relies on that field.
  void value(const Value& v, int32_t lyingLength = -1) {
    const std::vector<uint8_t> e = encoded(v);
    u32(lyingLength >= 0 ? uint32_t(lyingLength) : uint32_t(e.size()));
    bytes.insert(bytes.end(), e.begin(), e.end());
  }
  void header(const std::string& name, bool must, const Value& v) {
    text(name);
    u8(must ? 1 : 0);
    value(v);
  }
  // The response text is "null", which the parser reads to get past it and does not hand to the
  // client.
  void message(const std::string& target, const Value& v, int32_t lyingLength = -1) {
    text(target);
    text("null");
    value(v, lyingLength);
  }
};

TEST(FAPPacketTest, TwoCallsGoInOneBodyInCallOrder) {
  Client client;
  FAPPacket packet("http://gateway.example/amf", client);
  const std::vector<uint8_t> user = encoded(text("ada"));
  packet.addHeader("Credentials", false, user.data(), int32_t(user.size()));
  const std::vector<uint8_t> first = encoded(number(2));
  const std::vector<uint8_t> second = encoded(object({{"x", number(1)}}));
  packet.addMessage("svc.add", "/1", first.data(), int32_t(first.size()));
  // The bare "/" carries no call id, yet the call must still appear in the body after "svc.add".
  packet.addMessage("svc.note", "/", second.data(), int32_t(second.size()));
  const std::vector<uint8_t> body = packet.takeRequestBody();
  EXPECT_EQ(packet.inFlight(), 1);
  EXPECT_EQ(packet.messageCount(), 0);
  // A second take finds an empty queue, so it returns no bytes and starts no further request.
  EXPECT_TRUE(packet.takeRequestBody().empty());  // nothing more to send

  // The body is turned into lower-case hex because the outside encoder prints its result as one
  // line of hex.
  std::string hex;
  for (uint8_t b : body) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  // The script packs version 0 and one header, then two messages, with lengths computed by its own
  // encoder. A mistake shared by the C++ writer and the C++ tests would therefore still show up.
  const std::string expected = base::test::runToolLine(
      "python3 -c 'import sys, struct; sys.path.insert(0, \"" PLUMO_AMF_SCRIPTS
      "\"); from amf0_oracle import *\n"
      "def entry(v): e = enc(v); return struct.pack(\">I\", len(e)) + e\n"
      "b = struct.pack(\">HH\", 0, 1) + name(\"Credentials\") + b\"\\x00\" + entry(\"ada\")\n"
      "b += struct.pack(\">H\", 2) + name(\"svc.add\") + name(\"/1\") + entry(2)\n"
      "b += name(\"svc.note\") + name(\"/\") + entry(Obj([(\"x\", 1)]))\n"
      "print(b.hex())'");
  EXPECT_EQ(hex, expected);
}

TEST(FAPPacketTest, HeadersAreReplacedByLetterCaseAndCarriedToTheNextPacket) {
  Client client;
  FAPPacket packet("http://gateway.example/amf", client);
  const std::vector<uint8_t> a = encoded(text("a")), b = encoded(text("b")), c = encoded(number(3));
  packet.addHeader("Credentials", false, a.data(), int32_t(a.size()));
  packet.addHeader("Locale", false, c.data(), int32_t(c.size()));
  // Differs from the first header in letter case alone, so it must replace that entry and leave
  // two headers, not three.
  packet.addHeader("CREDENTIALS", true, b.data(), int32_t(b.size()));
  // Removing a name that was never added must change nothing.
  packet.addHeader("Missing", false, nullptr, 0);
  EXPECT_EQ(packet.headerCount(), 2u);
  // The successor is made before "locale" is removed, so it must keep two headers while the first
  // packet drops to one. This proves that the list is copied and not shared.
  std::unique_ptr<FAPPacket> next = packet.makeSuccessor();
  packet.addHeader("locale", false, nullptr, 0);
  EXPECT_EQ(packet.headerCount(), 1u);
  EXPECT_EQ(next->headerCount(), 2u);
  EXPECT_EQ(next->url(), packet.url());

  // The replaced header kept its place and took the new name and flag.
  const std::vector<uint8_t> call = encoded(number(1));
  next->addMessage("svc.ping", "/", call.data(), int32_t(call.size()));
  const std::vector<uint8_t> body = next->takeRequestBody();
  Reply expected;
  expected.u16(0), expected.u16(2);
  expected.header("CREDENTIALS", true, text("b"));
  expected.header("Locale", false, number(3));
  expected.u16(1);
  expected.text("svc.ping"), expected.text("/"), expected.value(number(1));
  EXPECT_EQ(body, expected.bytes);

  // A closed packet takes nothing.
  next->close();
  next->addHeader("Late", false, a.data(), int32_t(a.size()));
  next->addMessage("svc.late", "/", call.data(), int32_t(call.size()));
  EXPECT_EQ(next->headerCount(), 2u);
  // takeRequestBody emptied the queue earlier, so a count of 0 shows that the late message was
  // turned away.
  EXPECT_EQ(next->messageCount(), 0);
}

TEST(FAPPacketTest, RepliesAreDeliveredOrRefusedAsTheyDeserve) {
  struct Case {
    const char* name;
    std::function<void(Reply&)> build;
    std::vector<std::string> log;
    std::vector<int32_t> removed;
  };
  const Value ok = text("ok");
  const std::vector<Case> cases = {
      {"an answer to call 1",
       [&](Reply& r) {
         r.u16(0), r.u16(0), r.u16(1);
         r.message("/1/onResult", number(5));
       },
       {"message /1/onResult=5"},
       {1}},
      {"a header, then two messages",
       [&](Reply& r) {
         r.u16(0), r.u16(1);
         r.header("AppendToGatewayUrl", false, text("?id=7"));
         // The message count follows directly on the header's value, so it is read correctly only
         // if parseHeader returned the exact number of bytes taken.
         r.u16(2);
         r.message("/2/onResult", ok);
         r.message("/onStatus", object({{"code", text("Server.Note")}, {"level", text("status")}}));
       },
       {"header AppendToGatewayUrl=?id=7", "message /2/onResult=ok", "message /onStatus=Server.Note status"},
       {2}},
      {"a newer version",
       [&](Reply& r) { r.u16(3), r.u16(0), r.u16(1), r.message("/1/onResult", ok); },
       {"status error NetConnection.Call.BadVersion"},
       {}},
      {"six bytes", [&](Reply& r) { r.u16(0), r.u16(0), r.u16(1); }, {}, {}},
      {"an unhandled must-understand header",
       [&](Reply& r) {
         r.u16(0), r.u16(1);
         // No handler exists for this name and the flag is set, so parsing stops here. The answer
         // to call 1 behind it is neither delivered nor removed from the responders.
         r.header("Secret", true, ok);
         r.u16(1);
         r.message("/1/onResult", ok);
       },
       {"header Secret!=ok", "status error Client.Header.MustUnderstand Secret"},
       {}},
      {"a message cut short after an answered one",
       [&](Reply& r) {
         r.u16(0), r.u16(0), r.u16(2);
         r.message("/1/onResult", ok);
         r.message("/2/onResult", text("a longer text"));
         // Four bytes off the end fall inside the second value, so the first answer is complete
         // and must still remove responder 1.
         r.bytes.resize(r.bytes.size() - 4);
       },
       {"message /1/onResult=ok", "status error Client.Data.UnderFlow"},
       {1}},
      {"lying lengths and counts",
       [&](Reply& r) {
         // Nine messages are announced and one is present, with a length field of 100,000. The
         // loop must end when the bytes run out, without an error report.
         r.u16(0), r.u16(0), r.u16(9);
         r.message("/1/onResult", ok, 100000);
       },
       {"message /1/onResult=ok"},
       {1}},
      {"a header cut short",
       [&](Reply& r) { r.u16(0), r.u16(1), r.text("Half"), r.u8(0), r.u32(9), r.u8(2); },
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    FAPPacket packet("http://gateway.example/amf", client);
    const std::vector<uint8_t> call = encoded(number(1));
    // One request is put in flight first, so that the count checked at the end can show whether
    // the reply settled it.
    packet.addMessage("svc", "/1", call.data(), int32_t(call.size()));
    packet.takeRequestBody();
    Reply reply;
    c.build(reply);
    // The reply may arrive in pieces.
    const size_t half = reply.bytes.size() / 2;
    packet.appendResponseData(reply.bytes.data(), int32_t(half));
    packet.appendResponseData(reply.bytes.data() + half, int32_t(reply.bytes.size() - half));
    // The packet is still open, so it is not done even after its last reply.
    EXPECT_FALSE(packet.processResponse());
    EXPECT_EQ(client.log, c.log);
    EXPECT_EQ(client.removed, c.removed);
    // A reply of six bytes or fewer returns before the countdown, so its request stays in flight;
    // the longer replies settle theirs, including the refused ones.
    EXPECT_EQ(packet.inFlight(), reply.bytes.size() <= 6 ? 1 : 0);
  }
}

TEST(FAPPacketTest, AClosedPacketEndsWithItsLastReply) {
  Client client;
  FAPPacket packet("http://gateway.example/amf", client);
  const std::vector<uint8_t> call = encoded(number(1));
  packet.addMessage("svc", "/1", call.data(), int32_t(call.size()));
  packet.takeRequestBody();
  packet.addMessage("svc", "/2", call.data(), int32_t(call.size()));
  packet.takeRequestBody();
  packet.close();
  EXPECT_EQ(client.log, (std::vector<std::string>{"status status "}));
  Reply reply;
  reply.u16(0), reply.u16(0), reply.u16(1);
  reply.message("/1/onResult", number(1));
  // The same reply is parsed twice, since replies are counted and not matched to requests. In
  // flight goes from 2 to 1, which is not done, then to 0, which is.
  EXPECT_FALSE(packet.parseResponse(reply.bytes.data(), int32_t(reply.bytes.size())));
  EXPECT_TRUE(packet.parseResponse(reply.bytes.data(), int32_t(reply.bytes.size())));
}

}  // namespace
}  // namespace net
