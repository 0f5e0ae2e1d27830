// The classic video natives (see VideoNatives.h). The stream view is the
// video object's native data: it registers with the attached stream's video
// consumers and decodes the stream's frames into its node's frame bitmap,
// made when the first picture comes.
#include "classic/natives/VideoNatives.h"

#include <algorithm>
#include <cstring>

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/NativeConversions.h"
#include "classic/natives/StreamNatives.h"
#include "classic/values/ScriptObject.h"
#include "media/messages/TCMessage.h"
#include "media/video/VideoDecompressor.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamConsumers.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/EmbeddedVideo.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ThreadRefList.h"
#include "render/bitmap/SBitmapCore.h"
#include "player/core/PlayerMovies.h"

namespace classic {

namespace {

// The accessors run in read and write pairs from 32, in the order of kVideoAccessors: deblocking,
// the fourth name, reads at 32 + 2 * 3 = 38 and writes at 39. The write indexes of width and
// height, 33 and 35, have no case and do nothing.
enum VideoMethod : int32_t {
  kVideoConstruct = 0,
  kVideoAttachNetStream = 1,
  kVideoClear = 2,
  kVideoWidth = 32,
  kVideoHeight = 34,
  kVideoSmoothingRead = 36,
  kVideoSmoothingWrite = 37,
  kVideoDeblockingRead = 38,
  kVideoDeblockingWrite = 39,
};

constexpr uint32_t kVideoClassId = 667;
// Each name ends in a NUL, and the literal's own terminator adds a second one after the last name.
// Reordering the names would attach them to the wrong indexes.
constexpr char kVideoAccessors[] = "width\0height\0smoothing\0deblocking\0";
constexpr uint8_t kSmoothingBit = 0x01;
constexpr int32_t kDeblockingShift = 1;
// Three bits above the smoothing bit, enough for the levels 0 to 7.
constexpr uint8_t kDeblockingMask = 0x0E;
// The timeline's flag while a stream is attached.
constexpr uint32_t kStreamAttachedFlag = 0x400;
// The data word a classic video registers with, so the stream's owner can
// tell its registrations from those of other Video objects.
constexpr uintptr_t kClassicVideoRegistration = 667;

// The node of a timeline on the player's list; null without either.
player::SObject* videoNodeOf(player::PlayerMovies* movies, player::ScriptThread* timeline) {
  return movies && timeline ? movies->timelineObject(timeline) : nullptr;
}

// Serves two sides: the stream knows it as a registered consumer and hands it messages, and the
// decoder knows it as the target whose bitmap it fills. It is attached to one stream at most and
// holds its timeline by reference, so each use must allow for the timeline or its node being gone.
class ClassicVideoView final : public net::StreamVideoConsumer, public media::VideoFrameTarget {
 public:
  ClassicVideoView(player::PlayerMovies& movies, player::ScriptThread* timeline) : m_movies(&movies) {
    // The timeline reference keeps the address of a member of this view, so a view must not be
    // copied or moved.
    m_timeline.clearSlot = &m_clearSlot;
    m_timeline.attach(timeline);
  }
  // Detaching comes first: it unregisters the view from the stream and still needs the timeline to
  // clear its flag. The decoder's reference is dropped next and the timeline released last.
  ~ClassicVideoView() override {
    detach();
    setVideoDecompressor(nullptr);
    m_timeline.release();
  }
  // The pointer must have been stored as a ClassicVideoView. The class has two bases, and a
  // pointer to one of them may have a different address.
  static void release(ScriptObject*, void* data) { delete static_cast<ClassicVideoView*>(data); }

  net::NetStream* stream() const { return m_stream; }
  // The stream must not be null. Any earlier stream is let go first, so the view is never
  // registered with two.
  void attach(net::NetStream* stream) {
    detach();
    m_stream = stream;
    if (player::ScriptThread* timeline = m_timeline.thread()) timeline->flags |= kStreamAttachedFlag;
    stream->addVideoConsumer(this, kClassicVideoRegistration, false);
  }
  void detach() {
    if (!m_stream) return;
    // The member is emptied before the stream is called, so a detach entered again from that call
    // returns at once.
    std::exchange(m_stream, nullptr)->removeVideoConsumer(this);
    if (player::ScriptThread* timeline = m_timeline.thread()) timeline->flags &= ~kStreamAttachedFlag;
  }
  // The stream goes first: nothing is left to detach from.
  void streamGone() { m_stream = nullptr; }

  // --- net::StreamVideoConsumer ---
  bool isVideoCharacter() override {
    player::SObject* node = node_();
    return node && node->character() && node->character()->kind == player::kVideoCharacter;
  }
  media::VideoDecompressor* videoDecompressor() override { return m_decoder; }
  void setVideoDecompressor(media::VideoDecompressor* decoder) override {
    // Setting the same decoder again must not change its reference count. Otherwise the new one is
    // retained before the old one is released, and null just gives up the reference.
    if (decoder == m_decoder) return;
    if (decoder) decoder->addRef();
    if (m_decoder) m_decoder->release();
    m_decoder = decoder;
  }
  int32_t decodeFrame(media::VideoDecompressor& decoder, const net::TCMessage& message,
                      bool decodeOnly) override {
    // Without a node there is nowhere to put a picture, so the message is not decoded at all.
    if (!node_()) return media::VideoDecompressor::kDecodedNothing;
    const media::VideoPacket packet{message.payload(), message.length(), message.timestamp()};
    // The view passes itself as the target; the decoder reaches the pixels through frameBitmap.
    return decoder.decompressMessage(this, packet, decodeOnly);
  }
  void clearCharacterDirtyBit() override {}
  void invalidate() override {
    if (player::SObject* node = node_()) node->invalidate(1);
  }

  // --- media::VideoFrameTarget ---
  render::SBitmapCore& frameBitmap() override {
    player::SObject* node = node_();
    // A reference has to be returned even when the clip has left the display, so the decoder gets
    // this spare bitmap, which belongs to no node.
    if (!node) return m_unbound.bitmap;
    auto* frame = static_cast<player::VideoFrameBitmap*>(node->props().videoFrame);
    if (!frame) {
      // Made once and handed to the node, where clearVideo and readPictureSize find it; the view
      // does not delete it.
      frame = new player::VideoFrameBitmap;
      node->setVideoFrameBitmap(frame);
    }
    return frame->bitmap;
  }
  bool hasCrossTerms() const override { return false; }
  void freeRenderData() override {
    if (player::SObject* node = node_()) node->freeRenderData();
  }
  media::VideoRenderContext* boundRenderContext() const override { return nullptr; }
  void bindRenderContext(media::VideoRenderContext*) override {}
  void resetSurfaceState() override {}

 private:
  // Looked up on every use and never stored, since the node can go away between two frames.
  player::SObject* node_() { return videoNodeOf(m_movies, m_timeline.thread()); }

  // The movies service of the player whose timeline the view shows.
  player::PlayerMovies* m_movies;
  player::ThreadRef m_timeline;
  int32_t m_clearSlot = 0;
  net::NetStream* m_stream = nullptr;
  media::VideoDecompressor* m_decoder = nullptr;  // one reference held
  player::VideoFrameBitmap m_unbound;
};

// The video object's view: its native data, made by the constructor.
ClassicVideoView* videoViewOf(ScriptObject* self) {
  return self->kind() == kVideoObjectKind ? static_cast<ClassicVideoView*>(self->nativeData()) : nullptr;
}

void attachNetStream(ClassicNativeCall* call, ScriptObject* self) {
  if (call->argc < 1) return;
  const ScriptAtom& value = call->arg(0);
  ScriptObject* given = value.kind() == kAtomObject ? call->player->calls().toObject(value) : nullptr;
  // An object atom that yields no object is ignored, so that it is not taken for a request to
  // detach.
  if (value.kind() == kAtomObject && !given) return;
  ClassicVideoView* view = videoViewOf(self);
  if (!view) return;
  // Any value that is not an object, such as null or undefined, detaches the current stream.
  if (!given) return view->detach();
  // An object of another kind changes nothing and leaves the present stream attached. Passing the
  // stream that is already attached does not register it twice.
  net::NetStream* stream = given->kind() == kNetStreamObjectKind ? classicCoreStream(given) : nullptr;
  if (stream && view->stream() != stream) view->attach(stream);
}

void clearVideo(player::SObject* node) {
  auto* frame = node ? static_cast<player::VideoFrameBitmap*>(node->props().videoFrame) : nullptr;
  if (!frame) return;
  render::SBitmapCore& bitmap = frame->bitmap;
  bitmap.lockBits();
  // Whole rows are cleared, padding included: 1280 bytes a row and 240 rows make 307200 bytes. The
  // bits are tested only after locking. The bitmap keeps its size, so width and height still
  // answer afterwards.
  if (bitmap.bits) std::memset(bitmap.bits, 0, size_t(bitmap.rowBytes) * size_t(bitmap.height));
  bitmap.unlockBits();
  node->invalidate(1);
}

// The decoded picture's width or height; unchanged before any picture
// (the node's frame record may exist, empty, before one).
void readPictureSize(ClassicNativeCall* call, player::SObject* node, bool width) {
  auto* frame = node ? static_cast<const player::VideoFrameBitmap*>(node->props().videoFrame) : nullptr;
  if (!frame || frame->bitmap.width < 1) return;
  ScriptAtom::setNumber(call->result, width ? frame->bitmap.width : frame->bitmap.height,
                        call->player->services());
}

void videoFlagsCall(ClassicNativeCall* call, player::SObject* node) {
  player::CharacterDefinition* character = node ? node->character() : nullptr;
  if (!character || character->kind != player::kVideoCharacter) return;
  // A reference into the character definition: the writes below change the definition itself, not
  // a setting of this node.
  uint8_t& flags = character->kindData.video.videoFlags;
  ClassicCalls& calls = call->player->calls();
  switch (call->methodIndex) {
    case kVideoSmoothingRead:
      ScriptAtom::setBoolean(call->result, (flags & kSmoothingBit) != 0);
      return;
    case kVideoSmoothingWrite:
      // Script may switch smoothing off, never on.
      if (call->argc > 0 && !calls.atomToBoolean(call->arg(0))) flags &= uint8_t(~kSmoothingBit);
      return;
    case kVideoDeblockingRead:
      ScriptAtom::setNumber(call->result, (flags & kDeblockingMask) >> kDeblockingShift,
                            call->player->services());
      return;
    case kVideoDeblockingWrite: {
      if (call->argc < 1) return;
      // Fractions are cut off before the range is applied: 9.7 becomes 9 and then 7, and -2
      // becomes 0.
      const int32_t level = clampInteger(truncateSaturated(nativeNumber(calls, call->arg(0))), 0, 7);
      // Only the level's bits are replaced. Flags 0x01 with level 5 give 0x01 | 0x0A = 0x0B, which
      // reads back as 0x0A >> 1 = 5.
      flags = uint8_t((flags & ~kDeblockingMask) | level << kDeblockingShift);
      return;
    }
    default:
      return;
  }
}

}  // namespace

// The receiver is a clip: its timeline leads both to the script object, which carries the view,
// and to the display node, which carries the picture. Construction has to come first, as it sets
// the kind the other indexes require.
void videoNatives(ClassicNativeCall* call) {
  player::ScriptThread* timeline = ScriptAtom::toScriptThread(call->thisValue);
  if (!timeline) return;
  ScriptObject* self = timelineObjectOf(call, timeline);
  if (!self) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, call->player->services());
  if (call->methodIndex == kVideoConstruct) {
    if (!call->isConstructing) return;
    // The view needs the display's movies to find its node, so without a display none is made.
    if (const ClassicDisplay* display = call->player->host().display())
      self->replaceNativeData(kVideoObjectKind, new ClassicVideoView(display->movies, timeline),
                              ClassicVideoView::release);
    // Set even when no view was made: attaching then finds no view to work on, while the other
    // calls depend on the node alone.
    self->setKind(kVideoObjectKind);
    if (const ClassicNativeEntry* entry = findClassicNative(kVideoClassId))
      self->addNativeAccessorList(kVideoAccessors, entry->function, kVideoWidth);
    return;
  }
  if (self->kind() != kVideoObjectKind) return;
  // May be null when the clip is not on display; the handlers below test for it.
  player::SObject* node = displayNodeOf(call, timeline);
  switch (call->methodIndex) {
    case kVideoAttachNetStream:
      return attachNetStream(call, self);
    case kVideoClear:
      return clearVideo(node);
    case kVideoWidth:
    case kVideoHeight:
      return readPictureSize(call, node, call->methodIndex == kVideoWidth);
    default:
      // Also receives indexes that mean nothing here, which videoFlagsCall ignores.
      return videoFlagsCall(call, node);
  }
}

void releaseClassicVideos(net::NetStream& stream) {
  // Walks a copy of the registrations, because the loop removes entries from the stream's own
  // list.
  for (const auto& registration : stream.videoConsumers().snapshot()) {
    // The data word has to match before the cast below: other consumers of the stream are not
    // ClassicVideoView objects.
    if (registration.data != kClassicVideoRegistration) continue;
    // The view forgets the stream first, so its later detach or destruction does not call into a
    // stream that is gone.
    static_cast<ClassicVideoView*>(registration.consumer)->streamGone();
    stream.removeVideoConsumer(registration.consumer);
  }
}

}  // namespace classic
