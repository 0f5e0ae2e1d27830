// The member exchange reader.
#include "net/p2p/groups/core/MemberExchange.h"

#include <sys/socket.h>

#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// Walks a member exchange in place, as a header and then a run of records, with one position
// shared by both steps. `readHeader` has to succeed before `nextRecord` is called: it moves the
// position past the type byte and the header's closing zero. Both hand their options to one list
// walker, and the address runs they find are decoded separately by `decodeAddresses`.
enum MemberExchangeOption : uint64_t {
  kOptionReplyRequested = 0,
  kOptionAddresses = 10,
  kOptionObservedAddress = 13,
  kOptionOverConnected = 15,
};

// The origin of an address seen on a session.
constexpr int32_t kSessionAddressOrigin = 2;

// Reads options from the position up to and including the zero length that
// ends them, or to the message's end; calls the visitor with each. False
// when an option is malformed.
template <typename Visitor>
bool readOptionList(const uint8_t* bytes, uint32_t length, uint32_t* position, Visitor visit) {
  OptionReader reader(bytes + *position, length - *position);
  RTMFP::Option option;
  for (;;) {
    const OptionReader::Result result = reader.next(&option);
    if (result == OptionReader::kMalformed) return false;
    if (result == OptionReader::kEnd) {
      *position = length;
      return true;
    }
    // The offset counts from where this reader began, so adding it to the old position, plus one
    // for the zero byte, lands on what follows the list.
    if (option.marker) {
      *position += option.offset + 1;
      return true;
    }
    visit(option);
  }
}

}  // namespace

bool MemberExchangeReader::readHeader(Header* header) {
  header->replyRequested = header->overConnected = header->hasAddresses = header->hasObserved = false;
  header->addresses = nullptr;
  header->addressesLength = 0;
  header->observed.clear();
  if (m_length < 1 || m_bytes[0] != kType) return false;
  m_position = 1;
  return readOptionList(m_bytes, m_length, &m_position, [header](const RTMFP::Option& option) {
    switch (option.type) {
      case kOptionReplyRequested:
        header->replyRequested = true;
        break;
      case kOptionAddresses:
        header->hasAddresses = true;
        header->addresses = option.value;
        header->addressesLength = option.valueLength;
        break;
      case kOptionObservedAddress:
        // An address that does not decode leaves `hasObserved` false without refusing the header.
        header->hasObserved =
            header->observed.decodeAddress(option.value, option.value + option.valueLength) > 0;
        if (header->hasObserved) header->observed.setOrigin(kSessionAddressOrigin);
        break;
      case kOptionOverConnected:
        header->overConnected = true;
        break;
      default:
        break;
    }
  });
}

// Reads one record and leaves the position at the next. The bytes 02 aa bb 05 00 give a two-byte
// ID, age 5 and no options, and move it by five. After kMalformed the walk has to stop, as the
// position need not be at a record's start.
MemberExchangeReader::Result MemberExchangeReader::nextRecord(Record* record) {
  *record = Record();
  if (m_position >= m_length) return kEnd;
  const uint8_t* end = m_bytes + m_length;
  const uint8_t* at = m_bytes + m_position;
  uint32_t peerIdLength = 0;
  const int lengthBytes = RTMFPUtil::vluDecodeCount(at, &peerIdLength, end);
  if (!lengthBytes) return kMalformed;
  at += lengthBytes;
  record->peerId = at;
  record->peerIdLength = peerIdLength;
  at += peerIdLength;
  const int ageBytes = RTMFPUtil::vluDecode32(at, &record->age, end);
  if (!ageBytes) return kMalformed;
  m_position = uint32_t(at + ageBytes - m_bytes);
  const bool read = readOptionList(m_bytes, m_length, &m_position, [record](const RTMFP::Option& option) {
    if (option.type == kOptionAddresses) {
      record->hasAddresses = true;
      record->addresses = option.value;
      record->addressesLength = option.valueLength;
    }
  });
  return read ? kRecord : kMalformed;
}

bool MemberExchangeReader::isLinkLocal(const RTMFPUtil::Sockaddr& address) {
  if (address.family() != AF_INET6) return false;
  const uint8_t* bytes = address.addressBytes();
  // The prefix is ten bits long, so just the top two bits of the second byte count: febf:: matches
  // (bf & c0 = 80), fec0:: does not.
  return bytes && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
}

bool MemberExchangeReader::decodeAddresses(const uint8_t* bytes, uint32_t length, int32_t origin,
                                           int32_t limit, bool skipLinkLocal, RTMFPUtil::List* list) {
  if (!list) return false;
  const uint8_t* end = bytes ? bytes + length : bytes;
  const uint8_t* at = bytes;
  while (at && at < end) {
    auto* address = new RTMFPUtil::Sockaddr();
    const int used = address->decodeAddress(at, end);
    if (used <= 0) {
      address->release();
      return false;
    }
    at += used;
    address->setOrigin(origin);
    // The limit applies to the whole list, including what the caller put there before. Decoding
    // goes on once it is full, so a cut-short encoding further on still gives false.
    if (list->count() < limit && !(skipLinkLocal && isLinkLocal(*address))) list->append(address);
    address->release();
  }
  return true;
}

}  // namespace RTMFP
