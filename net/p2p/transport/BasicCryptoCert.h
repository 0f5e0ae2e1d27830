// A certificate of the basic crypto profile: an option list that carries
// the owner's host name, whether it takes ancillary data, the Diffie-Hellman
// groups it supports and, in static-key mode, its static public keys. Its
// canonical part (everything before the first marker option) is what the
// peer ID digests.
//
// Invariant: a certificate that failed to decode is left cleared (no bytes,
// no host name, no keys, flag bits 0 to 4 clear). Static keys, where present,
// decide group support alone; the supported-group bits count only without
// them. Static keys are offsets into the certificate's own copy of the bytes.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

class BasicCryptoCert : public RTMFPUtil::Object {
 public:
  BasicCryptoCert() = default;
  ~BasicCryptoCert() override;

  void clear();
  // False for null bytes or a malformed option; the certificate is then
  // cleared.
  bool decode(const uint8_t* bytes, uint32_t length);
  bool decode(const BasicCryptoCert* other);

  const RTMFPUtil::Data& bytes() const { return m_bytes; }
  uint32_t canonicalLength() const { return m_canonicalLength; }
  bool supportsGroup(int32_t group) const;
  // The static public key for the group inside the certificate, or null.
  const uint8_t* staticPublicKey(int32_t group, uint32_t* length) const;
  // SHA-256 of the canonical part into 32 bytes.
  bool peerId(uint8_t* output) const;
  // With its zero byte; null when there is none.
  const char* hostName() const {
    return m_hostName ? reinterpret_cast<const char*>(m_hostName->bytes()) : nullptr;
  }
  const RTMFPUtil::Data* hostNameData() const { return m_hostName; }
  bool acceptsAncillaryData() const { return m_flags & kAncillaryAccepted; }
  bool hasStaticKeys() const { return m_flags & kStaticKeys; }

 private:
  enum Flags : uint8_t {
    kAncillaryAccepted = 1,
    kStaticKeys = 2,
    kGroup2 = 4,
    kGroup5 = 8,
    kGroup14 = 16,
    kDecodedFlags = 0x1f,
  };
  // The support bits of groups 2, 5 and 14, by slot.
  static constexpr uint8_t kGroupBits[3] = {kGroup2, kGroup5, kGroup14};
  struct KeySpan {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  // The slot of groups 2, 5 and 14, or -1.
  static int slotOfGroup(int32_t group);
  bool readOptions();

  RTMFPUtil::Data m_bytes;
  uint32_t m_canonicalLength = 0;
  RTMFPUtil::Data* m_hostName = nullptr;
  KeySpan m_staticKeys[3];
  uint8_t m_flags = 0;
};

// The group two certificates both support: the preferred one, else 14, 5
// and 2 in that order; -1 when they share none.
int32_t chooseGroup(const BasicCryptoCert* nearCertificate, const BasicCryptoCert* farCertificate,
                    int32_t preferredGroup);

}  // namespace RTMFP
