// What a connection host that takes no messages and no peer flows does.
#include "net/p2p/player/RTMFPConnectionHost.h"

#include "media/messages/TCMessage.h"
#include "net/p2p/transport/RecvFlow.h"

namespace net {

void RTMFPConnectionHost::deliverMessage(TCMessage* message, RTMFPBinding*, RTMFP::RecvFlow*) {
  delete message;
}

void RTMFPConnectionHost::sendCommand(TCMessage* message) { delete message; }

void RTMFPConnectionHost::queueIncomingFlow(uint32_t, RTMFP::RecvFlow* flow) {
  flow->close();
  flow->release();  // the reference of the list
  flow->release();  // the reference of its acceptance
}

}  // namespace net
