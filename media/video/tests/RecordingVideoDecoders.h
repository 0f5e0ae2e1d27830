// Decoders of the tests' own for the factories: each lists the codecs of
// its kind, keeps a picture the test gives it, and writes what happens to
// it (made with or without a player and owner, decoded, deleted) into one
// log the test reads and clears; a frame target does the same for its
// bitmap.
#pragma once

#include <string>
#include <vector>

#include "media/video/VideoDecompressorFactory.h"
#include "render/bitmap/SBitmapCore.h"

namespace media::test {

inline std::vector<std::string>& decoderLog() {
  static std::vector<std::string> log;
  return log;
}

class RecordingDecoder final : public VideoDecompressor {
 public:
  RecordingDecoder(const char* name, std::vector<int32_t> codecs, VideoPlayer* player, VideoContext* context,
                   VideoDecompressorOwner* owner)
      : VideoDecompressor(context, owner), m_name(name), m_codecs(std::move(codecs)) {
    decoderLog().push_back(std::string("made ") + name + (player ? " player" : "") + (owner ? " owner" : ""));
  }
  int32_t codecAt(int32_t index) const override {
    return index >= 0 && index < int32_t(m_codecs.size()) ? m_codecs[size_t(index)] : -1;
  }
  int32_t decodeMessage(const VideoPacket& packet, int32_t) override {
    decoderLog().push_back(m_name + " decoded " + std::to_string(packet.length));
    return kNewPicture;
  }
  const YuvPicture* currentPicture(int32_t, int32_t) override { return picture; }
  const std::string& name() const { return m_name; }
  const YuvPicture* picture = nullptr;

 private:
  ~RecordingDecoder() override { decoderLog().push_back("deleted " + m_name); }
  std::string m_name;
  std::vector<int32_t> m_codecs;
};

// A display object's frame bitmap that writes what is done to it.
struct RecordingFrameTarget : VideoFrameTarget {
  render::SBitmapCore bitmap;
  bool crossTerms = false;
  VideoRenderContext* bound = nullptr;
  std::vector<std::string> events;
  render::SBitmapCore& frameBitmap() override { return bitmap; }
  bool hasCrossTerms() const override { return crossTerms; }
  void freeRenderData() override { events.push_back("free render data"); }
  VideoRenderContext* boundRenderContext() const override { return bound; }
  void bindRenderContext(VideoRenderContext* context) override {
    bound = context;
    events.push_back("bind");
  }
  void resetSurfaceState() override { events.push_back("reset surface"); }
};

// Screen video has no YUV picture: its outputs answer false.
inline VideoDecompressorFactory::Makers recordingMakers() {
  VideoDecompressorFactory::Makers makers;
  makers.sorenson = [](VideoPlayer* p, VideoContext* c, VideoDecompressorOwner* o) -> VideoDecompressor* {
    return new RecordingDecoder("sorenson", {2}, p, c, o);
  };
  makers.screenVideo = [](VideoPlayer* p, VideoContext* c, VideoDecompressorOwner* o) -> VideoDecompressor* {
    return new RecordingDecoder("screen", {3, 6}, p, c, o);
  };
  makers.vp6 = [](VideoPlayer* p, VideoContext* c, VideoDecompressorOwner* o) -> VideoDecompressor* {
    return new RecordingDecoder("vp6", {4, 5}, p, c, o);
  };
  return makers;
}

}  // namespace media::test
