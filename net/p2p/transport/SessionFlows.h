// What a session asks of the flows it carries: the send flows (SendFlow.h)
// and the receive flows (RecvFlow.h) meet the session through this one
// interface, which the flows' owner hands to the session. A session without
// it carries no flows: data chunks are skipped and nothing but control
// chunks goes out.
//
// Invariant: every call comes from the session on the endpoint's thread,
// while the session holds a reference to itself.
#pragma once

#include <cstdint>

namespace RTMFP {

class Session;

class SessionFlows {
 public:
  virtual ~SessionFlows() = default;

  // A User Data or Next User Data chunk's fields and fragment; false
  // refuses the chunk and ends the packet's walk.
  virtual bool onUserData(Session* session, uint8_t flags, uint64_t flowId, uint64_t sequenceNumber,
                          uint64_t forwardSequenceNumber, const uint8_t* fragment, uint32_t length) = 0;
  // An acknowledgement chunk (0x50 or 0x51) for a send flow: the rest of the
  // chunk after the cumulative acknowledgement. The flow raises the highest
  // acknowledged packet serial; false ends the walk.
  virtual bool onAcknowledgement(Session* session, uint8_t chunkType, uint32_t flowId,
                                 uint32_t bufferAvailable, uint64_t cumulativeAcknowledgement,
                                 const uint8_t* rest, uint32_t length,
                                 uint64_t* highestAcknowledgedSerial) = 0;
  // False for an unknown receive flow.
  virtual bool onBufferProbe(Session* session, uint64_t flowId) = 0;
  virtual bool onFlowException(Session* session, uint64_t flowId, uint64_t exceptionCode) = 0;

  // Lets one flow of the priority write data into the packet being built
  // under the packet serial; answers whether data was written.
  virtual bool writeData(Session* session, int32_t priority, uint64_t packetSerial, uint32_t now) = 0;
  // Writes the acknowledgements owed; answers whether any flow owed one.
  virtual bool writeAcknowledgements(Session* session, uint32_t now) = 0;
  // Whether some receive flow still owes an acknowledgement.
  virtual bool owesAcknowledgement(Session* session) = 0;

  virtual void onSessionOpen(Session* session) = 0;
  virtual void onAddressChanged(Session* session) = 0;
  // The session closed: every flow of it is detached and closed.
  virtual void onSessionClosed(Session* session) = 0;
};

}  // namespace RTMFP
