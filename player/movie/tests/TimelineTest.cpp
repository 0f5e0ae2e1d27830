// The tag dispatcher, the frame tags and the timeline's stepping, on movies
// of ffmpeg's swf muxer, the application movie and the movie writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::BitWriter;
using moviewriter::Matrix;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;

// A movie on fake seams, kept together so a test can load bytes, dispatch and then read what the
// fakes recorded. The order of the members matters: movie is built from fakes.seams(), so fakes
// must be constructed first and outlive it. The constructor body then makes the movie the fake
// player's root.
struct PlayedTimeline {
  PlayedTimeline() { fakes.player.root = &movie; }
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};

  // Hands over the whole file in one push, then puts the reader at the first tag, where
  // dispatching begins. The ASSERT leaves only this function: a caller carries on after a failed
  // load, with the failure recorded and the position not set.
  void load(const std::vector<uint8_t>& bytes) {
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
  }
  // Registers a character under an id without any definition tag, so that placements naming the id
  // find a record of the kind the test wants.
  CharacterDefinition* define(uint16_t id, int32_t kind) {
    CharacterDefinition* record = CharacterDefinition::create();
    record->init(&movie, id, kind, 0);
    movie.addCharacter(record);
    return record;
  }
  // Counts recorded display operations of one kind, both frame bounds included. Recorded frames
  // are numbered from 1 while currentFrame counts from 0, so the operations of dispatchToFrame(0)
  // are found with count(kind, 1, 1).
  int32_t count(char kind, int32_t fromFrame, int32_t toFrame) const {
    return static_cast<int32_t>(std::count_if(
        fakes.display.ops.begin(), fakes.display.ops.end(),
        [&](auto& op) { return op.kind == kind && op.frame >= fromFrame && op.frame <= toFrame; }));
  }
};

// The defaults give a version 10 ActionScript 3 movie; attributes 0x00 give a classic one. The
// attributes tag is added here so that it comes before whatever tags a test adds.
Movie writerMovie(uint8_t version = 10, uint8_t attributes = 0x08) {
  Movie m(version, Rect{0, 2000, 0, 2000}, 12.0);
  m.add(moviewriter::fileAttributes(attributes));
  return m;
}

TEST(TagDispatch, FfmpegMoviesReachTheirEndWithProbedFramesPlacingTheirCharacters) {
  const std::string folder = player::test::makeTestFolder("dispatch");
  const player::test::FfmpegMovieRecipe recipes[] = {
      {"mjpeg.swf", "mjpeg", 64, 48, 12, 1, false},
      {"flv1-mp3.swf", "flv1", 96, 64, 12, 1, true},
  };
  for (const auto& recipe : recipes) {
    SCOPED_TRACE(recipe.name);
    const auto made = player::test::makeFfmpegMovie(folder, recipe);
    ASSERT_TRUE(made);
    PlayedTimeline p;
    p.load(made->bytes);
    // A target far beyond the last frame makes the dispatch run on to the End tag, which is
    // reported as 2; reaching a requested frame gives 0 in the tests below.
    EXPECT_EQ(p.movie.dispatchToFrame(1 << 20), 2);
    EXPECT_EQ(p.movie.currentFrame + 1, made->videoFrames);
    // Nothing is left over after the End: the reader stands exactly behind the last byte received.
    EXPECT_EQ(p.movie.position(), p.movie.bytesReceived);
    // The placements name the characters that the movie's definition tags made.
    EXPECT_GE(p.count('p', 0, 1 << 20), 1);
    for (const auto& op : p.fakes.display.ops) {
      if (op.kind == 'p') {
        // The null test comes first because the second half reads through the pointer. The movie
        // pointer shows that the record belongs to this timeline.
        EXPECT_TRUE(op.record.character && op.record.character->movie == &p.movie);
      }
    }
    EXPECT_FALSE(p.fakes.player.quitRequested);
  }
  std::filesystem::remove_all(folder);
}

// The application movie with a stand-in character for every id a definition tag names.
struct AppMovie : PlayedTimeline {
  AppMovie() {
    load(player::test::applicationMovieBytes());
    SParser scan;
    // A second parser over the movie's own buffer, so the scan leaves the timeline's reader at the
    // first tag for the test that follows.
    scan.attach({movie.buffer(), size_t(movie.bytesReceived)}, movie.firstTagPosition, movie.bytesReceived);
    // Moving to tagEnd after each header skips whatever the body holds, read or not, so tags
    // nested in a sprite are not counted. The loop ends at code 0, the End, or at a negative
    // result.
    for (int32_t code; (code = scan.readTagHeader(movie.bytesReceived)) > 0;
         scan.setPosition(scan.tagEnd())) {
      ++topLevelTags;
      static constexpr int32_t kDefinitions[] = {2, 20, 22, 32, 34, 35, 36, 39, 83};
      if (std::find(std::begin(kDefinitions), std::end(kDefinitions), code) != std::end(kDefinitions)) {
        // The id is the first word of these bodies, which is where the scan stands right after the
        // header. Only the sprite tag gets its own kind; the other definitions share the bitmap
        // kind, since the test checks placements and not what characters draw.
        define(scan.getWord(), code == 39 ? kSpriteCharacter : kBitmapCharacter);
      }
    }
    // The loop condition fails on the End before the body can count it, so it is added here.
    ++topLevelTags;  // the End
  }
  int32_t topLevelTags = 0;
};

TEST(Timeline, ApplicationMoviePlaysItsFramesWithTheScreensPlacementsAndOneHandOver) {
  AppMovie app;
  ScriptPlayer& movie = app.movie;
  EXPECT_EQ(app.topLevelTags, 1971);
  // The timeline starts before its first frame, at -1, so fifteen steps end on frame 14, which the
  // display log calls frame 15.
  for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(movie.doFrame(1, false), 0) << i;
  EXPECT_EQ(movie.currentFrame, 14);
  EXPECT_FALSE(app.fakes.player.quitRequested);
  EXPECT_EQ(app.fakes.display.background, 0xffffffu);
  struct Group {
    int32_t from, to, placements, removals;
  } groups[] = {{1, 1, 4, 0}, {2, 2, 14, 3}, {3, 3, 37, 13}, {4, 14, 378, 371}, {15, 15, 2, 35}};
  for (const Group& g : groups) {
    SCOPED_TRACE(g.from);
    // New placements and moves are summed, because the expected numbers do not tell them apart.
    EXPECT_EQ(app.count('p', g.from, g.to) + app.count('m', g.from, g.to), g.placements);
    EXPECT_EQ(app.count('r', g.from, g.to), g.removals);
  }
  // Named placements of frames 2 to 15 carry the ratio F - 1; frame 1 and unnamed ones none.
  for (const auto& op : app.fakes.display.ops) {
    if (op.kind == 'r') continue;
    const bool ratio = op.record.flags & kPlaceHasRatio;
    EXPECT_EQ(ratio, op.frame > 1 && !op.name.empty()) << op.frame << " " << op.name;
    if (ratio) {
      // For example, a named placement in frame 15 carries ratio 14.
      EXPECT_EQ(op.record.ratio, op.frame - 1) << op.name;
    }
  }
  // The placements of frames 1 and 15, typed from the application's screens.
  struct Expected {
    int32_t frame, depth;
    const char* name;
    // Translations are in twips and scales in 16.16 fixed point: 0x10000 is 1.0 and 159900 is
    // about 2.44. The table leaves out b and c, which are compared with 0 below.
    int32_t tx, ty, a, d;
  } table[] = {
      {1, 1, "", 0, 0, 0x10000, 0x10000},
      {1, 2, "month_Lists", 880, 5060, 159900, 186660},
      {1, 36, "About_Us", 880, 6965, 159900, 186660},
      {1, 71, "", 0, 0, 0x10000, 0x10000},
      {15, 3, "", 0, 0, 0x10000, 0x10000},
      {15, 4, "backtomenuD", 5420, 9120, 48486, 47803},
  };
  for (const Expected& e : table) {
    // Finds the first placement or move at the depth. Removals are passed over because frame 15
    // also removes objects, and a removal has no matrix to compare.
    auto op = std::find_if(app.fakes.display.ops.begin(), app.fakes.display.ops.end(), [&](auto& o) {
      return o.kind != 'r' && o.frame == e.frame && o.record.depth == e.depth;
    });
    ASSERT_NE(op, app.fakes.display.ops.end()) << e.frame << " " << e.depth;
    EXPECT_EQ(op->name, e.name);
    const MATRIX& m = op->record.matrix;
    EXPECT_EQ(std::vector<int32_t>({m.tx, m.ty, m.a, m.d, m.b, m.c}),
              std::vector<int32_t>({e.tx, e.ty, e.a, e.d, 0, 0}))
        << e.frame << " " << e.depth;
  }
  // The stub's block once, then the 48 bindings in tag order, then the pending run.
  const std::vector<std::string> log = app.fakes.code.log;
  // One block, 48 bindings and one run make 50. This has to be an ASSERT, since the fixed indices
  // up to 49 are read next.
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log[0].rfind("block:", 0), 0u);
  EXPECT_EQ(log[0].back(), '0');  // lazy initialisation: not executed at once
  EXPECT_EQ(log[1], "bind:94:pz.containers.UILoader");
  EXPECT_EQ(log[2], "bind:88:pz.controls.Button");
  EXPECT_EQ(log[48], "bind:0:Tidewell_plm.MainTimeline");
  EXPECT_EQ(log[49], "run");
  // Back to frame 0 and a replay: the same placements of frame 1, no second hand-over.
  app.fakes.display.ops.clear();
  movie.gotoFrameAndStop(0);
  EXPECT_EQ(movie.currentFrame, 0);
  EXPECT_EQ(app.count('p', 1, 1), 4);
  // The goto left the timeline stopped, so it has to be set playing before it is stepped; fourteen
  // steps lead from frame 0 back to frame 14.
  movie.play(false);
  for (int32_t i = 0; i < 14; ++i) movie.doFrame(1, false);
  EXPECT_EQ(movie.currentFrame, 14);
  // The same sums as the groups above for frames 2 to 15, so the replay places and moves as much
  // as the first pass did.
  EXPECT_EQ(app.count('p', 2, 15) + app.count('m', 2, 15), 14 + 37 + 378 + 2);
  // log is a copy taken before the replay, so equality shows that no block, binding or run was
  // added by dispatching the frames again.
  EXPECT_EQ(app.fakes.code.log, log);
}

// A movie of header cases: each tag followed by a PlaceObject2 at depth `probe` of a defined shape, so
// a tag that disturbed the stream shows in the placements.
TEST(TagDispatch, HeaderAndGateCases) {
  struct Case {
    const char* what;
    uint8_t version;
    uint8_t attributes;
    Tag tag;
    bool quit;
    // No row sets these two, so each case expects an empty export table and an import list that
    // was not read.
    int32_t exports = 0, imports = 0;
  };
  BitWriter longSmall;  // code 9 in the long form with a length of 3
  // The last argument forces the long form: a short header whose six length bits are all set, then
  // a 32-bit length. With three body bytes the tag takes 2 + 4 + 3 = 9 bytes, although a length of
  // 3 would fit the short form.
  moviewriter::writeTagHeader(longSmall, 9, 3, true);
  longSmall.u8(0x12);
  longSmall.u8(0x34);
  longSmall.u8(0x56);
  const Tag limits = moviewriter::scriptLimits(300, 0);
  Tag underRead = limits;  // the handler reads 4 of 40 bytes
  // The filler must be skipped by going to the tag's end. A dispatcher that went on from where the
  // handler stopped would take 0xff bytes for a tag header.
  underRead.body.resize(40, 0xff);
  const moviewriter::Symbol exported[] = {{1, "shape"}};
  const Tag importTag(uint16_t(57), {'u', 0, 1, 0, 1, 0, 'x', 0});
  // The last two bodies end inside a field: one byte is left where a 16-bit depth is read. These
  // are the rows that must end the movie; the others must be passed over without harm to the
  // stream.
  const Case cases[] = {
      {"script limits read less than the tag holds", 10, 0x08, underRead, false},
      {"ImportAssets skipped from version 8", 8, 0x00, Tag(uint16_t(57), {'u', 0, 1, 0, 1, 0, 'x', 0}),
       false},
      {"ExportAssets skipped in ActionScript 3", 10, 0x08, moviewriter::exportAssets(exported), false},
      {"code 67", 10, 0x08, Tag(uint16_t(67), {1, 2, 3}), false},
      {"code 68", 10, 0x08, Tag(uint16_t(68), {1, 2, 3}), false},
      {"code 80", 10, 0x08, Tag(uint16_t(80), {1, 2, 3}), false},
      {"code 81", 10, 0x08, Tag(uint16_t(81), {1, 2, 3}), false},
      {"PlaceObject2 cut short", 10, 0x08, Tag(uint16_t(26), {0x06, 1}), true},
      {"RemoveObject2 without its depth", 10, 0x08, Tag(uint16_t(28), {1}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Movie m = writerMovie(c.version, c.attributes);
    m.add(c.tag);
    m.frame().place(7, 1);
    m.showFrame();
    PlayedTimeline p;
    p.load(m.fws());
    p.define(1, kShapeCharacter);
    const int32_t result = p.movie.dispatchToFrame(0);
    EXPECT_EQ(p.fakes.player.quitRequested, c.quit);
    // Reading past a tag's end gives -5 and stops the dispatch, so the placement behind the short
    // tag is not reached and its count is 0.
    EXPECT_EQ(result, c.quit ? -5 : 0);
    EXPECT_EQ(p.count('p', 1, 1), c.quit ? 0 : 1);
    EXPECT_EQ(p.movie.exportTable().count(), c.exports);
    EXPECT_EQ(p.movie.importListEnd > 0, c.imports > 0);  // the import list was read
  }
  {
    SCOPED_TRACE("a long length below 63");
    Movie m = writerMovie();
    m.showFrame();
    std::vector<uint8_t> bytes = m.fws();
    const size_t at = bytes.size() - 4;  // before the ShowFrame and End headers
    // The tag is spliced into the finished file, ahead of the last ShowFrame, so its colour is
    // applied when frame 0 is dispatched.
    bytes.insert(bytes.begin() + at, longSmall.data().begin(), longSmall.data().end());
    // The header's file length is little endian from byte 4 and must include the inserted tag. Two
    // bytes are enough because this movie is far shorter than 65536 bytes.
    bytes[4] = uint8_t(bytes.size());
    bytes[5] = uint8_t(bytes.size() >> 8);
    PlayedTimeline p;
    p.load(bytes);
    EXPECT_EQ(p.movie.dispatchToFrame(0), 0);
    // The three body bytes arrive as red, green and blue, which shows that the length was taken
    // from the long field and the body read from behind it.
    EXPECT_EQ(p.fakes.display.background, 0x123456u);
  }
  {
    SCOPED_TRACE("a long length with the top bit set");
    Movie m = writerMovie();
    Tag bad(uint16_t(9), {});
    // The header announces this length while the body stays empty. As a signed 32-bit number it is
    // negative.
    bad.declaredLength = 0x80000000u;
    m.add(bad);
    PlayedTimeline p;
    p.load(m.fws());
    // Clearing the flag lets the check below see the dispatch's own request and not the one made
    // during load.
    p.fakes.player.quitRequested = false;  // the intake's frame count met the header first
    EXPECT_EQ(p.movie.dispatchToFrame(0), -1);
    EXPECT_TRUE(p.fakes.player.quitRequested);
  }
}

// A stub DoABC2 body: flags, empty name, four zero bytes and a 20-byte digest starting with `mark`.
Tag stubTag(uint8_t mark, uint32_t flags = 0, size_t extra = 0) {
  // With extra 0 the block is exactly the 24 bytes of a stub; one byte more makes it something
  // else. The mark sits at index 4, the first byte of the digest, and comes back as the number in
  // the fake's log.
  std::vector<uint8_t> block(24 + extra, 0);
  block[4] = mark;
  return moviewriter::doAbc2(flags, "", block);
}

TEST(TagDispatch, ByteCodeTagsRunOnceAtTheirShowFrameAndOnlyAsStubs) {
  const moviewriter::Symbol symbols[] = {{0, "Main"}};
  Movie m = writerMovie();
  m.add(stubTag(7));
  m.add(stubTag(8, 0, 1));  // byte code beyond the stub: refused
  m.add(stubTag(9, 1));
  m.add(moviewriter::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  PlayedTimeline p;
  p.load(m.fws());
  EXPECT_EQ(p.movie.dispatchToFrame(1), 0);
  // Going back and forward again passes the same tags a second time, which must leave the log as
  // it was.
  p.movie.gotoFrameAndStop(0);
  p.movie.dispatchToFrame(1);
  // The last field of a block entry tells whether it is executed at once: 1 for flags 0, and 0 for
  // flags 1, the lazy form. Mark 8 is absent because its block was refused, and the run comes
  // after the binding.
  EXPECT_EQ(p.fakes.code.log, (std::vector<std::string>{"block:7:1", "block:9:0", "bind:0:Main", "run"}));
}

TEST(TagDispatch, PendingLevelMovieDictionaryPass) {
  const moviewriter::Symbol symbols[] = {{0, "Main"}};
  struct Case {
    bool abcFirst;
    // In the second case no byte code precedes the symbol tag, so neither a binding nor a run is
    // expected.
    std::vector<std::string> log;
  } cases[] = {{true, {"block:5:1", "bind:0:Main", "run"}}, {false, {}}};
  for (const Case& c : cases) {
    Movie m = writerMovie();
    if (c.abcFirst) m.add(stubTag(5));
    m.add(moviewriter::symbolClass(symbols));
    m.frame().place(1, 1);
    m.showFrame();
    PlayedTimeline p;
    p.load(m.fws());
    p.define(1, kShapeCharacter);
    // A pending level turns the dispatch into a pass over the definitions up to the End: it
    // returns 2 even though frame 0 was asked for, and the placement in the movie is not carried
    // out.
    p.movie.levelLoad = 1;
    EXPECT_EQ(p.movie.dispatchToFrame(0), 2);  // no ShowFrame is run in the pass
    EXPECT_EQ(p.movie.currentFrame, -1);
    EXPECT_EQ(p.fakes.code.log, c.log);
    EXPECT_EQ(p.fakes.display.ops.size(), 0u);
  }
}

TEST(TagDispatch, EnableDebuggerSettlesAnUndecidedMode) {
  struct Case {
    uint8_t attributes;
    // Mode 2 is the undecided one. It settles to 1 for an ActionScript 3 movie and to 0 for a
    // classic one; a mode already at 1 stays, even when the movie is classic.
    int32_t mode, settled;
  } cases[] = {{0x08, 2, 1}, {0x00, 2, 0}, {0x00, 1, 1}};
  for (const Case& c : cases) {
    Movie m = writerMovie(10, c.attributes);
    m.add(Tag(uint16_t(64), {0, 0, 'h', 0}));
    m.showFrame();
    PlayedTimeline p;
    p.load(m.fws());
    p.fakes.player.mode = c.mode;
    EXPECT_EQ(p.movie.dispatchToFrame(0), 0);
    EXPECT_EQ(p.fakes.player.mode, c.settled);
  }
}

TEST(Timeline, SteppingSeeksGotoAndPlay) {
  {
    SCOPED_TRACE("a looping one-frame movie stops at its End");
    Movie m = writerMovie();
    m.showFrame();
    PlayedTimeline p;
    p.load(m.fws());
    EXPECT_EQ(p.movie.doFrame(1, false), 0);
    // The second step meets the End with no other frame to loop to: it reports 2, stays on frame 0
    // and clears the playing flag.
    EXPECT_EQ(p.movie.doFrame(1, false), 2);
    EXPECT_EQ(p.movie.currentFrame, 0);
    EXPECT_FALSE(p.movie.flags & ScriptThread::kPlaying);
  }
  Movie m = writerMovie();
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 1) m.add(Tag(uint16_t(43), {'B', 'a', 'r'}));  // cut by its tag end: no label
    if (frame == 2) m.add(moviewriter::frameLabel("Foo"));
    // One placement in each frame, at a depth of its own, lets the number of display operations
    // tell how many frames were dispatched: a seek to frame 2 makes three.
    m.frame().place(uint16_t(frame + 1), 1);
    m.showFrame();
  }
  const std::vector<uint8_t> bytes = m.fws();
  PlayedTimeline p;
  p.load(bytes);
  p.define(1, kShapeCharacter);
  EXPECT_EQ(p.movie.seekFrame(2, true), 0);
  EXPECT_EQ(p.fakes.display.ops.size(), 3u);
  EXPECT_EQ(p.movie.seekFrame(2, true), 0);  // exact seek to the current frame: nothing runs
  EXPECT_EQ(p.fakes.display.ops.size(), 3u);
  // The last argument asks for matching case, and the number before it is the frame where the
  // search starts: "Foo" in frame 2 is missed when starting from 3.
  EXPECT_EQ(p.movie.findLabelFrame("foo", 0, false), 2);
  EXPECT_EQ(p.movie.findLabelFrame("foo", 0, true), -1);
  EXPECT_EQ(p.movie.findLabelFrame("Foo", 3, true), -1);
  EXPECT_EQ(p.movie.findLabelFrame("Bar", 0, true), -1);
  EXPECT_STREQ(p.movie.labelText, "Foo");
  // A negative target is taken as frame 0, which has no label, so the label text of frame 2 must
  // be gone afterwards.
  p.movie.gotoFrameAndStop(-3);
  EXPECT_EQ(p.movie.currentFrame, 0);
  EXPECT_EQ(p.movie.labelText, nullptr);
  EXPECT_FALSE(p.movie.flags & ScriptThread::kPlaying);
  p.movie.play(false);
  EXPECT_TRUE(p.movie.flags & ScriptThread::kPlaying);
  EXPECT_EQ(p.movie.doFrame(1, false), 0);
  EXPECT_EQ(p.movie.currentFrame, 1);

  // After a goto, a version 9 ActionScript 3 timeline and its children skip one step; version 10 steps.
  for (uint8_t version : {9, 10}) {
    SCOPED_TRACE(int(version));
    Movie v = writerMovie(version);
    v.showFrame();
    v.showFrame();
    PlayedTimeline q;
    q.load(v.fws());
    ScriptThread child(&q.movie, q.fakes.seams());
    q.movie.childTimelines.push_back(&child);
    q.movie.gotoFrameAndStop(0);
    q.movie.play(false);
    q.movie.doFrame(1, false);
    // In version 9 the step is spent on the skip and the frame stays 0. The child is not stepped
    // by this test itself, so its flag can still be read afterwards.
    EXPECT_EQ(q.movie.currentFrame, version == 9 ? 0 : 1);
    EXPECT_EQ(bool(child.flags & ScriptThread::kSkipOnce), version == 9);
  }
}

TEST(FrameTags, PlaceObjectMoveAndRemove) {
  moviewriter::ColorTransform half;
  half.hasMult = true;
  // Multipliers are 8.8 fixed point: 128 halves red, green and blue, and 256 leaves alpha as it
  // is.
  half.mult = {128, 128, 128, 256};
  Movie m = writerMovie(10, 0x00);
  m.add(moviewriter::placeObject(1, 3, Matrix::translate(20, 40)));
  m.add(moviewriter::placeObject(1, 4, Matrix::translate(0, 0), half));
  m.frame().modify(3).at(60, 80);
  m.add(moviewriter::removeObject(99, 4));  // the id plays no part
  m.showFrame();
  PlayedTimeline p;
  p.load(m.fws());
  p.define(1, kShapeCharacter);
  EXPECT_EQ(p.movie.dispatchToFrame(0), 0);
  const auto& ops = p.fakes.display.ops;
  // Stops here on a wrong count, because the loop below indexes four entries.
  ASSERT_EQ(ops.size(), 4u);
  struct Expected {
    char kind;
    int32_t depth, tx;
    bool cxform, character;
  } table[] = {{'p', 3, 20, false, true},
               {'p', 4, 0, true, true},
               {'m', 3, 60, false, false},
               {'r', 4, 0, false, false}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ops[i].kind, table[i].kind);
    EXPECT_EQ(ops[i].record.depth, table[i].depth);
    EXPECT_EQ(ops[i].record.matrix.tx, table[i].tx);
    EXPECT_EQ(bool(ops[i].record.flags & kPlaceHasColorTransform), table[i].cxform);
    // Only a placement carries a character; a move and a removal name just a depth, so their
    // record holds null.
    EXPECT_EQ(ops[i].record.character != nullptr, table[i].character);
  }
  // A placement without a colour transform still gets a usable one, with the multiplier 256 that
  // changes nothing.
  EXPECT_EQ(ops[0].record.colorTransform.pairs[kRedChannel].multiplier, 256);
  EXPECT_EQ(ops[1].record.colorTransform.pairs[kRedChannel].multiplier, 128);
}

// PlaceObject3 bodies made by hand: the flag word, depth 5, then the fields the case names.
TEST(FrameTags, PlaceObject3FieldOrder) {
  enum : uint32_t { kChar = 0x2, kMatrix = 0x4, kClass = 0x800, kImage = 0x1000 };
  struct Case {
    const char* what;
    uint8_t attributes;
    uint32_t flags;
    // These say what is really written into the body, apart from what the flags claim. In the
    // first row the character flag is set but no id follows, and in the second the class flag is
    // set but no name follows.
    bool className, id;
    uint16_t idValue;
    uint16_t placed;  // the character placed, 0: nothing
  } cases[] = {
      {"class name and character in ActionScript 3: no id", 0x08, kClass | kChar | kMatrix, true, false, 0,
       3},
      {"class name flag in a classic movie is ignored", 0x00, kClass | kChar | kMatrix, false, true, 1, 1},
      {"image and character: an id, a bitmap", 0x08, kImage | kChar | kMatrix, false, true, 2, 2},
      {"image and character: not a bitmap", 0x08, kImage | kChar | kMatrix, false, true, 1, 0},
      {"an id without a character", 0x08, kChar | kMatrix, false, true, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitWriter body;
    body.u16(uint16_t(c.flags));
    body.u16(5);
    if (c.className) body.string("Foo");
    if (c.id) body.u16(c.idValue);
    // The matrix comes last, so a handler that reads a field too many or too few takes the wrong
    // bytes for it, and the translation check at the end fails.
    moviewriter::writeMatrix(body, Matrix::translate(100, -40));
    Movie m = writerMovie(10, c.attributes);
    m.add(Tag(uint16_t(70), body.take()));
    m.showFrame();
    PlayedTimeline p;
    p.load(m.fws());
    p.define(1, kShapeCharacter);
    p.define(2, kBitmapCharacter);
    p.fakes.code.className = "Foo";
    // The fake answers the class name with character 3, an id that no body contains, so a placed 3
    // can only have come from the lookup.
    p.fakes.code.classCharacter = p.define(3, kSpriteCharacter);
    EXPECT_EQ(p.movie.dispatchToFrame(0), 0);
    EXPECT_FALSE(p.fakes.player.quitRequested);
    const std::vector<std::string>& asked = p.fakes.code.log;
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "placed:Foo"), c.className ? 1 : 0)
        << "a class name is looked up as a placement's";
    // A placement that cannot be resolved is dropped quietly: no display call is made, and the
    // movie goes on without a request to quit.
    ASSERT_EQ(p.fakes.display.ops.size(), c.placed ? 1u : 0u);
    if (!c.placed) continue;
    const auto& record = p.fakes.display.ops[0].record;
    EXPECT_EQ(record.character->id, c.placed);
    EXPECT_EQ(record.depth, 5);
    EXPECT_EQ(std::make_pair(record.matrix.tx, record.matrix.ty), std::make_pair(100, -40));
  }
}

}  // namespace
}  // namespace player::test

namespace player::test {
namespace {

TEST(TagDispatch, TagStreamLengthEndsAfterTheEndHeader) {
  const std::vector<uint8_t> good = {0x40, 0x00, 0x43, 0x00, 1, 2,
                                     3,    0x00, 0x00, 9,    9};  // ShowFrame, a 3-byte tag, End
  const std::vector<uint8_t> bad = {0x3f, 0x00, 0, 0, 0, 0x80};   // a top-bit length
  struct Case {
    const std::vector<uint8_t>* bytes;
    // end is how many bytes are offered. With 11, the result is 2 + 2 + 3 + 2 = 9, leaving out the
    // two bytes after the End. With 8, the End header is cut in half, which gives 0 as an
    // unfinished stream and not as an error; only the bad length asks to quit.
    int32_t end, length;
    bool quit;
  } cases[] = {{&good, 11, 9, false}, {&good, 8, 0, false}, {&bad, 6, 0, true}};
  for (const Case& c : cases) {
    // Fresh fakes for each case, so a quit request from one cannot show up in the next.
    FakeSeams fakes;
    ScriptPlayer movie{fakes.seams()};
    EXPECT_EQ(tagStreamLength(movie, c.bytes->data(), c.end), c.length);
    EXPECT_EQ(fakes.player.quitRequested, c.quit);
  }
}

}  // namespace
}  // namespace player::test
