// What a peer-to-peer stream or group talks to: the target a script named
// (a peer ID of 64 hexadecimal digits, or a group specifier starting "G:" or
// "g:"), or the receive flow of a peer it answers, with that peer's identity.
// Also the lower-case hexadecimal text of byte strings the adapters show
// (peer IDs, nonces, group addresses, message IDs).
//
// Invariant: peer target is set exactly when the text is a peer ID rather
// than a group specifier, or once a served flow was recorded; a closed
// record opens no new flows. The record is changed only on the thread that
// owns its stream or group at the time (main thread for a script's target,
// network thread for a served flow).
#pragma once

#include <cstdint>
#include <string_view>

#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "player/util/PlumoString.h"

namespace RTMFP {
class RecvFlow;  // the transport's receive flow (RecvFlow.h)
}

namespace net {

struct GroupspecInfo {
  GroupspecInfo() = default;
  GroupspecInfo(const GroupspecInfo&) = delete;
  GroupspecInfo& operator=(const GroupspecInfo&) = delete;
  ~GroupspecInfo() {
    farIdentity.clear();
    text.clear();
  }

  // The text is not empty and begins "G:" or "g:".
  bool isGroupSpecifier() const;
  // The text when there is one, else the far identity's peer ID text (null
  // without a peer ID). A stream's far ID as scripts read it.
  const char* specifierData();
  // A script's target as UTF-8: the classic layer hands in the text of a
  // string value (other values leave the record as it is and never get here).
  void setText(std::string_view utf8);
  // The flow of a peer this stream answers, and that peer's identity from
  // the far certificate of the flow's session, read through the adapter;
  // the flows give their session's certificate.
  void setServedFlow(RTMFP::RecvFlow* flow, RTMFP::CryptoCert* farCertificate,
                     RTMFP::BasicCryptoAdapter* adapter);

  uint8_t closed = 0;
  uint8_t peerTarget = 0;
  player::PlumoString text;
  RTMFP::RecvFlow* servedReceiveFlow = nullptr;
  uint8_t servedWithFlow = 0;
  uint8_t servedWithoutFlow = 0;
  RTMFP::BasicCryptoIdentity farIdentity;
};

// The low four bits as "0" to "9" or "a" to "f".
char hexDigit(uint32_t value);
// Two digits a byte, high half first; the empty text for no bytes.
player::PlumoString hexTextOfBytes(const uint8_t* bytes, uint32_t length);

}  // namespace net
