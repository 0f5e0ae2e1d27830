// TCChunkReader: the receiving side of an RTMP connection. It reads S0 to
// S2 of the handshake, then reassembles chunks into whole messages, acts on
// the protocol-control messages of chunk stream 2 and acknowledges the
// bytes received. It runs on the connection's receive thread only and has
// no lock.
//
// Invariants: once `error` is set the reader does nothing more; a message
// in progress grows with the bytes that arrived, never to an announced
// length ahead of them, and the bytes of all messages in progress stay
// within kMaxBytesInProgress, the records within kMaxRecords.
#pragma once

#include <cstdint>

#include "net/media/rtmp/TCChunkEvents.h"
#include "net/media/rtmp/TCChunkStream.h"

namespace net {

class TCChunkReader {
 public:
  static constexpr uint32_t kMaxMessageLength = 10485760;
  static constexpr int64_t kMaxBytesInProgress = 16 * 1024 * 1024;
  static constexpr int32_t kMaxRecords = 1024;

  TCChunkReader(TCChunkReadFunction read, void* readContext, TCChunkEventFunction event, void* eventContext);
  ~TCChunkReader();
  TCChunkReader(const TCChunkReader&) = delete;
  TCChunkReader& operator=(const TCChunkReader&) = delete;

  // The clock of the handshake's round trip; the monotonic timer unless set.
  void setClock(TCChunkClockFunction clock, void* context);

  // Sets *moreFlag to 1, then reads until a message of a chunk stream other
  // than 2 is complete and returns it with ownership; null when the read
  // function has no more bytes for now or `error` is or becomes set.
  TCMessage* readMessage(int32_t* moreFlag);
  // Raises an acknowledgement once more than window >> shift bytes are
  // unacknowledged.
  void checkAcknowledgement(uint32_t shift);
  // Acts on a complete message of chunk stream 2 and deletes it.
  void handleControlMessage(TCMessage* message);

  bool error() const { return m_error; }
  uint32_t chunkSize() const { return m_chunkSize; }
  uint32_t window() const { return m_window; }
  uint32_t received() const { return m_received; }
  uint8_t version() const { return m_version; }
  bool acknowledgementsOn() const { return m_acknowledgementsOn; }

 private:
  enum State { kBasicHeader = 1, kBasicHeaderRest, kMessageHeader, kExtendedTimestamp, kPayload };

  // Reads up to m_remaining bytes into dest + m_offset; true when the field
  // is complete.
  bool readField(uint8_t* dest, int32_t* moreFlag);
  bool readHandshake(int32_t* moreFlag);
  TCChunkStream* findOrCreate(uint32_t csid);
  bool startMessage(TCChunkStream* record);
  bool growPayload(TCChunkStream* record, int64_t needed);
  void dropMessage(TCChunkStream* record);
  uint32_t now() const;
  void fail() { m_error = true; }

  TCChunkStream* m_streams = nullptr;
  TCChunkStream* m_current = nullptr;
  TCChunkReadFunction m_read;
  void* m_readContext;
  TCChunkEventFunction m_event;
  void* m_eventContext;
  TCChunkClockFunction m_clock = nullptr;
  void* m_clockContext = nullptr;
  State m_state = kBasicHeader;
  uint8_t m_basicHeader[3] = {};
  int32_t m_offset = 0;
  int32_t m_remaining = 0;
  uint32_t m_chunkSize = 128;
  bool m_versionRead = false;
  uint8_t m_version = 0;
  int32_t m_handshakeRemaining = 2 * kHandshakePartSize;
  uint8_t* m_handshakeBuffer;
  uint32_t m_handshakeClock = 0;
  uint32_t m_window = 250000;
  uint32_t m_acknowledged = 0;
  uint32_t m_received = 0;
  bool m_acknowledgementsOn = true;
  bool m_error = false;
  int32_t m_records = 0;
  int64_t m_bytesInProgress = 0;
};

}  // namespace net
