// Sound on a player core over the mix's test output: an MP3 file made by
// ffmpeg's libmp3lame and tagged by id3v2 arrives in pieces (the tag
// skipped with one "id3" event, the format found at the first frame, the
// length from the frames against ffprobe's count and mutagen's tag size),
// plays through the mix, and the refusals of a sound without data.
#include "binding/media/SoundClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
    scratch.run("id3v2 -2 -t Tone -a Plumo -A 'Test Album' -y 2026 -T 7 -c 'A comment' tone.mp3");
    listing = scratch.run("id3v2 -l tone.mp3");
    bytes = scratch.read("tone.mp3");
    frames = std::stoi(scratch.run(
        "ffprobe -v error -count_packets -select_streams a -show_entries stream=nb_read_packets -of csv=p=0 "
        "tone.mp3"));
    tagBytes = std::stoi(
        scratch.run("/usr/bin/python3 -c \"import mutagen.id3; print(mutagen.id3.ID3('tone.mp3').size)\""));
  }
  media::test::Scratch scratch;
  media::test::Bytes bytes;
  std::string listing;  // id3v2's list of the tag's frames
  int frames = 0;
  int tagBytes = 0;
};

// The text frames id3v2 lists ("TIT2 (Title...): Tone"), by identifier.
std::vector<std::pair<std::string, std::string>> listedTextFrames(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> frames;
  size_t at = 0;
  while (at < listing.size()) {
    const size_t end = std::min(listing.find('\n', at), listing.size());
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find("): ");
    if (line.size() > 5 && line[0] == 'T' && line[4] == ' ' && colon != std::string::npos)
      frames.emplace_back(line.substr(0, 4), line.substr(colon + 3));
  }
  return frames;
}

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

    // The tag's texts as id3v2 lists them, under their identifiers and the
    // mapped names.
    ScriptObject* info = static_cast<ScriptObject*>(atomPtr(top->getPublicProperty(sound->asAtom(), "id3")));
    auto text = [&](const char* name) {
      return test::text(atomToString(core, top->getPublicProperty(info->asAtom(), name)));
    };
    const auto listed = listedTextFrames(file.listing);
    ASSERT_EQ(listed.size(), 5u) << file.listing;
    for (const auto& [id, value] : listed) EXPECT_EQ(text(id.c_str()), value) << id;
    EXPECT_EQ(text("songName"), "Tone");
    EXPECT_EQ(text("artist"), "Plumo");
    EXPECT_EQ(text("album"), "Test Album");
    EXPECT_EQ(text("year"), "2026");
    EXPECT_EQ(text("track"), "7");
    EXPECT_EQ(text("comment"), "A comment");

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

// Tags made by hand before the file's audio: the frames the walk reads, and
// those it skips or stops at.
TEST_F(SoundObjectTest, TheId3TableReadsTextFramesAndSkipsTheRest) {
  TaggedMp3 file;
  using Bytes = media::test::Bytes;
  auto frame = [](const char* id, uint16_t flags, Bytes body) {
    Bytes out(id, id + 4);
    const uint32_t n = uint32_t(body.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n),
                           uint8_t(flags >> 8), uint8_t(flags)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  auto tag = [](uint8_t major, std::vector<Bytes> frames) {
    Bytes body;
    for (const Bytes& f : frames) body.insert(body.end(), f.begin(), f.end());
    const uint32_t n = uint32_t(body.size());
    Bytes out = {'I',
                 'D',
                 '3',
                 major,
                 0,
                 0,
                 uint8_t(n >> 21 & 0x7f),
                 uint8_t(n >> 14 & 0x7f),
                 uint8_t(n >> 7 & 0x7f),
                 uint8_t(n & 0x7f)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  const struct {
    const char* what;
    Bytes tag;
    const char* property;
    const char* expected;  // null: absent
  } cases[] = {
      {"UTF-16 with its mark", tag(3, {frame("TIT2", 0, {1, 0xff, 0xfe, 'A', 0})}), "songName", "A"},
      {"UTF-8, trailing spaces", tag(4, {frame("TPE1", 0, {3, 'B', ' ', ' '})}), "TPE1", "B"},
      {"user text after its description", tag(3, {frame("TXXX", 0, {0, 'x', 0, 'y'})}), "TXXX", "y"},
      {"encrypted, skipped", tag(3, {frame("TIT2", 0x0040, {0, 'E'}), frame("TALB", 0, {0, 'C'})}),
       "songName", nullptr},
      {"the frame after the encrypted one",
       tag(3, {frame("TIT2", 0x0040, {0, 'E'}), frame("TALB", 0, {0, 'C'})}), "album", "C"},
      {"version 2.2 reads no frames", tag(2, {frame("TIT2", 0, {0, 'D'})}), "TIT2", nullptr},
  };
  for (const auto& c : cases) {
    run([&] {
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      SoundObject* sound = newSound();
      sound->beginStreaming(1000);
      Bytes bytes = c.tag;
      bytes.insert(bytes.end(), file.bytes.begin() + file.tagBytes, file.bytes.end());
      sound->appendData(bytes.data(), uint32_t(bytes.size()));
      sound->completeLoad();
      EXPECT_EQ(sound->firstFrameOffset(), int32_t(c.tag.size())) << c.what;
      auto* info = static_cast<ScriptObject*>(atomPtr(top->getPublicProperty(sound->asAtom(), "id3")));
      const Atom value = top->getPublicProperty(info->asAtom(), c.property);
      if (!c.expected) {
        EXPECT_TRUE(atomIsUndefined(value) || atomIsNull(value)) << c.what;
        return;
      }
      EXPECT_EQ(test::text(atomToString(core, value)), c.expected) << c.what;
    });
  }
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
