// Script sounds in a compiled movie on the assembled player: a Sound that
// holds an MP3 made by ffmpeg plays through the process's mix into the
// headless sink, and the player's tick raises "soundComplete" on its
// channel once the mix has finished it; a channel stopped first hears
// nothing, and the finished channel still answers its position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/media/SoundClasses.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "media/sound/tests/SoundScratch.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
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
  ASSERT_EQ(heard, 1) << "a quarter-second sound ends within two seconds";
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

}  // namespace
}  // namespace player::test
