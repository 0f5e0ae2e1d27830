// Sound on a player core over the mix's test output: an MP3 file made by
// ffmpeg's libmp3lame and tagged by id3v2 arrives in pieces (the tag
// skipped with one "id3" event, the format found at the first frame, the
// length from the frames against ffprobe's count and mutagen's tag size),
// plays through the mix, and the refusals of a sound without data.
#include "binding/media/SoundClasses.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/media/SoundChannelClasses.h"
#include "binding/media/tests/SoundFixture.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/sound/tests/SoundScratch.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SoundObjectTest : public test::SoundTest {
 protected:
  SoundObject* newSound() {
    return static_cast<SoundObject*>(pin(top->constructWithSignature(top->getClassById(p::cls::Sound))));
  }
  // Counts each type of event the sound sends.
  void listen(SoundObject* sound, const char* type, int* count) {
    sound->addEventListener(str(type), listener([count](EventObject*) { ++*count; })->asAtom(), false, 0,
                            false);
  }
  double length(SoundObject* sound) {
    return atomToNumber(top->getPublicProperty(sound->asAtom(), "length"));
  }
};

// Five seconds of a 22,050 Hz tone tagged with an ID3v2.3 title.
struct TaggedMp3 {
  TaggedMp3() {
    scratch.run(
        "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=5 -ac 1 -c:a libmp3lame "
        "-b:a 32k -write_xing 0 -id3v2_version 0 tone.mp3");
    scratch.run("id3v2 -2 -t Tone -a Plumo tone.mp3");
    bytes = scratch.read("tone.mp3");
    frames = std::stoi(scratch.run(
        "ffprobe -v error -count_packets -select_streams a -show_entries stream=nb_read_packets -of csv=p=0 "
        "tone.mp3"));
    tagBytes = std::stoi(
        scratch.run("/usr/bin/python3 -c \"import mutagen.id3; print(mutagen.id3.ID3('tone.mp3').size)\""));
  }
  media::test::Scratch scratch;
  media::test::Bytes bytes;
  int frames = 0;
  int tagBytes = 0;
};

TEST_F(SoundObjectTest, ATaggedMp3ArrivingInPiecesIsFoundTimedAndPlayed) {
  TaggedMp3 file;
  ASSERT_GT(file.frames, 100);
  ASSERT_GT(file.tagBytes, 10);
  int id3 = 0, complete = 0;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundObject* sound = newSound();
    listen(sound, "id3", &id3);
    listen(sound, "complete", &complete);
    EXPECT_EQ(length(sound), 0);
    sound->beginStreaming(1000);
    EXPECT_TRUE(sound->isBuffering());
    size_t at = 0;
    for (size_t piece : {size_t(7), size_t(9), size_t(500)}) {
      sound->appendData(file.bytes.data() + at, uint32_t(piece));
      at += piece;
    }
    EXPECT_EQ(id3, 1);
    EXPECT_EQ(sound->firstFrameOffset(), file.tagBytes);
    EXPECT_EQ(sound->descriptor().format, 0x2fu);
    EXPECT_EQ(sound->descriptor().data[0], 0xff);
    while (at < file.bytes.size()) {
      const size_t piece = std::min<size_t>(4000, file.bytes.size() - at);
      sound->appendData(file.bytes.data() + at, uint32_t(piece));
      at += piece;
    }
    // Well past the one-second target: buffering is over.
    EXPECT_FALSE(sound->isBuffering());
    const double frames44k = file.frames * 576.0 * 2;
    EXPECT_DOUBLE_EQ(length(sound), frames44k / 44.1);
    sound->completeLoad();
    EXPECT_EQ(id3, 1);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(sound->descriptor().sampleCount, uint32_t(frames44k));
    EXPECT_DOUBLE_EQ(length(sound), frames44k * 1000.0 / 44100.0);

    const Atom channelAtom = top->callMethodWithSignature(sound->asAtom(), "play");
    auto* channel = dynamic_cast<SoundChannelObject*>(static_cast<ScriptObject*>(atomPtr(channelAtom)));
    ASSERT_NE(channel, nullptr);
    seams().mix.startPending(&seams().player);
    for (int i = 0; i < 6; ++i) seams().mix.playBuffer();
    int loud = 0;
    for (int16_t s : seams().mix.lastQueued()) loud += s > 3000 || s < -3000;
    EXPECT_GT(loud, 100);
    channel->stop();
  });
}

// A 22,050 Hz MP3 of 2,205,000 samples lasts 100,000 ms once its count is
// known.
TEST_F(SoundObjectTest, TheLengthOfAKnownCountIsInWholeFramesOf44100Hz) {
  TaggedMp3 file;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundObject* sound = newSound();
    sound->beginStreaming(1000);
    sound->appendData(file.bytes.data(), uint32_t(file.bytes.size()));
    const_cast<media::SoundData&>(sound->descriptor()).sampleCount = 4410000;
    EXPECT_DOUBLE_EQ(length(sound), 100000);
  });
}

// A sound without data, stream or sample listener cannot play; close needs
// a load; a full mix gives no channel.
TEST_F(SoundObjectTest, ASoundWithoutDataIsRefused) {
  TaggedMp3 file;
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    SoundObject* sound = newSound();
    EXPECT_EQ(error([&] { top->callMethodWithSignature(sound->asAtom(), "play"); }),
              "ArgumentError 2068: 2068:");
    EXPECT_EQ(error([&] { top->callMethodWithSignature(sound->asAtom(), "close"); }), "IOError 2029: 2029:");
    SoundObject* loaded = newSound();
    loaded->beginStreaming(1000);
    loaded->appendData(file.bytes.data(), uint32_t(file.bytes.size()));
    loaded->completeLoad();
    seams().mix.refuseToOpen(true);
    EXPECT_EQ(
        error([&] { EXPECT_EQ(top->callMethodWithSignature(loaded->asAtom(), "play"), kNullObjectAtom); }),
        "");
  });
}

}  // namespace
}  // namespace velmora
