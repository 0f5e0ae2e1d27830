// Group specifiers: the hexadecimal text decoded, one record reader that the
// check and the join share, the join's table of option types, and the
// values derived from the identity text.
#include "net/p2p/groups/api/GroupSpecifier.h"

#include <netinet/in.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

constexpr uint32_t kDigestSize = RTMFPUtil::SHA256Context::kDigestSize;
constexpr uint16_t kLowestMulticastPort = 1024;

// OPENSSL_cleanse is used because a compiler may drop a plain memset of memory about to be freed.
// The length test skips empty containers, whose data pointer may be null.
void wipe(void* bytes, size_t length) {
  if (length) OPENSSL_cleanse(bytes, length);
}
void wipe(GroupBytes& bytes) { wipe(bytes.data(), bytes.size()); }
void wipe(std::string& text) { wipe(text.data(), text.size()); }

// Both letter cases give the same value, so 'c' and 'C' are 12; -1 marks any other character.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a specifier's digits after "G:"; false for any other
// beginning, an odd count or a character that is no hexadecimal digit.
bool decodeSpecifier(std::string_view text, GroupBytes* out) {
  if (text.size() < 2 || text[0] != 'G' || text[1] != ':') return false;
  const std::string_view digits = text.substr(2);
  if (digits.size() % 2) return false;
  out->resize(digits.size() / 2);
  for (size_t i = 0; i < out->size(); ++i) {
    const int high = hexValue(digits[2 * i]);
    const int low = hexValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*out)[i] = uint8_t(high << 4 | low);
  }
  return true;
}

// One record of the decoded bytes.
struct GroupRecord {
  uint64_t type = 0;
  std::span<const uint8_t> value;
};

// Walks the records: each length within the bytes left, each type within
// its record; a length of 0 is the separator.
class GroupRecordReader {
 public:
  enum Step { kRecord, kSeparator, kEnd, kMalformed };

  // The reader and the record values it hands out point into the caller's bytes, so those must
  // stay unchanged until the last record has been used.
  explicit GroupRecordReader(std::span<const uint8_t> bytes)
      : m_next(bytes.data()), m_end(bytes.data() + bytes.size()), m_begin(bytes.data()) {}

  Step next(GroupRecord* record) {
    if (m_next == m_end) return kEnd;
    uint64_t length = 0;
    const int lengthBytes = RTMFPUtil::vluDecode(m_next, &length, m_end);
    // The length is compared with the bytes left before it is added to a pointer, so a huge length
    // cannot wrap round the end. Zero bytes from the decoder means the length itself could not be
    // read.
    if (!lengthBytes || length > uint64_t(m_end - (m_next + lengthBytes))) return kMalformed;
    const uint8_t* body = m_next + lengthBytes;
    const uint8_t* recordEnd = body + length;
    // The offset is taken before m_next advances, so at a separator it equals the number of bytes
    // in front of it. For 02 01 05 00 the first record starts at 0 and the separator at 3.
    m_offset = uint32_t(m_next - m_begin);
    m_next = recordEnd;
    if (length == 0) return kSeparator;
    // The type is bounded by its own record, not by the whole input. A record holding nothing but
    // its type is valid and has an empty value, which is enough for a flag.
    const int typeBytes = RTMFPUtil::vluDecode(body, &record->type, recordEnd);
    if (!typeBytes) return kMalformed;
    record->value = std::span<const uint8_t>(body + typeBytes, recordEnd);
    return kRecord;
  }
  // Decoded bytes before the record last read.
  uint32_t offset() const { return m_offset; }

 private:
  const uint8_t* m_next;
  const uint8_t* m_end;
  const uint8_t* m_begin;
  uint32_t m_offset = 0;
};

// The records that only set a flag, honoured in the identity part only.
struct FlagRecord {
  uint64_t type;
  GroupFlag flag;
};
constexpr FlagRecord kFlagRecords[] = {
    {kGroupOptionRouting, kGroupRouting},
    {kGroupOptionMulticast, kGroupMulticast},
    {kGroupOptionObjectReplication, kGroupObjectReplication},
    {kGroupOptionPosting, kGroupPosting},
    {kGroupOptionServerChannel, kGroupServerChannel},
    {kGroupOptionPeerToPeerDisabled, kGroupPeerToPeerDisabled},
    {kGroupOptionIPMulticastMemberUpdates, kGroupIPMulticastMemberUpdates},
};

void addToSet(std::vector<GroupBytes>& set, std::span<const uint8_t> value) {
  // Order of first appearance is kept and an equal value is not added again. The search is linear.
  GroupBytes bytes(value.begin(), value.end());
  if (std::find(set.begin(), set.end(), bytes) == set.end()) set.push_back(std::move(bytes));
}

// A password value: the last 32 bytes the digest, the bytes before the salt.
bool readPasswordDigest(std::span<const uint8_t> value, std::optional<GroupPasswordDigest>* out) {
  // A value of exactly 32 bytes is a digest with an empty salt; 40 bytes give 8 of salt and then
  // the digest; 31 are refused.
  if (value.size() < kDigestSize) return false;
  out->emplace();
  const size_t saltLength = value.size() - kDigestSize;
  (*out)->salt.assign(value.begin(), value.begin() + saltLength);
  std::memcpy((*out)->digest, value.data() + saltLength, kDigestSize);
  return true;
}

// The join's action on one record; false refuses the join.
bool applyRecord(const GroupRecord& record, bool authorisationPart, GroupJoinSpecifier& join) {
  const uint64_t type = record.type;
  if (!authorisationPart) {
    // Once a flag matches, the record's value is not looked at. After the separator this loop is
    // skipped and the same types fall through to the default case, which ignores them.
    for (const FlagRecord& flag : kFlagRecords)
      if (flag.type == type) {
        join.flags |= flag.flag;
        return true;
      }
  }
  switch (type) {
    case kGroupOptionPublishPassword:
      // After the separator a password record is accepted but ignored, so whoever appends an
      // authorisation part cannot replace the digest fixed by the identity part.
      return authorisationPart || readPasswordDigest(record.value, &join.publishDigest);
    case kGroupOptionPostingPassword:
      return authorisationPart || readPasswordDigest(record.value, &join.postingDigest);
    case kGroupOptionStreamKey:
      // Stream keys count only before the separator, whereas multicast addresses and bootstrap
      // peers are taken from both parts.
      if (!authorisationPart) addToSet(join.streamKeys, record.value);
      return true;
    case kGroupOptionIPMulticastAddress: {
      GroupMulticastAddress address;
      if (!parseMulticastAddressValue(record.value, &address)) return false;
      join.multicastAddresses.push_back(address);
      return true;
    }
    case kGroupOptionBootstrapPeer:
      addToSet(join.bootstrapPeers, record.value);
      return true;
    case kGroupOptionPublishAuthorization:
      // The last authorisation wins. The earlier one is wiped first, because emplace would free
      // its memory with the contents still in it.
      if (join.publishAuthorization) wipe(*join.publishAuthorization);
      join.publishAuthorization.emplace(record.value.begin(), record.value.end());
      return true;
    case kGroupOptionPostingAuthorization:
      if (join.postingAuthorization) wipe(*join.postingAuthorization);
      join.postingAuthorization.emplace(record.value.begin(), record.value.end());
      return true;
    case kGroupOptionVersion: {
      uint64_t version = 0;
      const uint8_t* end = record.value.data() + record.value.size();
      // Versions 0 and 1 are accepted; a higher one, or a number that cannot be read, refuses the
      // join.
      return RTMFPUtil::vluDecode(record.value.data(), &version, end) && version <= 1;
    }
    default:
      return true;  // the unique tag, the types the join does not know, types above 127
  }
}

void appendHex(std::string& text, const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
}

// The group digest, name and membership key text of the identity text.
bool deriveGroupValues(GroupJoinSpecifier& join, ICryptoAdapter& crypto) {
  const auto* identity = reinterpret_cast<const uint8_t*>(join.identityText.data());
  // The digest covers the text as written, not the decoded bytes. Two specifiers that differ only
  // in the case of their hex digits therefore decode alike but give different groups.
  if (!crypto.computeSHA256(identity, uint32_t(join.identityText.size()), join.groupDigest)) return false;
  appendHex(join.groupName, join.groupDigest, kDigestSize);
  join.membershipKeyText = join.identityText;
  // Normally the membership key text is the identity text itself. With peer-to-peer disabled, 32
  // random bytes are appended as 64 hex digits, so the key text differs from one join to the next.
  if (!join.has(kGroupPeerToPeerDisabled)) return true;
  uint8_t suffix[kDigestSize];
  if (!crypto.generateRandomBytes(suffix, sizeof suffix)) return false;
  appendHex(join.membershipKeyText, suffix, sizeof suffix);
  wipe(suffix, sizeof suffix);
  return true;
}

}  // namespace

GroupPasswordDigest::~GroupPasswordDigest() {
  // Members are overwritten here because their own destructors free memory without clearing it.
  wipe(salt);
  wipe(digest, sizeof digest);
}

GroupJoinSpecifier::~GroupJoinSpecifier() {
  wipe(identityText);
  wipe(membershipKeyText);
  wipe(groupName);
  wipe(groupDigest, sizeof groupDigest);
  if (publishAuthorization) wipe(*publishAuthorization);
  if (postingAuthorization) wipe(*postingAuthorization);
  for (GroupBytes& key : streamKeys) wipe(key);
}

int32_t checkGroupSpecifier(std::string_view text) {
  GroupBytes bytes;
  // When decoding fails the walk is skipped, and the last line answers malformed whatever the
  // reader would have found.
  const bool decoded = decodeSpecifier(text, &bytes);
  int32_t answer = kGroupSpecifierValid;
  GroupRecordReader reader(bytes);
  GroupRecord record;
  for (bool walking = decoded; walking;) {
    switch (reader.next(&record)) {
      case GroupRecordReader::kRecord:
        // The walk goes on after this record, since a malformed one later in the identity part
        // must still override the answer.
        if (record.type == kGroupOptionPeerToPeerDisabled) answer = kGroupSpecifierPeerToPeerDisabled;
        break;
      case GroupRecordReader::kMalformed:
        answer = kGroupSpecifierMalformed;
        walking = false;
        break;
      // Stopping at the separator means the authorisation part is not examined. A text found valid
      // here can still be refused by parseJoinSpecifier.
      default:  // the separator or the end
        walking = false;
        break;
    }
  }
  wipe(bytes);
  return decoded ? answer : kGroupSpecifierMalformed;
}

std::string_view groupIdentityText(std::string_view text) {
  // This check has walked the same records up to the separator or the end, so the decode below
  // succeeds and the loop cannot meet a malformed record.
  if (checkGroupSpecifier(text) == kGroupSpecifierMalformed) return {};
  GroupBytes bytes;
  decodeSpecifier(text, &bytes);
  GroupRecordReader reader(bytes);
  GroupRecord record;
  GroupRecordReader::Step step;
  do step = reader.next(&record);
  while (step == GroupRecordReader::kRecord);
  const uint32_t identityBytes =
      step == GroupRecordReader::kSeparator ? reader.offset() : uint32_t(bytes.size());
  wipe(bytes);
  // Two characters of prefix and two digits per byte: for "G:02010500" the separator is at byte 3,
  // so the first 8 characters, "G:020105", are returned. The result is a view into the caller's
  // text and lasts no longer than that text.
  return text.substr(0, 2 + 2 * identityBytes);
}

std::unique_ptr<GroupJoinSpecifier> parseJoinSpecifier(std::string_view text, ICryptoAdapter& crypto) {
  GroupBytes bytes;
  auto join = std::make_unique<GroupJoinSpecifier>();
  bool ok = decodeSpecifier(text, &bytes);
  GroupRecordReader reader(bytes);
  // Set at the first separator and also used as the switch between the two parts: applyRecord
  // treats a record as authorisation once it has a value.
  std::optional<uint32_t> separator;
  for (bool walking = ok; walking;) {
    GroupRecord record;
    switch (reader.next(&record)) {
      case GroupRecordReader::kRecord:
        ok = applyRecord(record, separator.has_value(), *join);
        walking = ok;
        break;
      case GroupRecordReader::kSeparator:
        // Further separators are skipped without moving the boundary, and the walk continues to
        // the end of the bytes.
        if (!separator) separator = reader.offset();
        break;
      case GroupRecordReader::kEnd:
        walking = false;
        break;
      case GroupRecordReader::kMalformed:
        ok = walking = false;
        break;
    }
  }
  if (ok) {
    // Without a separator the whole specifier is the identity part, so the length covers all the
    // digits.
    join->identityLength = 2 + 2 * separator.value_or(uint32_t(bytes.size()));
    join->identityText.assign(text.substr(0, join->identityLength));
    ok = deriveGroupValues(*join, crypto);
  }
  // Record values point into these bytes, so the wipe waits until the walk has copied what the
  // join keeps. It runs on success and failure alike.
  wipe(bytes);
  if (!ok) return nullptr;
  // The permissions are worked out after the whole walk because an authorisation may follow the
  // separator, long after the digest it has to match.
  join->publishAllowed =
      checkAuthorization(join->has(kGroupMulticast), join->publishDigest, join->publishAuthorization);
  join->postingAllowed =
      checkAuthorization(join->has(kGroupPosting), join->postingDigest, join->postingAuthorization);
  return join;
}

bool parseMulticastAddressValue(std::span<const uint8_t> value, GroupMulticastAddress* out) {
  size_t addressLength;
  // The size alone decides the layout of address, port and optional source: 6 is 4 + 2, 10 is 4 +
  // 2 + 4, 18 is 16 + 2 and 34 is 16 + 2 + 16.
  switch (value.size()) {
    case 6:
    case 10:
      addressLength = 4;
      break;
    case 18:
    case 34:
      addressLength = 16;
      break;
    default:
      return false;
  }
  // The port follows the address, high byte first: 04 00 is 1024 and passes, 03 FF is 1023 and is
  // refused.
  const uint16_t port = uint16_t(value[addressLength] << 8 | value[addressLength + 1]);
  if (port < kLowestMulticastPort) return false;
  // The address is built in a local and copied out at the end, so a refused value leaves the
  // caller's object untouched.
  GroupMulticastAddress address;
  address.family = addressLength == 4 ? AF_INET : AF_INET6;
  std::memcpy(address.group, value.data(), addressLength);
  address.port = port;
  address.sourceSpecific = value.size() > addressLength + 2;
  if (address.sourceSpecific) std::memcpy(address.source, value.data() + addressLength + 2, addressLength);
  *out = address;
  return true;
}

namespace {

// Any family other than AF_INET is handled as IPv6 and reads 16 bytes. The port arrives in host
// order and is converted here.
bool fillSockaddr(int family, const uint8_t* bytes, uint16_t port, RTMFPUtil::Sockaddr* out) {
  if (!out) return false;
  if (family == AF_INET) {
    sockaddr_in in4 = {};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    std::memcpy(&in4.sin_addr, bytes, 4);
    return out->setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
  }
  sockaddr_in6 in6 = {};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(port);
  std::memcpy(&in6.sin6_addr, bytes, 16);
  return out->setSockaddr(reinterpret_cast<const sockaddr*>(&in6));
}

}  // namespace

bool GroupMulticastAddress::groupSockaddr(RTMFPUtil::Sockaddr* out) const {
  return fillSockaddr(family, group, port, out);
}

bool GroupMulticastAddress::sourceSockaddr(RTMFPUtil::Sockaddr* out) const {
  // False without a source. The source carries port 0, since a record holds a port for the group
  // only.
  return sourceSpecific && fillSockaddr(family, source, 0, out);
}

bool GroupMulticastAddress::operator==(const GroupMulticastAddress& other) const {
  // Only the bytes the family uses are compared, and the source only when both sides have one, so
  // leftover bytes in the arrays do not affect equality.
  const size_t length = family == AF_INET ? 4 : 16;
  return family == other.family && port == other.port && sourceSpecific == other.sourceSpecific &&
         std::memcmp(group, other.group, length) == 0 &&
         (!sourceSpecific || std::memcmp(source, other.source, length) == 0);
}

bool checkAuthorization(bool enabled, const std::optional<GroupPasswordDigest>& digest,
                        const std::optional<GroupBytes>& authorization) {
  // The tests run from general to specific: a feature not enabled is refused to everyone, one
  // without a password is open, and one with a password needs an authorisation to compare.
  if (!enabled) return false;
  if (!digest) return true;
  if (!authorization) return false;
  RTMFPUtil::SHA256Context context;
  uint8_t computed[kDigestSize];
  // The salt is hashed before the authorisation, and the order matters because the stored digest
  // is matched against exactly this sequence.
  const bool hashed = context.update(digest->salt.data(), uint32_t(digest->salt.size())) &&
                      context.update(authorization->data(), uint32_t(authorization->size())) &&
                      context.finish(computed);
  // If hashing failed, the computed buffer is not compared at all and the answer is false.
  const bool equal = hashed && RTMFPUtil::equalInConstantTime(computed, digest->digest, kDigestSize);
  wipe(computed, sizeof computed);
  return equal;
}

}  // namespace RTMFP
