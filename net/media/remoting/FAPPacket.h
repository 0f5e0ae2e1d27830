// FAPPacket: one AMF remoting request of a connection to an HTTP gateway.
// It collects the connection's persistent headers and the calls of one
// frame as already-encoded entries, writes them as one request body,
// gathers the reply and parses it, handing each header and message value
// to the script side (RemotingClient), which decodes and delivers it.
//
// Wire format (request and reply): u16 version, u16 header count, each
// header {counted name, u8 mustUnderstand, u32 length, AMF value}, u16
// message count, each message {counted target, counted response, u32
// length, AMF value}; integers big-endian, a counted text a u16 length and
// its bytes.
//
// Invariants: replies are untrusted. Every read is bounded by the bytes
// received; a length field is never trusted (values are decoded in place
// and their own encoding says where they end). A reply cut short keeps the
// responder removals of the messages before the cut.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/messages/ConnectionLists.h"

namespace player {
class SecurityContext;
}

namespace net {

// What a packet asks of its connection and its script world.
class RemotingClient {
 public:
  virtual ~RemotingClient() = default;
  // The connection's outgoing AMF version, written into requests: the
  // highest reply version read.
  virtual uint16_t packetVersion() = 0;
  // While the player has aborted its scripts, replies are dropped.
  virtual bool scriptsAborted() { return false; }
  struct Delivery {
    int32_t consumed = -1;        // bytes the value took; -1: it ended early
    bool handled = false;         // a handler ran
    int32_t answeredCallId = -1;  // the responder's id when one took it
  };
  // Decodes the AMF value at data and delivers it to the target's handler
  // (a header's name, or a message's target URI).
  virtual Delivery deliver(std::string_view target, const uint8_t* data, int32_t length, bool isMessage,
                           bool mustUnderstand) = 0;
  virtual void reportStatus(std::string_view level, std::string_view code, std::string_view description,
                            std::string_view details) = 0;
  // The answered call's responder goes.
  virtual void removeResponder(int32_t callId) = 0;
};

class FAPPacket : public PendingPacket {
 public:
  FAPPacket(std::string url, RemotingClient& client);
  FAPPacket(const FAPPacket&) = delete;
  FAPPacket& operator=(const FAPPacket&) = delete;

  // A header: added, or replacing the one of the same name (any letter
  // case) in its place; without a value that header is removed.
  void addHeader(std::string_view name, bool mustUnderstand, const uint8_t* value, int32_t length);
  void addMessage(std::string_view target, std::string_view response, const uint8_t* value, int32_t length);
  int32_t messageCount() const { return int32_t(m_messages.size()); }
  size_t headerCount() const { return m_headers.size(); }

  // The request body of the queued messages, which it empties; one more
  // request is then in flight. Empty without messages.
  std::vector<uint8_t> takeRequestBody();
  // The call ids (from response paths "/N") of the request last taken.
  const std::vector<int32_t>& requestCallIds() const { return m_requestCallIds; }
  // The packet that collects the next calls: same URL, client and headers.
  std::unique_ptr<FAPPacket> makeSuccessor() const;
  // A request that the player refused, or that ended without a reply, is
  // not in flight.
  void requestRefused();

  void appendResponseData(const uint8_t* bytes, int32_t count);
  // Parses the gathered reply and frees it. True when the packet is done:
  // closed with no request left in flight, so its owner destroys it.
  bool processResponse();
  bool parseResponse(const uint8_t* bytes, int32_t count);

  // After the last send: reports the closing status; accepts nothing more.
  void close();
  bool isClosed() const { return m_closed; }
  int32_t inFlight() const { return m_inFlight; }
  const std::string& url() const { return m_url; }
  uint16_t version() const { return m_version; }
  // The player's token of the packet's current request (its loader); 0
  // without one.
  void setLoader(uintptr_t token) { m_loader = token; }
  uintptr_t loader() const { return m_loader; }

 private:
  struct Entry {
    std::string name;  // headers only
    std::vector<uint8_t> data;
    int32_t callId = 0;  // messages: the id of a response path "/N", else 0
  };
  int32_t parseHeader(const uint8_t* bytes, int32_t remaining);
  int32_t parseMessage(const uint8_t* bytes, int32_t remaining, std::vector<int32_t>& answered);

  std::string m_url;
  RemotingClient& m_client;
  uint16_t m_version;
  std::vector<Entry> m_headers;
  std::vector<Entry> m_messages;
  std::vector<uint8_t> m_response;
  std::vector<int32_t> m_requestCallIds;
  int32_t m_inFlight = 0;
  bool m_closed = false;
  uintptr_t m_loader = 0;
};

// The player's URL request queue as remoting packets use it.
class RemotingPoster {
 public:
  virtual ~RemotingPoster() = default;
  // Starts an "application/x-amf" post of the body to the URL for the
  // requester's context (null: none): the request's token (its loader),
  // or 0 when the player refused it.
  virtual uintptr_t post(const std::string& url, const std::vector<uint8_t>& body,
                         player::SecurityContext* requester) = 0;
};

}  // namespace net
