// The sound tags and streaming sound on movies written tag by tag and by
// ffmpeg's swf muxer, played into a recording mix: DefineSound by
// compression, StartSound and script starts, a stream pulled one frame per
// call with the event sounds of the frames it passes started in step, the
// buffering of a stream whose data stops, the MP3 seek between blocks, a
// movie unloaded while the mix's thread pulls its stream, and a timeline
// played again while the mix's thread takes its seek flags.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SoundChannel.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/SoundFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::BitWriter;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;

constexpr uint8_t kMp3Stereo44 = 0x2F;

Tag defineSoundTag(uint16_t id, uint8_t format, uint32_t samples, std::vector<uint8_t> data,
                   uint16_t code = 14) {
  BitWriter out;
  out.u16(id);
  out.u8(format);
  out.u32(samples);
  out.bytes(data);
  return Tag(code, out.take());
}

Tag startSoundTag(uint16_t id, const moviewriter::SoundInfo& info) {
  BitWriter out;
  out.u16(id);
  moviewriter::writeSoundInfo(out, info);
  return Tag(uint16_t{15}, out.take());
}

Tag streamHeadTag(uint8_t format, uint16_t samples) {
  BitWriter out;
  out.u8(format);
  out.u8(format);
  out.u16(samples);
  if (((format >> 4) & 15) == 2) out.u16(0);
  return Tag(uint16_t{18}, out.take());
}

Tag mp3BlockTag(uint16_t samples, int16_t seek, size_t payload) {
  BitWriter out;
  out.u16(samples);
  out.u16(static_cast<uint16_t>(seek));
  out.bytes(std::vector<uint8_t>(payload, 0x5A));
  Tag tag(uint16_t{19}, out.take());
  tag.forceLong = payload % 2 == 0;  // both header forms
  return tag;
}

// A decoder that notes what the blocks told it.
struct NotingDecoder : SoundDecoderControl {
  void beginBlock(const StreamFormat& format, bool reset, bool) override {
    resets.push_back(reset);
    latencies.push_back(format.latency);
  }
  void skipSamples(int32_t samples) override { skips.push_back(samples); }
  std::vector<bool> resets;
  std::vector<int32_t> latencies;
  std::vector<int32_t> skips;
};

struct DecodingMix : RecordingMix {
  bool addChannel(CSoundChannel* channel, int32_t version) override {
    if (channel->streamTimeline && decoder) channel->decoder = decoder;
    return RecordingMix::addChannel(channel, version);
  }
  SoundDecoderControl* decoder = nullptr;
};

struct SoundMovie {
  explicit SoundMovie(bool withSound = true) {
    seams = fakes.seams();
    if (withSound) seams.sound = &mix;
    movie = std::make_unique<ScriptPlayer>(seams);
    fakes.player.root = movie.get();
  }
  void load(const std::vector<uint8_t>& bytes) {
    movie->pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie->loadState, 0);
    movie->setPosition(movie->firstTagPosition);
  }
  FakeSeams fakes;
  DecodingMix mix;
  MovieSeams seams;
  std::unique_ptr<ScriptPlayer> movie;
};

TEST(SoundTags, DefineSoundKeepsKnownCompressionsOnly) {
  const std::vector<uint8_t> samples = {0x10, 0x20, 1, 2, 3, 4, 5};
  for (int32_t compression = 0; compression < 16; ++compression) {
    for (uint16_t code : {uint16_t{14}, uint16_t{1022}}) {
      SCOPED_TRACE(testing::Message() << "compression " << compression << " code " << code);
      SoundMovie played;
      Movie m(8, Rect{0, 200, 0, 200}, 12.0);
      m.add(defineSoundTag(3, static_cast<uint8_t>(compression << 4 | 0xE), 4410, samples, code));
      m.showFrame();
      played.load(m.fws());
      played.movie->dispatchToFrame(0);
      ASSERT_FALSE(played.fakes.player.quitRequested);
      CharacterDefinition* sound = played.movie->findCharacter(3);
      if (compression > 6) {  // Speex (11) and the unknown ones define nothing
        EXPECT_EQ(sound, nullptr);
        continue;
      }
      ASSERT_NE(sound, nullptr);
      EXPECT_EQ(sound->kind, kSoundCharacter);
      const StreamFormat& format = sound->kindData.sound;
      EXPECT_EQ(format.format, compression << 4 | 0xE);
      EXPECT_EQ(format.sampleCount, 4410);
      EXPECT_EQ(format.latency, compression == 2 ? 0x2010 : 0);
      EXPECT_EQ(format.dataLength, compression == 2 ? 5 : 7);
      EXPECT_EQ(format.data[0], compression == 2 ? 1 : 0x10);
      EXPECT_EQ(format.wholeScan, code == 1022 ? 1 : 0);
      EXPECT_EQ(format.streamMarker, 0);
      EXPECT_EQ(format.decodedLength, format.dataLength);  // the mix's answer
    }
  }
}

TEST(SoundTags, StartSoundStartsOnlySoundsAndTakesScriptStarts) {
  SoundMovie played;
  Movie m(8, Rect{0, 200, 0, 200}, 12.0);
  m.add(defineSoundTag(1, kMp3Stereo44, 1152, {0, 0, 0xFF, 0xFB}));
  moviewriter::SoundInfo info;
  info.inPoint = 500;
  info.loopCount = 3;
  m.add(startSoundTag(1, info));
  m.add(startSoundTag(2, info));  // a shape
  m.add(startSoundTag(9, info));  // nothing
  m.showFrame();
  played.load(m.fws());
  CharacterDefinition* shape = CharacterDefinition::create();
  shape->init(played.movie.get(), 2, kShapeCharacter, 0);
  played.movie->addCharacter(shape);
  played.movie->dispatchToFrame(0);
  ASSERT_EQ(played.mix.starts.size(), 1u);
  EXPECT_EQ(played.mix.starts[0].soundId, 1);
  EXPECT_EQ(played.mix.starts[0].inPoint, 500u);
  EXPECT_EQ(played.mix.starts[0].loopCount, 3u);

  struct Case {
    int32_t id;
    double seconds;
    int32_t loops;
    bool starts;
    uint32_t inPoint, loopCount;
  } cases[] = {
      {1, 1.5, 2, true, 66150, 2}, {1, 0, 0, true, 0, 0},  {1, -3, -1, true, 0, 0},
      {2, 1, 1, false, 0, 0},      {7, 1, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    played.mix.starts.clear();
    played.movie->startSound(*played.movie, nullptr, c.id, c.seconds, c.loops);
    ASSERT_EQ(played.mix.starts.size(), c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(played.mix.starts[0].inPoint, c.inPoint);
      EXPECT_EQ(played.mix.starts[0].loopCount, c.loopCount);
    }
  }
  played.mix.starts.clear();
  played.movie->soundsDisabled = 1;
  played.movie->startSound(*played.movie, nullptr, 1, 1, 1);
  EXPECT_TRUE(played.mix.starts.empty());
  EXPECT_FALSE(played.fakes.player.quitRequested);
}

// Frames 0 to 9 each hold one MP3 block of 100 + f samples and 10 + f
// bytes; frame 4 also starts sound 5.
std::vector<uint8_t> steppedStreamMovie() {
  Movie m(8, Rect{0, 200, 0, 200}, 12.0);
  m.add(defineSoundTag(5, kMp3Stereo44, 1152, {0, 0, 1, 2}));
  m.add(streamHeadTag(kMp3Stereo44, 100));
  for (int f = 0; f < 10; ++f) {
    m.add(mp3BlockTag(static_cast<uint16_t>(100 + f), 0, static_cast<size_t>(10 + f)));
    if (f == 4) m.add(startSoundTag(5, {}));
    m.showFrame();
  }
  return m.fws();
}

int32_t soundStarts(const RecordingMix& mix, uint16_t id) {
  return static_cast<int32_t>(
      std::count_if(mix.starts.begin(), mix.starts.end(), [&](auto& s) { return s.soundId == id; }));
}

TEST(StreamSound, PulledOneFramePerCallWithEventSoundsInStep) {
  SoundMovie played;
  played.load(steppedStreamMovie());
  played.movie->doFrame(1, false);  // frame 0: the head, then the first block starts the stream
  ASSERT_NE(played.mix.streamChannel(), nullptr);
  EXPECT_EQ(played.fakes.player.streamTimelines, std::vector<ScriptThread*>{played.movie.get()});
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(f);
    const auto pulls = played.mix.pull();
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_EQ(pulls[0].result, 1);
    EXPECT_EQ(pulls[0].blockSamples, 100 + f);
    EXPECT_EQ(pulls[0].dataLength, 10 + f);
    // The stream started while frame 0 was read (the current frame still -1).
    EXPECT_EQ(played.movie->existingSoundState()->streamFrame, f);
    // The frame's event sound starts with the pull that passes it, not with the playhead.
    EXPECT_EQ(soundStarts(played.mix, 5), f >= 4 ? 1 : 0);
  }
  EXPECT_EQ(played.mix.pull()[0].result, 1);  // the End
  EXPECT_TRUE(played.movie->existingSoundState()->ended);
  EXPECT_EQ(played.mix.pull()[0].result, 0);
  // The playhead passes frame 4 and starts nothing again.
  for (int i = 0; i < 9; ++i) played.movie->doFrame(1, false);
  EXPECT_EQ(soundStarts(played.mix, 5), 1);
  EXPECT_FALSE(played.fakes.player.quitRequested);
  // Stopping detaches the channel from the mix and the player's stream list.
  played.movie->stopPlaying();
  EXPECT_EQ(played.mix.streamChannel(), nullptr);
  EXPECT_EQ(played.mix.stops, 1);
  EXPECT_TRUE(played.fakes.player.streamTimelines.empty());
  EXPECT_EQ(played.movie->existingSoundState()->buffering, 1);  // a root stream fills its buffer first
}

TEST(StreamSound, NoStreamWithoutPlayingOrWhenRefused) {
  struct Case {
    const char* name;
    bool playing, soundOn, disabled, refuse;
  } cases[] = {
      {"stopped", false, true, false, false},
      {"sound off", true, false, false, false},
      {"sounds disabled", true, true, true, false},
      {"refused", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundMovie played;
    played.load(steppedStreamMovie());
    if (!c.playing) played.movie->flags &= ~(ScriptThread::kPlaying | ScriptThread::kPlayingCopy);
    played.fakes.player.soundOn = c.soundOn;
    played.movie->soundsDisabled = c.disabled;
    played.mix.refuse = c.refuse;
    played.movie->dispatchToFrame(0);
    EXPECT_EQ(played.mix.streamChannel(), nullptr);
    EXPECT_FALSE(played.movie->streamChannelRunning());
    EXPECT_TRUE(played.fakes.player.streamTimelines.empty());
    // A refused channel leaves the next block free to try again.
    if (c.refuse) {
      played.mix.refuse = false;
      played.movie->dispatchToFrame(1);
      EXPECT_NE(played.mix.streamChannel(), nullptr);
    }
  }
}

// Where each frame's ShowFrame ends in a movie's bytes.
std::vector<int32_t> frameEnds(const std::vector<uint8_t>& bytes) {
  SParser scan;
  scan.attach(bytes, 0, static_cast<int32_t>(bytes.size()));
  scan.setPosition(8);
  SRECT rect;
  scan.readRect(&rect);
  scan.setPosition(scan.position() + 4);
  std::vector<int32_t> ends;
  for (int32_t code; (code = scan.readTagHeader(static_cast<int32_t>(bytes.size()))) > 0;) {
    scan.setPosition(scan.tagEnd());
    if (code == 1) ends.push_back(scan.position());
  }
  return ends;
}

// A stream of the rate with one block of 576 samples and the payload's bytes a frame.
std::vector<uint8_t> uniformStream(double frameRate, int frames, size_t payload) {
  Movie m(8, Rect{0, 200, 0, 200}, frameRate);
  m.add(streamHeadTag(kMp3Stereo44, 576));
  for (int f = 0; f < frames; ++f) {
    m.add(mp3BlockTag(576, 0, payload));
    m.showFrame();
  }
  return m.fws();
}

TEST(StreamSound, WaitsForTheBufferTimeOfFramesWhenTheDataStops) {
  const std::vector<uint8_t> bytes = uniformStream(12.0, 100, 20);
  const std::vector<int32_t> ends = frameEnds(bytes);
  ASSERT_EQ(ends.size(), 100u);
  SoundMovie played;
  auto feedTo = [&](int32_t frames) {
    const int32_t from = played.movie->bytesReceived;
    const int32_t to = ends[static_cast<size_t>(frames - 1)];
    played.movie->pushData(bytes.data() + from, to - from);
  };
  played.movie->pushData(bytes.data(), ends[9]);  // ten frames
  played.movie->setPosition(played.movie->firstTagPosition);
  played.movie->doFrame(1, false);
  ASSERT_NE(played.mix.streamChannel(), nullptr);
  for (int f = 0; f < 10; ++f) ASSERT_EQ(played.mix.pull()[0].result, 1);
  EXPECT_EQ(played.mix.pull()[0].result, 0);  // the data ran out
  const SoundState& state = *played.movie->existingSoundState();
  EXPECT_EQ(state.buffering, 1);
  const int32_t streamFrame = state.streamFrame;
  EXPECT_EQ(streamFrame, 9);
  EXPECT_EQ(played.movie->outOfDataTime, 1000);
  // 12 frames a second and 5 seconds of buffer: 60 frames beyond the stream frame.
  feedTo(streamFrame + 59);
  EXPECT_EQ(played.mix.pull()[0].result, 0);
  EXPECT_EQ(state.streamFrame, streamFrame);
  feedTo(streamFrame + 60);
  EXPECT_EQ(played.mix.pull()[0].result, 1);
  EXPECT_EQ(state.buffering, 0);
  EXPECT_EQ(state.streamFrame, streamFrame + 1);
}

TEST(StreamSound, Mp3SeekOfARestartedStreamCarriesToTheFirstBlockWithSamples) {
  struct Block {
    uint16_t samples;
    int16_t seek;
  };
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    std::vector<int32_t> samples;  // the channel's block samples after each pull
    std::vector<int32_t> skips;
  } cases[] = {
      {"seek on the first block",
       {{1152, 200}, {1152, 0}, {0, -50}, {1152, 30}},
       {952, 1152, 0, 1122},
       {200, 30}},
      {"empty first block", {{0, 0}, {1152, 100}, {1152, 7}}, {0, 1152, 1152}, {}},
      {"negative seek first", {{0, -20}, {1152, 40}, {1152, 5}}, {0, 1112, 1152}, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Movie m(8, Rect{0, 200, 0, 200}, 12.0);
    m.add(streamHeadTag(kMp3Stereo44, 1152));
    for (const Block& b : c.blocks) {
      m.add(mp3BlockTag(b.samples, b.seek, 8));
      m.showFrame();
    }
    SoundMovie played;
    NotingDecoder decoder;
    played.mix.decoder = &decoder;
    played.load(m.fws());
    played.movie->doFrame(1, false);
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const auto pulls = played.mix.pull();
      ASSERT_EQ(pulls.size(), 1u);
      EXPECT_EQ(pulls[0].blockSamples, c.samples[i]) << i;
    }
    EXPECT_EQ(decoder.skips, c.skips);
    ASSERT_FALSE(decoder.resets.empty());
    EXPECT_TRUE(decoder.resets[0]);  // the stream-restarted flag of the first block
    EXPECT_EQ(std::count(decoder.resets.begin(), decoder.resets.end(), true), 1);
  }
}

TEST(StreamSound, FfmpegSwfMuxerStreamIsPulledOneFramePerCall) {
  const std::string folder = makeTestFolder("stream");
  const std::string name = "tone.swf";
  toolOutput(folder,
             "ffmpeg -v error -f lavfi -i testsrc=size=32x32:rate=12 -f lavfi -i "
             "sine=frequency=440:sample_rate=22050 "
             "-t 2 -c:v flv1 -c:a libmp3lame -f swf " +
                 name);
  const std::vector<uint8_t> bytes = readFileBytes(folder + "/" + name);
  std::filesystem::remove_all(folder);
  ASSERT_GT(bytes.size(), 100u);
  const int32_t frames = static_cast<int32_t>(frameEnds(bytes).size());
  SoundMovie played;
  played.load(bytes);
  // Play until the first block has started the stream.
  for (int i = 0; i < frames && !played.mix.streamChannel(); ++i) played.movie->doFrame(1, false);
  ASSERT_NE(played.mix.streamChannel(), nullptr);
  const int32_t startFrame = played.movie->existingSoundState()->streamFrame;
  int32_t delivered = 0;
  while (!played.movie->existingSoundState()->ended) {
    const auto pulls = played.mix.pull();
    ASSERT_EQ(pulls.size(), 1u);
    ASSERT_EQ(pulls[0].result, 1);
    ++delivered;
    ASSERT_LE(delivered, frames + 1);
  }
  // One call for each frame after the stream's frame, and one for the End.
  EXPECT_EQ(delivered, frames - (startFrame + 1) + 1);
  EXPECT_FALSE(played.fakes.player.quitRequested);
}

TEST(StreamSound, UnloadWhileTheMixThreadPulls) {
  const std::vector<uint8_t> bytes = uniformStream(24.0, 400, 40);
  const std::vector<int32_t> ends = frameEnds(bytes);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    SoundMovie played;
    played.fakes.player.bufferTime = 0;
    played.movie->pushData(bytes.data(), ends[4]);
    played.movie->setPosition(played.movie->firstTagPosition);
    played.movie->doFrame(1, false);
    ASSERT_NE(played.mix.streamChannel(), nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> pulls{0};
    std::thread mixThread([&] {
      while (!stop.load()) {
        played.mix.pull();
        pulls.fetch_add(1);
        std::this_thread::yield();
      }
    });
    // The data keeps arriving while the mix pulls, then the movie goes.
    for (size_t f = 5; f < ends.size(); f += 7) {
      const int32_t from = played.movie->bytesReceived;
      played.movie->pushData(bytes.data() + from, ends[f] - from);
    }
    while (pulls.load() < 50) std::this_thread::yield();
    if (round == 0) {
      played.movie->resetContent();
    } else if (round == 1) {
      played.movie->stopPlaying();
    } else {
      played.movie.reset();
    }
    const int32_t after = pulls.load();
    while (pulls.load() < after + 20) std::this_thread::yield();
    stop = true;
    mixThread.join();
    EXPECT_EQ(played.mix.streamChannel(), nullptr);
    EXPECT_EQ(played.mix.stops, 1);
    EXPECT_TRUE(played.fakes.player.streamTimelines.empty());
  }
}

// The mix's thread clears the restarted flag and sets and clears the
// pending seek in the timeline's flags while the main thread plays the
// timeline again: the word is shared by both threads.
TEST(StreamSound, PlayAgainWhileTheMixThreadTakesTheSeekFlags) {
  Movie m(8, Rect{0, 200, 0, 200}, 24.0);
  m.add(streamHeadTag(kMp3Stereo44, 1152));
  for (int f = 0; f < 400; ++f) {
    m.add(mp3BlockTag(f % 3 ? 1152 : 0, static_cast<int16_t>(f % 5 ? 20 : -10), 8));
    m.showFrame();
  }
  SoundMovie played;
  NotingDecoder decoder;
  played.mix.decoder = &decoder;
  played.fakes.player.bufferTime = 0;
  played.load(m.fws());
  played.movie->doFrame(1, false);
  ASSERT_NE(played.mix.streamChannel(), nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> pulls{0};
  std::thread mixThread([&] {
    while (!stop.load() && pulls.load() < 390) {
      played.mix.pull();
      pulls.fetch_add(1);
      std::this_thread::yield();
    }
  });
  while (pulls.load() < 200) {
    played.movie->play(false);
    std::this_thread::yield();
  }
  stop = true;
  mixThread.join();
  EXPECT_TRUE(played.movie->flags & ScriptThread::kPlaying);
  EXPECT_FALSE(decoder.resets.empty());
  EXPECT_FALSE(decoder.skips.empty());
}

}  // namespace
}  // namespace player::test
