// Exact seeks that jump over kept states leave the display list, the frame,
// the reader, the label and the background as playing the same frames in
// order does, over writer movies that move, recolour, re-ratio, re-blend,
// remove and re-place objects, change a character by a move and carry a
// tag that ends the recording.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;

// The timeline's objects by depth as a display list keeps them: a rebuild
// starts from an empty list (the merge keeps identities, not fields).
struct DepthList : MovieDisplaySeam {
  struct Object {
    int32_t character;  // the id: each test movie has its own records
    MATRIX matrix;
    int32_t colorMultiplier, colorAdd;
    uint16_t ratio;
    uint8_t blendMode;
    bool operator==(const Object& o) const {
      return std::tie(character, matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty,
                      colorMultiplier, colorAdd, ratio, blendMode) ==
             std::tie(o.character, o.matrix.a, o.matrix.b, o.matrix.c, o.matrix.d, o.matrix.tx, o.matrix.ty,
                      o.colorMultiplier, o.colorAdd, o.ratio, o.blendMode);
    }
  };
  void placeObject(ScriptThread*, const PlaceObjectRecord& r) override {
    ++calls;
    if (objects.count(r.depth)) return;
    objects[r.depth] = {r.character->id,
                        r.matrix,
                        r.colorTransform.pairs[kRedChannel].multiplier,
                        r.colorTransform.pairs[kRedChannel].addition,
                        r.ratio,
                        r.blendMode};
  }
  void moveObject(ScriptThread*, const PlaceObjectRecord& r) override {
    ++calls;
    auto found = objects.find(r.depth);
    if (found == objects.end()) return;
    Object& o = found->second;
    if ((r.flags & kPlaceHasCharacter) && r.character) o.character = r.character->id;
    if (r.flags & kPlaceHasMatrix) o.matrix = r.matrix;
    if (r.flags & kPlaceHasColorTransform) {
      o.colorMultiplier = r.colorTransform.pairs[kRedChannel].multiplier;
      o.colorAdd = r.colorTransform.pairs[kRedChannel].addition;
    }
    if (r.flags & kPlaceHasRatio) o.ratio = r.ratio;
    if (r.flags & kPlaceHasBlendMode) o.blendMode = r.blendMode;
  }
  void removeObjectAtDepth(ScriptThread*, int32_t depth) override {
    ++calls;
    objects.erase(depth);
  }
  void setBackgroundColor(ScriptThread*, uint32_t rgb) override { background = rgb; }
  void beginRebuild(ScriptThread*) override { objects.clear(); }

  std::map<int32_t, Object> objects;
  uint32_t background = 0;
  int32_t calls = 0;
};

struct Played {
  explicit Played(const std::vector<uint8_t>& bytes) {
    fakes.player.root = &movie;
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    // The morph shape stands in for a character no tag defines.
    CharacterDefinition* morph = CharacterDefinition::create();
    morph->init(&movie, kMorphId, kMorphShapeCharacter, 0);
    movie.addCharacter(morph);
  }
  MovieSeams seams() {
    MovieSeams s = fakes.seams();
    s.display = &list;
    return s;
  }
  static constexpr uint16_t kMorphId = 9;
  FakeSeams fakes;
  DepthList list;
  ScriptPlayer movie{seams()};
};

constexpr int32_t kFrames = 60;

struct Variant {
  const char* name;
  uint8_t attributes;  // 0x08: ActionScript 3
  bool endsRecording;  // a SetTabIndex tag in frame 15
};

// Depths 1 to 3 move every frame (2 recoloured every third frame, 3 a morph
// shape changing its ratio every fifth), depth 4 is re-blended at frame 20, depth 5 is
// removed at 10, re-placed with another shape at 12, removed and re-placed
// with the first shape within frame 30; depth 6 comes at 5 and has its
// character changed by a move at 40; labels at 3, 17 and 44, background
// colours at 0 and 25.
std::vector<uint8_t> changingMovie(const Variant& v) {
  mw::Movie m(10, mw::Rect{0, 6400, 0, 4800}, 24.0);
  m.add(mw::fileAttributes(v.attributes));
  mw::ShapeDef square;
  square.rectangle(mw::Rect{0, 400, 0, 400},
                   square.addFill(mw::FillStyle::solid(mw::Rgba{200, 40, 40, 255})));
  const uint16_t a = m.defineShape(square);
  const uint16_t b = m.defineShape(square);
  for (int32_t f = 0; f < kFrames; ++f) {
    mw::Timeline& t = m.frame();
    if (f == 0) m.add(mw::setBackgroundColor(mw::Rgba{10, 20, 30, 255}));
    if (f == 25) m.add(mw::setBackgroundColor(mw::Rgba{40, 50, 60, 255}));
    if (f == 3 || f == 17 || f == 44) m.add(mw::frameLabel("label" + std::to_string(f)));
    if (f == 15 && v.endsRecording) m.add(mw::Tag(uint16_t(66), {1, 0, 7, 0}));
    for (uint16_t depth = 1; depth <= 3; ++depth) {
      const int32_t x = depth * 300 + f * 20, y = depth * 200 + f * 10;
      if (f == 0) {
        t.place(depth, depth == 3 ? Played::kMorphId : a).at(x, y);
      } else if (depth == 2 && f % 3 == 0) {
        mw::ColorTransform tint;
        tint.hasMult = tint.hasAdd = true;
        tint.mult = {int16_t(256 - f), 256, 256, 256};
        tint.add = {int16_t(f), 0, 0, 0};
        t.modify(depth).at(x, y).colorTransform(tint);
      } else if (depth == 3 && f % 5 == 0) {
        t.modify(depth).at(x, y).ratio(uint16_t(f * 1000));
      } else {
        t.modify(depth).at(x, y);
      }
    }
    if (f == 0) t.place(4, a).at(0, 0);
    if (f == 20) t.modify(4).blendMode(3);
    if (f == 0) t.place(5, a).at(100, 100);
    if (f == 10) t.remove(5);
    if (f == 12) t.place(5, b).at(200, 100);
    if (f == 30) {
      t.remove(5);
      t.place(5, a).at(300, 100);
    }
    if (f == 5) t.place(6, a).at(50, 50);
    if (f == 40) t.replace(6, b);
    if (f > 5) t.modify(6).at(50 + f, 50);
    m.showFrame();
  }
  return m.fws();
}

struct Reached {
  std::map<int32_t, DepthList::Object> objects;
  int32_t frame, position;
  std::string label;
  uint32_t background;
};

Reached reached(const Played& p) {
  return {p.list.objects, p.movie.currentFrame, p.movie.position(),
          p.movie.labelText ? p.movie.labelText : "", p.list.background};
}

// Each frame as playing in order from the start reaches it.
std::vector<Reached> playedInOrder(const std::vector<uint8_t>& bytes) {
  Played p(bytes);
  std::vector<Reached> frames;
  p.movie.seekFrame(0, true);
  frames.push_back(reached(p));
  p.movie.play(false);
  for (int32_t f = 1; f < kFrames; ++f) {
    p.movie.doFrame(1, false);
    frames.push_back(reached(p));
  }
  return frames;
}

// Plays every frame, seeks back to frame 1 (the first seek that replays a
// frame keeps states) and plays every frame again, keeping them all.
void keepEveryFrame(Played& p) {
  p.movie.seekFrame(0, true);
  for (int32_t pass = 0; pass < 2; ++pass) {
    p.movie.play(false);
    while (p.movie.currentFrame < kFrames - 1) p.movie.doFrame(1, false);
    if (pass == 0) p.movie.gotoFrameAndStop(1);
  }
}

void expectSame(const Reached& seek, const Reached& played) {
  EXPECT_EQ(seek.frame, played.frame);
  EXPECT_EQ(seek.position, played.position);
  EXPECT_EQ(seek.label, played.label);
  EXPECT_EQ(seek.background, played.background);
  ASSERT_EQ(seek.objects.size(), played.objects.size());
  for (const auto& [depth, object] : played.objects) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(seek.objects.count(depth));
    EXPECT_TRUE(seek.objects.at(depth) == object);
  }
}

constexpr Variant kVariants[] = {
    {"classic movie", 0x00, false},
    {"script movie", 0x08, false},
    {"classic movie whose recording ends at frame 15", 0x00, true},
};

// Backward across the removals and re-placements at depth 5, across the
// character change at 40, forward over moves only and over placements,
// repeated and neighbouring targets, frame 0 and the last frame.
constexpr int32_t kTargets[] = {50, 7,  33, 12, 59, 0,  31, 30, 11, 10, 41, 39,
                                13, 29, 58, 1,  44, 20, 21, 5,  4,  59, 9};

TEST(TimelineKeptStates, SeeksReachWhatPlayingInOrderReaches) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::vector<uint8_t> bytes = changingMovie(v);
    const std::vector<Reached> frames = playedInOrder(bytes);
    for (bool playedFirst : {false, true}) {
      SCOPED_TRACE(playedFirst ? "with every frame kept" : "from a fresh timeline");
      Played p(bytes);
      if (playedFirst) keepEveryFrame(p);
      for (int32_t target : kTargets) {
        SCOPED_TRACE(target);
        p.movie.gotoFrameAndStop(target);
        expectSame(reached(p), frames[size_t(target)]);
      }
      EXPECT_FALSE(p.fakes.player.quitRequested);
    }
  }
}

// The kept states are used: a seek makes far fewer display calls than
// dispatching its frames does (a fresh timeline's forward seek from its
// start dispatches every frame), and fewer where the states end early.
TEST(TimelineKeptStates, SeeksDispatchTheKeptSubsequenceOnly) {
  enum Saving { kMost, kSome };
  struct Case {
    const char* name;
    Variant variant;
    int32_t from, to;
    Saving saving;
  } cases[] = {
      {"backward before the character change", kVariants[0], 38, 37, kMost},
      {"backward after it: rebuilt from before it, then moves", kVariants[0], 59, 58, kMost},
      {"forward over moves only", kVariants[0], 42, 57, kMost},
      {"a script movie forward over moves only", kVariants[1], 42, 57, kMost},
      {"a script movie rebuilt from before its first removal", kVariants[1], 59, 58, kSome},
      {"backward before the ending tag", kVariants[2], 14, 13, kMost},
      {"backward after the ending tag", kVariants[2], 59, 58, kSome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = changingMovie(c.variant);
    const auto dispatchedFromStart = [&](int32_t frame) {
      Played fresh(bytes);
      fresh.movie.seekFrame(frame, true);
      return fresh.list.calls;
    };
    const int32_t dispatched =
        c.to < c.from ? dispatchedFromStart(c.to) : dispatchedFromStart(c.to) - dispatchedFromStart(c.from);
    Played p(bytes);
    keepEveryFrame(p);
    p.movie.gotoFrameAndStop(c.from);
    const int32_t before = p.list.calls;
    p.movie.gotoFrameAndStop(c.to);
    const int32_t calls = p.list.calls - before;
    EXPECT_LT(calls, c.saving == kMost ? dispatched / 2 : dispatched);
    EXPECT_GT(calls, 0);
  }
}

}  // namespace
}  // namespace player::test
