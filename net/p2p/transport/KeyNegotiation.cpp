// The keying component's negotiation options: parsing a peer's component,
// the HMAC and sequence-number negotiation of each role, and the options a
// key writes from its settings.
//
// Flags of both negotiation options: bit 0 the sender asks for the feature
// (receive mode 1 or 2), bit 1 it would send when asked (send mode 0), bit 2
// it will send (send mode 1).
#include <cstring>

#include "net/p2p/transport/BasicCryptoKey.h"
#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

// Settles, for each direction, whether packets carry an HMAC and sequence numbers. A key's modes
// go out as flags through appendNegotiationOptions; the peer's component is read by
// KeyingComponent::parse, and negotiateAsInitiator or negotiateAsResponder combines its flags and
// lengths with the key's own modes. Both rewrite modes to the outcome and start the HMAC and
// sequence state that was agreed. They return false when one side demands what the other doesn't
// offer.
enum NegotiationFlags : uint8_t {
  kFlagAsks = 0x01,
  kFlagWouldSend = 0x02,
  kFlagWillSend = 0x04,
};

constexpr uint32_t kMinimumHmacLength = 4;
constexpr uint32_t kMaximumHmacLength = 32;

// Send mode 0 with receive mode 2 gives 0x02 | 0x01 = 0x03; send mode 2 with receive mode 0 gives
// 0.
uint8_t flagsOfModes(uint8_t sendMode, uint8_t receiveMode) {
  uint8_t flags = 0;
  if (receiveMode == kSendAlways || receiveMode == kSendNever) flags |= kFlagAsks;
  if (sendMode == kSendWhenAsked) flags |= kFlagWouldSend;
  if (sendMode == kSendAlways) flags |= kFlagWillSend;
  return flags;
}

bool readGroupOption(const Option& option, KeyingComponent* component, bool withKey) {
  // A component names one group at most: a second public key or static key option, in any mix,
  // fails the parse.
  if (component->group != -1) return false;
  int32_t group = -1;
  const uint8_t* rest = nullptr;
  uint32_t restLength = 0;
  if (!readGroupValue(option, &group, &rest, &restLength) || !findGroup(group)) return false;
  component->group = group;
  if (withKey) {
    // Only the pointer is kept, so the bytes behind it have to outlive the component.
    component->publicKey = rest;
    component->publicKeyLength = restLength;
  }
  return true;
}

bool readHmacOption(const Option& option, KeyingComponent* component) {
  if (option.valueLength == 0) return false;
  uint32_t length = 0;
  const uint8_t* end = option.value + option.valueLength;
  // A lone flags byte has no length and is refused. The bytes 0x04 0x10 mean "will send" with
  // length 16, which is in range; 0x01 0x10 fails below, because without a send flag the length
  // must be 0.
  if (option.valueLength == 1 || !RTMFPUtil::vluDecode32(option.value + 1, &length, end)) return false;
  const uint8_t flags = option.value[0];
  if (flags & (kFlagWouldSend | kFlagWillSend)) {
    if (length < kMinimumHmacLength || length > kMaximumHmacLength) return false;
  } else if (length != 0) {
    return false;
  }
  component->hmacFlags = flags;
  component->hmacLength = length;
  return true;
}

}  // namespace

bool KeyingComponent::parse(const uint8_t* bytes, uint32_t length) {
  *this = KeyingComponent();
  OptionReader reader(bytes, length);
  Option option;
  for (;;) {
    const OptionReader::Result result = reader.next(&option);
    if (result == OptionReader::kEnd) return true;
    if (result == OptionReader::kMalformed) return false;
    if (option.marker) continue;
    bool ok = true;
    switch (option.type) {
      case kOptionEphemeralPublicKey:
        ok = readGroupOption(option, this, true);
        break;
      case kOptionStaticKey:
        ok = readGroupOption(option, this, false);
        break;
      case kOptionHmacNegotiation:
        ok = readHmacOption(option, this);
        break;
      case kOptionSequenceNegotiation:
        ok = option.valueLength != 0;
        // Only the first byte counts, and a repeated option replaces the earlier flags.
        if (ok) sequenceFlags = option.value[0];
        break;
      // Unknown option types are passed over, so a component that carries them still parses.
      default:
        break;
    }
    if (!ok) return false;
  }
}

bool BasicCryptoKey::appendNegotiationOptions(Data* component) const {
  const uint32_t before = component->length();
  uint8_t hmac[1 + RTMFPUtil::kVluMaxLength];
  hmac[0] = flagsOfModes(m_sendHmacMode, m_receiveHmacMode);
  // The mask keeps the value below 128, which fits in a single VLU byte.
  const int lengthBytes = RTMFPUtil::vluEncode(m_sendHmacLength & 0x7F, hmac + 1);
  const uint8_t sequence = flagsOfModes(m_sequenceSendMode, m_sequenceReceiveMode);
  if (RTMFPUtil::appendOption(kOptionHmacNegotiation, hmac, 1 + uint32_t(lengthBytes), component) &&
      RTMFPUtil::appendOption(kOptionSequenceNegotiation, &sequence, 1, component)) {
    return true;
  }
  // Cuts off whatever was appended, so a failure leaves the component at its earlier length.
  component->setLength(before);
  return false;
}

bool BasicCryptoKey::negotiateAsInitiator(const KeyingComponent& responder) {
  const uint8_t f = responder.hmacFlags;
  const uint32_t peerLength = responder.hmacLength;
  // Receive mode kSendNever makes the peer's HMAC mandatory, so a peer length of 0 ends the
  // negotiation.
  if (peerLength == 0 && m_receiveHmacMode == kSendNever) return false;
  // An HMAC that is optional on this side is dropped when the responder didn't ask for it;
  // kSendAlways keeps it either way.
  if (m_sendHmacLength != 0 && m_sendHmacMode != kSendAlways && !(f & kFlagAsks)) m_sendHmacLength = 0;
  m_receiveHmacLength = peerLength;
  if (m_sendHmacLength != 0) {
    m_sendHmacMode = kSendAlways;
    startSendHmac();
  }
  if (m_receiveHmacLength != 0) {
    m_receiveHmacMode = kSendNever;
    startReceiveHmac();
  }

  // This part runs after the HMAC fields were changed, so a false return from here doesn't restore
  // the key's earlier state.
  const uint8_t s = responder.sequenceFlags;
  if (!(s & kFlagWillSend) && m_sequenceReceiveMode == kSendNever) return false;
  if (m_sequenceSendMode == kSendNever && (s & kFlagAsks)) return false;
  // From a responder only "will send" turns reception on; its "would send" bit has no effect here.
  if (s & kFlagWillSend) {
    m_sequenceReceiveMode = kSendNever;
    startReceivedSequences();
  }
  m_sequenceSendMode = (m_sequenceSendMode == kSendAlways || (s & kFlagAsks)) ? kSendAlways : kSendNever;
  return true;
}

bool BasicCryptoKey::negotiateAsResponder(const KeyingComponent& initiator) {
  const uint8_t f = initiator.hmacFlags;
  uint32_t peerLength = initiator.hmacLength;
  if ((peerLength == 0 || !(f & (kFlagWouldSend | kFlagWillSend))) && m_receiveHmacMode == kSendNever)
    return false;
  // The initiator would send only when asked, and this side doesn't ask, so no HMAC is expected
  // from it.
  if (peerLength != 0 && !(f & kFlagWillSend) && m_receiveHmacMode == kSendWhenAsked) peerLength = 0;
  m_receiveHmacLength = peerLength;
  if (m_sendHmacLength != 0) {
    if (m_sendHmacMode == kSendAlways || (f & kFlagAsks)) {
      m_sendHmacMode = kSendAlways;
      startSendHmac();
    } else {
      m_sendHmacLength = 0;
      m_sendHmacMode = kSendNever;
    }
  } else {
    m_sendHmacMode = kSendNever;
  }
  if (m_receiveHmacLength != 0) {
    m_receiveHmacMode = kSendNever;
    startReceiveHmac();
  }

  const uint8_t s = initiator.sequenceFlags;
  if (!(s & (kFlagWouldSend | kFlagWillSend)) && m_sequenceReceiveMode == kSendNever) return false;
  // Here "would send" counts too, since this side's answer can still ask for it. With flags 0x02,
  // receive modes kSendAlways and kSendNever turn sequence numbers on, while kSendWhenAsked leaves
  // them off.
  if ((s & kFlagWillSend) || ((s & kFlagWouldSend) && m_sequenceReceiveMode != kSendWhenAsked)) {
    m_sequenceReceiveMode = kSendNever;
    startReceivedSequences();
  } else {
    m_sequenceReceiveMode = kSendWhenAsked;
  }
  // Only the undecided mode is settled by the peer's request; the other two stay as they are.
  if (m_sequenceSendMode == kSendWhenAsked) m_sequenceSendMode = (s & kFlagAsks) ? kSendAlways : kSendNever;
  return true;
}

}  // namespace RTMFP
