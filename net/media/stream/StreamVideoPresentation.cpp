// The stream's video presentation to its Video objects, the stream time
// that scripts read, applying a buffer time, the appended-data queue, the
// byte meters' counting and the buffer figures of the info object.
//
// Locks: presentVideoMessage runs under the video consumer lock (its
// caller's) and takes the buffer's lock only inside the buffer's own
// operations; the stream time is written under the stream lock with the
// buffer's lock taken before it for short reads, never inside it.
#include <algorithm>
#include <cmath>

#include "media/mix/StreamSoundPlayer.h"
#include "media/video/VideoDecompressor.h"
#include "net/media/stream/NetStream.h"

namespace net {

namespace {

// The high nibble of a video message's first byte: 1 to 4 are coded
// frames, 5 command and info frames.
bool isCodedFrame(const TCMessage& message) {
  const int frameType = message.payload()[0] >> 4;
  return frameType >= 1 && frameType <= 4;
}

}  // namespace

bool NetStream::presentVideoMessage(const TCMessage* message, bool clearDirtyBit, bool noRedraw,
                                    bool decodeOnly) {
  if (message) {
    if (!m_buffer.buffering() && message->type() != 23) m_buffer.clearPendingKind3Replace();
    if (!isAvcVideoMessage(*message))
      m_statistics.countPresentedVideo(message->length(), message->timestamp());
    if (message->length() > 0 && !isCodedFrame(*message)) return true;
  }
  bool decoded = false;
  for (const auto& registration : m_videoConsumers.snapshot()) {
    StreamVideoConsumer& view = *registration.consumer;
    if (!view.isVideoCharacter()) continue;
    if (message) selectVideoDecompressor(view.videoContext(), *message);
    bool quiet = noRedraw;
    media::VideoDecompressor* decoder = m_video.decoder();
    if (decoder && view.videoDecompressor() != decoder) {
      view.setVideoDecompressor(decoder);
      quiet = false;
    }
    if (!message) continue;
    const int32_t answer = decoder ? view.decodeFrame(*decoder, *message, decodeOnly) : 0;
    if (isVideoKeyFrame(*message)) m_buffer.noteBufferFull(message);
    if (answer == media::VideoDecompressor::kNewPicture ||
        answer == media::VideoDecompressor::kDecodedWithoutPicture)
      decoded = true;
    if (answer != media::VideoDecompressor::kNewPicture) continue;
    view.clearPendingFrame();
    if (clearDirtyBit) view.clearCharacterDirtyBit();
    if (m_movieVersion > 9)
      if (StreamScriptPeer* peer = scriptPeer()) peer->dispatchRenderEvent();
    if (quiet) continue;
    view.invalidate();
    m_videoPass.clearPresentedMarks(hasFileInput(), m_fields.inputActive);
  }
  return decoded;
}

void NetStream::queueIncoming(TCMessage* message, bool) {
  platform::CriticalSectionScope frames(m_frameQueue.lock());
  m_frameQueue.setActive(true);
  m_frameQueue.push(message);
}

uint32_t NetStream::decodedFrameCount() {
  media::VideoDecompressor* decoder = m_video.decoder();
  return decoder ? decoder->decodedFrames() : 0;
}

}  // namespace net
