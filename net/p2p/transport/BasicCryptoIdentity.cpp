// Identity parts, their derivation from certificates and the endpoint
// discriminator's encoding.
#include "net/p2p/transport/BasicCryptoIdentity.h"

#include <cstring>
#include <string_view>

#include "net/p2p/transport/BasicCryptoCert.h"
#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

bool BasicCryptoIdentity::replacePart(Data*& part, const void* bytes, uint32_t length, bool terminate) {
  RTMFPUtil::releaseObject(part);
  part = nullptr;
  if (!bytes) return true;
  auto* copy = new Data;
  if (!copy->appendBytes(bytes, length) || (terminate && !copy->appendBytes("", 1))) {
    copy->release();
    return false;
  }
  part = copy;
  return true;
}

void BasicCryptoIdentity::clear() {
  for (Data** part : {&m_peerId, &m_peerIdText, &m_hostName, &m_ancillaryData}) {
    RTMFPUtil::releaseObject(*part);
    *part = nullptr;
  }
}

bool BasicCryptoIdentity::setPeerId(const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::releaseObject(m_peerIdText);
  m_peerIdText = nullptr;
  return replacePart(m_peerId, bytes, length, false);
}

bool BasicCryptoIdentity::setPeerIdFromText(const char* text) {
  setPeerId(nullptr, 0);
  if (!text) return true;
  Data bytes;
  if (!bytes.appendFromHex(std::string_view(text))) return false;
  static const uint8_t kNoBytes = 0;
  return setPeerId(bytes.bytes() ? bytes.bytes() : &kNoBytes, bytes.length());
}

bool BasicCryptoIdentity::setHostName(const char* name) {
  return replacePart(m_hostName, name, name ? uint32_t(std::strlen(name)) : 0, true);
}

bool BasicCryptoIdentity::setAncillaryData(const uint8_t* bytes, uint32_t length) {
  return replacePart(m_ancillaryData, bytes, length, false);
}

bool BasicCryptoIdentity::deriveFromCertificate(const BasicCryptoCert* certificate) {
  clear();
  if (!certificate) return false;
  uint8_t id[kPeerIdLength];
  static const uint8_t kNoBytes = 0;
  const bool ok =
      certificate->peerId(id) && setPeerId(id, kPeerIdLength) &&
      (!certificate->acceptsAncillaryData() || setAncillaryData(&kNoBytes, 0)) &&
      (!certificate->hostNameData() || replacePart(m_hostName, certificate->hostNameData()->bytes(),
                                                   certificate->hostNameData()->length(), false));
  if (!ok) clear();
  return ok;
}

bool BasicCryptoIdentity::decodeEndpointDiscriminator(const uint8_t* bytes, uint32_t length) {
  clear();
  if (!bytes) return false;
  OptionReader reader(bytes, length);
  Option option;
  for (;;) {
    const OptionReader::Result result = reader.next(&option);
    if (result == OptionReader::kEnd) return true;
    if (result == OptionReader::kMalformed) break;
    if (option.marker) continue;
    static const uint8_t kNoBytes = 0;
    const uint8_t* value = option.valueLength ? option.value : &kNoBytes;
    bool ok = true;
    if (option.type == kOptionHostName) {
      ok = replacePart(m_hostName, value, option.valueLength, true);
    } else if (option.type == kOptionAncillaryData) {
      ok = replacePart(m_ancillaryData, value, option.valueLength, false);
    } else if (option.type == kOptionPeerId) {
      ok = setPeerId(value, option.valueLength);
    }
    if (!ok) break;
  }
  clear();
  return false;
}

bool BasicCryptoIdentity::encodeEndpointDiscriminator(Data* buffer) const {
  if (!buffer) return false;
  const uint32_t before = buffer->length();
  struct Part {
    uint32_t type;
    const Data* data;
    uint32_t trailingZero;
  } const parts[] = {
      {kOptionPeerId, m_peerId, 0},
      {kOptionHostName, m_hostName, 1},
      {kOptionAncillaryData, m_ancillaryData, 0},
  };
  for (const Part& part : parts) {
    if (!part.data) continue;
    if (!RTMFPUtil::appendOption(part.type, part.data->bytes(), part.data->length() - part.trailingZero,
                                 buffer)) {
      buffer->setLength(before);
      return false;
    }
  }
  return true;
}

const char* BasicCryptoIdentity::peerIdText() {
  if (!m_peerId) return nullptr;
  if (!m_peerIdText) {
    auto* text = new Data;
    if (!text->appendHexOf(m_peerId) || !text->appendBytes("", 1)) {
      text->release();
      return nullptr;
    }
    m_peerIdText = text;
  }
  return reinterpret_cast<const char*>(m_peerIdText->bytes());
}

}  // namespace RTMFP
