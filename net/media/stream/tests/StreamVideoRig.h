// What the video pass, back buffer and buffer-time tests share: messages
// made by kind, a recording Video object, and a stream on a connection
// that grants seeking inside the buffer.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/video/tests/RecordingVideoDecoders.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"

namespace net::videotest {

inline TCMessage* message(uint8_t type, uint32_t timestamp, std::vector<uint8_t> payload) {
  auto* m = new TCMessage(int32_t(payload.size()));
  m->setType(type);
  m->setTimestamp(timestamp);
  m->setStreamId(5);
  m->setLength(int32_t(payload.size()));
  if (!payload.empty()) std::memcpy(m->payload(), payload.data(), payload.size());
  return m;
}

// Sorenson key and inter frames, AVC sequence header, key and inter frames
// (composition time in bytes 2-4), audio, AAC header, data.
inline TCMessage* key(uint32_t t) { return message(kMessageVideo, t, {0x12, 0x01, 0x02}); }
inline TCMessage* inter(uint32_t t) { return message(kMessageVideo, t, {0x22, 0x03, 0x04}); }
inline TCMessage* avcHeader(uint32_t t, uint8_t tag = 0x42) {
  return message(kMessageVideo, t, {0x17, 0x00, 0, 0, 0, tag});
}
inline TCMessage* avcKey(uint32_t t, uint8_t composition = 0) {
  return message(kMessageVideo, t, {0x17, 0x01, 0, 0, composition, 0x65});
}
inline TCMessage* avcInter(uint32_t t, uint8_t composition = 0) {
  return message(kMessageVideo, t, {0x27, 0x01, 0, 0, composition, 0x41});
}
inline TCMessage* audio(uint32_t t) { return message(kMessageAudio, t, {0x2A, 0x01}); }
inline TCMessage* data(uint32_t t) { return message(kMessageDataAmf0, t, {0x02, 0x00, 0x01, 'x'}); }

// A message described as its first byte in hex, its second byte when it
// is a command frame or AVC, and its timestamp: "17/00@5000".
inline std::string describe(const TCMessage& m) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  if (m.length() == 0) return "empty@" + std::to_string(m.timestamp());
  text += kHex[m.payload()[0] >> 4];
  text += kHex[m.payload()[0] & 15];
  if (m.length() > 1 && ((m.payload()[0] & 0xF0) == 0x50 || (m.payload()[0] & 0x0F) == 7)) {
    text += '/';
    text += kHex[m.payload()[1] >> 4];
    text += kHex[m.payload()[1] & 15];
  }
  return text + "@" + std::to_string(m.timestamp());
}

inline std::vector<std::string> queueOf(StreamPlaybackBuffer& buffer, int kind) {
  std::vector<std::string> out;
  if (kind == kMediaVideo) {
    for (int32_t i = 0; const TCMessage* m = buffer.videoMessageAt(i); ++i) out.push_back(describe(*m));
    return out;
  }
  return out;
}

inline std::vector<std::string> backOf(StreamPlaybackBuffer& buffer, int kind) {
  std::vector<std::string> out;
  for (int32_t i = 0; const TCMessage* m = buffer.backBufferAt(kind, i); ++i) out.push_back(describe(*m));
  return out;
}

// A message presented: its copy joins the stream's history.
inline void present(NetStream& stream, TCMessage* message) {
  const std::unique_ptr<TCMessage> owned(message);
  stream.buffering().keepInBackBuffer(*owned, false);
}

// A Video object that records what the stream does to it; decoding asks
// the decoder and answers what the test sets (0 keeps the decoder's).
struct RecordingView : StreamVideoConsumer {
  bool videoCharacter = true;
  media::VideoDecompressor* decoder = nullptr;
  int32_t answer = 0;
  std::vector<std::string> events;
  bool isVideoCharacter() override { return videoCharacter; }
  media::VideoDecompressor* videoDecompressor() override { return decoder; }
  void setVideoDecompressor(media::VideoDecompressor* d) override {
    decoder = d;
    events.push_back("decoder");
  }
  int32_t decodeFrame(media::VideoDecompressor& d, const TCMessage& m, bool) override {
    const int32_t decoded = d.decodeMessage({m.payload(), m.length(), m.timestamp()});
    events.push_back("decode " + describe(m));
    return answer ? answer : decoded;
  }
  void clearPendingFrame() override { events.push_back("pending cleared"); }
  void clearCharacterDirtyBit() override { events.push_back("dirty cleared"); }
  void invalidate() override { events.push_back("invalidate"); }
};

struct RecordingPeer : StreamScriptPeer {
  int renders = 0;
  int32_t objectEncoding() override { return 0; }
  void deliverStatus(const StatusEvent&) override {}
  void dispatchRenderEvent() override { ++renders; }
};

// A stream on a connection granting capability 0x40, with in-buffer seek
// allowed and the buffer time given (0: none).
inline uint32_t readClock(void* context) { return *static_cast<uint32_t*>(context); }

inline TransportEnvironment clockEnvironment(uint32_t* now) {
  TransportEnvironment environment;
  environment.clock = readClock;
  environment.clockContext = now;
  return environment;
}

struct SeekRig {
  // The connection's clock, which the stream and its buffer read.
  uint32_t now = 10000;
  ClosingTransportList closing;
  NetConnection connection{closing, clockEnvironment(&now)};
  media::VideoDecompressorFactory factory{media::test::recordingMakers()};
  RecordingPeer peer;
  std::unique_ptr<NetStream> stream;
  explicit SeekRig(uint32_t bufferTime = 1000, bool withPeer = false, int32_t version = 10,
                   media::StreamSoundHost* soundHost = nullptr) {
    connection.setServerCapabilities(NetStream::kCapabilityInBufferSeek);
    StreamEnvironment environment;
    environment.soundHost = soundHost;
    environment.videoDecoders = &factory;
    environment.movieVersion = version;
    stream.reset(NetStream::create(&connection, environment, withPeer ? &peer : nullptr));
    stream->buffering().setInBufferSeek(true);
    stream->setDirection(NetStream::kPlaying);
    if (bufferTime) stream->buffering().setBufferTime(bufferTime);
    // Past the construction's reset: no request time holds messages back.
    stream->playbackBuffer().setKeepTimeHeld(false);
  }
  StreamPlaybackBuffer& buffer() { return stream->playbackBuffer(); }
};

}  // namespace net::videotest
