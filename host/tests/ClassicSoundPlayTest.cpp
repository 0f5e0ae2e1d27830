// The classic Sound natives (ASnative 500) on the assembled player: sounds
// exported by the movie attached by name (an unknown name keeps the sound
// before), started into the process's mix and stopped by name and all at
// once; a Sound made for a clip reads and writes the clip's own transform
// (pan -30 as ll 100, lr 0, rr 70, rl 0) and answers nothing once the clip
// is gone; a Sound without target the player's global volume. "Sounds
// inaccessible" answers true for a playing sound of another origin than
// the current context's, false for its own. A Sound
// playing an ffmpeg-made MP3 reads its position advancing as the mix plays
// it, up to the duration and no further, and hears "onSoundComplete" once
// at the end; a stopped one, or one collected while it plays, hears none.
// A Sound that loads an MP3 file from the loopback load server, as an
// event sound and streamed, with the policy check, fills a private level
// of its own and hears "onLoad" with true once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/BodyRef.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicSoundRecord.h"
#include "classic/natives/SoundNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "media/mix/CoreSoundMix.h"
#include "media/sound/tests/SoundScratch.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerRequests.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kSound = 500;

// Little-endian 16-bit mono PCM at 22,050 Hz (format 0x3A) of the length.
std::vector<uint8_t> tone(uint32_t samples) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < samples; ++i) {
    const auto value = uint16_t(int16_t(6000 * std::sin(i * 0.05)));
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
  }
  return bytes;
}

// "beep" (half a second) and "tone" (a second) exported; the clip "box"
// at depth 5 on frame 1, removed on frame 2.
std::vector<uint8_t> soundMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  const uint16_t beep = m.takeId(), longer = m.takeId();
  m.add(mw::defineSound(beep, 0x3A, 11025, tone(11025)));
  m.add(mw::defineSound(longer, 0x3A, 22050, tone(22050)));
  const mw::Symbol exported[] = {{beep, "beep"}, {longer, "tone"}};
  m.add(mw::exportAssets(exported));
  m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
  m.showFrame();
  m.frame().remove(5);
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicSoundPlay : public ::testing::Test {
 protected:
  virtual std::vector<uint8_t> movieBytes() { return soundMovie(); }
  void SetUp() override {
    std::string error;
    const std::vector<uint8_t> bytes = movieBytes();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(played.load(bytes, &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    if (!objectRoot) return;
    played.usePlayer([&](CorePlayer&) {
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectRoot.reset();
    });
  }
  // Runs the case inside the heap entry with the classic calls.
  void run(base::test::BodyRef body) {
    played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      calls = &paths.calls();
      core = &player;
      body();
    });
  }
  // new Sound(target...), held until the test ends.
  ScriptObject* newSound(std::vector<ScriptAtom> args = {}) {
    ScriptObject* function = calls->natives()->builtinFunction(kSound, classic::kSoundConstruct, true);
    EXPECT_NE(function, nullptr);
    ScriptObject* self = classic::newScriptObject(side->services(), 0);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    side->callEventHandler(self, nullptr, "", int32_t(args.size()), true, function);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    ScriptAtom result;
    side->pop(result);
    ScriptObject* sound = result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr;
    EXPECT_LT(objectCount, kObjectCapacity);
    ScriptAtom::assign(objects[objectCount++], result);
    ScriptAtom::setUndefined(result);
    return sound;
  }
  // The number the method answers, NaN for undefined.
  double number(ScriptObject* sound, int32_t index, std::vector<ScriptAtom> args = {}) {
    ScriptAtom result = callClassicNative(*side, kSound, index, sound, std::move(args));
    const double out = result.kind() == classic::kAtomUndefined ? std::nan("") : result.numberValue();
    ScriptAtom::setUndefined(result);
    return out;
  }
  void call(ScriptObject* sound, int32_t index, std::vector<ScriptAtom> args = {}) {
    ScriptAtom result = callClassicNative(*side, kSound, index, sound, std::move(args));
    ScriptAtom::setUndefined(result);
  }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom num(double value) { return classicNumber(*side, value); }
  // The mix's channels that are not asked to stop.
  int playing() {
    media::CoreSoundMix* mix = played.soundMix();
    int n = 0;
    for (media::CSoundChannel* c = mix ? mix->channels() : nullptr; c; c = c->next)
      if (!c->stopRequested.load()) ++n;
    return n;
  }
  // The transform of the clip at depth 5 (volume, ll, lr, rl, rr).
  std::vector<int32_t> boxTransform() {
    SObject* root = host::rootMovieNode(*core->displayList());
    for (SObject* node = root->firstChild(); node; node = node->nextSibling()) {
      if (node->depth() != 5 || !node->timeline()) continue;
      const int32_t* t = node->timeline()->soundState()->transform;
      return {t[0], t[1], t[2], t[3], t[4]};
    }
    return {};
  }

  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  classic::ClassicCalls* calls = nullptr;
  CorePlayer* core = nullptr;
  static constexpr int kObjectCapacity = 8;
  ScriptAtom objects[kObjectCapacity] = {};
  int objectCount = 0;
  std::unique_ptr<gc::GCRoot> objectRoot;
};

TEST_F(ClassicSoundPlay, ExportedSoundsAttachStartAndStopOnTheMix) {
  ASSERT_NE(played.soundMix(), nullptr);
  run([&] {
    ScriptObject* sound = newSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(std::isnan(number(sound, classic::kSoundGetDuration))) << "nothing attached";
    call(sound, classic::kSoundAttach, {text("beep")});
    EXPECT_EQ(number(sound, classic::kSoundGetDuration), 500);
    call(sound, classic::kSoundAttach, {text("nothing")});  // unknown: the beep stays
    EXPECT_EQ(number(sound, classic::kSoundGetDuration), 500);
    call(sound, classic::kSoundStart);
    EXPECT_EQ(playing(), 1);
    ScriptObject* other = newSound();
    call(other, classic::kSoundAttach, {text("TONE")});  // export names ignore case
    EXPECT_EQ(number(other, classic::kSoundGetDuration), 1000);
    call(other, classic::kSoundStart, {num(0), num(3)});
    EXPECT_EQ(playing(), 2);
    call(other, classic::kSoundStop, {text("beep")});  // only the root movie's beep
    EXPECT_EQ(playing(), 1);
    call(sound, classic::kSoundStart);
    EXPECT_EQ(playing(), 2);
    call(sound, classic::kSoundStop);  // no name, no target: every sound
    EXPECT_EQ(playing(), 0);
  });
}

// "Sounds inaccessible" asks the mix for the player's current context: a
// playing sound of content of another origin is out of its reach, its own
// content's is not.
TEST_F(ClassicSoundPlay, SoundsInaccessibleAnswersForTheCurrentContext) {
  std::unique_ptr<TestSecurityContexts> contexts;
  played.usePlayer([&](CorePlayer& player) { contexts = std::make_unique<TestSecurityContexts>(player); });
  run([&] {
    core->setCurrentContext(contexts->remote(0));
    ScriptObject* sound = newSound();
    call(sound, classic::kSoundAttach, {text("tone")});
    call(sound, classic::kSoundStart);
    media::CoreSoundMix* mix = played.soundMix();
    ASSERT_EQ(playing(), 1);
    const struct {
      const char* owner;
      SecurityContext* context;
      bool inaccessible;
    } rows[] = {{"another origin", contexts->remote(1), true}, {"its own", contexts->remote(0), false}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.owner);
      {
        platform::CriticalSectionScope lock(mix->soundLock());
        mix->channels()->owner = row.context;
      }
      ScriptAtom result = callClassicNative(*side, kSound, classic::kSoundsInaccessible, sound, {});
      EXPECT_EQ(result.m_data, row.inaccessible ? classic::kAtomTrue : classic::kAtomFalse);
      ScriptAtom::setUndefined(result);
    }
    call(sound, classic::kSoundStop);
    core->setCurrentContext(nullptr);
  });
  played.usePlayer([&](CorePlayer&) { contexts.reset(); });
}

TEST_F(ClassicSoundPlay, ASoundOfAClipUsesItsTransformUntilTheClipGoes) {
  ScriptObject* ofBox = nullptr;
  ScriptObject* global = nullptr;
  run([&] {
    ofBox = newSound({text("box")});
    global = newSound();
    call(ofBox, classic::kSoundSetPan, {num(-30)});
    EXPECT_EQ(boxTransform(), (std::vector<int32_t>{100, 100, 0, 0, 70}));
    EXPECT_EQ(number(ofBox, classic::kSoundGetPan), -30);
    call(ofBox, classic::kSoundSetVolume, {num(40)});
    EXPECT_EQ(number(ofBox, classic::kSoundGetVolume), 40);
    EXPECT_EQ(number(global, classic::kSoundGetVolume), 100);
    call(global, classic::kSoundSetVolume, {num(70)});
    EXPECT_EQ(number(newSound(), classic::kSoundGetVolume), 70);
    EXPECT_EQ(boxTransform()[0], 40);
  });
  ASSERT_TRUE(played.playFrame());  // frame 2 removes the clip
  run([&] {
    EXPECT_TRUE(boxTransform().empty());
    for (int32_t index : {classic::kSoundGetVolume, classic::kSoundGetPan, classic::kSoundGetTransform})
      EXPECT_TRUE(std::isnan(number(ofBox, index))) << index;
    EXPECT_EQ(number(global, classic::kSoundGetVolume), 70);
  });
}

// What the Sounds' "onSoundComplete" handlers heard: each call's Sound
// and its sound word (44,100 Hz frames) at the call.
struct Completion {
  ScriptObject* sound;
  uint32_t word;
};
std::vector<Completion>* g_completions = nullptr;

void recordCompletion(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  ScriptObject* sound =
      call->thisValue.kind() == classic::kAtomObject ? classic::objectOfAtom(call->thisValue) : nullptr;
  if (g_completions) g_completions->push_back({sound, sound ? sound->soundHandle() : 0});
}

// The movie of one exported MP3 event sound, "song": 0.4 s of a 44.1 kHz
// tone made by ffmpeg (libmp3lame), its sample count mpg123's decoding of
// it; the movie runs for 60 frames at 12 a second.
class ClassicSoundCompletion : public ClassicSoundPlay {
 protected:
  std::vector<uint8_t> movieBytes() override {
    scratch.run(
        "ffmpeg -v error -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=0.4' -ac 1 "
        "-c:a libmp3lame -b:a 96k -write_xing 0 -id3v2_version 0 song.mp3");
    scratch.run("mpg123 -q -e s16 -s song.mp3 > song.raw");
    const media::test::Bytes mp3 = scratch.read("song.mp3");
    samples = uint32_t(scratch.read("song.raw").size() / 2);
    EXPECT_GT(mp3.size(), 1000u);
    EXPECT_GT(samples, 17000u);
    mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
    const uint16_t song = m.takeId();
    m.add(mw::defineSound(song, 0x2e, samples, mp3));  // MP3, 44,100 Hz, 16-bit, mono
    const mw::Symbol exported[] = {{song, "song"}};
    m.add(mw::exportAssets(exported));
    for (int i = 0; i < 60; ++i) m.showFrame();
    return m.fws();
  }
  void SetUp() override {
    g_completions = &completions;
    ClassicSoundPlay::SetUp();
  }
  void TearDown() override {
    ClassicSoundPlay::TearDown();
    g_completions = nullptr;
  }
  // Inside run: a Sound with "song" attached and the recording handler.
  ScriptObject* songSound() {
    ScriptObject* sound = newSound();
    call(sound, classic::kSoundAttach, {text("song")});
    ScriptObject* handler = classic::newScriptObject(side->services(), 0);
    handler->setNativeFunction(recordCompletion);
    ScriptAtom function = classicObjectAtom(*side, handler);
    sound->setVariableNamed("onSoundComplete", function, 0);
    ScriptAtom::setUndefined(function);
    return sound;
  }
  // Plays frames until the mix holds no channel (at most the movie's).
  void playUntilSilent() {
    for (int i = 0; i < 50 && playing() > 0; ++i) ASSERT_TRUE(played.playFrame());
    ASSERT_EQ(playing(), 0);
  }

  media::test::Scratch scratch;
  uint32_t samples = 0;
  std::vector<Completion> completions;
};

TEST_F(ClassicSoundCompletion, ThePositionAdvancesToTheDurationAndTheEndCallsOnSoundCompleteOnce) {
  ScriptObject* sound = nullptr;
  double duration = 0;
  run([&] {
    sound = songSound();
    duration = number(sound, classic::kSoundGetDuration);
    call(sound, classic::kSoundStart);
    EXPECT_EQ(number(sound, classic::kSoundGetPosition), 0);
  });
  EXPECT_EQ(duration, std::trunc(samples * 1000.0 / 44100 + 0.5));
  std::vector<double> positions;
  for (int i = 0; i < 40 && completions.empty(); ++i) {
    ASSERT_TRUE(played.playFrame());
    run([&] { positions.push_back(number(sound, classic::kSoundGetPosition)); });
  }
  ASSERT_EQ(completions.size(), 1u) << ::testing::PrintToString(positions);
  EXPECT_EQ(completions[0].sound, sound);
  EXPECT_EQ(completions[0].word, samples) << "the handler reads the position of the last sample";
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << ::testing::PrintToString(positions);
  EXPECT_TRUE(
      std::any_of(positions.begin(), positions.end(), [&](double p) { return p > 0 && p < duration; }))
      << "the position moves while the sound plays: " << ::testing::PrintToString(positions);
  EXPECT_EQ(positions.back(), duration);
  // Nothing more comes, and the position stays at the end.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(played.playFrame());
  EXPECT_EQ(completions.size(), 1u);
  run([&] { EXPECT_EQ(number(sound, classic::kSoundGetPosition), duration); });
}

TEST_F(ClassicSoundCompletion, AStoppedSoundAndACollectedOneHearNoCompletion) {
  ScriptObject* stopped = nullptr;
  run([&] {
    stopped = songSound();
    call(stopped, classic::kSoundStart);
  });
  ASSERT_TRUE(played.playFrame());
  ASSERT_TRUE(played.playFrame());
  double at = 0;
  run([&] {
    call(stopped, classic::kSoundStop);
    at = number(stopped, classic::kSoundGetPosition);
  });
  EXPECT_LT(at, std::trunc(samples * 1000.0 / 44100 + 0.5));
  playUntilSilent();
  EXPECT_TRUE(completions.empty());
  run([&] {
    EXPECT_EQ(number(stopped, classic::kSoundGetPosition), at) << "a stopped sound keeps its place";
  });

  // A Sound nothing holds but its playing channel's weak link: collected
  // before the end, it hears nothing; its channel still plays out and goes.
  run([&] {
    call(songSound(), classic::kSoundStart);
    ScriptAtom::setUndefined(objects[--objectCount]);
    EXPECT_EQ(playing(), 1);
  });
  played.usePlayer([&](CorePlayer& player) { player.collector()->collect(false); });
  playUntilSilent();
  EXPECT_TRUE(completions.empty());
}

// What the loaded Sounds' "onLoad" handlers heard: the Sound and the
// argument's truth.
struct LoadHeard {
  ScriptObject* sound;
  bool success;
};
std::vector<LoadHeard>* g_loads = nullptr;

void recordLoad(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  if (!g_loads || call->argc < 1) return;
  g_loads->push_back({classic::objectOfAtom(call->thisValue), call->player->atomToBoolean(call->args[0])});
}

// An ffmpeg-made MP3 file of 0.4 s served by the load server
// (classic_load_server.py, python3 http.server on 127.0.0.1) to Sounds of
// a remote movie's code that ask for the policy check: the decision is
// asked first (the server's policy file), its callback starts the load
// once, and the file becomes the movie of the Sound's private level,
// apart from the ordinary levels.
class ClassicSoundLoad : public ClassicSoundPlay {
 protected:
  void SetUp() override {
    g_loads = &loads;
    scratch.run(
        "ffmpeg -v error -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=0.4' -ac 1 "
        "-c:a libmp3lame -b:a 96k -write_xing 0 -id3v2_version 0 song.mp3");
    scratch.run("mpg123 -q -e s16 -s song.mp3 > song.raw");
    fileSize = scratch.read("song.mp3").size();
    samples = uint32_t(scratch.read("song.raw").size() / 2);
    ASSERT_GT(fileSize, 1000u);
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_CLASSIC_LOAD_SERVER, "plain",
                                                                    scratch.path("requests.txt"));
    ASSERT_GT(server->port(), 0);
    ClassicSoundPlay::SetUp();
    played.usePlayer([&](CorePlayer& player) { contexts = std::make_unique<TestSecurityContexts>(player); });
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer& player) {
      player.policyFileManager().clear();
      player.setCurrentContext(nullptr);
    });
    ClassicSoundPlay::TearDown();
    played.usePlayer([&](CorePlayer&) { contexts.reset(); });
    g_loads = nullptr;
  }
  // Inside run: a Sound of the remote context that hears its "onLoad",
  // with the policy check on, loading the song (streamed: a second
  // argument true; else the URL alone).
  ScriptObject* loadSong(bool streamed) {
    core->setCurrentContext(contexts->remote());
    ScriptObject* sound = newSound();
    sound->setSecurityContext(contexts->remote());
    ScriptObject* handler = classic::newScriptObject(side->services(), 0);
    handler->setNativeFunction(recordLoad);
    ScriptAtom function = classicObjectAtom(*side, handler);
    sound->setVariableNamed("onLoad", function, 0);
    ScriptAtom::setUndefined(function);
    ScriptAtom on;
    ScriptAtom::setBoolean(on, true);
    call(sound, classic::kSoundSetPolicyCheck, {on});
    std::vector<ScriptAtom> args = {text(server->url("/file/song.mp3"))};
    if (streamed) {
      ScriptAtom::setBoolean(on, true);
      args.push_back(on);
    }
    call(sound, classic::kSoundLoad, std::move(args));
    return sound;
  }
  // The request lines the server logged, in order.
  std::vector<std::string> requestLines() {
    std::ifstream in(scratch.path("requests.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("GET ", 0) == 0 || line.rfind("POST ", 0) == 0)
        out.push_back(line.substr(0, line.find(" HTTP")));
    return out;
  }
  bool tickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      played.tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  media::test::Scratch scratch;
  size_t fileSize = 0;
  uint32_t samples = 0;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  std::unique_ptr<TestSecurityContexts> contexts;
  std::vector<LoadHeard> loads;
};

TEST_F(ClassicSoundLoad, EventAndStreamedLoadsFillTheirPrivateLevelsAndHearOnLoadTrueOnce) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "event");
    loads.clear();
    std::remove(scratch.path("requests.txt").c_str());
    ScriptObject* sound = nullptr;
    run([&] { sound = loadSong(streamed); });
    ASSERT_TRUE(tickUntil([&] { return !loads.empty(); })) << ::testing::PrintToString(requestLines());
    for (int i = 0; i < 10; ++i) played.tick();
    ASSERT_EQ(loads.size(), 1u) << "onLoad comes once";
    EXPECT_EQ(loads[0].sound, sound);
    EXPECT_TRUE(loads[0].success);
    const std::vector<std::string> lines = requestLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /file/song.mp3"), 1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /crossdomain.xml"), streamed ? 0 : 1)
        << "the decision asked the policy file first (once for the server)"
        << ::testing::PrintToString(lines);
    run([&] {
      const classic::ClassicSoundRecord* record = classic::soundRecordOf(sound);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->level, streamed ? 1 : 0) << "each load takes the next private level";
      ScriptPlayer* movie = core->requests().findMovieAtLevel(record->level);
      ASSERT_NE(movie, nullptr);
      EXPECT_NE(movie, core->rootPlayer()) << "private levels are not the ordinary ones";
      EXPECT_EQ(core->rootPlayer()->nextLevel, nullptr);
      EXPECT_EQ(number(sound, classic::kSoundBytesTotal), double(fileSize));
      EXPECT_EQ(number(sound, classic::kSoundBytesLoaded), double(fileSize));
      if (!streamed) {
        // Character 1 of the private movie is the sound, as mpg123 counts it.
        EXPECT_EQ(number(sound, classic::kSoundGetDuration), std::trunc(samples * 1000.0 / 44100 + 0.5));
        call(sound, classic::kSoundStart);
        EXPECT_EQ(playing(), 1) << "the private level's sound plays on the mix";
        call(sound, classic::kSoundStop);
      }
    });
  }
}

}  // namespace
}  // namespace player::test
