// One IPv4 or IPv6 UDP endpoint in the host's socket address form
// (sockaddr_in, 16 bytes, or sockaddr_in6, 28 bytes), with its conversions to
// and from the RTMFP wire form, to text and between the two families.
//
// Wire form: a flags byte (bit 7: IPv6; bits 0 and 1: the origin code), the 4
// or 16 address bytes, the big-endian port: 7 or 19 bytes. Invariant: a
// stored family is AF_INET, AF_INET6 or none (storage zeroed); the port is
// kept in network order as the socket calls want it.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <span>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class List;

constexpr int kEncodedIPv4Length = 7;
constexpr int kEncodedIPv6Length = 19;
constexpr size_t kSockaddrTextSize = 48;  // "[" 39 digits "]:" port, NUL
constexpr size_t kIPv4TextSize = 16;

// 16, 28, or 0 for null and other families.
uint32_t systemSockaddrLength(const struct sockaddr* address);
// Same family, port and address (IPv6 flow information and scope ignored);
// two nulls are equal.
bool systemSockaddrEqual(const struct sockaddr* a, const struct sockaddr* b);
// Dotted decimal and a NUL into at least kIPv4TextSize bytes; the length.
int formatIPv4(const uint8_t* bytes, char* out);

class Sockaddr : public Object {
 public:
  Sockaddr();

  // Zeroes the address; the origin stays.
  void clear();
  const struct sockaddr* getSockaddr() const { return &m_storage.any; }
  int family() const { return m_storage.any.sa_family; }
  uint32_t sockaddrLength() const { return systemSockaddrLength(&m_storage.any); }
  uint32_t addressLength() const;
  // The 4 or 16 address bytes inside the storage, or null.
  const uint8_t* addressBytes() const;
  int32_t origin() const { return m_origin; }
  void setOrigin(int32_t origin) { m_origin = origin; }

  // Reads 16 or 28 bytes by the family; false for null and other families.
  bool setSockaddr(const struct sockaddr* address);
  bool copyFrom(const Sockaddr* other) { return other && setSockaddr(other->getSockaddr()); }

  // Host order; 0 (or false) without an address.
  uint16_t port() const;
  bool setPort(uint16_t port);

  bool canConvertTo(int family) const;
  // To AF_INET or AF_INET6, the port kept; with keepAddress an IPv4 address
  // becomes IPv4-mapped and a mapped IPv6 address plain IPv4.
  bool setFamily(int family, bool keepAddress);

  bool isEqual(const Sockaddr* other) const {
    return other && systemSockaddrEqual(&m_storage.any, &other->m_storage.any);
  }
  // Equal addresses hash alike; the host's family value is part of it.
  uint32_t hash() const;

  // Bytes used (7 or 19), or 0 when the input ends before the record; end is
  // the end of the input (null: 19 bytes are there, for the library's own
  // encodings only). The address changes only once the record is complete.
  int decodeAddress(const uint8_t* bytes, const uint8_t* end);
  // Writes 7 or 19 bytes (at least kEncodedIPv6Length must fit).
  int encodeAddress(uint8_t* out) const;
  // The address (bracketed for IPv6) and ":port", or the address alone; the
  // length without the NUL, 0 without an address or below kSockaddrTextSize.
  int toText(std::span<char> out, bool addressOnly) const;

 private:
  union Storage {
    struct sockaddr any;
    struct sockaddr_in in4;
    struct sockaddr_in6 in6;
  };
  Storage m_storage;
  int32_t m_origin = 0;
};

// A new list (retaining its members, owned by the caller) of one Sockaddr
// for each entry that setSockaddr accepts, in order; null for a null array
// with a non-zero count.
List* sockaddrListFromArray(const struct sockaddr* const* array, int32_t count);

}  // namespace RTMFPUtil
