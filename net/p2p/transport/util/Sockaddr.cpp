// Socket addresses: the wire codec, text, family changes and the hash.
#include "net/p2p/transport/util/Sockaddr.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/List.h"

namespace RTMFPUtil {

namespace {

// Keeps one endpoint in a union of system address structures and converts it to and from wire
// bytes, text and the other family. The stored family steers the work: `addressLength` turns it
// into 4, 16 or 0, and 0 means there is no address to use. Ports stay in network order inside the
// storage, so the codec and the hash copy them raw while `port` and `setPort` swap. The origin
// code lives outside the union, so clearing the storage keeps it and decoding replaces it.
constexpr uint8_t kWireIPv6Flag = 0x80;
constexpr uint8_t kWireOriginMask = 0x03;
constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool isMapped(const uint8_t* address16) { return std::memcmp(address16, kMappedPrefix, 12) == 0; }

}  // namespace

uint32_t systemSockaddrLength(const struct sockaddr* address) {
  if (!address) return 0;
  if (address->sa_family == AF_INET) return sizeof(sockaddr_in);
  if (address->sa_family == AF_INET6) return sizeof(sockaddr_in6);
  return 0;
}

bool systemSockaddrEqual(const struct sockaddr* a, const struct sockaddr* b) {
  if (!a || !b) return a == b;
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in*>(b);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a->sa_family == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
    return x->sin6_port == y->sin6_port && std::memcmp(&x->sin6_addr, &y->sin6_addr, 16) == 0;
  }
  // Other families have no comparison, so two cleared addresses are not equal to each other.
  return false;
}

int formatIPv4(const uint8_t* bytes, char* out) {
  return std::snprintf(out, kIPv4TextSize, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

Sockaddr::Sockaddr() { clear(); }

void Sockaddr::clear() { std::memset(&m_storage, 0, sizeof m_storage); }

uint32_t Sockaddr::addressLength() const {
  if (family() == AF_INET) return 4;
  if (family() == AF_INET6) return 16;
  return 0;
}

const uint8_t* Sockaddr::addressBytes() const {
  if (family() == AF_INET) return reinterpret_cast<const uint8_t*>(&m_storage.in4.sin_addr);
  if (family() == AF_INET6) return reinterpret_cast<const uint8_t*>(&m_storage.in6.sin6_addr);
  return nullptr;
}

bool Sockaddr::setSockaddr(const struct sockaddr* address) {
  const uint32_t length = systemSockaddrLength(address);
  // Refusing before `clear` leaves the old address in place when the new one is null or of another
  // family.
  if (length == 0) return false;
  clear();
  std::memcpy(&m_storage, address, length);
  return true;
}

uint16_t Sockaddr::port() const {
  // sin_port and sin6_port share their place after the family.
  return addressLength() ? ntohs(m_storage.in4.sin_port) : 0;
}

bool Sockaddr::setPort(uint16_t port) {
  if (!addressLength()) return false;
  m_storage.in4.sin_port = htons(port);
  return true;
}

// Without an address, the only target accepted is the family already stored.
bool Sockaddr::canConvertTo(int target) const {
  if (target == family()) return true;
  if (family() == AF_INET) return target == AF_INET6;
  if (family() == AF_INET6) return target == AF_INET && isMapped(addressBytes());
  return false;
}

bool Sockaddr::setFamily(int target, bool keepAddress) {
  if (target == family()) return true;
  uint8_t address16[16];
  if (keepAddress) {
    if (!canConvertTo(target) || !addressLength()) return false;
    if (family() == AF_INET) {
      std::memcpy(address16, kMappedPrefix, 12);
      std::memcpy(address16 + 12, addressBytes(), 4);
    } else {
      std::memcpy(address16, addressBytes(), 16);
    }
  }
  // Needed for calls without `keepAddress`, whose target is unchecked so far; it must come before
  // `clear` so that a refusal changes nothing.
  if (target != AF_INET && target != AF_INET6) return false;
  const uint16_t previousPort = port();
  clear();
  m_storage.any.sa_family = static_cast<sa_family_t>(target);
  // The family has to be set first, since `setPort` refuses storage without an address.
  setPort(previousPort);
  if (keepAddress) {
    if (target == AF_INET) std::memcpy(&m_storage.in4.sin_addr, address16 + 12, 4);
    else std::memcpy(&m_storage.in6.sin6_addr, address16, 16);
  }
  return true;
}

uint32_t Sockaddr::hash() const {
  const uint32_t length = addressLength();
  if (!length) return 0;
  // The fields that `systemSockaddrEqual` ignores, IPv6 flow information and scope, stay zero in
  // this record, so addresses that differ in them alone still hash alike.
  uint8_t record[28] = {};
  record[1] = static_cast<uint8_t>(family());
  std::memcpy(record + 2, &m_storage.in4.sin_port, 2);
  std::memcpy(record + (length == 4 ? 4 : 8), addressBytes(), length);
  return hashBytes(record, length == 4 ? 16 : 28);
}

int Sockaddr::decodeAddress(const uint8_t* bytes, const uint8_t* end) {
  if (!bytes) return 0;
  const size_t available = end ? (end > bytes ? size_t(end - bytes) : 0) : kEncodedIPv6Length;
  if (available < 1) return 0;
  // The flag byte alone decides the size needed, so a 10-byte input is enough for IPv4 (7) and too
  // short for IPv6 (19).
  const bool v6 = (bytes[0] & kWireIPv6Flag) != 0;
  const int size = v6 ? kEncodedIPv6Length : kEncodedIPv4Length;
  if (available < size_t(size)) return 0;
  clear();
  m_origin = bytes[0] & kWireOriginMask;
  m_storage.any.sa_family = v6 ? AF_INET6 : AF_INET;
  const uint32_t length = v6 ? 16 : 4;
  std::memcpy(const_cast<uint8_t*>(addressBytes()), bytes + 1, length);
  std::memcpy(&m_storage.in4.sin_port, bytes + 1 + length, 2);
  return size;
}

int Sockaddr::encodeAddress(uint8_t* out) const {
  const uint32_t length = addressLength();
  if (!length) {
    std::memset(out, 0, kEncodedIPv4Length);
    out[0] = static_cast<uint8_t>(m_origin & kWireOriginMask);
    return kEncodedIPv4Length;
  }
  out[0] = static_cast<uint8_t>((m_origin & kWireOriginMask) | (length == 16 ? kWireIPv6Flag : 0));
  std::memcpy(out + 1, addressBytes(), length);
  std::memcpy(out + 1 + length, &m_storage.in4.sin_port, 2);
  return static_cast<int>(3 + length);
}

int Sockaddr::toText(std::span<char> out, bool addressOnly) const {
  const uint32_t length = addressLength();
  // This one size check covers the unbounded writes through `p` below.
  if (out.size() < kSockaddrTextSize || !length) return 0;
  char* p = out.data();
  const uint8_t* a = addressBytes();
  if (length == 4) {
    p += formatIPv4(a, p);
  } else {
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<uint16_t>(a[2 * i] << 8 | a[2 * i + 1]);
    // The longest run of two or more zero groups, the first of equal ones.
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
      if (groups[i] != 0) {
        ++i;
        continue;
      }
      int j = i;
      while (j < 8 && groups[j] == 0) ++j;
      // The strict comparison keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 is shortened at
      // group 2 and reads 2001:db8::1:0:0:1.
      if (j - i > bestLength && j - i >= 2) {
        bestStart = i;
        bestLength = j - i;
      }
      i = j;
    }
    // ::a.b.c.d and ::ffff:a.b.c.d end in dotted decimal.
    const bool dottedTail = bestStart == 0 && (bestLength == 6 || (bestLength == 5 && groups[5] == 0xFFFF));
    if (!addressOnly) *p++ = '[';
    for (int i = 0; i < 8; ++i) {
      if (bestStart >= 0 && i >= bestStart && i < bestStart + bestLength) {
        // A run writes one colon here, and the group after it writes its own, which completes the
        // "::".
        if (i == bestStart) *p++ = ':';
        continue;
      }
      if (i != 0) *p++ = ':';
      if (i == 6 && dottedTail) {
        p += formatIPv4(a + 12, p);
        break;
      }
      // Room for four hex digits and a NUL; the next write goes over the NUL.
      p += std::snprintf(p, 5, "%x", groups[i]);
    }
    // A run that reaches the last group has none after it to add the second colon, as in fe80::.
    if (bestStart >= 0 && bestStart + bestLength == 8) *p++ = ':';
    if (!addressOnly) *p++ = ']';
  }
  if (!addressOnly) p += std::snprintf(p, 7, ":%u", port());
  *p = '\0';
  return static_cast<int>(p - out.data());
}

List* sockaddrListFromArray(const struct sockaddr* const* array, int32_t count) {
  if (count != 0 && !array) return nullptr;
  auto* list = new List(retainObject, releaseObject);
  for (int32_t i = 0; i < count; ++i) {
    auto* address = new Sockaddr();
    if (address->setSockaddr(array[i])) list->append(address);
    // Drops the creation reference: an accepted address lives on through the list's own, a refused
    // one is freed.
    address->release();
  }
  return list;
}

}  // namespace RTMFPUtil
