// MovieClip's natives on a movie the movie writer made: two scenes ("Scene
// 1" frames 1-3, "Scene 2" frames 4-6) with labels in the scene table and
// as FrameLabel tags, and a three-frame sprite with a label of its own and
// no scene table. Navigation by scene, label and number with its errors,
// the frame-script goto deferred while a script runs, the queued-scripts
// pass by version, and framesLoaded of a root that is still streaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "binding/display/tests/WrittenMovieFixture.h"
#include "player/movie/ScriptThread.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::test {
namespace {

namespace mw = moviewriter;

// Writes a small movie in memory, loads it and drives MovieClip's natives on its root or on its
// sprite, then checks the timeline's own state beside what script sees. Two ways of counting meet
// here: the timeline, the scene table and addFrameScript count frames from 0 over the whole
// timeline, while gotos and currentFrame count from 1 within a scene. Frame scripts write to a
// journal, which shows whether and in what order they ran.
constexpr uint16_t kSpriteId = 1;

// Six frames in two scenes; labels "intro" (frame 1), "two" (3), "2.5" (4).
std::vector<uint8_t> scenesMovie(uint8_t version = 10) {
  mw::Movie m(version, mw::Rect{0, 4000, 0, 4000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  // The numbers are timeline indexes from 0: Scene 2 starts at index 3, the fourth frame. The
  // label table counts the same way, so "two" sits on the first frame of Scene 2.
  const mw::SceneEntry scenes[] = {{0, "Scene 1"}, {3, "Scene 2"}};
  const mw::SceneEntry labels[] = {{1, "intro"}, {3, "two"}, {4, "2.5"}};
  m.add(mw::defineSceneAndFrameLabelData(scenes, labels));
  mw::Timeline sprite;
  sprite.showFrame();
  // A label tag belongs to the frame that the next showFrame closes, so "inner" names the sprite's
  // second frame, index 1.
  sprite.add(mw::frameLabel("inner"));
  sprite.showFrame();
  sprite.showFrame();
  EXPECT_EQ(m.defineSprite(sprite, kSpriteId), kSpriteId);
  m.showFrame();
  // The showFrame above closed index 0; these five close indexes 1 to 5. The labels must land
  // where the table puts them: "intro" on 1, "two" on 3, "2.5" on 4.
  for (const char* label : {"intro", "", "two", "2.5", ""}) {
    if (*label) m.add(mw::frameLabel(label));
    m.showFrame();
  }
  return m.fws();
}

class MovieClipTest : public WrittenMovieTest {
 protected:
  Atom number(double value) { return core->doubleToAtom(value); }
  Atom string(const char* text) { return str(text)->asAtom(); }
  std::string sceneName(MovieClipObject* clip) {
    return text(atomToString(core, top->getPublicProperty(clip->currentScene()->asAtom(), "name")));
  }
  // The frame script that records its frame, then runs body.
  ScriptObject* script(std::vector<std::string>* journal, std::string name,
                       std::function<void()> body = nullptr) {
    // The name and body are copied into the function, but the journal is held by pointer and must
    // outlive the clip's use of the script. The name is recorded before body runs, so the journal
    // shows the order of entry.
    return function([journal, name, body](int32_t, Atom*) {
      journal->push_back(name);
      if (body) body();
      return kUndefinedAtom;
    });
  }
};

TEST_F(MovieClipTest, NavigatesByFrameLabelAndSceneOverTheSceneTable) {
  load(scenesMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    player::ScriptThread* t = movie.get();
    ASSERT_TRUE(movie->sceneLabels);
    EXPECT_EQ(clip->totalFrames(), 6);
    EXPECT_EQ(clip->framesLoaded(), 6);
    const struct {
      const char* what;
      Atom frame;
      const char* scene;
      int32_t index;  // the timeline's frame after the goto
      int32_t shown;  // currentFrame
      const char* sceneName;
    } cases[] = {
        {"frame 1 of Scene 2", core->intToAtom(1), "Scene 2", 3, 1, "Scene 2"},
        {"a label of the current scene", string("2.5"), nullptr, 4, 2, "Scene 2"},
        {"the Number 2.5 is that label", number(2.5), nullptr, 4, 2, "Scene 2"},
        {"the String 3 is frame 3", string("3"), "Scene 1", 2, 3, "Scene 1"},
        {"frame 0 stands before the scene", core->intToAtom(0), "Scene 1", 0, 1, "Scene 1"},
        {"3.0 as a Number is frame 3", number(3.0), nullptr, 2, 3, "Scene 1"},
        {"a frame past the scene runs into the next", core->intToAtom(5), "Scene 1", 4, 2, "Scene 2"},
        {"past the timeline's end the seek stops on the last frame", string("7"), "Scene 2", 5, 3, "Scene 2"},
    };
    // The cases depend on their order: a null scene means the scene the previous case ended in.
    // The index is the scene's start plus the frame minus 1: frame 5 of Scene 1 gives 0 + 5 - 1 =
    // 4, which shows as frame 2 of Scene 2. Frame 7 of Scene 2 would be 3 + 7 - 1 = 9 and is held
    // at 5.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      clip->gotoAndStop(c.frame, c.scene ? str(c.scene) : nullptr);
      EXPECT_EQ(t->currentFrame, c.index);
      EXPECT_EQ(clip->currentFrame(), c.shown);
      EXPECT_EQ(sceneName(clip), c.sceneName);
      EXPECT_FALSE(t->flags & player::ScriptThread::kPlaying);
    }
    // Labels: the last at or before the frame, of any scene; exactly on it.
    clip->gotoAndStop(core->intToAtom(3), str("Scene 1"));
    // Frame 3 of Scene 1 is index 2. It has no label of its own, so currentLabel looks back to
    // "intro" on index 1 while currentFrameLabel is null.
    EXPECT_EQ(text(clip->currentLabel()), "intro");
    EXPECT_EQ(text(clip->currentFrameLabel()), "(null)");
    clip->gotoAndPlay(string("two"), str("Scene 2"));
    EXPECT_EQ(text(clip->currentFrameLabel()), "two");
    EXPECT_TRUE(t->flags & player::ScriptThread::kPlaying);
    // Compares String pointers, not text: the label must be the very object that str returns.
    EXPECT_EQ(clip->currentLabel(), str("two")) << "interned";
  });
}

TEST_F(MovieClipTest, RefusedGotosChangeNothing) {
  load(scenesMovie());
  inCore([&] {
    MovieClipObject* clip = nullptr;
    EXPECT_EQ(error([&] { clip = rootClip(); }), "");
    // Starts from index 3 + 2 - 1 = 4, the position that must survive the refusals below.
    EXPECT_EQ(error([&] { clip->gotoAndStop(core->intToAtom(2), str("Scene 2")); }), "");
    const struct {
      Atom frame;
      const char* scene;
      const char* expected;
    } cases[] = {
        {string("intro"), nullptr, "ArgumentError 2109: 2109:intro|Scene 2|"},
        {string("missing"), "Scene 1", "ArgumentError 2109: 2109:missing|Scene 1|"},
        {core->intToAtom(1), "scene 2", "ArgumentError 2108: 2108:scene 2||"},
    };
    // "intro" does exist, but in Scene 1; without a scene name the search covers just the current
    // Scene 2. Scene names are compared with case, so "scene 2" is unknown.
    for (const auto& c : cases) {
      EXPECT_EQ(error([&] { clip->gotoAndStop(c.frame, c.scene ? str(c.scene) : nullptr); }), c.expected);
      EXPECT_EQ(movie->currentFrame, 4);
    }
  });
}

TEST_F(MovieClipTest, StepsAndScenesStopAtTheEnds) {
  load(scenesMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    clip->prevFrame();
    EXPECT_EQ(movie->currentFrame, 0) << "prevFrame on frame 1";
    clip->prevScene();
    EXPECT_EQ(movie->currentFrame, 0);
    EXPECT_TRUE(movie->flags & player::ScriptThread::kPlaying);
    clip->nextScene();
    EXPECT_EQ(movie->currentFrame, 3);
    // Already in the last scene, so there is no next one to enter and the clip stays on index 3.
    clip->nextScene();
    EXPECT_EQ(movie->currentFrame, 3) << "the last scene's first frame";
    // Frame 3 of the current Scene 2 is index 5, the last of the timeline, so nextFrame has
    // nowhere to go.
    clip->gotoAndStop(core->intToAtom(3), nullptr);
    clip->nextFrame();
    EXPECT_EQ(movie->currentFrame, 5) << "nextFrame on the last frame";
    EXPECT_FALSE(movie->flags & player::ScriptThread::kPlaying);
    ArrayObject* scenes = clip->scenes();
    ASSERT_EQ(scenes->getLength(), 2u);
    const Atom second = scenes->getUintProperty(1);
    EXPECT_EQ(atomToInt32(top->getPublicProperty(second, "numFrames")), 3);
    const Atom labels = top->getPublicProperty(second, "labels");
    // Has to hold before label "1" is read below. Scene 2 owns two labels, "two" on index 3 and
    // "2.5" on index 4; the latter counts as 4 - 3 + 1 = 2 within its scene.
    ASSERT_EQ(atomToInt32(top->getPublicProperty(labels, "length")), 2);
    const Atom label = top->getPublicProperty(labels, "1");
    EXPECT_EQ(text(atomToString(core, top->getPublicProperty(label, "name"))), "2.5");
    EXPECT_EQ(atomToInt32(top->getPublicProperty(label, "frame")), 2) << "counted in its scene";
  });
}

TEST_F(MovieClipTest, SpriteWithoutSceneTableFindsLabelsInItsTags) {
  load(scenesMovie());
  run([&] {
    player::SObject* kid = node();
    list->insertChildAt(rootNode, kid, 0, false);
    // The node gets the sprite's timeline before a MovieClip is put on it, so the clip has frames
    // to navigate from the start.
    player::ScriptThread* t = spriteTimeline(kSpriteId, kid);
    MovieClipObject* clip = adopt<MovieClipObject>(kid, p::cls::MovieClip);
    EXPECT_EQ(clip->framesLoaded(), 3) << "a sprite is all there";
    clip->gotoAndStop(string("inner"), nullptr);
    EXPECT_EQ(t->currentFrame, 1);
    EXPECT_EQ(text(clip->currentLabel()), "inner");
    clip->gotoAndStop(string("missing"), nullptr);
    EXPECT_EQ(t->currentFrame, 0) << "a missing label goes silently to frame 1";
    // A missing label is forgiven without a scene table, but a scene name is not: this still
    // throws.
    EXPECT_EQ(error([&] { clip->gotoAndStop(core->intToAtom(1), str("Scene 1")); }),
              "ArgumentError 2108: 2108:Scene 1||");
    EXPECT_EQ(sceneName(clip), "");
    // currentScene yields an object even here, and its labels are gathered from the sprite's own
    // tags: "inner" on index 1, reported as frame 2.
    const Atom labels = top->getPublicProperty(clip->currentScene()->asAtom(), "labels");
    ASSERT_EQ(atomToInt32(top->getPublicProperty(labels, "length")), 1);
    EXPECT_EQ(atomToInt32(top->getPublicProperty(top->getPublicProperty(labels, "0"), "frame")), 2);
    clip->gotoAndStop(core->intToAtom(3), nullptr);
    // From the last frame, nextScene returns to index 0 and plays, since the sprite has no further
    // scene.
    clip->nextScene();
    EXPECT_EQ(t->currentFrame, 0);
    EXPECT_TRUE(t->flags & player::ScriptThread::kPlaying);
  });
}

TEST_F(MovieClipTest, GotosInsideAFrameScriptMakeOneSeekOnceItReturns) {
  load(scenesMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    std::vector<std::string> journal;
    // Pairs of a timeline index from 0 and a function: 1, 4 and 5 stand for frames 2, 5 and 6. The
    // count passed to addFrameScript is that of the atoms, 6, not of the pairs.
    const Atom scripts[] = {core->intToAtom(1),
                            script(&journal, "frame 2",
                                   [&] {
                                     // While the script runs, a goto is just noted. The second one
                                     // replaces the first, and currentFrame still reads 1
                                     // afterwards.
                                     clip->gotoAndStop(core->intToAtom(5), nullptr);
                                     clip->gotoAndPlay(core->intToAtom(6), str("Scene 1"));
                                     journal.push_back("still on " + std::to_string(movie->currentFrame));
                                     // Does not cancel the noted gotoAndPlay: that takes effect
                                     // after the script returns, hence after this stop, and the
                                     // clip ends up playing.
                                     clip->stop();
                                   })
                                ->asAtom(),
                            core->intToAtom(4),
                            script(&journal, "frame 5")->asAtom(),
                            core->intToAtom(5),
                            script(&journal, "frame 6")->asAtom()};
    clip->addFrameScript(scripts, 6);
    clip->gotoAndStop(core->intToAtom(2), nullptr);
    // Version 10: the target's script, and the one its goto reached, ran
    // before the goto returned; frame 5 was never entered.
    EXPECT_EQ(journal, (std::vector<std::string>{"frame 2", "still on 1", "frame 6"}));
    EXPECT_EQ(movie->currentFrame, 5);
    EXPECT_TRUE(movie->flags & player::ScriptThread::kPlaying) << "the later request won";
    // -1 means that no goto is waiting. Both this and the in-script mark must be reset once the
    // deferred seek is done.
    EXPECT_EQ(clip->pendingFrame(), -1);
    EXPECT_FALSE(clip->inFrameScript());
  });
}

TEST_F(MovieClipTest, ThrowingFrameScriptStopsItsClipAndItsGotoStillRuns) {
  load(scenesMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    auto throwing = [&](int32_t target) {
      // target is captured by value because the parameter is gone by the time the script runs. The
      // return type is spelled out because the body has no return statement and would otherwise be
      // deduced as void.
      return function([&, target](int32_t, Atom*) -> Atom {
        if (target) clip->gotoAndStop(core->intToAtom(target), nullptr);
        top->throwRangeError(kIndexOutOfBoundsError);
      });
    };
    // Index 1 just throws, as target 0 means no goto; index 3 asks for frame 6 first and then
    // throws.
    const Atom scripts[] = {core->intToAtom(1), throwing(0)->asAtom(), core->intToAtom(3),
                            throwing(6)->asAtom()};
    clip->addFrameScript(scripts, 4);
    // Offered as uncaught to a listener that handles it.
    core->addUncaughtErrorListener();
    operations.listenerHandles = true;
    clip->gotoAndPlay(core->intToAtom(2), nullptr);
    core->removeUncaughtErrorListener();
    // Checked before the second throwing script runs, so the count covers the first error alone.
    EXPECT_EQ(operations.offers, 1);
    EXPECT_EQ(movie->currentFrame, 1);
    EXPECT_FALSE(movie->flags & player::ScriptThread::kPlaying) << "stopped by the error";
    // Lands on index 3, already in Scene 2. Its script asks for frame 6 of that scene, which lies
    // past the end, so the seek stops on index 5. The error does not discard that request.
    clip->gotoAndPlay(core->intToAtom(4), nullptr);
    EXPECT_EQ(movie->currentFrame, 5) << "the goto asked for before the error";
    EXPECT_FALSE(clip->inFrameScript());
    EXPECT_EQ(clip->pendingFrame(), -1);
  });
}

TEST_F(MovieClipTest, VersionNineRunsTheTargetsScriptAtTheNextPass) {
  load(scenesMovie(9));
  run([&] {
    MovieClipObject* clip = rootClip();
    std::vector<std::string> journal;
    const Atom scripts[] = {core->intToAtom(2), script(&journal, "frame 3")->asAtom()};
    clip->addFrameScript(scripts, 2);
    clip->gotoAndStop(core->intToAtom(3), nullptr);
    // The movie is version 9 here, and the goto has returned without running the script. It waits
    // for executeQueuedScripts, whereas in version 10 it would have run inside the goto.
    EXPECT_TRUE(journal.empty());
    core->executeQueuedScripts();
    EXPECT_EQ(journal, std::vector<std::string>{"frame 3"});
  });
}

TEST_F(MovieClipTest, AddFrameScriptCountsItsPairsAndQueuesTheCurrentFrame) {
  load(scenesMovie());
  inCore([&] {
    MovieClipObject* clip = nullptr;
    EXPECT_EQ(error([&] { clip = rootClip(); }), "");
    const Atom one[] = {core->intToAtom(0)};
    // An odd number of atoms is refused; the error gives the count received and the next even one,
    // 1 and 2 here, 3 and 4 below.
    EXPECT_EQ(error([&] { clip->addFrameScript(one, 1); }), "ArgumentError 2001: 2001:1|2|");
    const Atom three[] = {core->intToAtom(0), kNullObjectAtom, core->intToAtom(1)};
    EXPECT_EQ(error([&] { clip->addFrameScript(three, 3); }), "ArgumentError 2001: 2001:3|4|");
    std::vector<std::string> journal;
    EXPECT_EQ(error([&] {
                // The three pairs cover a script for the current frame, a negative index, which is
                // dropped without an error, and a null function, which leaves frame 3 without a
                // script.
                const Atom pairs[] = {core->intToAtom(0),  script(&journal, "frame 1")->asAtom(),
                                      core->intToAtom(-1), script(&journal, "never")->asAtom(),
                                      core->intToAtom(2),  kNullObjectAtom};
                clip->addFrameScript(pairs, 6);
                EXPECT_TRUE(clip->hasFrameScriptForCurrentFrame());
                EXPECT_FALSE(clip->hasFrameScript(-1));
                EXPECT_FALSE(clip->hasFrameScript(2)) << "null disables";
                // No goto took place: adding a script for the frame the clip stands on is enough
                // to queue it for this pass.
                core->executeQueuedScripts();
              }),
              "");
    EXPECT_EQ(journal, std::vector<std::string>{"frame 1"});
  });
}

TEST_F(MovieClipTest, FramesLoadedOfAStreamingRootGrowsToTotalFrames) {
  const std::vector<uint8_t> bytes = scenesMovie();
  // Hands over just the first 40 bytes, too few for a finished frame, so the count starts at 0.
  load(bytes, 40);
  run([&] {
    MovieClipObject* clip = rootClip();
    std::vector<int32_t> seen{clip->framesLoaded()};
    // Seven bytes at a time can split a tag between two pushes, and the last push takes what
    // remains.
    for (size_t at = 40; at < bytes.size(); at += 7) {
      const size_t chunk = std::min<size_t>(7, bytes.size() - at);
      movie->pushData(bytes.data() + at, int32_t(chunk));
      // Records a count just when it differs from the previous one, so neighbours are never equal
      // and the sorted check below means strictly growing.
      if (clip->framesLoaded() != seen.back()) seen.push_back(clip->framesLoaded());
    }
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 6);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // More than two entries means that at least one count between 0 and 6 was seen, not a single
    // jump at the end.
    EXPECT_GT(seen.size(), 2u) << "it grew frame by frame";
  });
}

TEST_F(MovieClipTest, ClassicFlagsLiveOnTheTimelinesScriptObject) {
  load(scenesMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    EXPECT_TRUE(clip->enabled());
    EXPECT_FALSE(clip->trackAsMenu());
    clip->setEnabled(false);
    clip->setTrackAsMenu(true);
    EXPECT_FALSE(clip->enabled());
    EXPECT_TRUE(clip->trackAsMenu());
    // The setter's write is found under the root's core object and the property name; at() would
    // throw if nothing had been written there.
    EXPECT_FALSE(seams().flags.at({rootNode, "enabled"}));
  });
}

}  // namespace
}  // namespace velmora::test
