// SoundMixer on a player core over the mix's test output: computeSpectrum's
// waveform and spectrum for stretch factors 0, 1, 2 and 4 against numpy's
// FFT of the same snapshot (the array always 2,048 bytes long at position
// 0; an all-zero snapshot gives 512 zeros), its refusals, the global
// transform travelling to the player the mix asks, bufferTime's check,
// stopAll and areSoundsInaccessible.
#include "binding/media/SoundMixerClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "binding/data/ByteArrayObject.h"
#include "binding/media/SoundChannelClasses.h"
#include "binding/media/SoundTransformClasses.h"
#include "binding/media/tests/SoundFixture.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/tests/MixTestKit.h"
#include "media/sound/tests/SoundScratch.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;
using media::test::TestSound;

// numpy's answer for the snapshot (512 left then 512 right samples): the
// 512 floats computeSpectrum writes for the mode and stretch.
std::vector<double> numpySpectrum(const std::vector<int16_t>& snapshot, bool fft, int32_t stretch) {
  media::test::Scratch scratch;
  std::ostringstream samples;
  for (int16_t s : snapshot) samples << s << "\n";
  const std::string text = samples.str();
  scratch.write("snapshot.txt", media::test::Bytes(text.begin(), text.end()));
  const std::string script =
      "import numpy as np\n"
      "x = np.loadtxt('snapshot.txt', dtype=np.int16).astype(np.float32) * np.float32(2.0 ** -15)\n"
      "fft, stretch = " +
      std::string(fft ? "True" : "False") + ", " + std::to_string(stretch) +
      "\n"
      "def index(j):\n"
      "    return j * (2 - stretch) if stretch <= 1 else (j if stretch == 2 else j // (stretch - 1))\n"
      "out = []\n"
      "for c in range(2):\n"
      "    s = x[c * 512:(c + 1) * 512].astype(np.float64)\n"
      "    if fft:\n"
      "        v = np.fft.fft(s, 2048).real\n"
      "        for j in range(256):\n"
      "            a = abs(v[index(j)])\n"
      "            out.append(0.25 * np.log(a) if a > 1 else 0.0)\n"
      "    else:\n"
      "        out.extend(s[index(j)] for j in range(256))\n"
      "print('\\n'.join(repr(float(o)) for o in out))\n";
  scratch.write("spectrum.py", media::test::Bytes(script.begin(), script.end()));
  std::istringstream lines(scratch.run("/usr/bin/python3 spectrum.py"));
  std::vector<double> values;
  for (double v; lines >> v;) values.push_back(v);
  return values;
}

class SoundMixerTest : public test::SoundTest {
 protected:
  ScriptObject* mixer() { return top->getClassById(p::cls::SoundMixer); }
  SoundMixerClass* mixerClass() { return static_cast<SoundMixerClass*>(mixer()); }
  ByteArrayObject* newBytes() {
    return static_cast<ByteArrayObject*>(
        pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
  }
  std::vector<float> floatsOf(ByteArrayObject* bytes) {
    std::vector<float> out;
    for (bytes->setPosition(0); bytes->bytesAvailable() >= 4;) out.push_back(float(bytes->readFloat()));
    bytes->setPosition(0);
    return out;
  }
  SoundChannelObject* play(TestSound& sound) {
    auto* channel = static_cast<SoundChannelObject*>(
        pin(top->constructWithSignature(top->getClassById(p::cls::SoundChannel))));
    EXPECT_TRUE(channel->startPlayback({channel, &sound.data, security().remote(0)}, false, 1, 0));
    return channel;
  }
};

TEST_F(SoundMixerTest, TheSpectrumAndWaveformMatchNumpyForEachStretch) {
  // A stereo chord: 1 kHz and 3 kHz on the left, 700 Hz on the right.
  std::vector<int16_t> frames;
  for (int i = 0; i < 44100; ++i) {
    const double t = i / 44100.0;
    frames.push_back(
        int16_t(std::lround(9000 * std::sin(2 * M_PI * 1000 * t) + 6000 * std::sin(2 * M_PI * 3000 * t))));
    frames.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 700 * t))));
  }
  TestSound chord(frames, 0xf);  // 44.1 kHz, 16-bit, stereo
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    // Nothing played yet: the spectrum of silence is 512 zeros.
    ByteArrayObject* out = newBytes();
    for (int i = 0; i < 3000; ++i) out->writeByte(7);
    mixerClass()->computeSpectrum(out, 1, 0);
    EXPECT_EQ(out->length(), 2048u);
    EXPECT_EQ(out->position(), 0u);
    for (float v : floatsOf(out)) ASSERT_EQ(v, 0.0f);

    SoundChannelObject* channel = play(chord);
    for (int i = 0; i < 3; ++i) seams().mix.playBuffer();
    std::vector<int16_t> snapshot(seams().mix.spectrumLeft(), seams().mix.spectrumLeft() + 512);
    snapshot.insert(snapshot.end(), seams().mix.spectrumRight(), seams().mix.spectrumRight() + 512);
    int loud = 0;
    for (int16_t s : snapshot) loud += std::abs(s) > 1000;
    ASSERT_GT(loud, 500) << "the snapshot holds the chord";
    for (const bool fft : {false, true}) {
      for (const int32_t stretch : {0, 1, 2, 4}) {
        SCOPED_TRACE(std::string(fft ? "spectrum" : "waveform") + " stretch " + std::to_string(stretch));
        mixerClass()->computeSpectrum(out, fft, stretch);
        EXPECT_EQ(out->length(), 2048u);
        EXPECT_EQ(out->position(), 0u);
        const std::vector<float> ours = floatsOf(out);
        const std::vector<double> expected = numpySpectrum(snapshot, fft, stretch);
        ASSERT_EQ(expected.size(), 512u);
        for (size_t i = 0; i < 512; ++i) ASSERT_NEAR(ours[i], expected[i], fft ? 2e-4 : 0) << i;
      }
    }
    // Stretch 1 and 2 write the same; 4 holds each sample three times.
    mixerClass()->computeSpectrum(out, 0, 1);
    const std::vector<float> one = floatsOf(out);
    mixerClass()->computeSpectrum(out, 0, 2);
    EXPECT_EQ(floatsOf(out), one);
    mixerClass()->computeSpectrum(out, 0, 4);
    const std::vector<float> four = floatsOf(out);
    EXPECT_EQ(four[0], four[2]);
    EXPECT_EQ(four[255], float(snapshot[85]) / 32768.0f);
    channel->stop();
  });
}

TEST_F(SoundMixerTest, TheRefusalsTheGlobalTransformAndTheStops) {
  TestSound tone = TestSound::constant(8000, 44100);
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    ByteArrayObject* out = newBytes();
    EXPECT_EQ(error([&] { mixerClass()->computeSpectrum(nullptr, 0, 0); }), "TypeError 2007: 2007:sound");
    EXPECT_EQ(error([&] { mixerClass()->computeSpectrum(out, 0, -1); }),
              "RangeError 2027: 2027:stretchFactor");
    EXPECT_EQ(error([&] { mixerClass()->setBufferTime(-5); }), "RangeError 2027: 2027:bufferTime");
    EXPECT_EQ(error([&] { mixerClass()->setSoundTransform(nullptr); }), "TypeError 2007: 2007:sndTransform");
    EXPECT_EQ(error([&] { mixerClass()->setBufferTime(1500); }), "");
    EXPECT_EQ(mixerClass()->bufferTime(), 1500);

    // The global transform reaches the player the mix asks, in whole
    // percent, and reads back.
    auto* transform = static_cast<SoundTransformObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SoundTransform)));
    transform->setVolume(0.504);
    transform->setLeftToRight(1);
    EXPECT_EQ(error([&] { mixerClass()->setSoundTransform(transform); }), "");
    EXPECT_EQ(seams().player.global.volume, 50);
    EXPECT_EQ(seams().player.global.rl, 100);
    auto* back = static_cast<SoundTransformObject*>(mixerClass()->soundTransform());
    EXPECT_DOUBLE_EQ(back->volume(), 0.5);
    EXPECT_DOUBLE_EQ(back->leftToRight(), 1);
    EXPECT_DOUBLE_EQ(back->rightToLeft(), 0);

    // The caller's own sounds are within its reach, and stopAll stops them.
    SoundChannelObject* channel = play(tone);
    ASSERT_NE(seams().mix.channels(), nullptr);
    EXPECT_EQ(mixerClass()->areSoundsInaccessible(), 0);
    // A sound whose source's server did not grant reading its samples
    // refuses the spectrum (#2123); granted, it does not.
    auto record = std::make_shared<media::SampleAccessRecord>("rtmp://media.example/app");
    seams().mix.channels()->sampleAccess = record;
    EXPECT_EQ(error([&] { mixerClass()->computeSpectrum(out, 0, 0); }),
              "SecurityError 2123: 2123:SoundMixer.computeSpectrum");
    record->setGranted(true);
    EXPECT_EQ(error([&] { mixerClass()->computeSpectrum(out, 0, 0); }), "");
    mixerClass()->stopAll();
    EXPECT_EQ(seams().mix.channels(), nullptr);
    channel->stop();
  });
}

// Code that may not reach the stage's owner changes neither the buffer time
// nor the global transform: SecurityError #2070 naming the caller.
TEST_F(SoundMixerTest, TheStageOwnersSettingsRefuseOtherCode) {
  root.scriptContext = security().remote(0);
  inCore([&] {
    const std::string refusal = std::string("SecurityError 2070: 2070:") + security().remote(1)->urlText();
    {
      test::RunningCode own(core, nullptr, security().remote(0), domainEnv);
      EXPECT_EQ(error([&] { mixerClass()->setBufferTime(1200); }), "");
    }
    test::RunningCode other(core, nullptr, security().remote(1), domainEnv);
    auto* transform = static_cast<SoundTransformObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SoundTransform)));
    transform->setVolume(0.25);
    EXPECT_EQ(error([&] { mixerClass()->setBufferTime(3000); }), refusal);
    EXPECT_EQ(error([&] { mixerClass()->setSoundTransform(transform); }), refusal);
    EXPECT_EQ(mixerClass()->bufferTime(), 1200);
    EXPECT_EQ(seams().player.global.volume, 100);
    // Reading them is anyone's.
    EXPECT_EQ(error([&] { mixerClass()->soundTransform(); }), "");
  });
}

}  // namespace
}  // namespace velmora
