// A placed video object's frames: its frame bitmap and decoder made on the
// first draw, and the frames from the last decoded one (or the nearest key
// frame) up to the one the object shows decoded into the bitmap.
#include "player/movie/EmbeddedVideo.h"

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"

namespace player {

namespace {

// The character's shownFrame and the object's videoFrameNumber both use this value for "none", so
// each is compared with it before it counts as a frame number.
constexpr uint16_t kNoFrame = 0xFFFF;

// The object as the decoder's frame target: its bitmap, its matrix's cross
// terms; no render context ever binds a movie's frames.
class ObjectFrameTarget final : public media::VideoFrameTarget {
 public:
  ObjectFrameTarget(SObject* object, render::SBitmapCore& bitmap) : m_object(object), m_bitmap(bitmap) {}
  render::SBitmapCore& frameBitmap() override { return m_bitmap; }
  bool hasCrossTerms() const override { return m_object->matrix().b != 0 || m_object->matrix().c != 0; }
  void freeRenderData() override { m_object->freeRenderData(); }
  media::VideoRenderContext* boundRenderContext() const override { return nullptr; }
  void bindRenderContext(media::VideoRenderContext* /*context*/) override {}
  void resetSurfaceState() override {}

 private:
  SObject* m_object;
  render::SBitmapCore& m_bitmap;
};

// Walks down from `frame`, so a gap gives the picture still standing there: with 0, 1 and 3
// present, asking for 2 gives 1. A negative start, or nothing present, gives -1.
int32_t presentAtOrBefore(const VideoPart& video, int32_t frame) {
  for (; frame >= 0; --frame) {
    if (findVideoFrame(video, uint32_t(frame))) return frame;
  }
  return -1;
}

bool allPresent(const VideoPart& video, int32_t first, int32_t last) {
  for (int32_t frame = first; frame <= last; ++frame) {
    if (!findVideoFrame(video, uint32_t(frame))) return false;
  }
  return true;
}

}  // namespace

EmbeddedVideoSource::~EmbeddedVideoSource() {
  if (!m_decoder) return;
  // clearOwner has to come first: after release this object holds no reference and may not touch
  // the decoder.
  m_decoder->clearOwner();
  m_decoder->release();
}

// Takes over the caller's reference without adding one, after giving up the reference to an
// earlier decoder.
void EmbeddedVideoSource::attachVideoDecoder(media::VideoDecompressor* decoder) {
  if (m_decoder) {
    m_decoder->clearOwner();
    m_decoder->release();
  }
  m_decoder = decoder;
}

VideoDecodeRun videoDecodeRun(const VideoPart& video, int32_t requested, int32_t lastDecoded,
                              const std::function<bool(const VideoFrameEntry&)>& isKey) {
  const int32_t shown = presentAtOrBefore(video, requested);
  if (shown < 0 || shown == lastDecoded) return {};
  // After 4, a request for 6 starts at 5 if 5 and 6 are both present. With 5 absent, or on a jump
  // back, the key frame search below decides.
  if (lastDecoded < requested && allPresent(video, lastDecoded + 1, requested))
    return {true, lastDecoded + 1};
  // Starts at `shown`, not `requested`, since the numbers between them have no entry to test.
  for (int32_t frame = shown; frame >= 0; --frame) {
    const VideoFrameEntry* entry = findVideoFrame(video, uint32_t(frame));
    if (entry && isKey(*entry)) return {true, frame};
  }
  return {true, 0};
}

render::SBitmapCore* decodeEmbeddedVideo(SObject* object, const media::VideoDecompressorFactory& factory) {
  const CharacterDefinition* character = object->character();
  if (!character || character->kind != kVideoCharacter) return nullptr;
  const VideoPart& video = character->kindData.video;
  auto* frame = static_cast<VideoFrameBitmap*>(object->props().videoFrame);
  // The bitmap and the source are made together, so this one test guards both. A codec for which
  // no decoder was attached is not tried again on later draws.
  if (!frame) {
    frame = new VideoFrameBitmap;
    object->setVideoFrameBitmap(frame);
    auto* source = new EmbeddedVideoSource;
    object->setVideoSource(source);  // counted: held by the object from here on
    factory.attachToEmbeddedVideo(*source, video.codec, nullptr);
  }
  const auto* source = static_cast<EmbeddedVideoSource*>(object->props().videoSource);
  media::VideoDecompressor* decoder = source ? source->decoder() : nullptr;
  if (decoder && video.frameCount > 0) {
    // A shownFrame set on the character overrides the object's ratio. The remainder wraps it:
    // ratio 12 in a video of 10 frames shows frame 2.
    const uint16_t current = video.shownFrame != kNoFrame ? video.shownFrame : object->props().ratio;
    const int32_t requested = current % video.frameCount;
    const uint16_t last = uint16_t(object->props().videoFrameNumber);
    // With -1, the first draw's unbroken run begins at frame 0.
    const int32_t lastDecoded = last == kNoFrame ? -1 : last;
    if (requested != lastDecoded) {
      const VideoDecodeRun run = videoDecodeRun(video, requested, lastDecoded, [&](const VideoFrameEntry& e) {
        return decoder->isKeyFrame(e.data, size_t(e.length));
      });
      ObjectFrameTarget target(object, frame->bitmap);
      for (int32_t n = run.first; run.decode && n <= requested; ++n) {
        if (const VideoFrameEntry* entry = findVideoFrame(video, uint32_t(n)))
          decoder->decompressFrame(&target, entry->data, size_t(entry->length));
      }
      // Stored even if the run decoded nothing: after 1, with 2 absent, 2 is recorded and frame 3
      // can then follow directly. Reading it back through uint16_t restores numbers above 32767.
      object->setVideoFrame(int16_t(requested));
    }
  }
  render::SBitmapCore& bitmap = frame->bitmap;
  return bitmap.bits && bitmap.width > 0 && bitmap.height > 0 ? &bitmap : nullptr;
}

}  // namespace player
