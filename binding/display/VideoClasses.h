// Video: the display object that shows a stream's decoded frames. A
// script-made Video binds a node of its own video character (id 65527,
// bounds of the requested size, the video flags byte: bit 0 smoothing,
// bits 1 to 3 deblocking); attaching a NetStream registers the Video's
// stream view with the stream's video consumers, and the stream's decoder
// draws each frame into the node's frame bitmap, which the renderer shows.
//
// Invariant: the view is registered with at most one consumer list, and
// with that one at most once; it leaves the list before the Video goes.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/display/DisplayObjectClasses.h"

namespace media {
class VideoFrameTarget;
}  // namespace media
namespace net {
class StreamVideoConsumer;
class VideoConsumerThreadList;
}  // namespace net

namespace velmora {

class VideoStreamView;

class VideoObject : public DisplayObject {
 public:
  static constexpr int32_t kDefaultWidth = 320;
  static constexpr int32_t kDefaultHeight = 240;
  static constexpr uint8_t kSmoothingBit = 0x01;
  static constexpr int32_t kDeblockingShift = 1;
  static constexpr uint8_t kDeblockingMask = 0x0E;
  // The state bit a consumer attachment sets.
  static constexpr uint32_t kStreamAttached = 0x400;

  VideoObject(VTable* ivtable, ScriptObject* prototype);
  ~VideoObject() override;

  // ---- natives ----
  void ctor(int32_t width, int32_t height);
  AotBool smoothing();
  void setSmoothing(AotBool value);
  int32_t deblocking();
  void setDeblocking(int32_t value);
  int32_t videoWidth();
  int32_t videoHeight();
  void clear();
  void attachNetStream(ScriptObject* netStream);
  // No camera exists on this platform.
  void attachCamera(ScriptObject* /*camera*/) {}

  int32_t requestedWidth() const { return m_requestedWidth; }
  int32_t requestedHeight() const { return m_requestedHeight; }
  // The consumer list the view is registered with (null: none) and the
  // attachment's state bits.
  net::VideoConsumerThreadList* attachedConsumers() const;
  // The NetStream attached last (null: none), whose sample access decides
  // whether BitmapData.draw may read the Video's pixels.
  ScriptObject* attachedNetStream() const { return m_netStream; }
  uint32_t videoState() const;
  // The view a stream presents to (made with the object), as the stream's
  // consumer and as its decoder's target.
  net::StreamVideoConsumer& streamConsumer();
  media::VideoFrameTarget& frameTarget();

 private:
  uint8_t* videoFlags();
  void bindNewNode();

  int32_t m_requestedWidth = 0;
  int32_t m_requestedHeight = 0;
  std::unique_ptr<VideoStreamView> m_view;
  ScriptObject* m_netStream = nullptr;  // counted
};

class VideoClass final : public PlainDisplayClass<VideoObject, false> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};

}  // namespace velmora
