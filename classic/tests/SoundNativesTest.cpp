// The classic Sound natives (id 500) over a sound host of the test's own:
// the pan table, the player's global volume shared by sounds without a
// target, a transform with one gain, stop without a name, a target that
// no longer resolves, the streamed start's frame and sample word, loads
// (the refused protocol's onLoad(false) during the call, a second load
// releasing the first level), and the ID3 data: files tagged by id3v2 and
// by python3-mutagen, fed in two chunks split at every offset, announce
// once and read back as the tools wrote them; ID3v1 tags of 1.0 and 1.1;
// two comment frames; tags cut at every offset and bad or huge sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "classic/natives/ClassicSoundHost.h"
#include "classic/natives/ClassicSoundRecord.h"
#include "classic/natives/SoundNatives.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "media/sound/tests/SoundScratch.h"
#include "player/util/ID3V2.h"

namespace classic::test {
namespace {

// Stands in for the player's sound side: it records stops, released levels and started loads,
// plays nothing and delivers no bytes. The tests hand file data to updateSoundId3 themselves.
struct FakeSoundHost final : ClassicSoundHost {
  // Finds no timeline for any path, so each sound made with a target name is one whose target
  // can't be resolved.
  player::ScriptThread* findTargetTimeline(const char*, player::ScriptThread*) override { return nullptr; }
  void stopAllSounds() override { ++stopAll; }
  void releasePrivateMovie(int32_t level) override { released.push_back(level); }
  // Only the `http:` prefix gives 1, the class that the load accepts. Everything else gives 7,
  // `https:` included, so test URLs must begin with `http:` to start a load.
  int32_t classifySoundUrl(const char* url) override { return std::strncmp(url, "http:", 5) == 0 ? 1 : 7; }
  // Reports a started load each time. The script object and the last flag are dropped; the URL,
  // the level and the flags are kept for the checks.
  bool startSoundLoad(const char* url, ScriptObject*, int32_t level, uint32_t flags, bool) override {
    loads.push_back({url, level, flags});
    return true;
  }
  struct Load {
    std::string url;
    int32_t level;
    uint32_t flags;
  };
  int stopAll = 0;
  std::vector<int32_t> released;
  std::vector<Load> loads;
};

struct SoundTestHost final : TestHost {
  ClassicSoundHost* sounds() override { return &sound; }
  FakeSoundHost sound;
};

// What the handlers installed on a Sound heard: each "onID3" and "onLoad"
// argument, in order.
std::vector<std::string>* g_heard = nullptr;

class SoundNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    // The natives are made over soundHost, so the sound calls of each test land in its records.
    makeNatives(soundHost);
    g_heard = &heard;
  }
  void TearDown() override {
    // Cleared first, so that a handler running while the sounds are released records nothing.
    g_heard = nullptr;
    for (ScriptObject* sound : made) releaseNative(sound);
    NativesTest::TearDown();
  }

  // new Sound(target...), with the prototype its constructor carries.
  ScriptObject* newSound(std::vector<ScriptAtom> args = {}) {
    // Made on first use and then kept, so all sounds of one test come from the same constructor
    // and share the prototype it carries.
    if (!constructor) constructor = asnative(500, kSoundConstruct, true);
    ScriptObject* sound = objectOfAtom(run(constructor, nullptr, std::move(args), true));
    // An ASSERT can't be used in a function that returns a value, so the failure is noted here and
    // the null is handed on.
    EXPECT_NE(sound, nullptr);
    if (!sound) return nullptr;
    // The reference is held until TearDown. Sounds are added in the order they are made, so
    // `made.back()` is the newest.
    gc::rcIncrement(sound);
    made.push_back(sound);
    sound->setVariableNamed("onID3", value(recorder("onID3")), 0);
    sound->setVariableNamed("onLoad", value(recorder("onLoad")), 0);
    return sound;
  }
  // A function that notes its name and first argument.
  ScriptObject* recorder(const char* name) {
    // Without captures the function can't hold its name, so the name travels as the native index
    // of the function object: 0 for onID3, 1 for onLoad.
    ScriptObject* f = native([](ScriptObject* function, void* record) {
      auto* c = static_cast<NativeCallInfo*>(record);
      const char* which = function->nativeIndex() == 0 ? "onID3" : "onLoad";
      // Both booleans have the kind kAtomFalse, and booleanValue tells them apart. An argument of
      // another kind is noted as "?", so a wrong type shows up in the comparison.
      const std::string argument =
          c->argc < 1
              ? "none"
              : (c->args[0].kind() == kAtomFalse ? (c->args[0].booleanValue() ? "true" : "false") : "?");
      if (g_heard) g_heard->push_back(std::string(which) + "(" + argument + ")");
    });
    f->setNativeIndex(std::strcmp(name, "onID3") == 0 ? 0 : 1);
    return f;
  }
  const ScriptAtom& call(ScriptObject* sound, int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(classicSoundNatives, index, value(sound), std::move(args));
  }
  double numberResult(ScriptObject* sound, int32_t index) {
    const ScriptAtom& r = call(sound, index);
    // Undefined becomes NaN, which equals no number, so an unexpected undefined fails an EXPECT_EQ
    // instead of passing as 0.
    return r.kind() == kAtomUndefined ? std::nan("") : r.numberValue();
  }
  media::SoundXform global() { return soundHost.sound.globalTransform(); }
  // A Sound whose load started (sound id 1, accessors on its prototype).
  ScriptObject* loadingSound() {
    ScriptObject* sound = newSound();
    // The URL must pass classifySoundUrl of the fake host; the load then counts as started and
    // waits for bytes that the test supplies.
    call(sound, kSoundLoad, {string("http://example.org/song.mp3")});
    return sound;
  }
  // The "id3" object's text of the name, or "<none>".
  std::string tag(ScriptObject* sound, const char* name) {
    ScriptObject* tags = objectOfAtom(call(sound, kSoundGetId3));
    // A missing id3 object and a missing name in it give different texts, so a failed check tells
    // which of the two was absent.
    if (!tags) return "<no object>";
    ScriptProperty* p = tags->findVariableNamed(name);
    return p ? text(p->value) : "<none>";
  }
  // Counts only announcements whose argument is true; an onID3 with another argument doesn't add
  // to the number.
  int announcements() const { return int(std::count(heard.begin(), heard.end(), "onID3(true)")); }

  SoundTestHost soundHost;
  ScriptObject* constructor = nullptr;
  std::vector<ScriptObject*> made;
  std::vector<std::string> heard;
};

// The pan is cut to a whole number; a positive one lowers ll, a negative one lowers rr, and NaN
// counts as 0. For 30, ll is 100 - 30 = 70. For 150, ll is -50 and the pan reads back as 50, so
// what is read follows from the gains and is not the number that was set.
TEST_F(SoundNativesTest, PanSetsTheGainsAndReadsBack) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double pan;
    int32_t ll, lr, rr, rl, readBack;
  } cases[] = {{-30, 100, 0, 70, 0, -30}, {0, 100, 0, 100, 0, 0},    {30, 70, 0, 100, 0, 30},
               {150, -50, 0, 100, 0, 50}, {kNaN, 100, 0, 100, 0, 0}, {-100.9, 100, 0, 0, 0, -100}};
  ScriptObject* sound = newSound();
  // One sound goes through all the rows, so each call must also restore the side that the previous
  // pan lowered: the row for -100.9 expects ll back at 100 after 150 left it at -50.
  for (const auto& c : cases) {
    call(sound, kSoundSetPan, {number(c.pan)});
    const media::SoundXform x = global();
    EXPECT_EQ((std::vector<int32_t>{x.ll, x.lr, x.rr, x.rl}), (std::vector<int32_t>{c.ll, c.lr, c.rr, c.rl}))
        << c.pan;
    EXPECT_EQ(numberResult(sound, kSoundGetPan), c.readBack) << c.pan;
  }
}

TEST_F(SoundNativesTest, SoundsWithoutTargetShareThePlayersVolume) {
  ScriptObject* first = newSound();
  ScriptObject* second = newSound({ScriptAtom()});  // an undefined target is none
  EXPECT_EQ(numberResult(second, kSoundGetVolume), 100);
  // The fraction is cut off, not rounded: 50.9 is stored as 50. The second sound reads the same
  // value because neither sound has a target.
  call(first, kSoundSetVolume, {number(50.9)});
  EXPECT_EQ(global().volume, 50);
  EXPECT_EQ(numberResult(second, kSoundGetVolume), 50);
  call(first, kSoundSetVolume, {number(-20)});  // stored unclamped
  EXPECT_EQ(numberResult(second, kSoundGetVolume), -20);
}

TEST_F(SoundNativesTest, ATransformWithOneGainChangesOnlyThatGain) {
  ScriptObject* sound = newSound();
  call(sound, kSoundSetVolume, {number(80)});
  ScriptObject* gains = object();
  set(gains, "lr", number(40.7));
  call(sound, kSoundSetTransform, {value(gains)});
  const media::SoundXform x = global();
  // The object names `lr` alone: 40.7 is stored as 40, and the volume of 80 set before and the
  // other three gains keep their values.
  EXPECT_EQ((std::vector<int32_t>{x.volume, x.ll, x.lr, x.rr, x.rl}),
            (std::vector<int32_t>{80, 100, 40, 100, 0}));
  ScriptObject* read = objectOfAtom(call(sound, kSoundGetTransform));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(numberOf(read, "ll"), 100);
  EXPECT_EQ(numberOf(read, "lr"), 40);
  EXPECT_EQ(numberOf(read, "rr"), 100);
  EXPECT_EQ(numberOf(read, "rl"), 0);
  call(sound, kSoundSetTransform, {number(3)});  // a number's wrapper holds no gain
  EXPECT_EQ(global().lr, 40);
}

TEST_F(SoundNativesTest, StopWithoutANameOrTargetStopsEverySound) {
  ScriptObject* sound = newSound();
  call(sound, kSoundStop);
  EXPECT_EQ(soundHost.sound.stopAll, 1);
}

// A target that was given but can't be found differs from no target. Reading gives undefined,
// setting leaves the player's volume at 100, and stop doesn't fall back to stopping all sounds.
TEST_F(SoundNativesTest, ATargetThatResolvesToNothingAnswersNothing) {
  for (const char* target : {"gone", ""}) {
    ScriptObject* sound = newSound({string(target)});
    EXPECT_EQ(call(sound, kSoundGetVolume).kind(), kAtomUndefined) << target;
    call(sound, kSoundSetVolume, {number(10)});
    EXPECT_EQ(global().volume, 100) << target;
    call(sound, kSoundStop);
    EXPECT_EQ(soundHost.sound.stopAll, 0) << target;
  }
}

// At 100 ms a frame, 2.5 seconds are 25 frames, and the start is placed at frame 24 with the word
// 2.5 * 44100 = 110250. With 10 frames loaded the start is held back to frame 9 and ten frames'
// worth of samples, 44100. Early, negative and unloaded starts all give frame 0 and word 0.
TEST(StreamedSoundStart, TheFrameAndSoundWordOfAStart) {
  const struct {
    double seconds, frameMs;
    int32_t loaded, frame;
    uint32_t word;
  } cases[] = {{2.5, 100, 26, 24, 110250},
               {2.5, 100, 10, 9, 44100},
               {0.15, 100, 26, 0, 0},
               {-4, 100, 26, 0, 0},
               {2.5, 100, 0, 0, 0}};
  for (const auto& c : cases) {
    const auto placed = streamedSoundStart(c.seconds, c.frameMs, c.loaded);
    ASSERT_TRUE(placed) << c.seconds << " " << c.loaded;
    EXPECT_EQ(placed->frame, c.frame) << c.seconds << " " << c.loaded;
    EXPECT_EQ(placed->soundWord, c.word) << c.seconds << " " << c.loaded;
  }
  // A frame time of 0 leaves no frame to compute, so the result is empty. Zero loaded frames, by
  // contrast, still give a placed start in the last row above.
  EXPECT_FALSE(streamedSoundStart(1, 0, 10));
}

TEST_F(SoundNativesTest, ARefusedProtocolCallsOnLoadFalseBeforeReturning) {
  ScriptObject* sound = newSound();
  call(sound, kSoundLoad, {string("ftp://example.org/a.mp3")});
  // Checked straight after the call with nothing run in between, so the handler must have been
  // called from inside the load.
  EXPECT_EQ(heard, std::vector<std::string>{"onLoad(false)"});
  EXPECT_TRUE(soundHost.sound.loads.empty());
}

TEST_F(SoundNativesTest, LoadingTwiceReleasesTheFirstLevelAndItsTags) {
  ScriptObject* sound = newSound();
  call(sound, kSoundLoad, {string("http://example.org/a.mp3")});
  ClassicSoundRecord* record = soundRecordOf(sound);
  ASSERT_NE(record, nullptr);
  std::vector<uint8_t> file(300, 0);
  // An ID3v1 tag fills the last 128 bytes of a file, so in 300 bytes it begins at 172.
  std::memcpy(file.data() + 172, "TAG", 3);
  // In these tests 3 goes with the whole file and 2 with a part of it that has arrived.
  updateSoundId3(*natives, sound, file, 3);
  ASSERT_TRUE(record->id3v1);
  call(sound, kSoundLoad, {string("http://example.org/b.mp3"), ScriptAtom{kAtomTrue}});
  ASSERT_EQ(soundHost.sound.loads.size(), 2u);
  EXPECT_EQ(soundHost.sound.loads[0].flags, 0x1100u);
  // The second load passes true as its second argument, and its flags differ from the first by
  // 0x800.
  EXPECT_EQ(soundHost.sound.loads[1].flags, 0x1900u);
  EXPECT_NE(soundHost.sound.loads[0].level, soundHost.sound.loads[1].level);
  // Exactly one level is released, that of the first load; the new load's level stays in use.
  EXPECT_EQ(soundHost.sound.released, std::vector<int32_t>{soundHost.sound.loads[0].level});
  // `record` was fetched before the second load and is read again here: the load resets the record
  // in place, drops the old tag and keeps the sound id.
  EXPECT_FALSE(record->id3v1);
  EXPECT_EQ(record->soundId, 1);
}

// A 128-byte ID3v1 tag: title padded with spaces, the comment and, for
// version 1.1, a zero and the track byte.
std::vector<uint8_t> id3v1Tag(bool withTrack) {
  std::vector<uint8_t> tag(128, 0);
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, "Hello                         ", 30);
  // Tab, carriage return and line feed follow the name, so the test also covers trimming of
  // whitespace other than spaces. The rest of the 30-byte field stays zero.
  std::memcpy(tag.data() + 33, "Artist\t\r\n", 9);
  std::memcpy(tag.data() + 63, "Album", 5);
  std::memcpy(tag.data() + 93, "2026", 4);
  // Fills the whole comment field, bytes 97 to 126. With a track, the zero at 125 ends the comment
  // after 125 - 97 = 28 characters and byte 126 holds the track; without one, all 30 characters
  // belong to the comment.
  std::memset(tag.data() + 97, 'c', 30);
  if (withTrack) {
    tag[125] = 0;
    tag[126] = 7;
  }
  // The genre is a plain byte, and the script reads its number as text, "17", not a genre name.
  tag[127] = 17;
  return tag;
}

TEST_F(SoundNativesTest, Id3v1TagsOfVersions1And11) {
  for (bool withTrack : {true, false}) {
    ScriptObject* sound = loadingSound();
    const std::vector<uint8_t> file = id3v1Tag(withTrack);
    heard.clear();
    updateSoundId3(*natives, sound, file, 3);  // a file of exactly 128 bytes
    EXPECT_EQ(announcements(), 1);
    EXPECT_EQ(tag(sound, "songname"), "Hello");
    EXPECT_EQ(tag(sound, "artist"), "Artist");
    EXPECT_EQ(tag(sound, "album"), "Album");
    EXPECT_EQ(tag(sound, "year"), "2026");
    EXPECT_EQ(tag(sound, "comment"), std::string(withTrack ? 28 : 30, 'c'));
    // Without the zero at 125, byte 126 is the comment's last character and must not be taken for
    // a track.
    EXPECT_EQ(tag(sound, "track"), withTrack ? "7" : "<none>");
    EXPECT_EQ(tag(sound, "genre"), "17");
    updateSoundId3(*natives, sound, file, 3);  // the same tag again: no second announcement
    EXPECT_EQ(announcements(), 1);
  }
}

// A second of a tone made by ffmpeg, tagged by id3v2 or by mutagen
// (ID3v2.3 with two comment frames), as bytes.
struct ToolTagged {
  std::vector<uint8_t> bytes;
  std::string listing;
};

ToolTagged taggedTone(media::test::Scratch& scratch, bool byMutagen) {
  // ffmpeg is told to write no ID3v2 tag, so the tag at the start of the file is the one that the
  // tagging tool adds afterwards.
  scratch.run(
      "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -ac 1 -c:a libmp3lame "
      "-b:a 32k -write_xing 0 -id3v2_version 0 -y tone.mp3");
  if (byMutagen) {
    // The texts use different encodings, to be read back alike. The two comments need different
    // descriptions, because mutagen keys comment frames by description and language, and a second
    // one with the same key would replace the first.
    scratch.run(
        "/usr/bin/python3 -c \"from mutagen.id3 import ID3, TIT2, TPE1, COMM, TXXX; t = ID3(); "
        "t.add(TIT2(encoding=1, text='Ton\\u00e9')); t.add(TPE1(encoding=3, text='Plumo')); "
        "t.add(COMM(encoding=0, lang='eng', desc='a', text='first')); "
        "t.add(COMM(encoding=0, lang='eng', desc='b', text='second')); "
        "t.add(TXXX(encoding=0, desc='mood', text='calm')); t.save('tone.mp3', v2_version=3)\"");
  } else {
    // `-2` limits id3v2 to the ID3v2 tag, so no ID3v1 tag at the end of the file can supply the
    // values instead.
    scratch.run("id3v2 -2 -t Tone -a Plumo -A 'Test Album' -y 2026 -T 7 -c 'A comment' tone.mp3");
  }
  return {scratch.read("tone.mp3"), scratch.run("id3v2 -l tone.mp3")};
}

TEST_F(SoundNativesTest, ToolTaggedFilesInTwoChunksAnnounceOnceAtEverySplit) {
  media::test::Scratch scratch;
  const ToolTagged byTool = taggedTone(scratch, false);
  ASSERT_GT(byTool.bytes.size(), 200u);
  const size_t tagEnd = size_t(player::ID3V2::declaredTagSize(byTool.bytes));
  ASSERT_GT(tagEnd, 10u);
  // Goes some bytes past the tag's end, so the split falls inside the header, inside the frames,
  // exactly at the end and in the audio behind it.
  for (size_t split = 1; split < tagEnd + 20; ++split) {
    ScriptObject* sound = loadingSound();
    heard.clear();
    const std::span<const uint8_t> all(byTool.bytes);
    updateSoundId3(*natives, sound, all.first(split), 2);
    // At most 64 bytes, so after an early split the tag may still be incomplete, while after a
    // late one it is already done. Either way the three calls together must announce once.
    updateSoundId3(*natives, sound, all.subspan(split, std::min<size_t>(all.size() - split, 64)), 2);
    // Hands over the file from its start again, so bytes already seen in the chunks must not lead
    // to a second announcement.
    updateSoundId3(*natives, sound, all, 3);
    ASSERT_EQ(announcements(), 1) << "split at " << split;
  }
  // The texts id3v2 lists, under the frame ids and the common names.
  ScriptObject* sound = made.back();
  EXPECT_NE(byTool.listing.find("TIT2 (Title/songname/content description): Tone"), std::string::npos);
  EXPECT_EQ(tag(sound, "songname"), "Tone");
  EXPECT_EQ(tag(sound, "TIT2"), "Tone");
  EXPECT_EQ(tag(sound, "artist"), "Plumo");
  EXPECT_EQ(tag(sound, "album"), "Test Album");
  EXPECT_EQ(tag(sound, "year"), "2026");
  EXPECT_EQ(tag(sound, "track"), "7");
  EXPECT_EQ(tag(sound, "comment"), "A comment");
}

TEST_F(SoundNativesTest, TwoCommentFramesMakeTheCommentArray) {
  media::test::Scratch scratch;
  const ToolTagged byMutagen = taggedTone(scratch, true);
  ScriptObject* sound = loadingSound();
  updateSoundId3(*natives, sound, byMutagen.bytes, 3);
  EXPECT_EQ(announcements(), 1);
  EXPECT_EQ(tag(sound, "songname"), "Ton\xC3\xA9");
  EXPECT_EQ(tag(sound, "artist"), "Plumo");
  // The common name gives the text of the last comment frame, while the frame id `COMM` below
  // gives an array of all of them in file order.
  EXPECT_EQ(tag(sound, "comment"), "second");
  // The frame's value is read, and its description "mood" is not part of the text.
  EXPECT_EQ(tag(sound, "TXXX"), "calm");
  ScriptObject* tags = objectOfAtom(call(sound, kSoundGetId3));
  ASSERT_NE(tags, nullptr);
  ScriptObject* comments = objectOfAtom(get(tags, "COMM"));
  ASSERT_NE(comments, nullptr);
  ASSERT_EQ(comments->getLength(), 2);
  EXPECT_EQ(text(get(comments, "0")), "first");
  EXPECT_EQ(text(get(comments, "1")), "second");
}

TEST_F(SoundNativesTest, CutBadAndHugeTagsAreCollectedWithinBounds) {
  media::test::Scratch scratch;
  const ToolTagged byTool = taggedTone(scratch, false);
  const size_t tagEnd = size_t(player::ID3V2::declaredTagSize(byTool.bytes));
  // Cut at every offset inside the tag: the buffer waits, nothing is told.
  for (size_t cut = 0; cut < tagEnd; ++cut) {
    ScriptObject* sound = loadingSound();
    heard.clear();
    updateSoundId3(*natives, sound, std::span<const uint8_t>(byTool.bytes).first(cut), 2);
    EXPECT_EQ(announcements(), 0) << cut;
    ClassicSoundRecord* record = soundRecordOf(sound);
    ASSERT_NE(record, nullptr);
    // A short cut may not be enough to start a buffer, so its absence is allowed. When there is
    // one, it must not hold more than the bytes that were handed over.
    if (record->id3v2) {
      EXPECT_LE(record->id3v2->bytes.size(), cut);
    }
    call(sound, kSoundGetId3);  // reads nothing past what arrived
  }
  struct Header {
    const char* what;
    std::vector<uint8_t> bytes;
    // Whether the header is accepted and a buffer started. The first four rows are refused on the
    // header alone; the last is accepted despite its large size.
    bool buffered;
  } headers[] = {
      {"a size byte with its high bit", {'I', 'D', '3', 3, 0, 0, 0x80, 0, 0, 1, 0, 0}, false},
      {"version 2.2", {'I', 'D', '3', 2, 0, 0, 0, 0, 0, 20, 0, 0}, false},
      {"an undefined flag", {'I', 'D', '3', 3, 0, 0x01, 0, 0, 0, 20, 0, 0}, false},
      {"256 MiB declared", {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0}, false},
      {"16 MiB declared", {'I', 'D', '3', 3, 0, 0, 0x07, 0x7F, 0x7F, 0x76, 0, 0}, true},
  };
  for (const Header& h : headers) {
    ScriptObject* sound = loadingSound();
    updateSoundId3(*natives, sound, h.bytes, 2);
    ClassicSoundRecord* record = soundRecordOf(sound);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id3v2 != nullptr, h.buffered) << h.what;
    if (record->id3v2) {
      // Each header here is 12 bytes, and that is all the buffer may hold even where 16 MiB are
      // declared: it grows with what arrives, not with what the tag claims.
      EXPECT_EQ(record->id3v2->bytes.size(), h.bytes.size()) << h.what;
    }
  }
}

}  // namespace
}  // namespace classic::test
