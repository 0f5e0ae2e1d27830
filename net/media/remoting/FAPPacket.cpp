// The remoting packet's request body, its headers and the reply parse.
#include "net/media/remoting/FAPPacket.h"

#include <charconv>
#include <algorithm>

#include "media/messages/TCBuffer.h"
#include "player/util/TextHelpers.h"

namespace net {
namespace {

// Turns queued calls into one big-endian request body and walks a reply back out through the
// client. Headers and calls are encoded when they are added, so takeRequestBody joins finished
// pieces, empties the call queue and keeps the headers for the next body. Reply bytes gather in
// m_response until processResponse hands them to parseResponse, whose two helpers work on slices
// and return the bytes they took, or -1. m_inFlight ties the directions together: taking a body
// raises it, a parsed or refused request lowers it.
void appendU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

void appendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// A counted text: its length cut to 16 bits, then that many bytes.
void appendCounted(std::vector<uint8_t>& out, std::string_view text) {
  // The count and the copied bytes both come from the masked length, so they agree even for a long
  // text: 65,537 characters become a count of 1 and one byte.
  const size_t length = text.size() & 0xFFFF;
  appendU16(out, uint32_t(length));
  out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
}

void appendValue(std::vector<uint8_t>& out, const uint8_t* value, int32_t length) {
  appendU32(out, uint32_t(length));
  if (value && length > 0) out.insert(out.end(), value, value + length);
}

// A counted text of the reply; false when it runs past the end.
bool readCounted(TCBuffer& in, std::string& out) {
  const uint16_t length = in.readU16();
  if (in.underflow()) return false;
  out.clear();
  // An empty text is a success, and out has been cleared by now, so no earlier content shows
  // through.
  if (length == 0) return true;
  const uint8_t* bytes = in.readBytes(length);
  if (in.underflow() || !bytes) return false;
  out.assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

}  // namespace

// The version is fetched once, here. A later rise of the client's version does not reach this
// packet's bodies, while parseResponse asks the client afresh.
FAPPacket::FAPPacket(std::string url, RemotingClient& client)
    : m_url(std::move(url)), m_client(client), m_version(client.packetVersion()) {}

void FAPPacket::addHeader(std::string_view name, bool mustUnderstand, const uint8_t* value, int32_t length) {
  if (name.empty() || m_closed) return;
  const std::string key(name);
  auto same = std::find_if(m_headers.begin(), m_headers.end(), [&](const Entry& entry) {
    return player::equalsIgnoreCase(entry.name.c_str(), key.c_str());
  });
  if (!value || length <= 0) {
    if (same != m_headers.end()) m_headers.erase(same);
    return;
  }
  Entry entry{key, {}};
  // The entry holds all that follows the name on the wire: flag, length, value. A value of 4 bytes
  // gives 1 + 4 + 4 = 9 bytes.
  entry.data.push_back(mustUnderstand ? 1 : 0);
  appendValue(entry.data, value, length);
  if (same != m_headers.end()) {
    *same = std::move(entry);
  } else {
    m_headers.push_back(std::move(entry));
  }
}

void FAPPacket::addMessage(std::string_view target, std::string_view response, const uint8_t* value,
                           int32_t length) {
  if (target.empty() || m_closed) return;
  Entry entry;
  appendCounted(entry.data, target);
  appendCounted(entry.data, response);
  appendValue(entry.data, value, length);
  // Only a slash followed by nothing but a positive number gives a call id: "/1" gives 1, while
  // "/", "/0", "/1/onResult" and a number too large for int32_t leave it 0. The message is queued
  // either way.
  if (response.size() > 1 && response[0] == '/') {
    int32_t id = 0;
    const auto [end, error] = std::from_chars(response.data() + 1, response.data() + response.size(), id);
    if (error == std::errc() && end == response.data() + response.size() && id > 0) entry.callId = id;
  }
  m_messages.push_back(std::move(entry));
}

std::vector<uint8_t> FAPPacket::takeRequestBody() {
  std::vector<uint8_t> body;
  if (m_messages.empty()) return body;
  appendU16(body, m_version);
  appendU16(body, uint32_t(m_headers.size()));
  for (const Entry& header : m_headers) {
    appendCounted(body, header.name);
    body.insert(body.end(), header.data.begin(), header.data.end());
  }
  appendU16(body, uint32_t(m_messages.size()));
  // The list describes the last body taken, so ids of an earlier request still in flight are gone
  // from it.
  m_requestCallIds.clear();
  for (const Entry& message : m_messages) {
    body.insert(body.end(), message.data.begin(), message.data.end());
    if (message.callId > 0) m_requestCallIds.push_back(message.callId);
  }
  m_messages.clear();
  ++m_inFlight;
  return body;
}

// Queued messages, the in-flight count and the closed flag stay behind, so the successor of a
// closed packet is open. Its constructor also reads the client's version anew.
std::unique_ptr<FAPPacket> FAPPacket::makeSuccessor() const {
  auto next = std::make_unique<FAPPacket>(m_url, m_client);
  next->m_headers = m_headers;
  return next;
}

void FAPPacket::requestRefused() {
  if (m_inFlight > 0) --m_inFlight;
}

void FAPPacket::appendResponseData(const uint8_t* bytes, int32_t count) {
  if (bytes && count > 0) m_response.insert(m_response.end(), bytes, bytes + count);
}

bool FAPPacket::processResponse() {
  // The bytes leave the member before parsing, so data appended by a client callback starts a new
  // reply and cannot move the buffer being read.
  std::vector<uint8_t> response = std::move(m_response);
  m_response.clear();
  return parseResponse(response.data(), int32_t(response.size()));
}

void FAPPacket::close() {
  m_client.reportStatus("status", "", "", "");
  m_closed = true;
}

bool FAPPacket::parseResponse(const uint8_t* bytes, int32_t count) {
  // Six bytes are an empty packet at most: nothing to deliver.
  if (!bytes || count <= 6) return false;
  // Counted down before the abort and version checks, so a reply that is dropped or refused still
  // ends its request. The short reply above returns earlier and leaves the count as it was.
  if (m_inFlight > 0) --m_inFlight;
  if (m_client.scriptsAborted()) return false;
  TCBuffer in(bytes, count);
  if (in.readU16() > m_client.packetVersion()) {
    m_client.reportStatus("error", "NetConnection.Call.BadVersion", "", "");
    return false;
  }
  int32_t headers = in.readU16();
  while (headers-- > 0 && in.remaining() > 0) {
    const int32_t taken = parseHeader(bytes + in.position(), in.remaining());
    // Without this header's end the message count cannot be found, so the whole reply is given up.
    if (taken < 0) return false;
    in.setPosition(in.position() + taken);
  }
  if (in.remaining() < 2) return false;
  int32_t messages = in.readU16();
  // Ids are collected and the responders removed after the loop, which a broken message leaves by
  // break, so the calls answered before it are still settled.
  std::vector<int32_t> answered;
  while (messages-- > 0 && in.remaining() > 0) {
    const int32_t taken = parseMessage(bytes + in.position(), in.remaining(), answered);
    if (taken < 0) break;
    in.setPosition(in.position() + taken);
  }
  for (int32_t id : answered) m_client.removeResponder(id);
  return m_closed && m_inFlight == 0;
}

int32_t FAPPacket::parseHeader(const uint8_t* bytes, int32_t remaining) {
  TCBuffer in(bytes, remaining);
  std::string name;
  if (!readCounted(in, name)) return -1;
  const bool mustUnderstand = in.readU8() != 0;
  in.readU32();  // the value's length: its own encoding says where it ends
  if (in.underflow()) return -1;
  const RemotingClient::Delivery delivery =
      m_client.deliver(name, bytes + in.position(), in.remaining(), false, mustUnderstand);
  if (delivery.consumed < 0) return -1;
  // Whether a handler ran is known only after delivery, so a refused header has already been
  // passed to the client when the error is reported.
  if (!delivery.handled && mustUnderstand) {
    m_client.reportStatus("error", "Client.Header.MustUnderstand", name, "");
    return -1;
  }
  // Counted from the start of the slice: a header named "Half" takes 2 + 4 + 1 + 4 = 11 bytes
  // before its value.
  return in.position() + delivery.consumed;
}

int32_t FAPPacket::parseMessage(const uint8_t* bytes, int32_t remaining, std::vector<int32_t>& answered) {
  TCBuffer in(bytes, remaining);
  std::string target, response;
  const bool fields = readCounted(in, target) && readCounted(in, response);
  in.readU32();
  // The default consumed of -1 stands when a field was cut short, so that case and a value that
  // ends early share the error report below.
  RemotingClient::Delivery delivery;
  if (fields && !in.underflow())
    delivery = m_client.deliver(target, bytes + in.position(), in.remaining(), true, false);
  if (delivery.consumed < 0) {
    m_client.reportStatus("error", "Client.Data.UnderFlow", "", "");
    return -1;
  }
  if (delivery.answeredCallId >= 0) answered.push_back(delivery.answeredCallId);
  return in.position() + delivery.consumed;
}

}  // namespace net
