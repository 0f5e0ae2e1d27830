// Video's node, its flags and sizes, clearing the frame, and the stream
// view that a NetStream's video pass draws through (see VideoClasses.h).
#include "binding/display/VideoClasses.h"

#include <algorithm>
#include <cstring>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "gc/barriers/WriteBarrier.h"
#include "media/messages/TCMessage.h"
#include "media/video/VideoDecompressor.h"
#include "net/media/stream/StreamConsumers.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/EmbeddedVideo.h"
#include "player/util/PlayerChecks.h"
#include "render/bitmap/SBitmapCore.h"

namespace velmora {

// What a stream presents to: the decoder it hands over, and the node's
// frame bitmap as the decoder's target. Frames are always converted into
// the node's own 32-bit bitmap (the renderer samples no output-supplied
// pixels), so there is no render context to bind.
class VideoStreamView final : public net::StreamVideoConsumer, public media::VideoFrameTarget {
 public:
  explicit VideoStreamView(VideoObject& video) : m_video(video) {}
  ~VideoStreamView() override {
    detach();
    setVideoDecompressor(nullptr);
  }

  // ---- the attachment ----
  net::VideoConsumerThreadList* consumers() const { return m_consumers; }
  uint32_t state() const { return m_state; }
  void attach(net::VideoConsumerThreadList* list) {
    if (list == m_consumers) return;
    detach();
    m_state |= VideoObject::kStreamAttached;
    m_consumers = list;
    list->addVideoConsumer(this, 1, false);
  }
  void detach() {
    if (!m_consumers) return;
    m_consumers->removeVideoConsumer(this);
    m_consumers = nullptr;
  }

  // ---- net::StreamVideoConsumer ----
  bool isVideoCharacter() override {
    player::SObject* node = m_video.coreObject();
    return node && node->character() && node->character()->kind == player::kVideoCharacter;
  }
  media::VideoDecompressor* videoDecompressor() override { return m_decoder; }
  void setVideoDecompressor(media::VideoDecompressor* decoder) override {
    if (decoder == m_decoder) return;
    if (decoder) decoder->addRef();
    if (m_decoder) m_decoder->release();
    m_decoder = decoder;
  }
  int32_t decodeFrame(media::VideoDecompressor& decoder, const net::TCMessage& message,
                      bool decodeOnly) override {
    if (!m_video.coreObject()) return media::VideoDecompressor::kDecodedNothing;
    const media::VideoPacket packet{message.payload(), message.length(), message.timestamp()};
    return decoder.decompressMessage(this, packet, decodeOnly);
  }
  void clearPendingFrame() override { m_pendingFrame = false; }
  void invalidate() override {
    if (player::SObject* node = m_video.coreObject()) node->invalidate(1);
  }

  // ---- media::VideoFrameTarget ----
  render::SBitmapCore& frameBitmap() override { return frame().bitmap; }
  bool hasCrossTerms() const override { return false; }
  void freeRenderData() override {
    if (player::SObject* node = m_video.coreObject()) node->freeRenderData();
  }
  media::VideoRenderContext* boundRenderContext() const override { return nullptr; }
  void bindRenderContext(media::VideoRenderContext* /*context*/) override {}
  void resetSurfaceState() override {}

  // The node's frame bitmap, made on first use; a Video without a node
  // draws into one of its own.
  player::VideoFrameBitmap& frame() {
    player::SObject* node = m_video.coreObject();
    if (!node) return m_unbound;
    auto* bitmap = static_cast<player::VideoFrameBitmap*>(node->props().videoFrame);
    if (!bitmap) {
      bitmap = new player::VideoFrameBitmap;
      node->setVideoFrameBitmap(bitmap);
    }
    return *bitmap;
  }
  const render::SBitmapCore* currentFrame() const {
    player::SObject* node = m_video.coreObject();
    const auto* bitmap =
        node ? static_cast<const player::VideoFrameBitmap*>(node->props().videoFrame) : nullptr;
    return bitmap ? &bitmap->bitmap : nullptr;
  }
  bool pendingFrame() const { return m_pendingFrame; }
  void setFrameCleared() { m_frameCleared = true; }
  bool frameCleared() const { return m_frameCleared; }

 private:
  VideoObject& m_video;
  net::VideoConsumerThreadList* m_consumers = nullptr;
  uint32_t m_state = 0;
  media::VideoDecompressor* m_decoder = nullptr;  // one reference held
  bool m_pendingFrame = false;
  bool m_frameCleared = false;
  player::VideoFrameBitmap m_unbound;
};

VideoObject::VideoObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype), m_view(std::make_unique<VideoStreamView>(*this)) {}

VideoObject::~VideoObject() {
  m_view.reset();
  gc::releaseRCPointer(&m_netStream);
  m_requestedWidth = 0;
  m_requestedHeight = 0;
}

net::VideoConsumerThreadList* VideoObject::attachedConsumers() const { return m_view->consumers(); }
uint32_t VideoObject::videoState() const { return m_view->state(); }
net::StreamVideoConsumer& VideoObject::streamConsumer() { return *m_view; }
media::VideoFrameTarget& VideoObject::frameTarget() { return *m_view; }

// A side given as 0 takes the default, the other side is kept (0 x 100
// makes 320 x 100). A size the player would refuse for a bitmap is no
// video either: the frame is drawn into one, and the character's bounds
// hold the size in twips.
void VideoObject::ctor(int32_t width, int32_t height) {
  if (!player::isBitmapSizeAllowed(playerCore()->effectiveMovieVersion(), width, height))
    toplevel()->throwRangeError(kIndexOutOfBoundsError);
  if (width != 0 && height != 0) {
    m_requestedWidth = width;
    m_requestedHeight = height;
  } else if (player::SObject* node = coreObject(); node && node->character()) {
    // A video the timeline placed: the size of its character.
    m_requestedWidth = node->character()->bounds.xmax / 20;
    m_requestedHeight = node->character()->bounds.ymax / 20;
    return;
  }
  if (m_requestedWidth == 0) m_requestedWidth = width != 0 ? width : kDefaultWidth;
  if (m_requestedHeight == 0) m_requestedHeight = height != 0 ? height : kDefaultHeight;
  if (!coreObject()) bindNewNode();
}

// Each script video has a character of its own, so its flags byte and
// bounds are its own; the node owns it.
void VideoObject::bindNewNode() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
  player::CharacterDefinition* character = player::CharacterDefinition::create();
  character->init(context ? context->movie : nullptr, player::kScriptVideoId, player::kVideoCharacter, 0);
  character->flags = player::CharacterDefinition::kPrivate;
  character->bounds = {0, m_requestedWidth * 20, 0, m_requestedHeight * 20};
  character->edgeBounds = character->bounds;
  character->kindData.video.videoFlags = 0;
  player::SObject* node = playerCore()->createSObject(this, character, nullptr, top);
  if (!node) {
    player::CharacterDefinition::destroy(character, nullptr);
    return;
  }
  bindCoreObject(node);
}

uint8_t* VideoObject::videoFlags() {
  player::SObject* node = coreObject();
  if (!node || !node->character()) return nullptr;
  return &node->character()->kindData.video.videoFlags;
}

AotBool VideoObject::smoothing() {
  const uint8_t* flags = videoFlags();
  return flags && (*flags & kSmoothingBit) ? 1 : 0;
}

void VideoObject::setSmoothing(AotBool value) {
  uint8_t* flags = videoFlags();
  if (!flags) return;
  *flags = value ? uint8_t(*flags | kSmoothingBit) : uint8_t(*flags & ~kSmoothingBit);
}

int32_t VideoObject::deblocking() {
  const uint8_t* flags = videoFlags();
  return flags ? (*flags & kDeblockingMask) >> kDeblockingShift : 0;
}

void VideoObject::setDeblocking(int32_t value) {
  uint8_t* flags = videoFlags();
  if (!flags) return;
  const int32_t level = std::clamp(value, 0, 7);
  *flags = uint8_t((*flags & ~kDeblockingMask) | level << kDeblockingShift);
}

int32_t VideoObject::videoWidth() {
  const render::SBitmapCore* frame = m_view->currentFrame();
  return frame ? frame->width : 0;
}

int32_t VideoObject::videoHeight() {
  const render::SBitmapCore* frame = m_view->currentFrame();
  return frame ? frame->height : 0;
}

// The whole frame is zeroed, with or without smoothing: a cleared video
// shows nothing of its last frame.
void VideoObject::clear() {
  player::SObject* node = coreObject();
  if (!node) return;
  render::SBitmapCore* frame = const_cast<render::SBitmapCore*>(m_view->currentFrame());
  if (!frame || (!frame->bits && !m_view->pendingFrame())) return;
  m_view->setFrameCleared();
  frame->lockBits();
  if (frame->bits) std::memset(frame->bits, 0, size_t(frame->rowBytes) * size_t(frame->height));
  frame->unlockBits();
  node->invalidate(1);
}

void VideoObject::attachNetStream(ScriptObject* netStream) {
  if (!coreObject()) return;
  if (!netStream) {
    m_view->detach();
    gc::writeBarrierRC(&m_netStream, static_cast<ScriptObject*>(nullptr));
    return;
  }
  net::VideoConsumerThreadList* list = seams().videoConsumersOf(netStream);
  if (!list) return;
  m_view->attach(list);
  gc::writeBarrierRC(&m_netStream, netStream);
}

}  // namespace velmora
