// The fixed fields are written and read in the order of RFC 2131's table;
// the 32-bit words least significant byte first, as the discovery's peers
// expect (so the magic cookie's bytes are 99, 130, 83, 99).
#include "net/media/proxydiscovery/DhcpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace net {
namespace {

// Turns a DHCP message into bytes and back, and builds on that the discovery's request and the
// reading of its replies. Writer and Reader mirror each other, so serialize and parse must change
// together: a field moved in one shifts what the other finds after it. Both directions put options
// in through addOption, which keeps their order. A reply passes parse first, then the checks on
// op, vendor class, message type and text; a failure at any step gives nullopt, with no partial
// result.
constexpr uint8_t kOptionPad = 0;
constexpr uint8_t kOptionEnd = 255;
constexpr uint8_t kOptionVendorInformation = 43;
constexpr uint8_t kOptionMessageType = 53;
constexpr uint8_t kOptionParameterList = 55;
constexpr uint8_t kOptionVendorClass = 60;
constexpr uint8_t kInform = 8;
constexpr uint8_t kAck = 5;

class Writer {
 public:
  void byte(uint8_t value) { m_bytes.push_back(value); }
  void word16(uint16_t value) {
    byte(uint8_t(value));
    byte(uint8_t(value >> 8));
  }
  void word32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) byte(uint8_t(value >> shift));
  }
  void bytes(const uint8_t* data, size_t count) { m_bytes.insert(m_bytes.end(), data, data + count); }
  std::vector<uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Reads the fixed part; the caller has checked that 240 bytes are there.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : m_data(data) {}
  uint8_t byte() { return m_data[m_at++]; }
  uint16_t word16() {
    // The low byte is read in its own statement because each call advances m_at and the operands
    // of | have no fixed order of evaluation.
    const uint16_t low = byte();
    return uint16_t(low | byte() << 8);
  }
  uint32_t word32() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= uint32_t(byte()) << shift;
    return value;
  }
  void bytes(uint8_t* out, size_t count) {
    std::memcpy(out, m_data.data() + m_at, count);
    m_at += count;
  }
  size_t left() const { return m_data.size() - m_at; }

 private:
  std::span<const uint8_t> m_data;
  size_t m_at = 0;
};

// An optional minus sign and digits; 0 when no digit starts the text.
int32_t decimalValue(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  int64_t value = 0;
  // The cap at 2^31 in each round keeps the 64-bit value from overflowing however many digits
  // come, and still lets INT32_MIN through: "-99999999999" gives -2147483648 and "99999999999"
  // gives 2147483647. Reading ends at the first other character, so "8080x" gives 8080.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
  value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
  return int32_t(std::max<int64_t>(value, INT32_MIN));
}

// An empty text would count as a prefix of both tags; none comes here from a reply, since parse
// refuses options of length 0.
bool isTagPrefix(const std::vector<uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return (text.size() <= kDiscoveryTag.size() && kDiscoveryTag.substr(0, text.size()) == text) ||
         (text.size() <= kDiscoveryTagOther.size() && kDiscoveryTagOther.substr(0, text.size()) == text);
}

}  // namespace

void DhcpMsg::addOption(uint8_t code, std::span<const uint8_t> data) {
  DhcpOption option{code, std::vector<uint8_t>(data.begin(), data.end())};
  auto at = options.end();
  if (code != kOptionPad) {
    // Stops at the first option with the same or a larger code. Pads have code 0 but sit at the
    // end, so they need their own test: without it, 53 added to 43, 0 would land behind the pad.
    at = std::find_if(options.begin(), options.end(), [&](const DhcpOption& o) {
      return o.code == code || o.code > code || o.code == kOptionPad;
    });
    if (at != options.end() && at->code == code) ++at;
  }
  options.insert(at, std::move(option));
}

// Gives the first option of the code. The pointer goes into the options vector, so a later
// addOption can leave it dangling.
const DhcpOption* DhcpMsg::findOption(uint8_t code) const {
  for (const DhcpOption& option : options)
    if (option.code == code) return &option;
  return nullptr;
}

std::vector<uint8_t> DhcpMsg::serialize() const {
  Writer out;
  out.byte(op);
  out.byte(htype);
  out.byte(hlen);
  out.byte(hops);
  out.word32(xid);
  out.word16(secs);
  out.word16(flags);
  for (const uint8_t* address : {ciaddr, yiaddr, siaddr, giaddr}) out.bytes(address, 4);
  out.bytes(chaddr, sizeof chaddr);
  out.bytes(sname, sizeof sname);
  out.bytes(file, sizeof file);
  out.word32(magic);
  for (const DhcpOption& option : options) {
    out.byte(option.code);
    if (option.code == kOptionPad || option.code == kOptionEnd) continue;
    out.byte(uint8_t(option.data.size()));
    out.bytes(option.data.data(), option.data.size());
  }
  return out.take();
}

std::optional<DhcpMsg> DhcpMsg::parse(std::span<const uint8_t> datagram) {
  // Reader checks no bounds itself; this test covers the reads of the fixed fields below, up to
  // and including the magic.
  if (datagram.size() < kFixedSize) return std::nullopt;
  Reader in(datagram);
  DhcpMsg message;
  message.op = in.byte();
  message.htype = in.byte();
  message.hlen = in.byte();
  message.hops = in.byte();
  message.xid = in.word32();
  message.secs = in.word16();
  message.flags = in.word16();
  for (uint8_t* address : {message.ciaddr, message.yiaddr, message.siaddr, message.giaddr})
    in.bytes(address, 4);
  in.bytes(message.chaddr, sizeof message.chaddr);
  in.bytes(message.sname, sizeof message.sname);
  in.bytes(message.file, sizeof message.file);
  if (in.word32() != kMagic) return std::nullopt;
  while (in.left() > 0) {
    const uint8_t code = in.byte();
    if (code == kOptionPad || code == kOptionEnd) {
      message.addOption(code);
      continue;
    }
    if (in.left() == 0) return std::nullopt;
    const uint8_t length = in.byte();
    if (length == 0 || length > in.left()) return std::nullopt;
    std::vector<uint8_t> data(length);
    in.bytes(data.data(), length);
    message.addOption(code, data);
  }
  return message;
}

std::vector<uint8_t> buildDiscoveryRequest(uint32_t xid, uint32_t timestamp, int32_t zone,
                                           std::string_view uri) {
  DhcpMsg message;
  message.op = 1;
  message.xid = xid;
  // The timestamp is printed signed, so 3000000000 appears as -1294967296; decimalValue reads a
  // reply's timestamp over the same range.
  std::string text = "tag=ppadreq;timestamp=" + std::to_string(int32_t(timestamp)) +
                     ";zone=" + std::to_string(zone) + ";uri=" + std::string(uri);
  // An option's length is one byte, so 255 is the longest text that serialize can write with a
  // true length. The uri stands last and the pairs before it are short, so the cut only shortens
  // the uri.
  if (text.size() > kRequestTextLimit) text.resize(kRequestTextLimit);
  const uint8_t inform[1] = {kInform};
  const uint8_t asked[1] = {kOptionVendorInformation};
  message.addOption(kOptionVendorInformation,
                    std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  message.addOption(kOptionMessageType, inform);
  message.addOption(kOptionParameterList, asked);
  message.addOption(kOptionVendorClass,
                    std::span(reinterpret_cast<const uint8_t*>(kDiscoveryTag.data()), kDiscoveryTag.size()));
  message.addOption(kOptionEnd);
  return message.serialize();
}

std::optional<ProxyInfo> readDiscoveryReply(std::span<const uint8_t> datagram) {
  const std::optional<DhcpMsg> message = DhcpMsg::parse(datagram);
  if (!message || message->op != 2) return std::nullopt;
  const DhcpOption* vendorClass = message->findOption(kOptionVendorClass);
  const DhcpOption* type = message->findOption(kOptionMessageType);
  const DhcpOption* information = message->findOption(kOptionVendorInformation);
  if (!vendorClass || !isTagPrefix(vendorClass->data)) return std::nullopt;
  if (!type || type->data.size() != 1 || type->data[0] != kAck) return std::nullopt;
  if (!information || information->data.empty()) return std::nullopt;
  // The view points into message, which lives until the return; what goes into the proxy is copied
  // into strings.
  const std::string_view text(reinterpret_cast<const char*>(information->data.data()),
                              information->data.size());
  const size_t end = text.find(';');
  if (end == std::string_view::npos || text.substr(0, end) != "tag=ppadresp") return std::nullopt;
  ProxyInfo proxy;
  std::string_view rest = text.substr(end + 1);
  while (!rest.empty()) {
    const size_t cut = rest.find(';');
    // Without a further ';' cut is npos: substr then takes the whole rest, and the loop ends after
    // this segment.
    const std::string_view segment = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // Splits at the first '=' only, so c=x=y gives key c and value x=y, and b= gives an empty
    // value.
    const size_t equals = segment.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = segment.substr(0, equals);
    const std::string_view value = segment.substr(equals + 1);
    if (key == "proxyinfo") {
      const size_t colon = value.find(':');
      if (colon == std::string_view::npos) continue;
      proxy.host = std::string(value.substr(0, colon));
      proxy.port = decimalValue(value.substr(colon + 1));
    } else if (key == "timestamp") {
      proxy.timestamp = decimalValue(value);
    } else if (key == "wait") {
      proxy.wait = decimalValue(value);
    } else if (key == "affinity") {
      proxy.affinity = decimalValue(value);
    } else {
      proxy.userData.push_back({std::string(key), std::string(value)});
    }
  }
  // Port 0 is also what decimalValue gives for a text without digits, so h:abc is refused here
  // just as h:0 and a missing proxyinfo are.
  if (proxy.host.empty() || proxy.port == 0) return std::nullopt;
  return proxy;
}

}  // namespace net
