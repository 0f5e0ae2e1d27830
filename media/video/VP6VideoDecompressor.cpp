// The VP6 front end: the video and crop bytes, the colour and alpha cores,
// the display size from key frames, the picture into the frame bitmap, and
// the decoding thread with its request and done events.
#include "media/video/VP6VideoDecompressor.h"

#include <cstring>
#include <optional>

#include "base/Log.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

namespace {

constexpr uint8_t kCommandFrame = 5;  // the frame type of a command frame
constexpr uint32_t kStopTimeout = 2000;
constexpr int32_t kThreadCheckInterval = 100;  // ms between checks that the thread still runs

bool isVp6KeyFrame(const uint8_t* frame, size_t length) { return length > 0 && (frame[0] & 0x80) == 0; }

platform::PlatformEvent* makeEvent(platform::PlatformThread* owner) {
  auto* event = new platform::PlatformEvent{};
  platform::initPlatformEvent(event, owner);
  return event;
}

void freeEvent(platform::PlatformEvent*& event) {
  if (!event) return;
  platform::destroyPlatformEvent(event);
  delete event;
  event = nullptr;
}

}  // namespace

VP6VideoDecompressor::VP6VideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner,
                                           int processorCount, const vp6::Vp6FormatTables& tables)
    : VideoDecompressor(context, owner),
      m_processorCount(processorCount > 0 ? processorCount : platform::getProcessorCount()),
      m_tables(tables) {
  platform::initPlatformThread(&m_thread, kThreadKind);
}

VP6VideoDecompressor::~VP6VideoDecompressor() {
  if (m_pendingData) {
    waitForDecodeAhead();
    dropPending();
  }
  if (m_threading == 1 && platform::isPlatformThreadRunning(&m_thread)) {
    m_exit.store(true);
    platform::signalPlatformEvent(m_request);
    platform::stopPlatformThread(&m_thread, kStopTimeout);
  }
  // Joins the thread before its events go.
  platform::destroyPlatformThread(&m_thread);
  freeEvent(m_request);
  freeEvent(m_done);
  vp6::destroyVp6Core(m_colour);
  vp6::destroyVp6Core(m_alpha);
}

void VP6VideoDecompressor::threadBody(void* argument) {
  auto* self = static_cast<VP6VideoDecompressor*>(argument);
  for (;;) {
    if (platform::isPlatformThreadStopRequested(&self->m_thread) || !self->m_request || !self->m_done) return;
    platform::waitPlatformEvent(self->m_request, platform::kWaitForever);
    if (platform::isPlatformThreadStopRequested(&self->m_thread) || self->m_exit.load()) return;
    // The main thread handed the colour core over with the request.
    if (self->m_pendingData) vp6::decodeVp6Frame(self->m_colour, self->m_pendingData, self->m_pendingLength);
    platform::signalPlatformEvent(self->m_done);
  }
}

void VP6VideoDecompressor::waitForDecodeAhead() {
  if (!m_pendingData || m_pendingFinished) return;
  m_pendingFinished = true;
  // A thread that is gone (its body refused by a heap in its abort state)
  // serves no request: the main thread then decodes the frame itself.
  m_pendingDecoded = true;
  while (platform::waitPlatformEvent(m_done, kThreadCheckInterval)) {
    if (!platform::isPlatformThreadRunning(&m_thread)) {
      m_pendingDecoded = !platform::waitPlatformEvent(m_done, 0);
      if (!m_pendingDecoded) m_threading = 0;
      return;
    }
  }
}

void VP6VideoDecompressor::dropPending() {
  m_pendingData = nullptr;
  m_pendingLength = 0;
  m_pendingCopy.clear();
  m_pendingFinished = false;
  m_pendingDecoded = false;
}

int32_t VP6VideoDecompressor::decodeMessage(const VideoPacket& packet, int32_t /*flag*/) {
  return decodeStreamMessage(nullptr, packet, true);
}

int32_t VP6VideoDecompressor::decompressMessage(VideoFrameTarget* target, const VideoPacket& packet,
                                                bool decodeOnly) {
  return decodeStreamMessage(target, packet, decodeOnly);
}

int32_t VP6VideoDecompressor::decodeStreamMessage(VideoFrameTarget* target, const VideoPacket& packet,
                                                  bool decodeOnly) {
  if (!packet.data || packet.length < 2 || packet.data[0] < 16) return kDecodedNothing;
  m_cropX = packet.data[1] >> 4;
  m_cropY = packet.data[1] & 15;

  if (m_threading == 2) {
    m_threading = m_processorCount < 2 ? 0 : 1;
    if (m_threading == 1) {
      m_request = makeEvent(&m_thread);
      m_done = makeEvent(&m_thread);
      if (platform::startPlatformThread(&m_thread, threadBody, this, 0) != 0) m_threading = 0;
    }
  }

  // Work ahead on another message (or a later one, after a seek back) is
  // waited for and discarded.
  if (m_pendingData) {
    const bool same = packet.timestamp == m_pendingTimestamp && packet.length == m_pendingCopy.size() &&
                      std::memcmp(packet.data, m_pendingCopy.data(), packet.length) == 0;
    if (!same || packet.timestamp < m_pendingTimestamp) {
      waitForDecodeAhead();
      dropPending();
    }
  }

  const bool alpha = (packet.data[0] & 15) == 5;
  if (!decodeFrame(target, packet.data + 2, packet.length - 2, alpha, false, decodeOnly)) {
    logDamagedFrame(packet.timestamp);
    return kDecodedNothing;
  }
  // A picture shown now leaves the core to the main thread; one decoded
  // unseen (or without a display) lets the thread go on to the next frame.
  if (target && !decodeOnly) return kNewPicture;
  if (m_alpha == nullptr && m_threading == 1 && owner() && platform::isPlatformThreadRunning(&m_thread))
    requestDecodeAhead();
  return kNewPicture;
}

void VP6VideoDecompressor::requestDecodeAhead() {
  // The frame is copied while the owner holds its queue's lock, under which
  // nothing is allocated (the sound thread shares a stream's buffer lock):
  // a walk that finds the copy too small only measures the frame, the copy
  // grows after it, and a second walk takes the frame.
  struct Choice {
    VP6VideoDecompressor* self;
    size_t needed = 0;
  } choice{this};
  for (int walk = 0; walk < 2 && !m_pendingData; ++walk) {
    choice.needed = 0;
    owner()->visitQueuedVideo(
        [](void* context, const VideoPacket& queued) {
          auto* chosen = static_cast<Choice*>(context);
          VP6VideoDecompressor* self = chosen->self;
          if (!queued.data || queued.length < 2 || queued.data[0] >> 4 == kCommandFrame) return false;
          if (self->m_pendingCopy.capacity() < queued.length) {
            chosen->needed = queued.length;
            return true;
          }
          self->m_pendingCopy.assign(queued.data, queued.data + queued.length);
          self->m_pendingTimestamp = queued.timestamp;
          self->m_pendingLength = queued.length - 2;
          self->m_pendingData = self->m_pendingCopy.data() + 2;
          return true;
        },
        &choice);
    if (choice.needed == 0) break;
    m_pendingCopy.reserve(choice.needed);
  }
  if (m_pendingData) platform::signalPlatformEvent(m_request);
}

bool VP6VideoDecompressor::readDisplaySize(VideoCodecHandle* core, const uint8_t* frame, size_t length) {
  if ((m_cropX == -1 && m_cropY == -1) || !isVp6KeyFrame(frame, length)) return true;
  int32_t width = 0, height = 0;
  if (vp6::readVp6Header(core, frame, length, &width, &height) != 0) return false;
  m_displayWidth = width - std::max(m_cropX, 0);
  m_displayHeight = height - std::max(m_cropY, 0);
  return true;
}

bool VP6VideoDecompressor::decodeFrame(VideoFrameTarget* target, const uint8_t* data, size_t length,
                                       bool alpha, bool allowDirect, bool decodeOnly) {
  waitForDecodeAhead();
  const uint8_t* colour = data;
  size_t colourLength = length;
  if (alpha) {
    if (length < 3) return false;
    const size_t colourSize = size_t(data[0]) << 16 | size_t(data[1]) << 8 | data[2];
    if (length < colourSize + 3) return false;
    if (!m_alpha) m_alpha = vp6::createVp6Core(m_tables);
    if (!m_alpha) return false;
    const uint8_t* alphaFrame = data + 3 + colourSize;
    const size_t alphaLength = length - 3 - colourSize;
    if (!readDisplaySize(m_alpha, alphaFrame, alphaLength)) return false;
    if (vp6::decodeVp6Frame(m_alpha, alphaFrame, alphaLength) != 0) return false;
    if (vp6::getVp6Picture(m_alpha, nullptr, 0, 0) != 0) return false;
    colour = data + 3;
    colourLength = colourSize;
  }
  if (!m_colour) m_colour = vp6::createVp6Core(m_tables);
  if (!m_colour) return false;
  if (!readDisplaySize(m_colour, colour, colourLength)) return false;

  bool sized = false;
  if (target)
    sized = prepareFrameBitmap(nullptr, *target, m_displayWidth, m_displayHeight, allowDirect, alpha);
  if (alpha) vp6::attachVp6Alpha(m_colour, m_alpha);

  if (m_pendingData && m_pendingDecoded) {
    ++m_takenAhead;
  } else if (vp6::decodeVp6Frame(m_colour, colour, colourLength) != 0) {
    return false;
  }
  dropPending();

  render::SBitmapCore* bitmap = target && sized ? &target->frameBitmap() : nullptr;
  if (!bitmap || bitmap->format == render::kBitmapPixelSource || decodeOnly) {
    if (vp6::getVp6Picture(m_colour, nullptr, m_displayWidth, m_displayHeight) != 0) return false;
  } else {
    bitmap->lockBits();
    if (!bitmap->bits) {
      bitmap->unlockBits();
      return false;
    }
    const FrameOutput output{kFrameOutputArgb32, bitmap->width, bitmap->height, false,
                             bitmap->rowBytes,   bitmap->bits};
    const int32_t result = vp6::getVp6Picture(m_colour, &output, bitmap->width, bitmap->height);
    bitmap->unlockBits();
    if (result != 0) return false;
  }
  ++m_decodedFrames;
  return true;
}

void VP6VideoDecompressor::logDamagedFrame(std::optional<uint32_t> timestamp) {
  if (m_damageLogged) return;
  m_damageLogged = true;
  if (timestamp)
    base::logText(
        "VP6: the frame at %u ms could not be decoded; the last picture stays (later damaged frames "
        "of this stream are not logged)\n",
        *timestamp);
  else
    base::logText(
        "VP6: a movie's video frame could not be decoded; the last picture stays (later damaged "
        "frames of this video are not logged)\n");
}

bool VP6VideoDecompressor::decompressFrame(VideoFrameTarget* target, const uint8_t* data, size_t length) {
  // A movie's frames carry no crop byte: the display size is the coded one.
  m_cropX = m_cropY = 0;
  if (decodeFrame(target, data, length, m_embeddedAlpha, false, false)) return true;
  logDamagedFrame(std::nullopt);
  return false;
}

bool VP6VideoDecompressor::isKeyFrame(const uint8_t* data, size_t length) {
  if (!m_embeddedAlpha) return isVp6KeyFrame(data, length);
  return length > 3 && isVp6KeyFrame(data + 3, length - 3);
}

const YuvPicture* VP6VideoDecompressor::currentPicture(int32_t /*width*/, int32_t /*height*/) {
  if (!m_colour || !m_colour->planes->y) return nullptr;
  const VideoPlanes& p = *m_colour->planes;
  m_picture = {m_colour->width,
               m_colour->height,
               {p.y, p.u, p.v},
               {m_colour->lumaStride, m_colour->chromaStride, m_colour->chromaStride}};
  return &m_picture;
}

VideoDecompressor* makeVp6Decompressor(VideoPlayer* /*player*/, VideoContext* context,
                                       VideoDecompressorOwner* owner) {
  return new VP6VideoDecompressor(context, owner);
}

}  // namespace media
