// Group specifiers: the text that names a peer-to-peer group, "G:" and the
// hexadecimal form of a sequence of option records (length and type as
// variable-length numbers, then the value). A record of length 0 separates
// the identity part from the authorisation part; the identity text (the
// specifier up to that separator) names the group, so two specifiers that
// differ only in their authorisations name the same group.
//
// Here: the stand-alone check the natives make before they hand a specifier
// on (checkGroupSpecifier), the parse a join makes of it
// (parseJoinSpecifier: flags, password digests, authorisations, IP
// multicast addresses, bootstrap peers, stream keys and the values derived
// from the identity text) and the authorisation check.
//
// Invariants: nothing of a specifier is logged or put in an error text: its
// records carry password digests and, in the authorisation part, the
// passwords themselves. A refused parse gives nothing (no half-parsed
// result survives); a parse result wipes its texts and values when it goes.
// Digests are compared in constant time.
//
// Weaknesses of the format, kept because every peer of a group must derive
// the same values: a password digest is an unkeyed, salted SHA-256 that
// anyone who holds the identity text can test guesses against, the
// authorisations are the passwords in clear, and the permissions they grant
// are enforced by the local peer only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFPUtil {
class Sockaddr;
}

namespace RTMFP {

class ICryptoAdapter;

using GroupBytes = std::vector<uint8_t>;

// The answers of checkGroupSpecifier.
enum GroupSpecifierCheck : int32_t {
  kGroupSpecifierMalformed = 0,
  kGroupSpecifierValid = 1,
  // Valid, with peer-to-peer disabled (a type-13 record before the separator).
  kGroupSpecifierPeerToPeerDisabled = 2,
};

// The option types a join acts on (every other type is skipped).
enum GroupOptionType : uint64_t {
  kGroupOptionRouting = 0,
  kGroupOptionMulticast = 1,
  kGroupOptionObjectReplication = 2,
  kGroupOptionPosting = 3,
  kGroupOptionPublishPassword = 5,
  kGroupOptionPostingPassword = 7,
  kGroupOptionIPMulticastAddress = 10,
  kGroupOptionBootstrapPeer = 11,
  kGroupOptionServerChannel = 12,
  kGroupOptionPeerToPeerDisabled = 13,
  kGroupOptionUniqueTag = 14,
  kGroupOptionPublishAuthorization = 21,
  kGroupOptionPostingAuthorization = 23,
  kGroupOptionIPMulticastMemberUpdates = 27,
  kGroupOptionStreamKey = 33,
  kGroupOptionVersion = 127,
};

// The flags of a group, one bit each; set only by records of the identity
// part.
enum GroupFlag : uint32_t {
  kGroupRouting = 1u << 0,
  kGroupMulticast = 1u << 1,
  kGroupObjectReplication = 1u << 2,
  kGroupPosting = 1u << 3,
  kGroupServerChannel = 1u << 4,
  kGroupPeerToPeerDisabled = 1u << 5,
  kGroupIPMulticastMemberUpdates = 1u << 6,
};

// A password record's value: the salt (possibly empty) and the 32-byte
// SHA-256 of the salt followed by the password.
struct GroupPasswordDigest {
  ~GroupPasswordDigest();
  GroupBytes salt;
  uint8_t digest[RTMFPUtil::SHA256Context::kDigestSize] = {};
};

// An IP multicast address record's value: the group address and port, and
// for a source-specific address the source (which only receives).
struct GroupMulticastAddress {
  int family = 0;  // AF_INET or AF_INET6
  uint8_t group[16] = {};
  uint16_t port = 0;
  bool sourceSpecific = false;
  uint8_t source[16] = {};

  // The group address with its port, and the source with port 0 (false
  // without one).
  bool groupSockaddr(RTMFPUtil::Sockaddr* out) const;
  bool sourceSockaddr(RTMFPUtil::Sockaddr* out) const;
  bool operator==(const GroupMulticastAddress& other) const;
};

// What a join takes from a specifier.
struct GroupJoinSpecifier {
  GroupJoinSpecifier() = default;
  GroupJoinSpecifier(const GroupJoinSpecifier&) = delete;
  GroupJoinSpecifier& operator=(const GroupJoinSpecifier&) = delete;
  ~GroupJoinSpecifier();

  bool has(GroupFlag flag) const { return (flags & flag) != 0; }

  uint32_t flags = 0;
  // L: "G:" and the hexadecimal digits of the identity part.
  uint32_t identityLength = 0;
  std::string identityText;
  std::optional<GroupPasswordDigest> publishDigest;
  std::optional<GroupPasswordDigest> postingDigest;
  // The last record of each kind wins.
  std::optional<GroupBytes> publishAuthorization;
  std::optional<GroupBytes> postingAuthorization;
  std::vector<GroupMulticastAddress> multicastAddresses;  // in record order
  std::vector<GroupBytes> bootstrapPeers;                 // a set, in order of first record
  std::vector<GroupBytes> streamKeys;                     // a set, in order of first record
  // SHA-256 of the identity text, through the crypto adapter.
  uint8_t groupDigest[RTMFPUtil::SHA256Context::kDigestSize] = {};
  // The digest in 64 lower-case hexadecimal digits: the group's key.
  std::string groupName;
  // The identity text; with peer-to-peer disabled, followed by 64 digits of
  // 32 bytes of the crypto adapter's random source.
  std::string membershipKeyText;
  bool publishAllowed = false;
  bool postingAllowed = false;
};

// 0 for a text that does not begin "G:" or is not an even number of
// hexadecimal digits after it, or whose records run past the data or have
// an unreadable type; else 1, or 2 when a type-13 record stands before the
// separator. Values are not looked at: a specifier that passes may still
// be refused at join. "G:" alone passes.
int32_t checkGroupSpecifier(std::string_view text);

// The identity text (the specifier up to its separator, so without the
// authorisations) of a text checkGroupSpecifier passes; the empty view for
// any other.
std::string_view groupIdentityText(std::string_view text);

// The join's parse; null when the specifier is malformed, a password value
// is under 32 bytes, an IP multicast address is refused, the version is
// above 1 or unreadable, or the crypto adapter's digest or random source
// fails.
std::unique_ptr<GroupJoinSpecifier> parseJoinSpecifier(std::string_view text, ICryptoAdapter& crypto);

// An IP multicast address value of 6, 10, 18 or 34 bytes with a port of at
// least 1024; false otherwise.
bool parseMulticastAddressValue(std::span<const uint8_t> value, GroupMulticastAddress* out);

// False when the option is off; true when it is on and no digest was given;
// otherwise true only when an authorisation is given and the SHA-256 of the
// salt followed by it equals the digest.
bool checkAuthorization(bool enabled, const std::optional<GroupPasswordDigest>& digest,
                        const std::optional<GroupBytes>& authorization);

}  // namespace RTMFP
