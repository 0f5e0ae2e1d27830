// StreamByteBuffer: the bytes a script appends to a stream, read into
// messages by the chain of container readers (the stream has one, FLV)
// and handed on with their timestamps rebased so that the time line stays
// continuous across seeks.
//
// Two segments: the first is owned (what earlier appends left unread),
// the second is the caller's bytes during one append only. When an append
// returns, the unread rest has been copied into the owned segment: no
// pointer into a caller's bytes survives it. Timestamps and their
// comparisons are unsigned 32-bit with wrap. Main thread only; the busy
// byte makes a nested append (from a callback during reading) return.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "media/messages/TCMessage.h"
#include "net/media/stream/StreamConsumers.h"

namespace net {

// The discontinuity mark of an empty audio message a reset adds
// (TCMessage::streamFlag).
inline constexpr uint8_t kMessageDiscontinuity = 1;

// Where the messages read go (the owner stream's playback buffer).
class AppendedMessageTarget {
 public:
  virtual ~AppendedMessageTarget() = default;
  // Ownership passes.
  virtual void addAppendedMessage(TCMessage* message) = 0;
  virtual uint32_t appendedStreamId() = 0;
};

class StreamByteBuffer {
 public:
  explicit StreamByteBuffer(AppendedMessageTarget& target);
  // Destroys the reader chain and the owned bytes.
  ~StreamByteBuffer();
  StreamByteBuffer(const StreamByteBuffer&) = delete;
  StreamByteBuffer& operator=(const StreamByteBuffer&) = delete;

  // Adds a reader at the chain's end (ownership passes).
  void addFormat(std::unique_ptr<ByteStreamFormat> format);

  // Reads every complete message of what was kept and these bytes;
  // nothing while the format-error or the busy byte is set.
  void appendBytes(std::span<const uint8_t> bytes);
  // The three append actions: the end of the data (an AVC end of sequence
  // when the last video was AVC, then an empty audio message); a seek
  // (timestamps rebased onto the last one, the error cleared, the bytes
  // kept from the old position dropped, an empty audio message marked as
  // a discontinuity); a new file (a seek, then a
  // header expected again).
  void endSequence();
  void resetSeek();
  void resetBegin();

  // The readers' view of the unread bytes.
  uint32_t available() const;
  // Copies the next n unread bytes without consuming them (n <=
  // available()).
  void peek(uint32_t n, uint8_t* destination) const;
  void consume(uint32_t n);
  uint64_t totalConsumed() const { return m_totalConsumed; }

  bool formatError() const { return m_formatError; }
  uint32_t lastAdjustedTimestamp() const { return m_lastAdjustedTimestamp; }
  // Bytes kept between appends.
  uint32_t keptBytes() const { return m_firstLength - m_firstPosition; }

 private:
  // One message read and handed on; false when none was complete.
  bool readOne();
  void addEmptyAudio(bool discontinuity);

  AppendedMessageTarget& m_target;
  ByteStreamFormat* m_formats = nullptr;  // owned chain through next
  ByteStreamFormat* m_current = nullptr;
  bool m_detecting = true;

  std::unique_ptr<uint8_t[]> m_owned;
  const uint8_t* m_firstData = nullptr;
  uint32_t m_firstLength = 0;
  uint32_t m_firstPosition = 0;
  const uint8_t* m_secondData = nullptr;
  uint32_t m_secondLength = 0;
  uint32_t m_secondPosition = 0;
  uint64_t m_totalConsumed = 0;

  bool m_busy = false;
  bool m_formatError = false;
  uint32_t m_timestampOffset = 0;
  uint32_t m_baseTime = 0;
  bool m_rebasePending = false;
  uint32_t m_lastAdjustedTimestamp = 0;
  uint8_t m_lastVideoCodec = 0;
  uint32_t m_lastVideoStreamId = 0;
};

}  // namespace net
