// The endpoint's user: flows report their events here, each with the flow
// and the user context the flow was opened with. Every operation has a base
// version that does nothing (`onWritable` answers false), so a user
// overrides only what it listens to.
#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace RTMFP {

class RecvFlow;
class SendFlow;

class IAPIAdapter {
 public:
  virtual ~IAPIAdapter() = default;

  virtual void onRecvFlowOpened(RecvFlow* flow) { (void)flow; }
  virtual void onMessage(RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                         uint64_t sequenceNumber, uint32_t fragmentCount) {
    (void)flow, (void)context, (void)bytes, (void)length, (void)sequenceNumber, (void)fragmentCount;
  }
  virtual void onRecvFlowClosed(RecvFlow* flow, void* context, bool abnormal) {
    (void)flow, (void)context, (void)abnormal;
  }
  // True while the user wants further notifications.
  virtual bool onWritable(SendFlow* flow, void* context) {
    (void)flow, (void)context;
    return false;
  }
  virtual void onSendFlowClosed(SendFlow* flow, void* context, uint32_t exceptionCode) {
    (void)flow, (void)context, (void)exceptionCode;
  }
  // An IHello for an endpoint discriminator that is not this endpoint's.
  virtual void onUnmatchedIHello(const uint8_t* discriminator, uint32_t discriminatorLength,
                                 const uint8_t* tag, uint32_t tagLength, const struct sockaddr* sender,
                                 int32_t interfaceId) {
    (void)discriminator, (void)discriminatorLength, (void)tag, (void)tagLength, (void)sender,
        (void)interfaceId;
  }
  virtual void onRecvFlowAddressChanged(RecvFlow* flow, void* context) { (void)flow, (void)context; }
  virtual void onSendFlowAddressChanged(SendFlow* flow, void* context) { (void)flow, (void)context; }
};

}  // namespace RTMFP
