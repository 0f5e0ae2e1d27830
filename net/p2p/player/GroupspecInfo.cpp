// The target record's tests and updates, and hexadecimal text.
#include "net/p2p/player/GroupspecInfo.h"

namespace net {

bool GroupspecInfo::isGroupSpecifier() const {
  const char* t = text.c_str();
  return t && text.length() >= 2 && (t[0] == 'G' || t[0] == 'g') && t[1] == ':';
}

const char* GroupspecInfo::specifierData() {
  if (text.length() > 0) return text.c_str();
  return farIdentity.peerIdText();
}

void GroupspecInfo::setText(std::string_view utf8) {
  text.clear();
  text.appendN(utf8.data(), utf8.size());
  // Empty text also sets the flag, because only text starting "G:" or "g:" counts as a group
  // specifier; the bare "g:" is enough to clear it.
  peerTarget = !isGroupSpecifier();
}

void GroupspecInfo::setServedFlow(RTMFP::RecvFlow* flow, RTMFP::CryptoCert* farCertificate,
                                  RTMFP::BasicCryptoAdapter* adapter) {
  servedReceiveFlow = flow;
  // Both served flags read the peer target flag as it stood before this call, so they must be set
  // before the last line forces it to 1. On a fresh record the flag is 0 and both stay 0.
  servedWithFlow = peerTarget && flow;
  servedWithoutFlow = peerTarget && !flow;
  if (adapter) adapter->fillIdentityFromCertificate(farCertificate, &farIdentity);
  peerTarget = 1;
}

char hexDigit(uint32_t value) { return "0123456789abcdef"[value & 0xF]; }

player::PlumoString hexTextOfBytes(const uint8_t* bytes, uint32_t length) {
  player::PlumoString hex;
  hex.assignText("");
  for (uint32_t i = 0; i < length; ++i) {
    // The digit function masks to four bits, so the low half needs no mask here: 0xA7 gives "a"
    // from 0x0A, then "7" from 0xA7.
    hex.appendChar(hexDigit(bytes[i] >> 4));
    hex.appendChar(hexDigit(bytes[i]));
  }
  return hex;
}

}  // namespace net
