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
#include "media/mix/tests/MixTestKit.h"
#include "binding/media/tests/TaggedMp3.h"
#include "library/player/playerAbc/system/MediaClasses.h"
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

TEST_F(SoundObjectTest, ATaggedMp3ArrivingInPiecesIsFoundTimedAndPlayed) {
  test::TaggedMp3 file;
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
    const auto listed = test::listedTextFrames(file.listing);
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
  test::TaggedMp3 file;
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

// The tags belong to the data's security context: code of another remote
// host is refused them.
TEST_F(SoundObjectTest, Id3IsRefusedToCodeThatMayNotReachTheData) {
  test::TaggedMp3 file;
  inCore([&] {
    SoundObject* sound = nullptr;
    {
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      sound = newSound();
      sound->appendData(file.bytes.data(), uint32_t(file.bytes.size()));
      sound->completeLoad();
      EXPECT_EQ(error([&] { top->getPublicProperty(sound->asAtom(), "id3"); }), "");
    }
    test::RunningCode other(core, nullptr, security().remote(1), domainEnv);
    EXPECT_EQ(error([&] { top->getPublicProperty(sound->asAtom(), "id3"); }).rfind("SecurityError", 0), 0u);
  });
}

// A load that reads a local file is a violation only for a requester that
// is not local, the application's or privileged, and only while local
// content is held to its sandboxes.
TEST_F(SoundObjectTest, TheLocalFileViolationTable) {
  inCore([&] {
    player::SecurityContext* remote = security().remote(0);
    player::SecurityContext* local = security().make("file:///movies/local.swf");
    const struct {
      const char* what;
      const char* requested;
      const char* url;
      player::SecurityContext* requester;
      bool enforced;
      bool violation;
    } rows[] = {
        {"a remote requester reading a local file", "file:///a.mp3", "file:///b.mp3", remote, true, true},
        {"local content not held to its sandbox", "file:///a.mp3", "file:///b.mp3", remote, false, false},
        {"a redirect away from the file", "file:///a.mp3", "http://host/b.mp3", remote, true, false},
        {"a remote request", "http://host/a.mp3", "file:///b.mp3", remote, true, false},
        {"local content", "file:///a.mp3", "file:///a.mp3", local, true, false},
        {"the application", "file:///a.mp3", "file:///a.mp3", security().application(), true, false},
        {"privileged content", "file:///a.mp3", "file:///a.mp3", security().privileged(), true, false},
        {"no requester", "file:///a.mp3", "file:///a.mp3", nullptr, true, false},
    };
    for (const auto& row : rows) {
      player::LocalSecurityEnforcement enforcement;
      enforcement.set(row.enforced);
      EXPECT_EQ(isSoundLocalFileViolation(row.requested, row.url, row.requester, &enforcement), row.violation)
          << row.what;
    }
    EXPECT_FALSE(isSoundLocalFileViolation("file:///a.mp3", "file:///a.mp3", remote, nullptr));
  });
}

// A 22,050 Hz MP3 of 2,205,000 samples lasts 100,000 ms once its count is
// known.
// A tag before the audio is stepped over whatever its version; only a tag
// of version 3 or later announces itself. While the sound loads, a movie of
// version 9 times it at the MP3's own rate (twice the length of this
// 22,050 Hz file), later movies in 44.1 kHz frames.
TEST_F(SoundObjectTest, ATagIsSkippedAndTheLoadingLengthFollowsTheMovieVersion) {
  test::TaggedMp3 file;
  struct Case {
    uint8_t tagVersion;
    int32_t movieVersion;
    int id3Events;
    double lengthFactor;
  };
  for (const Case& c : {Case{3, 10, 1, 1.0}, Case{2, 10, 0, 1.0}, Case{3, 9, 1, 2.0}}) {
    SCOPED_TRACE(std::to_string(c.tagVersion) + " in version " + std::to_string(c.movieVersion));
    media::test::Bytes bytes = file.bytes;
    bytes[3] = c.tagVersion;
    player::test::fake(player->m_state.rootMovie)->version = c.movieVersion;
    run([&] {
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      SoundObject* sound = newSound();
      int id3 = 0;
      listen(sound, "id3", &id3);
      sound->beginStreaming(1000);
      sound->appendData(bytes.data(), uint32_t(bytes.size()));
      EXPECT_EQ(id3, c.id3Events);
      EXPECT_EQ(sound->firstFrameOffset(), file.tagBytes);
      EXPECT_EQ(sound->descriptor().format, 0x2fu);
      EXPECT_DOUBLE_EQ(length(sound), file.lengthMs() * c.lengthFactor);
    });
  }
}

TEST_F(SoundObjectTest, TheLengthOfAKnownCountIsInWholeFramesOf44100Hz) {
  test::TaggedMp3 file;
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
// a load; a mix that cannot open and a full mix give no channel.
TEST_F(SoundObjectTest, ASoundWithoutDataIsRefused) {
  test::TaggedMp3 file;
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
    // A full mix: the 32 channels play (held, as a script holds them), the
    // next play gives null, no error.
    seams().mix.refuseToOpen(false);
    for (int i = 0; i < 32; ++i) {
      const Atom channel = top->callMethodWithSignature(loaded->asAtom(), "play");
      ASSERT_NE(channel, kNullObjectAtom) << i;
      pin(static_cast<ScriptObject*>(atomPtr(channel)));
    }
    EXPECT_EQ(
        error([&] { EXPECT_EQ(top->callMethodWithSignature(loaded->asAtom(), "play"), kNullObjectAtom); }),
        "");
    EXPECT_EQ(media::test::listed(seams().mix), 32);
  });
}

// A redirect to the URL another domain's movie came from (the table's
// context for that URL is the movie's, out of the running code's reach; a
// URL with no movie gets a dynamic context, which every code may reach):
// the URL reads as that domain, reduced, and whole again for code of the
// data's own domain.
TEST_F(SoundObjectTest, AUrlOutOfTheRunningCodesReachReadsReduced) {
  inCore([&] {
    SoundObject* sound = nullptr;
    auto urlText = [&] {
      const Atom url = top->getPublicProperty(sound->asAtom(), "url");
      return atomIsNull(url) ? std::string("(null)")
                             : std::string(Utf8StringCopy(atomToString(core, url)).c_str());
    };
    // The other domain's movie.
    player::SecurityContext* other = security().make("http://sounds.plumo.invalid/movie.swf");
    {
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      sound = newSound();
      EXPECT_EQ(urlText(), "(null)") << "nothing reported yet";
      ASSERT_TRUE(sound->reportUrl("http://host0.example.com/tone.mp3?a=1"));
      EXPECT_EQ(urlText(), "http://host0.example.com/tone.mp3?a=1");
      EXPECT_FALSE(sound->isURLInaccessible());
      ASSERT_TRUE(sound->reportUrl("http://sounds.plumo.invalid/movie.swf"));
      EXPECT_TRUE(sound->isURLInaccessible());
      EXPECT_EQ(urlText(), "plumo.invalid");
    }
    test::RunningCode owner(core, nullptr, other, domainEnv);
    EXPECT_FALSE(sound->isURLInaccessible());
    EXPECT_EQ(urlText(), "http://sounds.plumo.invalid/movie.swf");
  });
}

}  // namespace
}  // namespace velmora
