// StreamVideoDecoder: the stream's video decompressor slot. It holds one
// counted reference on the decoder and is the decoder's owner (the back
// reference a decoding thread reports through); replacing the decoder
// clears the old one's owner before releasing it, so a frame that still
// finishes never reaches the stream.
//
// Threads: the main thread replaces the decoder and walks the queued
// video for it; the playback buffer asks it its frame needs under the
// buffer's lock, which is therefore the lock the swap is made under. The old decoder is released after the
// lock is left (nothing is freed under the buffer's lock).
#pragma once

#include <cstdint>

#include "media/video/VideoDecompressorFactory.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class NetStream;

class StreamVideoDecoder final : public media::VideoDecompressorOwner {
 public:
  StreamVideoDecoder(NetStream& stream, platform::CriticalSection& bufferLock)
      : m_stream(stream), m_lock(bufferLock) {}
  // Lets the decoder go.
  ~StreamVideoDecoder() override;
  StreamVideoDecoder(const StreamVideoDecoder&) = delete;
  StreamVideoDecoder& operator=(const StreamVideoDecoder&) = delete;

  // The decoder (null: none). The caller holds the buffer's lock or is the
  // main thread.
  media::VideoDecompressor* decoder() const { return m_decoder; }
  NetStream& stream() const { return m_stream; }
  // Keeps the decoder when it lists the codec; otherwise the old one goes
  // and the factory's one for the codec (none without a factory, or for a
  // codec that has none) takes its place.
  void select(const media::VideoDecompressorFactory* factory, int32_t codec, media::VideoPlayer* player,
              media::VideoContext* context);
  // Lets the decoder go, leaving none.
  void drop() { replace(nullptr); }

  // The decoder's walk of the video still queued (its decoding thread
  // picks the frame it decodes ahead): the frame queue's video while it is
  // active, else the playback buffer's, from the front, under the lock
  // NetStream::lockMediaQueues chooses. Main thread: only the main thread
  // takes messages out of either queue, so none goes during the walk.
  void visitQueuedVideo(QueuedVideoVisitor visit, void* context) override;

 private:
  void replace(media::VideoDecompressor* next);

  NetStream& m_stream;
  platform::CriticalSection& m_lock;
  media::VideoDecompressor* m_decoder = nullptr;
};

// Whether a decoder lists a codec among the ids it decodes.
bool decodesCodec(const media::VideoDecompressor& decoder, int32_t codec);

}  // namespace net
