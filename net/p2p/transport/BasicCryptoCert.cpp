// Certificate decoding, group support and group choice.
#include "net/p2p/transport/BasicCryptoCert.h"

#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFP {

using RTMFPUtil::Data;

BasicCryptoCert::~BasicCryptoCert() { RTMFPUtil::releaseObject(m_hostName); }

int BasicCryptoCert::slotOfGroup(int32_t group) {
  switch (group) {
    case 2:
      return 0;
    case 5:
      return 1;
    case 14:
      return 2;
    default:
      return -1;
  }
}

void BasicCryptoCert::clear() {
  m_bytes.setLength(0);
  m_canonicalLength = 0;
  RTMFPUtil::releaseObject(m_hostName);
  m_hostName = nullptr;
  for (KeySpan& span : m_staticKeys) span = {};
  m_flags &= uint8_t(~kDecodedFlags);
}

bool BasicCryptoCert::decode(const uint8_t* bytes, uint32_t length) {
  clear();
  if (!bytes || !m_bytes.appendBytes(bytes, length) || !readOptions()) {
    clear();
    return false;
  }
  return true;
}

bool BasicCryptoCert::decode(const BasicCryptoCert* other) {
  if (!other) {
    clear();
    return false;
  }
  // The other's bytes may be this certificate's own: copy them first.
  static const uint8_t kNoBytes = 0;
  Data copy;
  if (!copy.appendData(&other->m_bytes)) {
    clear();
    return false;
  }
  return decode(copy.bytes() ? copy.bytes() : &kNoBytes, copy.length());
}

bool BasicCryptoCert::readOptions() {
  OptionReader reader(m_bytes.bytes(), m_bytes.length());
  bool markerSeen = false;
  Option option;
  for (;;) {
    const OptionReader::Result result = reader.next(&option);
    if (result == OptionReader::kEnd) break;
    if (result == OptionReader::kMalformed) return false;
    if (option.marker) {
      if (!markerSeen) m_canonicalLength = option.offset;
      markerSeen = true;
      continue;
    }
    if (markerSeen || option.type > kOptionStaticKey) continue;
    if (option.type == kOptionHostName) {
      auto* name = new Data(option.value, option.valueLength, 0);
      if (!name->appendBytes("", 1)) {
        name->release();
        return false;
      }
      RTMFPUtil::releaseObject(m_hostName);
      m_hostName = name;
    } else if (option.type == kOptionAncillaryData) {
      m_flags |= kAncillaryAccepted;
    } else if (option.type == kOptionSupportedGroup || option.type == kOptionStaticKey) {
      int32_t group = -1;
      const uint8_t* key = nullptr;
      uint32_t keyLength = 0;
      if (!readGroupValue(option, &group, &key, &keyLength)) return false;
      const int slot = slotOfGroup(group);
      if (slot >= 0) m_flags |= kGroupBits[slot];
      if (option.type == kOptionStaticKey) {
        m_flags |= kStaticKeys;
        if (slot >= 0) m_staticKeys[slot] = {uint32_t(key - m_bytes.bytes()), keyLength};
      }
    }
  }
  if (!markerSeen) m_canonicalLength = m_bytes.length();
  return true;
}

bool BasicCryptoCert::supportsGroup(int32_t group) const {
  const int slot = slotOfGroup(group);
  if (slot < 0) return false;
  if (hasStaticKeys()) return m_staticKeys[slot].length != 0;
  return m_flags & kGroupBits[slot];
}

const uint8_t* BasicCryptoCert::staticPublicKey(int32_t group, uint32_t* length) const {
  const int slot = slotOfGroup(group);
  if (slot < 0 || !hasStaticKeys() || m_staticKeys[slot].length == 0) return nullptr;
  if (length) *length = m_staticKeys[slot].length;
  return m_bytes.bytes() + m_staticKeys[slot].offset;
}

bool BasicCryptoCert::peerId(uint8_t* output) const {
  static const uint8_t kEmpty = 0;
  const uint8_t* bytes = m_bytes.bytes() ? m_bytes.bytes() : &kEmpty;
  return output && RTMFPUtil::sha256Digest(bytes, m_canonicalLength, output);
}

int32_t chooseGroup(const BasicCryptoCert* nearCertificate, const BasicCryptoCert* farCertificate,
                    int32_t preferredGroup) {
  if (!nearCertificate || !farCertificate) return -1;
  auto both = [&](int32_t group) {
    return nearCertificate->supportsGroup(group) && farCertificate->supportsGroup(group);
  };
  if (both(preferredGroup)) return preferredGroup;
  for (int32_t group : {14, 5, 2}) {
    if (both(group)) return group;
  }
  return -1;
}

}  // namespace RTMFP
