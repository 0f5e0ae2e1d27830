// A timeline that starts over (the root's loop, a sprite's backward
// gotoAndStop) replays its tags from its first frame and merges the objects
// it had shown back in: a sprite at the same depth keeps its node, its own
// frame and its script object, a different shape is a new node, and the
// frame drawn after the jump is the one a fresh play draws, also when the
// seek starts from a state the timeline kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/MovingSquare.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "render/raster/Canvas.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::Movie;
using Bytes = std::vector<uint8_t>;

// A sprite of `frames` frames that shows a square of the colour throughout.
uint16_t spriteOf(Movie& m, moviewriter::Rgba color, int32_t frames) {
  const uint16_t shape = defineSquare(m, color);
  moviewriter::Timeline sprite;
  sprite.place(1, shape);
  for (int32_t i = 0; i < frames; ++i) sprite.showFrame();
  return m.defineSprite(sprite);
}

struct Seen {
  SObject* node = nullptr;
  uint16_t characterId = 0;
  int32_t tx = 0;
  int32_t spriteFrame = -1;
  gc::RCObject* scriptObject = nullptr;
};

// What stands at the depth under the root movie's node (or under the node at outerDepth).
Seen seenAt(HeadlessPlayer& played, int32_t depth, int32_t outerDepth = -1) {
  Seen seen;
  played.inspectStage([&](DisplayList& list) {
    SObject* parent = host::rootMovieNode(list);
    if (outerDepth >= 0) {
      for (parent = parent->firstChild(); parent && parent->depth() != outerDepth;)
        parent = parent->nextSibling();
    }
    if (!parent) return;
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling()) {
      if (child->depth() != depth) continue;
      seen.node = child;
      seen.characterId = child->character() ? child->character()->id : 0;
      seen.tx = child->matrix().tx;
      seen.spriteFrame = child->timeline() ? child->timeline()->currentFrame : -1;
      seen.scriptObject = child->getScriptObject();
    }
  });
  return seen;
}

std::vector<uint32_t> pixels(render::Canvas& canvas, int32_t width, int32_t height) {
  std::vector<uint32_t> out(size_t(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(&out[size_t(y) * width],
                static_cast<const uint8_t*>(canvas.getBits()) + y * canvas.getRowBytes(), size_t(width) * 4);
  }
  return out;
}

void load(HeadlessPlayer& played, const Bytes& movie) {
  std::string error;
  ASSERT_TRUE(played.load(movie, &error)) << error;
}

// The root loops after three frames: depth 5 holds the same sprite
// throughout and moves to x = 20 and 40 pixels; the loop's first frame puts
// it back at 0.
Bytes movingSprite() {
  Movie m(10, {0, 2000, 0, 2000}, 24.0);
  const uint16_t sprite = spriteOf(m, {0, 0, 255, 255}, 7);
  m.frame().place(5, sprite).at(0, 0);
  m.showFrame();
  m.frame().modify(5).at(400, 0);
  m.showFrame();
  m.frame().modify(5).at(800, 0);
  m.showFrame();
  return m.fws();
}

TEST(RebuildAfterLoop, ASpriteKeepsItsNodeFrameAndScriptObjectAndFollowsTheReplay) {
  for (bool scriptTookTheMatrix : {false, true}) {
    SCOPED_TRACE(scriptTookTheMatrix ? "script took the matrix" : "timeline matrix");
    HeadlessPlayer played;
    load(played, movingSprite());
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());
    const Seen before = seenAt(played, 5);
    ASSERT_NE(before.node, nullptr);
    ASSERT_EQ(before.tx, 800);
    ASSERT_GT(before.spriteFrame, 0);
    if (scriptTookTheMatrix) {
      played.inspectStage([&](DisplayList&) { before.node->setFlags(kNotTimelineControlled); });
    }
    ASSERT_TRUE(played.playFrame());  // the loop: frame 1 again
    const Seen after = seenAt(played, 5);
    EXPECT_EQ(after.node, before.node);
    EXPECT_EQ(after.characterId, before.characterId);
    // Its own timeline went on playing: one frame further, not restarted.
    EXPECT_EQ(after.spriteFrame, before.spriteFrame + 1);
    EXPECT_EQ(after.scriptObject, before.scriptObject);
    EXPECT_EQ(after.tx, scriptTookTheMatrix ? 800 : 0);
    EXPECT_FALSE(played.quit());
  }
}

TEST(RebuildAfterLoop, WhatTheReplayPlacesDecidesIdentity) {
  const struct {
    const char* name;
    bool sprites;       // sprites of two characters, else shapes of two characters
    bool keepsOldNode;  // the old node stands after the loop
    bool takesNewMatrix;
  } cases[] = {
      {"two shapes at one depth: a new node", false, false, true},
      {"two sprites at one depth: the old sprite with the new matrix", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Movie m(10, {0, 2000, 0, 2000}, 24.0);
    const uint16_t first = c.sprites ? spriteOf(m, {255, 0, 0, 255}, 2) : defineSquare(m, {255, 0, 0, 255});
    const uint16_t second =
        c.sprites ? spriteOf(m, {0, 255, 0, 255}, 2) : defineSquare(m, {0, 255, 0, 255}, 300);
    m.frame().place(5, first).at(0, 0);
    m.showFrame();
    if (c.sprites) {
      m.frame().remove(5);
      m.frame().place(5, second).at(600, 0);
    } else {
      m.frame().replace(5, second).at(600, 0);
    }
    m.showFrame();
    HeadlessPlayer played;
    load(played, m.fws());
    ASSERT_TRUE(played.playFrame());
    ASSERT_TRUE(played.playFrame());
    const Seen before = seenAt(played, 5);
    ASSERT_EQ(before.characterId, second);
    ASSERT_TRUE(played.playFrame());
    const Seen after = seenAt(played, 5);
    ASSERT_NE(after.node, nullptr);
    EXPECT_EQ(after.node == before.node, c.keepsOldNode);
    EXPECT_EQ(after.characterId, c.keepsOldNode ? second : first);
    EXPECT_EQ(after.tx, 0);
  }
}

// The focused field of a variable is replaced by the replay's field of the
// same variable at its depth: the fresh field takes over the focus, its
// selection and its scroll.
TEST(RebuildAfterLoop, AFreshFieldOfTheFocusedVariableTakesTheFocusOver) {
  Movie m(8, {0, 4000, 0, 2000}, 24.0);
  moviewriter::EditTextDef field;
  field.bounds = {0, 3000, 0, 600};
  field.variableName = "v";
  field.text = "abcdef";
  constexpr uint16_t kFirst = 100, kSecond = 101;
  m.add(moviewriter::defineEditText(kFirst, field));
  m.add(moviewriter::defineEditText(kSecond, field));
  m.frame().place(1, kFirst);
  m.showFrame();
  m.frame().remove(1);
  m.frame().place(1, kSecond);
  m.showFrame();
  HeadlessPlayer played;
  load(played, m.fws());
  ASSERT_TRUE(played.playFrame());
  ASSERT_TRUE(played.playFrame());
  const Seen before = seenAt(played, 1);
  ASSERT_EQ(before.characterId, kSecond);
  played.inspectStage([&](DisplayList& list) {
    list.setFocus(before.node, DisplayList::kFocusByScript, false);
    before.node->props().textEditor->setSelection(1, 3, text::kSelectNoScroll);
  });
  ASSERT_TRUE(played.playFrame());  // the loop: the first field again
  const Seen after = seenAt(played, 1);
  ASSERT_NE(after.node, nullptr);
  ASSERT_EQ(after.characterId, kFirst);
  played.inspectStage([&](DisplayList& list) {
    EXPECT_EQ(list.focusObject(), after.node);
    const text::RichEdit* editor = after.node->props().textEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selection().start(), 1);
    EXPECT_EQ(editor->selection().end(), 3);
  });
  EXPECT_FALSE(played.quit());
}

// Frames 1 to 4 shuffle a sprite, shapes and a removal; the loop's frame is
// drawn as frame 1 was, pixel for pixel, and so is a sprite's backward
// gotoAndStop to its first frame.
TEST(RebuildAfterLoop, TheFrameAfterTheJumpEqualsAFreshPlay) {
  Movie m(10, {0, 2000, 0, 2000}, 24.0);
  const uint16_t sprite = spriteOf(m, {0, 0, 255, 255}, 1);
  const uint16_t red = defineSquare(m, {255, 0, 0, 255}), green = defineSquare(m, {0, 255, 0, 255}, 300);
  m.frame().place(2, red).at(0, 1000);
  m.frame().place(5, sprite).at(0, 0);
  m.showFrame();
  m.frame().modify(5).at(600, 200);
  m.frame().replace(2, green).at(200, 1200);
  m.frame().place(7, red).at(1200, 1200);
  m.showFrame();
  m.frame().remove(2);
  m.frame().modify(7).at(1400, 200);
  m.showFrame();
  m.showFrame();
  HeadlessPlayer played;
  load(played, m.fws());
  const int32_t w = played.width(), h = played.height();
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(played.playFrame());
    frames.push_back(pixels(*played.frame(), w, h));
  }
  EXPECT_NE(frames[0], frames[2]);
  EXPECT_TRUE(frames[4] == frames[0]) << "the loop's first frame";
  EXPECT_TRUE(frames[5] == frames[1]) << "the loop's second frame";
  EXPECT_TRUE(played.redrawnFrame() == frames[5]) << "incremental drawing missed a change";
}

// A sprite's own timeline jumps back with gotoAndStop: its children at the
// same depth keep their nodes and take the first frame's matrices.
TEST(RebuildAfterGoto, ASpriteJumpingBackKeepsItsChildren) {
  Movie m(10, {0, 2000, 0, 2000}, 24.0);
  const uint16_t inner = spriteOf(m, {0, 0, 255, 255}, 3);
  moviewriter::Timeline outer;
  outer.place(5, inner).at(0, 0);
  outer.showFrame();
  outer.modify(5).at(400, 0);
  outer.showFrame();
  outer.modify(5).at(800, 0);
  outer.showFrame();
  const uint16_t outerId = m.defineSprite(outer);
  m.frame().place(1, outerId);
  m.showFrame();
  HeadlessPlayer played;
  load(played, m.fws());
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());
  const Seen before = seenAt(played, 5, 1);
  ASSERT_NE(before.node, nullptr);
  ASSERT_EQ(before.tx, 800);
  played.inspectStage([&](DisplayList& list) {
    SObject* node = host::rootMovieNode(list)->firstChild();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->timeline(), nullptr);
    node->timeline()->gotoFrameAndStop(0);
    EXPECT_EQ(node->timeline()->currentFrame, 0);
    EXPECT_EQ(list.openRebuild(), nullptr);
  });
  const Seen after = seenAt(played, 5, 1);
  EXPECT_EQ(after.node, before.node);
  EXPECT_EQ(after.tx, 0);
  EXPECT_EQ(after.spriteFrame, before.spriteFrame);
  ASSERT_TRUE(played.playFrame());
  EXPECT_FALSE(played.quit());
}

// The root's gotoAndStop over a table of targets, once the timeline keeps
// states of every frame: each frame drawn equals the one playing in order
// drew, across a removal and re-placement at one depth with another shape,
// recolouring and moves, and the sprite at depth 5 keeps its node.
TEST(RebuildAfterGoto, SeeksFromKeptStatesDrawWhatPlayingInOrderDrew) {
  constexpr int32_t kFrames = 24;
  Movie m(10, {0, 2000, 0, 2000}, 24.0);
  const uint16_t sprite = spriteOf(m, {0, 0, 255, 255}, 1);
  const uint16_t red = defineSquare(m, {255, 0, 0, 255}), green = defineSquare(m, {0, 255, 0, 255}, 300);
  for (int32_t f = 0; f < kFrames; ++f) {
    moviewriter::Timeline& t = m.frame();
    for (uint16_t depth = 1; depth <= 3; ++depth) {
      const int32_t x = depth * 300 + f * 40, y = depth * 200;
      if (f == 0) {
        t.place(depth, red).at(x, y);
      } else if (depth == 2 && f % 3 == 0) {
        moviewriter::ColorTransform tint;
        tint.hasAdd = true;
        tint.add = {0, int16_t(f * 10), 0, 0};
        t.modify(depth).at(x, y).colorTransform(tint);
      } else {
        t.modify(depth).at(x, y);
      }
    }
    if (f == 0) t.place(4, red).at(0, 1400);
    if (f == 6) t.remove(4);
    if (f == 8) t.place(4, green).at(400, 1400);
    if (f == 14) {
      t.remove(4);
      t.place(4, red).at(800, 1400);
    }
    if (f == 0) {
      t.place(5, sprite).at(0, 1000);
    } else {
      t.modify(5).at(f * 60, 1000);
    }
    m.showFrame();
  }
  HeadlessPlayer played;
  load(played, m.fws());
  const int32_t w = played.width(), h = played.height();
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(played.playFrame());
    frames.push_back(pixels(*played.frame(), w, h));
  }
  ASSERT_NE(frames[3], frames[15]);
  ASSERT_NE(frames[7], frames[8]);
  const auto root = [&](const std::function<void(ScriptThread&)>& use) {
    played.inspectStage([&](DisplayList& list) {
      ScriptThread* timeline = host::rootMovieNode(list)->timeline();
      ASSERT_NE(timeline, nullptr);
      use(*timeline);
    });
  };
  // The first seek back replays frame 0 and starts keeping; playing on keeps every frame.
  root([](ScriptThread& t) {
    t.gotoFrameAndStop(1);
    t.play(false);
  });
  for (int32_t i = 2; i < kFrames; ++i) ASSERT_TRUE(played.playFrame());
  const SObject* spriteNode = seenAt(played, 5).node;
  ASSERT_NE(spriteNode, nullptr);
  for (int32_t target : {20, 3, 15, 7, 23, 0, 13, 14, 9, 5, 22, 8}) {
    SCOPED_TRACE(target);
    root([&](ScriptThread& t) {
      t.gotoFrameAndStop(target);
      EXPECT_EQ(t.currentFrame, target);
    });
    ASSERT_TRUE(played.playFrame());  // stopped: the target frame is drawn
    EXPECT_TRUE(pixels(*played.frame(), w, h) == frames[size_t(target)]);
    EXPECT_TRUE(played.redrawnFrame() == frames[size_t(target)]) << "incremental drawing missed a change";
    EXPECT_EQ(seenAt(played, 5).node, spriteNode);
  }
  EXPECT_FALSE(played.quit());
}

}  // namespace
}  // namespace player::test
