// The member exchange on a neighbour's control flow: what a peer tells of
// itself and of the members it would choose around the receiver.
//
//   0a  header options { VLU L, VLU type, value }... VLU 0
//       records { VLU n, n peer ID bytes, VLU age (s), options..., VLU 0 }...
//
// Header option 0 asks for a reply, 10 carries the sender's addresses (the
// concatenated 7- or 19-byte address encodings), 13 the receiver's address
// as the sender sees it, 15 says the sender is over-connected; a record's
// option 10 carries that member's addresses. Other types are skipped.
//
// Invariant: the reader never reads at or past the message's end and
// answers values inside it; a malformed header refuses the message, a
// malformed record ends the walk (the records before it stand). Address
// lists are bounded by the caller's limit, and IPv6 link-local addresses
// (fe80::/10) of records are left out.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class MemberExchangeReader {
 public:
  static constexpr uint8_t kType = 0x0a;
  // Addresses kept from one list at most.
  static constexpr int32_t kMaxAddresses = 8;

  struct Header {
    bool replyRequested = false;
    bool overConnected = false;
    bool hasAddresses = false;
    const uint8_t* addresses = nullptr;
    uint32_t addressesLength = 0;
    bool hasObserved = false;
    RTMFPUtil::Sockaddr observed;
  };
  struct Record {
    const uint8_t* peerId = nullptr;
    uint32_t peerIdLength = 0;
    uint32_t age = 0;  // seconds
    bool hasAddresses = false;
    const uint8_t* addresses = nullptr;
    uint32_t addressesLength = 0;
  };
  enum Result { kEnd, kRecord, kMalformed };

  MemberExchangeReader(const uint8_t* bytes, uint32_t length)
      : m_bytes(bytes), m_length(bytes ? length : 0) {}

  // The header; false for a message that is not a member exchange or whose
  // header is malformed.
  bool readHeader(Header* header);
  // The next record after the header.
  Result nextRecord(Record* record);

  // Appends to the list (of `Sockaddr`, origin as given) each address of an
  // encoded run while the list holds fewer than the limit; link-local IPv6
  // addresses are skipped when asked. False when an encoding is cut short
  // (the addresses before it stay).
  static bool decodeAddresses(const uint8_t* bytes, uint32_t length, int32_t origin, int32_t limit,
                              bool skipLinkLocal, RTMFPUtil::List* list);
  static bool isLinkLocal(const RTMFPUtil::Sockaddr& address);

 private:
  const uint8_t* m_bytes;
  uint32_t m_length;
  uint32_t m_position = 0;
};

}  // namespace RTMFP
