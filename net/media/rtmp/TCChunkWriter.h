// TCChunkWriter: the sending side of an RTMP connection. It writes C0 to C2
// of the handshake, then multiplexes the messages that its chunk streams'
// pull functions yield, one chunk per call, with weighted fairness over the
// last 100 chunks, compressed chunk headers, queued protocol-control
// messages on chunk stream 2 and the output window the server grants.
//
// Invariants: the stream list stays sorted by csid with the writer's own
// control stream (csid 2) first; `totalWeight` is the sum of the listed
// streams' weights; bytes the write function did not take are offered again
// on the next call, so the output never loses or repeats a byte. One
// recursive lock guards the list, the queues and the flow-control fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "net/media/rtmp/TCChunkEvents.h"
#include "net/media/rtmp/TCChunkStream.h"

namespace net {

class TCChunkWriter {
 public:
  static constexpr int32_t kHistorySize = 100;
  static constexpr uint32_t kControlStreamWeight = 1000;

  // clock: monotonic milliseconds; the timer when null.
  TCChunkWriter(TCChunkWriteFunction write, void* writeContext, TCChunkClockFunction clock = nullptr,
                void* clockContext = nullptr);
  ~TCChunkWriter();
  TCChunkWriter(const TCChunkWriter&) = delete;
  TCChunkWriter& operator=(const TCChunkWriter&) = delete;

  // Advances the handshake or writes at most one chunk. Returns the message
  // whose last chunk it just wrote (ownership to the caller) or null.
  // *progressFlag is set when bytes were offered to the write function.
  TCMessage* writeChunks(int32_t* progressFlag);
  // The peer-to-peer path, which sends whole messages instead of chunks:
  // picks a stream as writeChunks would and returns, with ownership, a
  // message newly pulled from it (null when none), then forgets the
  // current stream.
  TCMessage* nextMessage();

  // Takes ownership of the stream (its pull and pullContext set), assigns
  // its csid (2 stays 2; otherwise the lowest free from 3) and resets
  // fairness. A weight of 0 counts as 1.
  void addStream(TCChunkStream* stream, uint32_t weight, uint32_t pullArgument);
  // The stream is removed, and destroyed, at the next scheduling pass.
  void closeStream(TCChunkStream* stream);

  void sendSetChunkSize(uint32_t size);
  void sendWindowAckSize(uint32_t size);
  void sendUserControl(const uint8_t* bytes, int32_t length);
  // Forgets the current stream, deletes queued control messages, resets
  // fairness.
  void reset();

  // A reader's event (TCChunkEvents.h); false where the connection is to
  // close or the event is not the writer's.
  bool handleEvent(int32_t code, void* argument, uint32_t value);
  void makeC2(const uint8_t* s1, uint32_t elapsedMilliseconds);
  void onHandshakeS2(const uint8_t* s2);
  void onAcknowledgement(uint32_t sequence);
  void onSetPeerBandwidth(int32_t window, uint8_t limitType);

  uint32_t chunkSize() const { return m_chunkSize; }
  uint32_t roundTrip() const { return m_roundTrip; }
  uint32_t bandwidthEstimate() const { return m_bandwidthEstimate; }
  uint32_t peerAckWindow() const { return m_peerAckWindow; }
  // The transport's send thread reads the window for its pacing while the
  // receive thread may change it on a peer-bandwidth message.
  uint32_t outWindow() const { return m_outWindow.load(std::memory_order_relaxed); }
  int64_t sendLimit() const { return m_sendLimit; }
  int64_t bytesWritten() const { return m_bytesWritten; }
  bool ackPending() const { return m_ackPending; }
  uint32_t timestampBase = 0;
  bool windowLimitOn = true;

 private:
  enum HandshakeState { kStart = 1, kC2, kChunks };

  // Offers bytes [*offset, length) once; true when all are out.
  bool offer(const uint8_t* bytes, int32_t length, int32_t* offset, int32_t* progressFlag);
  bool writeHandshake(int32_t* progressFlag);
  TCChunkStream* pickStream();
  void reapClosedStreams();
  void resetFairness();
  void countChunk(TCChunkStream* stream);
  void buildChunkHeader(TCChunkStream* stream, bool fresh);
  TCMessage* finishChunk(TCChunkStream* stream);
  void onControlMessageSent(TCMessage* message);
  void queueControl(TCMessage** queue, uint8_t type, const uint8_t* bytes, int32_t length);
  void queueValue(uint8_t type, uint32_t value);
  static TCMessage* pullControl(void* context, uint32_t argument, uint32_t* streamId, uint32_t* timestamp);
  uint32_t now() const;

  platform::CriticalSection m_lock;
  TCChunkStream* m_streams = nullptr;
  TCChunkStream* m_current = nullptr;
  TCChunkStream* m_controlStream;
  TCChunkWriteFunction m_write;
  void* m_writeContext;
  TCChunkClockFunction m_clock;
  void* m_clockContext;
  uint32_t m_history[kHistorySize] = {};  // csids, 0 for none yet
  int32_t m_historyPosition = 0;
  uint64_t m_totalWeight = 0;
  // The chunk being written: its header bytes, then its payload slice.
  uint8_t m_chunkHeader[18] = {};
  int32_t m_chunkHeaderLength = 0;
  int32_t m_chunkHeaderOffset = 0;
  int32_t m_payloadEnd = 0;
  uint32_t m_chunkSize = 128;
  uint32_t m_queuedChunkSize = 0;  // a set chunk size queued and not yet written
  TCMessage* m_controlQueue = nullptr;
  TCMessage* m_userControlQueue = nullptr;
  bool m_handshakeWritten = false;
  HandshakeState m_handshakeState = kStart;
  std::vector<uint8_t> m_c0c1;
  int32_t m_c0c1Offset = 0;
  std::vector<uint8_t> m_c2;  // empty until S1 arrives
  int32_t m_c2Offset = 0;
  uint8_t m_versionToSend = 3;
  std::atomic<uint32_t> m_outWindow{250000};
  uint32_t m_lastAck = 0;
  int64_t m_bytesWritten = 0;
  bool m_ackPending = false;
  int64_t m_writtenAtLastAck = 0;
  int64_t m_sendLimit = 250000;
  uint32_t m_lastAckTime;
  uint32_t m_roundTrip = 0;
  uint32_t m_bandwidthEstimate = 0;
  uint32_t m_lastPeerWindow = 0;
  bool m_lastLimitWasHard = true;
  uint32_t m_peerAckWindow = 0;
};

}  // namespace net
