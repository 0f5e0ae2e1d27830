// SoundChannel on a player core over the mix's test output: the transform
// conversions, a sound played through the mix with its position and
// completion, the stop, the refusals and the transform's travel to the
// mix channel.
#include "binding/media/SoundChannelClasses.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "binding/media/SoundTransformClasses.h"
#include "binding/media/tests/SoundFixture.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CSoundChannel.h"
#include "media/mix/tests/MixTestKit.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;
using media::test::TestSound;
using test::kMono22k16;

class SoundChannelTest : public test::SoundTest {
 protected:
  void TearDown() override {
    inCore([&] {
      for (SoundChannelObject* channel : m_channels) channel->stop();
    });
    test::SoundTest::TearDown();
  }
  SoundChannelObject* newChannel() {
    auto* channel = static_cast<SoundChannelObject*>(
        pin(top->constructWithSignature(top->getClassById(p::cls::SoundChannel))));
    m_channels.push_back(channel);
    return channel;
  }
  SoundTransformObject* newTransform() {
    return static_cast<SoundTransformObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SoundTransform)));
  }
  double read(ScriptObject* o, const char* name) {
    return atomToNumber(top->getPublicProperty(o->asAtom(), name));
  }
  bool play(SoundChannelObject* channel, TestSound& sound, double startMs = 0) {
    return channel->startPlayback({channel, &sound.data, &seams()}, false, 1, startMs);
  }
  // The player's turn after the output played: each finished channel's
  // completion.
  void deliverCompletions() {
    for (media::CSoundChannel* c : seams().player.finished) SoundChannelObject::deliverCompletion(c);
    seams().player.finished.clear();
  }

 private:
  std::vector<SoundChannelObject*> m_channels;
};

TEST_F(SoundChannelTest, TransformsTravelInWholePercentWithTheCrossGainsUnswapped) {
  const struct {
    double volume, leftToRight, rightToLeft;
    int32_t xvolume, xrl, xlr;
    double backVolume;
  } cases[] = {
      {0.504, 0, 0, 50, 0, 0, 0.5},
      {-0.009, 1, 0, 0, 100, 0, 0},
      {2.5, 0, 0.3, 250, 0, 30, 2.5},
      {std::nan(""), 0, 0, 0, 0, 0, 0},
      {1e12, 0, 0, INT_MAX, 0, 0, INT_MAX / 100.0},
      {-std::numeric_limits<double>::infinity(), 0, 0, INT_MIN, 0, 0, INT_MIN / 100.0},
  };
  run([&] {
    for (const auto& c : cases) {
      SoundTransformObject* t = newTransform();
      t->setVolume(c.volume);
      t->setLeftToRight(c.leftToRight);
      t->setRightToLeft(c.rightToLeft);
      const media::SoundXform x = transformToXform(*t);
      EXPECT_EQ(x.volume, c.xvolume) << c.volume;
      EXPECT_EQ(x.rl, c.xrl) << c.volume;
      EXPECT_EQ(x.lr, c.xlr) << c.volume;
      SoundTransformObject* back = newTransform();
      xformToTransform(x, *back);
      EXPECT_EQ(back->volume(), c.backVolume) << c.volume;
      EXPECT_EQ(back->leftToRight(), c.xrl / 100.0);
      EXPECT_EQ(back->rightToLeft(), c.xlr / 100.0);
    }
  });
}

// A 22,050 Hz sound started at 1,500 ms plays through the mix: position
// counts its frames in 44.1 kHz frames from the start offset, and keeps the
// last answer after the stop; peaks read 0 on a stopped channel.
TEST_F(SoundChannelTest, PositionCountsPlayedFramesFromTheStartOffset) {
  TestSound sound = TestSound::constant(8000, 44100, kMono22k16);
  run([&] {
    SoundChannelObject* channel = newChannel();
    EXPECT_EQ(read(channel, "position"), 0);
    ASSERT_TRUE(play(channel, sound, 1500));
    media::CSoundChannel* mixChannel = channel->mixChannel();
    ASSERT_NE(mixChannel, nullptr);
    EXPECT_EQ(mixChannel->inPoint, 66150);
    for (int i = 0; i < 4; ++i) seams().mix.playBuffer();
    EXPECT_NE(seams().mix.lastQueued()[0], 0);
    const int32_t played = mixChannel->framesPlayed.load();
    EXPECT_GT(played, 0);
    EXPECT_DOUBLE_EQ(read(channel, "position"), ((played << 1) + 66150) / 44.1);
    mixChannel->framesPlayed.store(11025);
    EXPECT_DOUBLE_EQ(read(channel, "position"), 2000);
    read(channel, "leftPeak");
    EXPECT_TRUE(mixChannel->wantsPeaks.load());
    top->callMethodWithSignature(channel->asAtom(), "stop");
    EXPECT_EQ(channel->mixChannel(), nullptr);
    EXPECT_EQ(media::test::listed(seams().mix), 0);
    EXPECT_DOUBLE_EQ(read(channel, "position"), 2000);
    EXPECT_EQ(read(channel, "leftPeak"), 0);
    EXPECT_EQ(read(channel, "rightPeak"), 0);
  });
}

// A sound that plays to its end: the player's turn sends "soundComplete"
// once, and the channel still answers its position until the stop.
TEST_F(SoundChannelTest, AFinishedSoundCompletesOnceAndKeepsItsPosition) {
  TestSound sound = TestSound::constant(8000, 3000, kMono22k16);
  int completions = 0;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundChannelObject* channel = newChannel();
    channel->addEventListener(str("soundComplete"), listener([&](EventObject* e) {
                                                      ++completions;
                                                      EXPECT_EQ(e->target(), channel->asAtom());
                                                    })->asAtom(),
                              false, 0, false);
    ASSERT_TRUE(play(channel, sound));
    // The player's turn after each buffer: finished channels leave the mix.
    for (int i = 0; i < 16 && seams().player.finished.empty(); ++i) {
      seams().mix.playBuffer();
      seams().mix.reap();
    }
    ASSERT_EQ(seams().player.finished.size(), 1u);
    media::CSoundChannel* mixChannel = channel->mixChannel();
    deliverCompletions();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(mixChannel->scriptObject, nullptr);
    EXPECT_EQ(channel->mixChannel(), mixChannel);
    EXPECT_DOUBLE_EQ(read(channel, "position"), (3000 << 1) / 44.1);
    channel->stop();
    EXPECT_DOUBLE_EQ(read(channel, "position"), (3000 << 1) / 44.1);
  });
  EXPECT_EQ(completions, 1);
}

// A mix that cannot open and a full mix refuse the sound; the object
// stays idle and its sound is let go.
TEST_F(SoundChannelTest, ARefusedSoundLeavesTheChannelIdle) {
  TestSound sound = TestSound::constant(8000, 44100, kMono22k16);
  run([&] {
    seams().mix.refuseToOpen(true);
    SoundChannelObject* refused = newChannel();
    EXPECT_FALSE(play(refused, sound));
    EXPECT_EQ(refused->mixChannel(), nullptr);
    seams().mix.refuseToOpen(false);
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(play(newChannel(), sound)) << i;
    SoundChannelObject* full = newChannel();
    EXPECT_FALSE(play(full, sound));
    EXPECT_EQ(full->mixChannel(), nullptr);
    EXPECT_EQ(media::test::listed(seams().mix), 32);
  });
}

// The transform reaches the mix channel with leftToRight in `rl`, reads
// back through the channel, and a null transform is refused.
TEST_F(SoundChannelTest, TheTransformReachesTheMixChannel) {
  TestSound sound = TestSound::constant(8000, 44100, kMono22k16);
  run([&] {
    SoundChannelObject* channel = newChannel();
    ASSERT_TRUE(play(channel, sound));
    SoundTransformObject* t = newTransform();
    t->setVolume(0.5);
    t->setLeftToLeft(1);
    t->setLeftToRight(1);
    t->setRightToLeft(0.25);
    t->setRightToRight(1);
    top->setPublicProperty(channel->asAtom(), "soundTransform", t->asAtom());
    ASSERT_NE(channel->mixChannel()->transform, nullptr);
    EXPECT_EQ(*channel->mixChannel()->transform, (media::SoundXform{50, 100, 25, 100, 100}));
    auto* back =
        static_cast<ScriptObject*>(atomPtr(top->getPublicProperty(channel->asAtom(), "soundTransform")));
    EXPECT_NE(back, t);
    EXPECT_EQ(read(back, "leftToRight"), 1);
    EXPECT_EQ(read(back, "rightToLeft"), 0.25);
    EXPECT_EQ(read(back, "volume"), 0.5);
  });
  inCore([&] {
    EXPECT_EQ(
        error([&] { top->setPublicProperty(newChannel()->asAtom(), "soundTransform", kNullObjectAtom); }),
        "TypeError 2007: 2007:soundChannel");
  });
}

// A playing channel lives while it plays though no script holds it: the
// 32 channels of a full mix, each reached only through the mix, stay
// listed with their objects across full collections; once a sound
// completes or is stopped, its object is collected.
TEST_F(SoundChannelTest, APlayingChannelNoScriptHoldsLivesUntilItsSoundEnds) {
  TestSound longSound = TestSound::constant(8000, 44100, kMono22k16);
  TestSound shortSound = TestSound::constant(8000, 3000, kMono22k16);
  constexpr int kChannels = 32;
  gc::GCWeakRef* weak[kChannels] = {};
  run([&] {
    gc::GCRoot weakRoot(gc, weak, sizeof weak);
    const auto object = [&](int i) { return static_cast<SoundChannelObject*>(weak[i]->get()); };
    const auto collect = [&] {
      gc::test::clobberStack();
      gc->collect(false);
      gc->collect(false);
    };
    for (int i = 0; i < kChannels; ++i) {
      auto* channel = static_cast<SoundChannelObject*>(
          top->constructWithSignature(top->getClassById(p::cls::SoundChannel)));
      ASSERT_TRUE(play(channel, i == 0 ? shortSound : longSound)) << i;
      weak[i] = gc::GC::getWeakRef(channel);
    }
    collect();
    EXPECT_EQ(media::test::listed(seams().mix), kChannels);
    for (int i = 0; i < kChannels; ++i) {
      ASSERT_NE(object(i), nullptr) << i;
      EXPECT_EQ(object(i)->mixChannel()->scriptObject, object(i)) << i;
    }
    object(1)->stop();
    for (int i = 0; i < 16 && seams().player.finished.empty(); ++i) {
      seams().mix.playBuffer();
      seams().mix.reap();
    }
    ASSERT_EQ(seams().player.finished.size(), 1u);
    deliverCompletions();
    collect();
    EXPECT_EQ(object(0), nullptr) << "completed";
    EXPECT_EQ(object(1), nullptr) << "stopped";
    EXPECT_EQ(media::test::listed(seams().mix), kChannels - 2);
    for (int i = 2; i < kChannels; ++i) {
      ASSERT_NE(object(i), nullptr) << i;
      object(i)->stop();
    }
    collect();
    for (int i = 2; i < kChannels; ++i) EXPECT_EQ(object(i), nullptr) << i;
  });
}

}  // namespace
}  // namespace velmora
