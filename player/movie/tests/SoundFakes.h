// A recording sound mix for the movie's sound tests: it keeps the channels
// it accepts (with its own reference), notes every start and stop, and
// pulls stream channels under its recursive lock as the mix's thread does.
// Also a small runner of the media tools (ffmpeg, ffprobe).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/movie/MovieServices.h"
#include "player/movie/SoundChannel.h"

namespace player::test {

struct RecordingMix : MovieSoundSeam {
  struct Start {
    uint16_t soundId;  // 0 for a stream
    uint32_t inPoint, loopCount;
    int32_t version;
  };
  // What one pull delivered.
  struct Pull {
    int32_t result;
    int32_t blockSamples;
    int32_t dataLength;
  };
  ~RecordingMix() override {
    for (CSoundChannel* channel : channels) channel->release();
  }
  void lock() override { mutex.lock(); }
  void unlock() override { mutex.unlock(); }
  bool addChannel(CSoundChannel* channel, int32_t version) override {
    if (refuse) return false;
    channel->addRef();
    channels.push_back(channel);
    starts.push_back({channel->sound ? channel->sound->id : uint16_t{0}, channel->info.inPoint,
                      channel->info.loopCount, version});
    return true;
  }
  void stopChannel(CSoundChannel* channel) override {
    const auto found = std::find(channels.begin(), channels.end(), channel);
    if (found == channels.end()) return;
    channels.erase(found);
    channel->release();
    ++stops;
  }
  double decodedLength(const StreamFormat& format) override { return format.dataLength; }
  void offerId3(ScriptSoundObject*, std::span<const uint8_t> bytes, int32_t) override {
    id3Bytes += bytes.size();
  }
  // One pull of every stream channel, as the mix's thread makes it.
  std::vector<Pull> pull() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    std::vector<Pull> pulls;
    const std::vector<CSoundChannel*> now = channels;
    for (CSoundChannel* channel : now) {
      if (!channel->streamTimeline) continue;
      const int32_t result = channel->pullStream();
      pulls.push_back({result, channel->blockSamples, channel->format ? channel->format->dataLength : 0});
    }
    return pulls;
  }
  CSoundChannel* streamChannel() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (CSoundChannel* channel : channels) {
      if (channel->streamTimeline) return channel;
    }
    return nullptr;
  }

  std::recursive_mutex mutex;
  std::vector<CSoundChannel*> channels;
  std::vector<Start> starts;
  int32_t stops = 0;
  size_t id3Bytes = 0;
  bool refuse = false;
};

// The standard output of a shell command run in the folder; nothing when it
// fails (its callers then find no file or no lines, and fail).
inline std::string toolOutput(const std::string& folder, const std::string& command) {
  const std::string line = "cd '" + folder + "' && " + command + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return {};
  }
  return out;
}

}  // namespace player::test
