// Script sounds in a compiled movie on the assembled player: a Sound that
// holds an MP3 made by ffmpeg plays through the process's mix into the
// headless sink, and the player's tick raises "soundComplete" on its
// channel once the mix has finished it; a channel stopped first hears
// nothing, and the finished channel still answers its position. A Sound
// loads an MP3 tagged by id3v2 from python3's http.server on loopback: one
// "id3" event with the texts id3v2 lists, progress up to the file's size,
// the length from ffprobe's frame count; and the load's refusals. The
// constructor's load takes its loader context's buffer time and policy
// check (the policy file asked for before the sound), a null request none
// of them. A sound without data asks its "sampleData" listener and ends on
// an empty supply.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "binding/media/SoundClasses.h"
#include "binding/media/tests/TaggedMp3.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "media/sound/tests/SoundScratch.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace sound_script_play {
namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::sharedobjectplayfixtures;
using velmora::Atom;

std::vector<uint8_t> documentMovie() {
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.sharedobject.Document"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The document movie with a sound character bound to LibrarySound: half a
// second of 16-bit mono PCM at 22,050 Hz.
constexpr uint32_t kLibrarySamples = 11025;
std::vector<uint8_t> librarySoundMovie() {
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  std::vector<uint8_t> samples;
  for (uint32_t i = 0; i < kLibrarySamples; ++i) {
    const auto value = int16_t(8000 * std::sin(i * 0.1));
    samples.push_back(uint8_t(value));
    samples.push_back(uint8_t(uint16_t(value) >> 8));
  }
  // Little-endian PCM (3), 22 kHz (2), 16-bit, mono.
  m.add(mw::defineSound(1, 0x3A, kLibrarySamples, samples));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.sharedobject.Document"}, {1, "fx.sharedobject.LibrarySound"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// A quarter of a second of a 44.1 kHz tone.
media::test::Bytes shortMp3(media::test::Scratch& scratch) {
  scratch.run(
      "ffmpeg -v error -f lavfi -i sine=frequency=660:sample_rate=44100:duration=0.25 -ac 1 -c:a libmp3lame "
      "-b:a 64k -write_xing 0 tone.mp3");
  return scratch.read("tone.mp3");
}

// Inside script: a Sound holding the whole file, as a loaded one does.
Atom loadedSound(ScriptAccess& s, const media::test::Bytes& mp3) {
  const Atom sound = s.construct("plumo.media.Sound");
  auto* object = static_cast<velmora::SoundObject*>(velmora::atomPtr(sound));
  object->appendData(mp3.data(), uint32_t(mp3.size()));
  object->completeLoad();
  return sound;
}

// A finished sound is heard of at the tick its length predicts: the mix
// ends the channel in the pass that mixes its last sample (the output is
// pumped at the end of each tick) and the next tick delivers
// "soundComplete", so the tick after the one at which its length has
// played, give or take one: the sound starts with the mix's next chunk of
// 2,048 frames, 46 ms or about one tick at 24 frames a second. Never before
// its length has played.
TEST(SoundScriptPlay, AFinishedSoundCompletesAtTheTickItsLengthPredicts) {
  constexpr double kTickMs = 1000.0 / 24;
  for (const char* duration : {"0.1", "0.25", "0.75", "1.5"}) {
    SCOPED_TRACE(duration);
    media::test::Scratch scratch;
    scratch.run(std::string("ffmpeg -v error -f lavfi -i sine=frequency=660:sample_rate=44100:duration=") +
                duration + " -ac 1 -c:a libmp3lame -b:a 64k -write_xing 0 tone.mp3");
    const media::test::Bytes mp3 = scratch.read("tone.mp3");
    ASSERT_GT(mp3.size(), 400u);
    ScriptHarness run(&fx::kDescriptor, documentMovie());
    ASSERT_TRUE(run.step(1));
    double length = 0;
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      s.set(s.document(), "events", s.construct("Array"));
      const Atom played = s.call(loadedSound(s, mp3), "play");
      ASSERT_FALSE(velmora::atomIsNull(played));
      s.call(played, "addEventListener", {s.string("soundComplete"), s.get(s.document(), "record")});
      s.set(s.document(), "kept", played);
      length = velmora::atomToNumber(s.get(loadedSound(s, mp3), "length"));
    }));
    const int32_t predicted = int32_t(std::ceil(length / kTickMs)) + 1;
    int32_t heard = 0, tick = 0;
    while (heard == 0 && tick < predicted + 1) {
      ASSERT_TRUE(run.step(1));
      ++tick;
      ASSERT_TRUE(run.script([&](ScriptAccess& s) {
        heard = std::stoi(s.text(s.get(s.get(s.document(), "events"), "length")));
      }));
    }
    EXPECT_EQ(heard, 1) << "by tick " << predicted + 1 << " for " << length << " ms";
    EXPECT_GE(tick, predicted - 1) << length << " ms";
  }
}

TEST(SoundScriptPlay, AFinishedChannelHearsSoundCompleteFromTheTickAndAStoppedOneNothing) {
  media::test::Scratch scratch;
  const media::test::Bytes mp3 = shortMp3(scratch);
  ASSERT_GT(mp3.size(), 1000u);
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.step(1));
  double length = 0;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom record = s.get(s.document(), "record");
    const Atom played = s.call(loadedSound(s, mp3), "play");
    ASSERT_FALSE(velmora::atomIsNull(played)) << "the mix takes the channel";
    s.call(played, "addEventListener", {s.string("soundComplete"), record});
    const Atom stopped = s.call(loadedSound(s, mp3), "play");
    ASSERT_FALSE(velmora::atomIsNull(stopped));
    s.call(stopped, "addEventListener", {s.string("soundComplete"), record});
    s.call(stopped, "stop");
    s.set(s.document(), "kept", played);
    length = velmora::atomToNumber(s.get(loadedSound(s, mp3), "length"));
  })) << run.trace();
  ASSERT_GT(length, 200);

  int32_t heard = 0;
  for (int32_t frame = 0; frame < 48 && heard == 0; ++frame) {
    ASSERT_TRUE(run.step(1));
    ASSERT_TRUE(run.script(
        [&](ScriptAccess& s) { heard = std::stoi(s.text(s.get(s.get(s.document(), "events"), "length"))); }));
  }
  ASSERT_EQ(heard, 1) << "a quarter-second sound ends";
  for (int32_t frame = 0; frame < 12; ++frame) ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom events = s.get(s.document(), "events");
    EXPECT_EQ(s.text(s.get(events, "length")), "1") << "once, and none for the stopped channel";
    const Atom event = s.get(events, "0");
    const Atom channel = s.get(s.document(), "kept");
    EXPECT_EQ(s.text(s.get(event, "type")), "soundComplete");
    EXPECT_EQ(s.get(event, "target"), channel);
    // The finished channel answers from where the mix left it: the frames
    // the decoder gave, the file's less its start-up delay (at most two
    // MPEG frames of 1,152).
    const double position = velmora::atomToNumber(s.get(channel, "position"));
    EXPECT_GE(position, length - 2 * 1152 / 44.1);
    EXPECT_LE(position, length);
  }));
}

// A sound without data plays what its "sampleData" listener writes: the
// document's listener writes nothing, which ends the sound at its first
// request, and the finished channel hears "soundComplete".
TEST(SoundScriptPlay, AScriptSoundAsksItsListenerAndEndsOnAnEmptySupply) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom record = s.get(s.document(), "record");
    const Atom sound = s.construct("plumo.media.Sound");
    s.call(sound, "addEventListener", {s.string("sampleData"), record});
    const Atom channel = s.call(sound, "play");
    ASSERT_FALSE(velmora::atomIsNull(channel));
    s.call(channel, "addEventListener", {s.string("soundComplete"), record});
    s.set(s.document(), "kept", channel);
    const Atom events = s.get(s.document(), "events");
    ASSERT_EQ(s.text(s.get(events, "length")), "1") << "the mix asked at the channel's start";
    const Atom request = s.get(events, "0");
    EXPECT_EQ(s.text(s.get(request, "type")), "sampleData");
    EXPECT_EQ(s.text(s.get(request, "position")), "0");
  })) << run.trace();
  for (int32_t frame = 0; frame < 12; ++frame) ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom events = s.get(s.document(), "events");
    ASSERT_EQ(s.text(s.get(events, "length")), "2") << "no further request";
    EXPECT_EQ(s.text(s.get(s.get(events, "1"), "type")), "soundComplete");
  }));
}

// A movie's sound bound to a Sound subclass: constructing the class finds
// the character (the constructor's load without a request), the sound is
// complete with the character's bytes and length, plays to its end and
// hears "soundComplete"; a plain Sound finds nothing and cannot play.
TEST(SoundScriptPlay, ALibrarySoundBoundToItsClassPlaysFromConstruction) {
  ScriptHarness run(&fx::kDescriptor, librarySoundMovie());
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom sound = s.construct("fx.sharedobject.LibrarySound");
    EXPECT_EQ(s.text(s.get(sound, "bytesLoaded")), std::to_string(kLibrarySamples * 2));
    EXPECT_EQ(s.text(s.get(sound, "bytesTotal")), std::to_string(kLibrarySamples * 2));
    EXPECT_EQ(s.text(s.get(sound, "length")), "500");
    EXPECT_EQ(s.text(s.get(sound, "isBuffering")), "false");
    EXPECT_EQ(s.thrown([&] { s.call(sound, "close"); }).id, 2029) << "nothing is loading";
    const Atom channel = s.call(sound, "play");
    ASSERT_FALSE(velmora::atomIsNull(channel)) << "the mix takes the channel";
    s.call(channel, "addEventListener", {s.string("soundComplete"), s.get(s.document(), "record")});
    s.set(s.document(), "kept", channel);
    const Atom plain = s.construct("plumo.media.Sound");
    EXPECT_EQ(s.text(s.get(plain, "bytesTotal")), "0");
    EXPECT_EQ(s.thrown([&] { s.call(plain, "play"); }).id, 2068);
  })) << run.trace();
  int32_t heard = 0;
  for (int32_t frame = 0; frame < 72 && heard == 0; ++frame) {
    ASSERT_TRUE(run.step(1));
    ASSERT_TRUE(run.script(
        [&](ScriptAccess& s) { heard = std::stoi(s.text(s.get(s.get(s.document(), "events"), "length"))); }));
  }
  ASSERT_EQ(heard, 1) << "a half-second sound ends within three seconds";
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom channel = s.get(s.document(), "kept");
    EXPECT_EQ(s.get(s.get(s.get(s.document(), "events"), "0"), "target"), channel);
    EXPECT_NEAR(velmora::atomToNumber(s.get(channel, "position")), 500, 1);
  }));
}

// The types of the events the document recorded, in order.
std::vector<std::string> typesHeard(ScriptAccess& s) {
  std::vector<std::string> types;
  const Atom events = s.get(s.document(), "events");
  const int32_t count = std::stoi(s.text(s.get(events, "length")));
  for (int32_t i = 0; i < count; ++i)
    types.push_back(s.text(s.get(s.get(events, std::to_string(i).c_str()), "type")));
  return types;
}

// A new Sound whose load events the document records.
Atom listenedSound(ScriptAccess& s) {
  const Atom sound = s.construct("plumo.media.Sound");
  const Atom record = s.get(s.document(), "record");
  for (const char* type : {"open", "progress", "id3", "complete", "ioError", "securityError"})
    s.call(sound, "addEventListener", {s.string(type), record});
  return sound;
}

class SoundLoadPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.write("tone.mp3", file.bytes);
    ASSERT_GT(server.port(), 0);
    const std::string movieUrl = server.url("/movie.swf");
    run = std::make_unique<ScriptHarness>(&fx::kDescriptor, documentMovie(), Content::kRemote, nullptr,
                                          movieUrl.c_str());
    ASSERT_TRUE(run->loaded());
    ASSERT_TRUE(run->step(1));
  }
  // Plays frames until the load ends ("complete" or an error) or 20 s pass.
  std::vector<std::string> awaitLoad() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> types;
    while (std::chrono::steady_clock::now() < deadline) {
      EXPECT_TRUE(run->script([&](ScriptAccess& s) { types = typesHeard(s); }));
      for (const std::string& type : types)
        if (type == "complete" || type == "ioError" || type == "securityError") return types;
      if (!run->step(1)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return types;
  }

  // The paths the server was asked for, in order.
  std::vector<std::string> requested() {
    std::ifstream in(log);
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);) paths.push_back(line);
    return paths;
  }
  // The native sound of a script Sound.
  static velmora::SoundObject* native(Atom sound) {
    return static_cast<velmora::SoundObject*>(velmora::atomPtr(sound));
  }

  // The file on the server under another host's name (no policy file there).
  std::string otherHostUrl() { return "http://localhost:" + std::to_string(server.port()) + "/tone.mp3"; }
  // A recorded sound loads the request made in script: it hears only
  // SecurityErrorEvent errorId, reads nothing, and hears nothing later.
  void expectRefusedLoad(const std::function<Atom(ScriptAccess&)>& makeRequest, const char* errorId) {
    ASSERT_TRUE(run->script([&](ScriptAccess& s) {
      s.set(s.document(), "events", s.construct("Array"));
      const Atom request = makeRequest(s);
      const Atom sound = listenedSound(s);
      s.set(s.document(), "kept", sound);
      s.call(sound, "load", {request});
    })) << run->trace();
    EXPECT_EQ(awaitLoad(), (std::vector<std::string>{"securityError"})) << run->trace();
    ASSERT_TRUE(run->script([&](ScriptAccess& s) {
      const Atom error = s.get(s.get(s.document(), "events"), "0");
      EXPECT_EQ(s.text(s.get(error, "errorID")), errorId);
      EXPECT_EQ(s.text(s.get(s.get(s.document(), "kept"), "bytesLoaded")), "0");
    }));
    for (int32_t frame = 0; frame < 6; ++frame) ASSERT_TRUE(run->step(1));
    ASSERT_TRUE(run->script([&](ScriptAccess& s) {
      EXPECT_EQ(typesHeard(s), (std::vector<std::string>{"securityError"}))
          << "the refused stream sends nothing";
    }));
  }

  velmora::test::TaggedMp3 file;
  media::test::Scratch scratch;  // what the server serves
  const std::string log = scratch.path("requests.txt");
  platform::curl::test::LoopbackServer server{PLUMO_SOUND_SERVER, scratch.path(""), log};
  std::unique_ptr<ScriptHarness> run;
};

TEST_F(SoundLoadPlay, ATaggedMp3LoadsWithOneId3EventItsTextsProgressAndLength) {
  const std::string url = server.url("/tone.mp3");
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom sound = listenedSound(s);
    s.set(s.document(), "kept", sound);
    s.call(sound, "load", {s.construct("plumo.net.URLRequest", {s.string(url.c_str())})});
    EXPECT_EQ(s.text(s.get(sound, "url")), url);
    EXPECT_EQ(s.text(s.get(sound, "isBuffering")), "true");
  })) << run->trace();
  const std::vector<std::string> types = awaitLoad();
  ASSERT_FALSE(types.empty()) << run->trace();
  EXPECT_EQ(types.front(), "open");
  EXPECT_EQ(types.back(), "complete");
  EXPECT_EQ(std::count(types.begin(), types.end(), "id3"), 1);
  EXPECT_GT(std::count(types.begin(), types.end(), "progress"), 0);

  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom sound = s.get(s.document(), "kept");
    const std::string size = std::to_string(file.bytes.size());
    EXPECT_EQ(s.text(s.get(sound, "bytesLoaded")), size);
    EXPECT_EQ(s.text(s.get(sound, "bytesTotal")), size);
    const Atom events = s.get(s.document(), "events");
    const Atom last = s.get(events, std::to_string(types.size() - 2).c_str());
    EXPECT_EQ(s.text(s.get(last, "bytesLoaded")), size) << "the last progress";
    EXPECT_EQ(s.text(s.get(last, "bytesTotal")), size);
    EXPECT_DOUBLE_EQ(velmora::atomToNumber(s.get(sound, "length")), file.lengthMs());
    EXPECT_EQ(s.text(s.get(sound, "isBuffering")), "false");
    const Atom id3 = s.get(sound, "id3");
    const auto listed = velmora::test::listedTextFrames(file.listing);
    ASSERT_EQ(listed.size(), 5u) << file.listing;
    for (const auto& [id, value] : listed) EXPECT_EQ(s.text(s.get(id3, id.c_str())), value) << id;
    EXPECT_EQ(s.text(s.get(id3, "songName")), "Tone");
    // Loaded: a second load is out of sequence, and close has no stream.
    const Atom again = s.construct("plumo.net.URLRequest", {s.string(url.c_str())});
    EXPECT_EQ(s.thrown([&] { s.call(sound, "load", {again}); }).id, 2037);
    EXPECT_EQ(s.thrown([&] { s.call(sound, "close"); }).id, 2029);
  }));
}

// A load that asks for the policy file of another host waits for that
// check and goes on whatever it finds (the host has none).
TEST_F(SoundLoadPlay, APolicyFileCheckGoesFirstAndTheLoadFollowsWhateverItFinds) {
  const std::string other = "http://localhost:" + std::to_string(server.port()) + "/tone.mp3";
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom sound = listenedSound(s);
    s.set(s.document(), "kept", sound);
    const Atom context = s.construct("plumo.media.SoundLoaderContext", {s.number(500), velmora::kTrueAtom});
    s.call(sound, "load", {s.construct("plumo.net.URLRequest", {s.string(other.c_str())}), context});
  })) << run->trace();
  const std::vector<std::string> types = awaitLoad();
  ASSERT_FALSE(types.empty()) << run->trace();
  EXPECT_EQ(types.back(), "complete");
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    EXPECT_EQ(s.text(s.get(s.get(s.document(), "kept"), "bytesLoaded")), std::to_string(file.bytes.size()));
  }));
}

// The refusals of a load: a second load while the first streams (#2037),
// a request with a digest (#2042), a missing file (IOErrorEvent #2032), and
// headers of its own to another host without a policy file
// (SecurityErrorEvent #2170, nothing of the file read).
TEST_F(SoundLoadPlay, TheLoadsRefusalsAMissingFileAndRefusedHeaders) {
  const std::string url = server.url("/tone.mp3");
  const std::string missing = server.url("/missing.mp3");
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom loading = s.construct("plumo.media.Sound");
    s.call(loading, "load", {s.construct("plumo.net.URLRequest", {s.string(url.c_str())})});
    const ScriptAccess::Thrown twice = s.thrown(
        [&] { s.call(loading, "load", {s.construct("plumo.net.URLRequest", {s.string(url.c_str())})}); });
    EXPECT_EQ(twice.errorClass, "IllegalOperationError");
    EXPECT_EQ(twice.id, 2037);
    s.call(loading, "close");
    EXPECT_EQ(s.thrown([&] { s.call(loading, "close"); }).id, 2029) << "the stream went with the first close";

    const Atom digested = s.construct("plumo.net.URLRequest", {s.string(url.c_str())});
    s.set(digested, "digest", s.string(std::string(64, 'a').c_str()));
    const ScriptAccess::Thrown digest =
        s.thrown([&] { s.call(s.construct("plumo.media.Sound"), "load", {digested}); });
    EXPECT_EQ(digest.errorClass, "IOError");
    EXPECT_EQ(digest.id, 2042);

    const Atom sound = listenedSound(s);
    s.call(sound, "load", {s.construct("plumo.net.URLRequest", {s.string(missing.c_str())})});
  })) << run->trace();
  const std::vector<std::string> types = awaitLoad();
  ASSERT_FALSE(types.empty()) << run->trace();
  EXPECT_EQ(types.back(), "ioError");
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom events = s.get(s.document(), "events");
    const Atom error = s.get(events, std::to_string(types.size() - 1).c_str());
    EXPECT_EQ(s.text(s.get(error, "errorID")), "2032");
    EXPECT_NE(s.text(s.get(error, "text")).find(missing), std::string::npos) << s.text(s.get(error, "text"));
  }));
  expectRefusedLoad(
      [&](ScriptAccess& s) {
        const Atom request = s.construct("plumo.net.URLRequest", {s.string(otherHostUrl().c_str())});
        const Atom headers = s.construct(
            "Array", {s.construct("plumo.net.URLRequestHeader", {s.string("X-Plumo-Test"), s.string("1")})});
        s.set(request, "requestHeaders", headers);
        EXPECT_EQ(s.text(s.get(s.get(request, "requestHeaders"), "length")), "1");
        return request;
      },
      "2170");
}

// A request whose body uploads a file, to another host that serves no
// policy file: SecurityErrorEvent #2049 before anything is sent, and nothing
// of the file read.
TEST_F(SoundLoadPlay, AnUploadToAnotherHostIsRefused) {
  const std::string body =
      "--plumo\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nabc\r\n--plumo--\r\n";
  expectRefusedLoad(
      [&](ScriptAccess& s) {
        const Atom request = s.construct("plumo.net.URLRequest", {s.string(otherHostUrl().c_str())});
        s.set(request, "method", s.string("POST"));
        s.set(request, "contentType", s.string("multipart/form-data; boundary=plumo"));
        s.set(request, "data", s.string(body.c_str()));
        return request;
      },
      "2049");
}

// The constructor loads with what its loader context holds: a request with
// a context of 2,500 ms and a policy check takes both (the other host's
// policy file asked for before the sound), one without a context the
// defaults of 1,000 ms and no check; without a request the load keeps
// nothing of the context and asks the server for nothing.
TEST_F(SoundLoadPlay, TheConstructorsLoadTakesItsContextAndANullRequestKeepsNothing) {
  const std::string other = otherHostUrl();
  const std::string same = server.url("/tone.mp3");
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    const Atom context = s.construct("plumo.media.SoundLoaderContext", {s.number(2500), velmora::kTrueAtom});
    const Atom unrequested = s.construct("plumo.media.Sound", {velmora::kNullObjectAtom, context});
    EXPECT_EQ(native(unrequested)->urlStream(), nullptr);
    EXPECT_EQ(native(unrequested)->bufferTime(), 1000);
    EXPECT_FALSE(native(unrequested)->checksPolicyFile());
    EXPECT_EQ(s.text(s.get(unrequested, "url")), "null");

    const Atom plain =
        s.construct("plumo.media.Sound", {s.construct("plumo.net.URLRequest", {s.string(same.c_str())})});
    EXPECT_NE(native(plain)->urlStream(), nullptr);
    EXPECT_EQ(native(plain)->bufferTime(), 1000);
    EXPECT_FALSE(native(plain)->checksPolicyFile());
    s.call(plain, "close");

    const Atom checked = s.construct(
        "plumo.media.Sound", {s.construct("plumo.net.URLRequest", {s.string(other.c_str())}), context});
    EXPECT_EQ(native(checked)->bufferTime(), 2500);
    EXPECT_TRUE(native(checked)->checksPolicyFile());
    // A later change of the context reaches no load already started.
    s.set(context, "bufferTime", s.number(10));
    EXPECT_EQ(native(checked)->bufferTime(), 2500);
    const Atom record = s.get(s.document(), "record");
    for (const char* type : {"complete", "ioError", "securityError"})
      s.call(checked, "addEventListener", {s.string(type), record});
    s.set(s.document(), "kept", checked);
  })) << run->trace();
  EXPECT_EQ(awaitLoad(), (std::vector<std::string>{"complete"})) << run->trace();
  const std::vector<std::string> paths = requested();
  const auto policy = std::find(paths.begin(), paths.end(), "/crossdomain.xml");
  ASSERT_NE(policy, paths.end()) << ::testing::PrintToString(paths);
  EXPECT_EQ(std::find(paths.begin(), policy, "/tone.mp3"), policy)
      << "the policy file is asked for first: " << ::testing::PrintToString(paths);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/tone.mp3"), 1) << ::testing::PrintToString(paths);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/crossdomain.xml"), 1);
}

}  // namespace
}  // namespace sound_script_play
}  // namespace player::test
