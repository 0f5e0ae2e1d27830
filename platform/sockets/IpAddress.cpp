// The address text parse and print rules. The parsers work on a range and
// never read past it; a component's value is capped while it is read, so a
// long run of digits cannot overflow.
#include "platform/sockets/IpAddress.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net {
namespace {

// Turns address text and socket addresses into a sixteen-byte record, and the record back into one
// printed form. Text goes first to the IPv6 parser, which cuts it into tokens and writes bytes
// only once their total fits, then to the dotted quad parser, which also reads an IPv4 tail inside
// IPv6 text. The record's kind says which bytes count, and each query tests it before looking at
// them. The URL helper at the end chains parse and print, so a literal reaches the URL in its
// printed form.
bool isDecimal(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly four decimal components of at most 255, separated by "." and
// with nothing after the fourth.
bool parseDottedQuad(std::string_view text, uint8_t out[4]) {
  size_t at = 0;
  for (int component = 0; component < 4; ++component) {
    if (component > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    size_t start = at;
    unsigned value = 0;
    while (at < text.size() && isDecimal(text[at])) {
      value = value * 10 + unsigned(text[at] - '0');
      // The check runs after each digit, so value is at most 255 before the next multiply and
      // never passes 2559. Leading zeros add nothing: "010" gives 10, decimal and not octal.
      if (value > 255) return false;
      ++at;
    }
    if (at == start) return false;
    out[component] = uint8_t(value);
  }
  return at == text.size();
}

enum class TokenKind { Error, Group, DoubleColon, IPv4 };

struct Token {
  TokenKind kind = TokenKind::Error;
  uint16_t group = 0;
  uint8_t ipv4[4] = {};
};

// One token of an IPv6 text from *at; a dotted quad takes the rest of the
// range and moves *at to its end.
Token readIPv6Token(std::string_view text, size_t* at) {
  Token token;
  size_t p = *at;
  if (p >= text.size()) return token;
  if (text[p] == ':') {
    if (p + 1 >= text.size() || text[p + 1] != ':') return token;
    *at = p + 2;
    token.kind = TokenKind::DoubleColon;
    return token;
  }
  const size_t start = p;
  unsigned value = 0;
  int digits = 0;
  for (; p < text.size() && hexValue(text[p]) >= 0; ++p) {
    if (++digits > 4) return token;
    value = value * 16 + unsigned(hexValue(text[p]));
  }
  token.group = uint16_t(value);
  if (p >= text.size()) {
    token.kind = TokenKind::Group;
    *at = p;
    return token;
  }
  if (text[p] == ':') {
    ++p;
    if (p < text.size() && text[p] == ':') --p;  // the next token is "::"
    token.kind = TokenKind::Group;
    *at = p;
    return token;
  }
  if (text[p] == '.') {
    if (!parseDottedQuad(text.substr(start), token.ipv4)) return token;
    token.kind = TokenKind::IPv4;
    *at = text.size();
  }
  return token;
}

bool parseIPv6Text(std::string_view text, int bracketMode, uint8_t out[16]) {
  const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
  if (bracketed != (bracketMode == IpAddress::kBracketed)) return false;
  if (bracketed) text = text.substr(1, text.size() - 2);

  Token tokens[8];
  int count = 0, byteCount = 0;
  bool doubleColon = false, ipv4 = false;
  size_t at = 0;
  while (at < text.size()) {
    // Tested before the store, so tokens is never overrun. Eight is enough: eight groups, or seven
    // groups and one "::".
    if (count == 8) return false;
    Token token = readIPv6Token(text, &at);
    switch (token.kind) {
      case TokenKind::Error:
        return false;
      case TokenKind::IPv4:
        // A bare dotted quad is not IPv6 text; refusing it here lets fromText read it as IPv4.
        if (count == 0) return false;
        ipv4 = true;
        byteCount += 4;
        break;
      case TokenKind::DoubleColon:
        if (ipv4 || doubleColon) return false;
        doubleColon = true;
        byteCount += 2;
        break;
      case TokenKind::Group:
        if (ipv4) return false;
        byteCount += 2;
        break;
    }
    tokens[count++] = token;
  }
  if (count == 0 || byteCount > 16 || (byteCount < 16 && !doubleColon)) return false;

  uint8_t* p = out;
  for (int i = 0; i < count; ++i) {
    const Token& token = tokens[i];
    if (token.kind == TokenKind::Group) {
      *p++ = uint8_t(token.group >> 8);
      *p++ = uint8_t(token.group);
    } else if (token.kind == TokenKind::IPv4) {
      memcpy(p, token.ipv4, 4);
      p += 4;
    } else {
      // The "::" was counted as 2 bytes, so the other tokens fill byteCount - 2 and the gap takes
      // the rest of the 16. For "::1" byteCount is 4: 14 zeros and the 2 bytes of the group make
      // 16.
      const int zeros = 18 - byteCount;
      memset(p, 0, size_t(zeros));
      p += zeros;
    }
  }
  return true;
}

std::string dottedText(const uint8_t* b) {
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

bool allZero(const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

}  // namespace

void IpAddress::clear() {
  memset(bytes, 0, sizeof bytes);
  kind = kNone;
}

bool IpAddress::fromSocketAddress(const PlatformSocketAddress& address) {
  clear();
  if (!address.isValid()) return false;
  const sockaddr* raw = address.sockaddrPointer();
  // The length is tested before the cast, so a record too short for its family is not read past
  // its end. Only the address is copied; the port and the IPv6 scope are left out.
  if (address.family() == kFamilyIPv4 && address.length() >= sizeof(sockaddr_in)) {
    memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(raw)->sin_addr, 4);
    kind = kIPv4;
    return true;
  }
  if (address.family() == kFamilyIPv6 && address.length() >= sizeof(sockaddr_in6)) {
    memcpy(bytes, &reinterpret_cast<const sockaddr_in6*>(raw)->sin6_addr, 16);
    kind = kIPv6;
    return true;
  }
  return false;
}

bool IpAddress::fromText(const char* text, int bracketMode) {
  clear();
  if (!text || !*text) return false;
  const std::string_view view(text);
  if (parseIPv6Text(view, bracketMode, bytes)) {
    kind = kIPv6;
    return true;
  }
  clear();
  if (parseDottedQuad(view, bytes)) {
    kind = kIPv4;
    return true;
  }
  // A failed quad can leave bytes behind: "1.2.3.x" stores 1, 2 and 3 first. A kNone record must
  // be all zero, as the defaulted == compares the bytes too.
  clear();
  return false;
}

std::string IpAddress::toText() const {
  if (kind == kIPv4) return dottedText(bytes);
  if (kind != kIPv6) return std::string();
  if (isUnspecified()) return "[::]";
  if (isLoopback()) return "[::1]";
  if (isIPv4Mapped()) return "[::ffff:" + dottedText(bytes + 12) + "]";
  if (isIPv4Compatible()) return "[::" + dottedText(bytes + 12) + "]";
  std::string text = "[";
  for (int group = 0; group < 8; ++group) {
    char part[8];
    snprintf(part, sizeof part, group ? ":%x" : "%x", unsigned(bytes[2 * group] << 8 | bytes[2 * group + 1]));
    text += part;
  }
  return text + "]";
}

bool IpAddress::isLinkLocal() const {
  if (kind == kIPv4) return bytes[0] == 169 && bytes[1] == 254;
  return kind == kIPv6 && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
}

bool IpAddress::isUnspecified() const {
  if (kind == kIPv4) return allZero(bytes, 4);
  return kind == kIPv6 && allZero(bytes, 16);
}

bool IpAddress::isLoopback() const {
  if (kind == kIPv4) return bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
  return kind == kIPv6 && allZero(bytes, 15) && bytes[15] == 1;
}

bool IpAddress::isIPv4Compatible() const {
  return kind == kIPv6 && allZero(bytes, 12) && !isUnspecified() && !isLoopback();
}

bool IpAddress::isIPv4Mapped() const {
  return kind == kIPv6 && allZero(bytes, 10) && bytes[10] == 0xff && bytes[11] == 0xff;
}

bool hasUnbracketedColon(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return text.substr(0, colon).find('[') == std::string_view::npos;
}

void hostTextToUrl(std::string& text) {
  if (hasUnbracketedColon(text)) return;
  IpAddress address;
  if (address.fromText(text.c_str(), IpAddress::kUnbracketed) ||
      address.fromText(text.c_str(), IpAddress::kBracketed))
    text = "http://" + address.toText();
  else text = "http://" + text;
}

}  // namespace net
