// ByteStreamFormatFLV: the FLV container reader over a stream's input
// bytes. Each tag becomes one TCMessage whose 11-byte header is the tag
// header byte for byte (type, size, timestamp with its extension byte,
// stream id); the previous-tag sizes are skipped unread.
//
// The reader never blocks and keeps its place across pieces: a tag whose
// payload has not all arrived stays pending, and its payload grows only
// with the bytes that came (at most twice them), never from the size a
// header claims. Beyond the signature nothing is validated: damaged
// headers become messages of whatever type they state.
#pragma once

#include <cstdint>
#include <memory>

#include "media/messages/TCMessage.h"
#include "net/media/stream/StreamConsumers.h"

namespace net {

class StreamByteBuffer;

// Who hears of the file's seek points: every tag of a file without video,
// the plain video key frames of one with video. position is the input's
// consumed count where the tag header began.
class SeekPointListener {
 public:
  virtual ~SeekPointListener() = default;
  virtual void reportSeekPoint(uint32_t timestamp, uint64_t position) = 0;
};

class ByteStreamFormatFLV : public ByteStreamFormat {
 public:
  static constexpr int kFileHeaderSize = 9;

  // The listener may be null.
  ByteStreamFormatFLV(StreamByteBuffer& input, SeekPointListener* listener);
  ~ByteStreamFormatFLV() override;

  void readHeader(bool* decided, bool* isFormat) override;
  TCMessage* readMessage() override;
  // Back between tags at the current input position: a pending tag goes
  // and nothing is skipped before the next header.
  void reset() override;
  // A payload could not grow: the reader stops until it is reset.
  bool failed() const override { return m_failed; }

  bool hasVideo() const { return m_hasVideo; }
  uint32_t bytesToSkip() const { return m_bytesToSkip; }

 private:
  // Copies up to need bytes into the pending payload; false when memory
  // for them ran out.
  bool takePayload(uint32_t count);
  bool isSeekPoint(const TCMessage& message);

  StreamByteBuffer& m_input;
  SeekPointListener* m_listener;
  uint32_t m_bytesToSkip = 0;
  bool m_hasVideo = false;
  bool m_failed = false;
  std::unique_ptr<TCMessage> m_pending;
  uint32_t m_pendingSize = 0;  // the data size the pending tag's header gives
  uint64_t m_tagStartOffset = 0;
  uint32_t m_payloadBytesRead = 0;
};

}  // namespace net
