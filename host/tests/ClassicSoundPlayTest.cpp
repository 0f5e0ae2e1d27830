// The classic Sound natives (ASnative 500) on the assembled player: sounds
// exported by the movie attached by name (an unknown name keeps the sound
// before), started into the process's mix and stopped by name and all at
// once; a Sound made for a clip reads and writes the clip's own transform
// (pan -30 as ll 100, lr 0, rr 70, rl 0) and answers nothing once the clip
// is gone; a Sound without target the player's global volume.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/SoundNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "media/mix/CoreSoundMix.h"
#include "player/core/CorePlayer.h"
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
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(played.load(soundMovie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer&) {
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectRoot.reset();
    });
  }
  // Runs the case inside the heap entry with the classic calls.
  void run(const std::function<void()>& body) {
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

}  // namespace
}  // namespace player::test
