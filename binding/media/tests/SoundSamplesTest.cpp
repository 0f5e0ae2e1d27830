// Samples between script and the sound system on a player core over the
// mix's test output: extract's table (sample-and-hold up to 44.1 kHz, the
// continued and restarted positions, what gives 0) and a 44.1 kHz stereo
// MP3 of ffmpeg's extracted within a small error of mpg123's decoding;
// the player's count of sound users, one an extracting sound; a script
// sound's sampleData requests (the time a supply lasts to, the ring's
// capacity by the supply,
// the positions reported, a short supply ending the sound, the refused
// supplies reported as uncaught RangeError #2004).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/media/SoundChannelClasses.h"
#include "binding/media/SoundClasses.h"
#include "binding/media/tests/SoundFixture.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CSoundChannel.h"
#include "media/sound/CScriptDecomp.h"
#include "media/sound/tests/SoundScratch.h"
#include "player/core/CorePlayer.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SoundSamplesTest : public test::SoundTest {
 protected:
  SoundObject* newSound() {
    return static_cast<SoundObject*>(pin(top->constructWithSignature(top->getClassById(p::cls::Sound))));
  }
  ByteArrayObject* newBytes() {
    return static_cast<ByteArrayObject*>(
        pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
  }
  // A sound record of 16-bit PCM frames, as a movie's sound gives one.
  static void givePcm(SoundObject* sound, uint32_t format, const std::vector<int16_t>& samples) {
    auto& record = const_cast<media::SoundData&>(sound->descriptor());
    record.format = format;
    record.data = reinterpret_cast<const uint8_t*>(samples.data());
    record.length = uint32_t(samples.size() * 2);
    record.sampleCount = uint32_t(samples.size() / (media::soundIsStereo(format) ? 2 : 1));
    record.complete = 1;
  }
  static std::vector<float> floatsOf(ByteArrayObject* bytes) {
    std::vector<float> out;
    const uint8_t* b = bytes->file().data();
    for (uint32_t i = 0; i + 4 <= bytes->length(); i += 4) {
      const uint32_t bits =
          uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
      float value;
      std::memcpy(&value, &bits, sizeof value);
      out.push_back(value);
    }
    return out;
  }
};

constexpr uint32_t kMono11k16 = 0x06;  // PCM, 11,025 Hz, 16-bit, mono
using test::kMono22k16;

TEST_F(SoundSamplesTest, ExtractHoldsEachFrameUpTo44kHzAndKeepsItsPlace) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 400; ++i) ramp.push_back(int16_t(i * 64));
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    player::SoundActivity& activity = PlayerAvmCore::of(core)->parts().soundActivity;
    const int32_t users = activity.users();
    SoundObject* sound = newSound();
    givePcm(sound, kMono11k16, ramp);
    ByteArrayObject* out = newBytes();
    EXPECT_EQ(sound->extract(out, 1000, 0), 1000);
    EXPECT_EQ(activity.users(), users + 1) << "the sound's decoder is a sound user";
    EXPECT_EQ(out->length(), 8000u) << "250 source frames, each written 4 times";
    std::vector<float> values = floatsOf(out);
    for (int frame = 0; frame < 1000; ++frame) {
      const float expected = float(ramp[size_t(frame / 4)]) / 32768.0f;
      ASSERT_EQ(values[size_t(2 * frame)], expected) << frame;
      ASSERT_EQ(values[size_t(2 * frame + 1)], expected) << "mono on both sides " << frame;
    }
    // -1 continues at source frame 250; an earlier start restarts and
    // skips to it.
    ByteArrayObject* next = newBytes();
    EXPECT_EQ(sound->extract(next, 8, -1), 8);
    EXPECT_EQ(floatsOf(next)[0], float(ramp[250]) / 32768.0f);
    ByteArrayObject* earlier = newBytes();
    EXPECT_EQ(sound->extract(earlier, 4, 10), 4);
    EXPECT_EQ(floatsOf(earlier)[0], float(ramp[10]) / 32768.0f);
    // The end of the data ends the extraction early.
    ByteArrayObject* rest = newBytes();
    EXPECT_EQ(sound->extract(rest, 100000, -1), (400 - 11) * 4);
    EXPECT_EQ(activity.users(), users + 1) << "one user a sound, however often it extracts";

    SoundObject* half = newSound();
    givePcm(half, kMono22k16, ramp);
    ByteArrayObject* three = newBytes();
    EXPECT_EQ(half->extract(three, 3, 0), 2) << "one source frame held twice";
    EXPECT_EQ(three->length(), 16u);
    EXPECT_EQ(activity.users(), users + 2);

    // What gives 0: no target, no data, a length that is not positive, a
    // script sound.
    EXPECT_EQ(half->extract(nullptr, 10, 0), 0);
    EXPECT_EQ(half->extract(three, 0, 0), 0);
    EXPECT_EQ(half->extract(three, std::nan(""), 0), 0);
    EXPECT_EQ(newSound()->extract(three, 10, 0), 0);
    SoundObject* scripted = newSound();
    scripted->addEventListener(str("sampleData"), listener([](EventObject*) {})->asAtom(), false, 0, false);
    const Atom channel = top->callMethodWithSignature(scripted->asAtom(), "play");
    ASSERT_NE(channel, kNullObjectAtom);
    EXPECT_EQ(scripted->extract(three, 10, 0), 0);
    static_cast<SoundChannelObject*>(atomPtr(channel))->stop();
  });
}

// A 44.1 kHz stereo MP3 made by ffmpeg: extract gives libmad's frames, as
// many as mpg123's decoding of the same file gives and within a small error
// of them, frame for frame.
TEST_F(SoundSamplesTest, AnExtractedMp3MatchesMpg123sDecoding) {
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1,"
      "aformat=channel_layouts=mono\" -f lavfi -i sine=frequency=660:sample_rate=44100:duration=1 "
      "-filter_complex amerge=inputs=2 -c:a libmp3lame -b:a 192k -write_xing 0 stereo.mp3");
  scratch.run("mpg123 -q -e f32 -s stereo.mp3 > reference.raw");
  const media::test::Bytes mp3 = scratch.read("stereo.mp3");
  const media::test::Bytes raw = scratch.read("reference.raw");
  ASSERT_GT(mp3.size(), 10000u);
  std::vector<float> reference(raw.size() / 4);
  std::memcpy(reference.data(), raw.data(), reference.size() * 4);
  ASSERT_GT(reference.size(), 80000u);
  std::vector<float> ours;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundObject* sound = newSound();
    sound->appendData(mp3.data(), uint32_t(mp3.size()));
    sound->completeLoad();
    ByteArrayObject* out = newBytes();
    const double frames = sound->extract(out, 1e9, 0);
    EXPECT_GT(frames, 40000);
    EXPECT_EQ(out->length(), uint32_t(frames) * 8);
    ours = floatsOf(out);
  });
  // Frame for frame from the start: the same delays are skipped, and the
  // last MPEG frame, which no sync word follows, is decoded too.
  EXPECT_EQ(ours.size(), reference.size());
  const size_t frames = std::min(ours.size(), reference.size()) / 2;
  double sum = 0, worst = 0;
  for (size_t i = 0; i < frames * 2; ++i) {
    const double d = double(ours[i]) - reference[i];
    sum += d * d;
    worst = std::max(worst, std::fabs(d));
  }
  const double rms = std::sqrt(sum / double(frames * 2));
  // 16-bit output against mpg123's float decoding: within a few steps of
  // 1/32,768.
  EXPECT_LT(rms, 1e-4);
  EXPECT_LT(worst, 5e-4);
}

// A script sound whose listener writes a given number of floats each time.
class ScriptSoundTest : public SoundSamplesTest {
 protected:
  struct Played {
    SoundObject* sound = nullptr;
    SoundChannelObject* channel = nullptr;
    std::vector<double> positions;  // of each request
  };
  // Plays a sound whose listener writes `floats` floats (a ramp) each time;
  // the requests the play makes are counted in `played`.
  void playScript(Played& played, int32_t floats) {
    played.sound = newSound();
    played.sound->addEventListener(
        str("sampleData"),
        listener([&played, floats, this](EventObject* event) {
          played.positions.push_back(atomToNumber(top->getPublicProperty(event->asAtom(), "position")));
          auto* data =
              static_cast<ByteArrayObject*>(atomPtr(top->getPublicProperty(event->asAtom(), "data")));
          for (int32_t i = 0; i < floats; ++i) data->writeFloat(0.25);
        })->asAtom(),
        false, 0, false);
    const Atom channel = top->callMethodWithSignature(played.sound->asAtom(), "play");
    ASSERT_NE(channel, kNullObjectAtom);
    played.channel = static_cast<SoundChannelObject*>(atomPtr(channel));
  }
  media::CScriptDecomp* ring(const Played& played) {
    return dynamic_cast<media::CScriptDecomp*>(played.channel->mixChannel()->decoder.get());
  }
};

TEST_F(ScriptSoundTest, TwoThousandFortyEightFramesAnEventFillARingOfTwiceThat) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    CorePlayer& player = PlayerAvmCore::of(core)->parts().player;
    const int32_t before = player.clock().milliseconds();
    Played played;
    playScript(played, 2 * 2048);
    const int32_t after = player.clock().milliseconds();
    ASSERT_NE(ring(played), nullptr);
    EXPECT_EQ(played.positions, (std::vector<double>{0}));
    // The supply lasts its 2,048 frames (46.44 ms) from its request, and the
    // sound was active then.
    const double due = player.soundActivity().soundDue();
    EXPECT_GE(due, before + 2048 / 44.1 - 0.01);
    EXPECT_LE(due, after + 2048 / 44.1 + 0.01);
    EXPECT_GE(player.soundActivity().lastActivity(), before);
    EXPECT_LE(player.soundActivity().lastActivity(), after);
    EXPECT_EQ(ring(played)->capacity(), 4096) << "the output buffers 4,096 frames";
    EXPECT_FALSE(played.sound->isBuffering());
    // The mix takes one buffer of 2,048 frames: the next request reports
    // where the supply stands.
    seams().mix.playBuffer();
    seams().mix.startPending(&seams().player);
    EXPECT_EQ(played.positions, (std::vector<double>{0, 2048}));
    EXPECT_EQ(ring(played)->bufferedFrames(), 2048);
    int loud = 0;
    for (int16_t s : seams().mix.lastQueued()) loud += s == 8192;
    EXPECT_GT(loud, 1000) << "0.25 plays as 8,192";
    played.channel->stop();
  });
}

// The play that makes a sound a script sound ignores its loops; a later
// play of the same sound passes them on.
TEST_F(ScriptSoundTest, TheFirstPlayOfAScriptSoundIgnoresItsLoops) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundObject* sound = newSound();
    sound->addEventListener(str("sampleData"), listener([](EventObject*) {})->asAtom(), false, 0, false);
    auto* first = static_cast<SoundChannelObject*>(sound->play(0, 5, nullptr));
    auto* second = static_cast<SoundChannelObject*>(sound->play(0, 5, nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->mixChannel()->loopsRemaining, 0);
    EXPECT_EQ(second->mixChannel()->loopsRemaining, 5);
    first->stop();
    second->stop();
  });
}

TEST_F(ScriptSoundTest, SuppliesEndTheSoundOrAreRefused) {
  const struct {
    const char* what;
    int32_t floats;
    int32_t buffered;  // once the play's requests end
    bool reported;     // RangeError #2004 as an uncaught error
  } cases[] = {
      {"2,047 frames play and end the requests", 2 * 2047, 2047, false},
      {"4,095 floats are no whole frames", 4095, 0, true},
      {"8,193 frames are more than an event may carry", 2 * 8193, 0, true},
      {"8,192 frames fill the ring past its first second", 2 * 8192, 5 * 8192, false},
      {"nothing written ends the sound", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t tracedBefore = traced().size();
    run([&] {
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      Played played;
      playScript(played, c.floats);
      media::CScriptDecomp* decoder = ring(played);
      ASSERT_NE(decoder, nullptr);
      EXPECT_EQ(decoder->bufferedFrames(), c.buffered);
      if (c.floats == 2 * 8192) {
        EXPECT_EQ(decoder->capacity(), 44099);
        EXPECT_FALSE(decoder->ended());
        // Requests while fewer than 44,099 - 8,192 frames are buffered.
        EXPECT_EQ(played.positions, (std::vector<double>{0, 8192, 16384, 24576, 32768}));
      } else {
        EXPECT_TRUE(decoder->ended());
        EXPECT_EQ(played.positions.size(), 1u);
        seams().mix.startPending(&seams().player);
        EXPECT_EQ(played.positions.size(), 1u) << "no further request";
      }
      played.channel->stop();
    });
    const std::string report = traced().substr(tracedBefore);
    EXPECT_EQ(report.find("RangeError") != std::string::npos && report.find("2004") != std::string::npos,
              c.reported)
        << report;
  }
}

// A sound that ran dry finishes: the mix hands the finished channel over.
TEST_F(ScriptSoundTest, AShortSupplyPlaysAndFinishes) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    Played played;
    playScript(played, 2 * 1000);
    for (int i = 0; i < 4; ++i) seams().mix.playBuffer();
    seams().mix.reap();
    ASSERT_EQ(seams().player.finished.size(), 1u);
    EXPECT_EQ(seams().player.finished[0], played.channel->mixChannel());
    int loud = 0;
    for (size_t b = 0; b < seams().mix.queuedCount(); ++b)
      for (int16_t s : seams().mix.queued(b)) loud += s == 8192;
    EXPECT_EQ(loud, 2000) << "the 1,000 frames on both sides";
    SoundChannelObject::deliverCompletion(seams().player.finished[0]);
    seams().player.finished.clear();
  });
}

}  // namespace
}  // namespace velmora
