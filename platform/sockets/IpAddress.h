// The numeric form of an IPv4 or IPv6 address with its exact text rules:
// the dotted quad (leading zeros allowed, every component at most 255), the
// IPv6 text with at most one "::" and an embedded dotted quad only at the
// end, and the text form the player prints (IPv6 always in brackets, zero
// groups written out). Used wherever a host text may be an address literal.
//
// Invariant: a record of kind kNone has all sixteen bytes zero; an IPv4
// record keeps its address in bytes 0 to 3 and zeros after them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

class PlatformSocketAddress;

struct IpAddress {
  enum Kind : int32_t { kIPv4 = 1, kIPv6 = 2, kNone = 3 };
  // Bracket modes of fromText: an IPv6 text without or with "[...]".
  static constexpr int kUnbracketed = 0;
  static constexpr int kBracketed = 1;

  uint8_t bytes[16] = {};  // network byte order
  int32_t kind = kNone;

  void clear();
  // The address of a valid IPv4 or IPv6 socket address; false (and
  // cleared) for any other record.
  bool fromSocketAddress(const PlatformSocketAddress& address);
  // An IPv6 text in the given bracket mode, else a dotted quad in either
  // mode; false with the record cleared for anything else (and for null).
  bool fromText(const char* text, int bracketMode);
  // The dotted quad, the bracketed IPv6 form, or "" for kind kNone.
  std::string toText() const;

  // Each is false for a record of another kind than the one it names.
  bool isLinkLocal() const;    // 169.254.0.0/16, fe80::/10
  bool isUnspecified() const;  // 0.0.0.0, ::
  bool isLoopback() const;     // exactly 127.0.0.1, ::1
  bool isIPv4Compatible() const;
  bool isIPv4Mapped() const;

  bool operator==(const IpAddress& other) const = default;
};

// True when the text has a ":" and no "[" comes before the first one.
bool hasUnbracketedColon(std::string_view text);
// A host text made into an "http://" URL, an address literal in its
// printed form; a text with an unbracketed ":" (a scheme, a port or a bare
// IPv6 literal) is left as it is.
void hostTextToUrl(std::string& text);

}  // namespace net
