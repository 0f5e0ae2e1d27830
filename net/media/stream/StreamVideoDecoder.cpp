// The stream's video decoder slot and the stream's video output
// operations: choosing the decompressor for a video message and releasing
// the video views that show the stream.
#include "net/media/stream/StreamVideoDecoder.h"

#include "net/media/stream/NetStream.h"

namespace net {

bool decodesCodec(const media::VideoDecompressor& decoder, int32_t codec) {
  for (int32_t i = 0;; ++i) {
    const int32_t listed = decoder.codecAt(i);
    if (listed < 0) return false;
    if (listed == codec) return true;
  }
}

StreamVideoDecoder::~StreamVideoDecoder() { drop(); }

void StreamVideoDecoder::select(const media::VideoDecompressorFactory* factory, int32_t codec,
                                media::VideoPlayer* player, media::VideoContext* context) {
  if (m_decoder && decodesCodec(*m_decoder, codec)) return;
  // The old decoder goes before the new one is made.
  drop();
  media::VideoDecompressor* next = factory ? factory->createForCodec(codec, player, context, this) : nullptr;
  if (next) next->addRef();
  replace(next);
}

void StreamVideoDecoder::replace(media::VideoDecompressor* next) {
  media::VideoDecompressor* old;
  {
    platform::CriticalSectionScope hold(m_lock);
    old = m_decoder;
    m_decoder = next;
  }
  if (!old) return;
  old->clearOwner();
  old->release();
}

void StreamVideoDecoder::visitQueuedVideo(QueuedVideoVisitor visit, void* context) {
  platform::PlatformCriticalSection* held = m_stream.lockMediaQueues();
  StreamFrameQueue& frames = m_stream.frameQueue();
  const bool fromFrameQueue = frames.active();
  for (int32_t i = 0;; ++i) {
    const TCMessage* message =
        fromFrameQueue ? frames.messageAt(kMediaVideo, i) : m_stream.playbackBuffer().videoMessageAt(i);
    if (!message) break;
    if (TCMessage::mediaKind(message->type()) != kMediaVideo) continue;
    if (visit(context, {message->payload(), message->length(), message->timestamp()})) break;
  }
  NetStream::unlockMediaQueues(held);
}

void NetStream::selectVideoDecompressor(media::VideoContext* context, const TCMessage& message) {
  if (message.length() == 0) return;
  const int32_t codec = message.payload()[0] & 0x0F;
  m_fields.lastVideoCodec = uint32_t(codec);
  m_video.select(m_environment.videoDecoders, codec, m_environment.videoPlayer, context);
}

// Asked under the buffer's lock, which the decoder's swap takes too.
uint32_t NetStream::decoderFramesNeeded() {
  media::VideoDecompressor* decoder = m_video.decoder();
  return decoder ? decoder->framesNeeded() : 0;
}

bool NetStream::decoderReady(uint32_t frameCount) {
  media::VideoDecompressor* decoder = m_video.decoder();
  return decoder && decoder->readyFor(frameCount);
}

void NetStream::releaseVideoViews() {
  if (m_environment.videoViews && m_client) m_environment.videoViews->releaseViewsShowing(*m_client);
  // Then the peer-stream object goes: its URL is all of it the stream
  // keeps, so the summary names the connection's from now on.
  m_statistics.setPeerStreamUrl({});
}

}  // namespace net
