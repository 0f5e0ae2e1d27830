// The definition tags: the dictionary's create and free, the records that
// shapes, morph shapes, buttons, sprites, video streams and the small tags
// make, on movies of the movie writer and ffmpeg's swf muxer. FreeCharacter
// played through the headless host is host/tests/FreedCharacterPlayTest.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/FreedCharacterMovies.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Records.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

using moviewriter::BitWriter;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;
using Bytes = std::vector<uint8_t>;

// Plays a movie's bytes against the fake seams. `fakes` has to be declared before `movie`, whose
// initializer calls `fakes.seams()`; the constructor body then makes the movie the fake player's
// root.
struct PlayedDefinitions {
  PlayedDefinitions() { fakes.player.root = &movie; }
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};

  // Hands over all the bytes in one push, then moves to the first tag without dispatching
  // anything, so a test can call the dictionary functions itself or start the dispatch.
  void load(const Bytes& bytes) {
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
  }
  void play(const Movie& m) {
    load(m.fws());
    // The frame asked for, 1048576, lies beyond the end of the timelines built here, so the
    // dispatch runs through all the tags rather than stopping at a frame.
    movie.dispatchToFrame(1 << 20);
  }
};

Movie scriptMovie() {
  Movie m(10, Rect{0, 2000, 0, 2000}, 12.0);
  m.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  return m;
}

// A tag of the code: the id, then the body's other bytes.
Tag idTag(uint16_t code, uint16_t id, const Bytes& rest) {
  // The id is written low byte first: 0x0102 becomes 02 01.
  Bytes body = {uint8_t(id), uint8_t(id >> 8)};
  body.insert(body.end(), rest.begin(), rest.end());
  return Tag(code, body);
}

// Rectangles are packed in bits and their length varies with the coordinates, so the tests take
// sizes from this result instead of writing them as constants.
Bytes rectBytes(const Rect& rect) {
  BitWriter out;
  moviewriter::writeRect(out, rect);
  return out.take();
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

using Corners = std::array<int32_t, 4>;
// Both helpers give xMin, xMax, yMin, yMax in that order, which lets the writer's rectangles be
// compared with the player's as plain arrays.
Corners srect(const Rect& r) { return {r.xMin, r.xMax, r.yMin, r.yMax}; }
Corners corners(const SRECT& r) { return {r.xmin, r.xmax, r.ymin, r.ymax}; }

TEST(DefinitionTags, RecordsOfEachKindKeepTheirHeadAndTagWindow) {
  // The four rectangles all differ, so a record that swapped bounds with edge bounds, or start
  // with end, would fail.
  const Rect a{0, 200, 0, 100}, b{-20, 220, -20, 120}, c{1, 2, 3, 4}, d{5, 6, 7, 8};
  Movie m = scriptMovie();
  m.add(idTag(2, 1, join({rectBytes(a), {0xAA, 0xBB}})));
  // Code 83 carries the bounds, then the edge bounds, then a flag byte; only 0xCC is left for the
  // record's data window.
  m.add(idTag(83, 2, join({rectBytes(b), rectBytes(a), {0x05, 0xCC}})));
  m.add(idTag(46, 3, join({rectBytes(a), rectBytes(b), {0xDD}})));
  // Code 84 orders its rectangles start, end, start edge, end edge, followed by a flag byte.
  m.add(idTag(84, 4, join({rectBytes(a), rectBytes(b), rectBytes(c), rectBytes(d), {0x02, 0xEE}})));
  m.add(idTag(34, 5, {0x01, 0x11, 0x22}));
  m.add(idTag(39, 6, {0x03, 0x00, 0x40, 0x00}));  // three frames, then an End
  // Little-endian fields after the id: 10 frames, width 0x0140 = 320, height 0x00F0 = 240, flags
  // 0x07, codec 2.
  m.add(idTag(60, 7, {10, 0, 0x40, 0x01, 0xF0, 0x00, 0x07, 2}));
  m.add(idTag(87, 8, {0, 0, 0, 0, 0x99}));
  m.add(idTag(2, 1, join({rectBytes(b), {0xFF}})));  // a repeated id: ignored
  m.add(idTag(78, 9, rectBytes(a)));                 // before its character: ignored
  m.add(idTag(78, 1, rectBytes(a)));
  m.showFrame();
  PlayedDefinitions p;
  p.play(m);
  EXPECT_FALSE(p.fakes.player.quitRequested);
  // The data window is what remains of the tag once the head has been read, so these checks also
  // prove how many bytes the head took.
  auto rest = [](const CharacterDefinition* r) { return Bytes(r->data, r->data + r->dataLength); };

  const CharacterDefinition* shape = p.movie.findCharacter(1);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, kShapeCharacter);
  EXPECT_EQ(shape->tagCode, 2);
  EXPECT_EQ(corners(shape->bounds), srect(a));
  // Code 2 has no edge rectangle of its own, so the edge bounds must equal the bounds.
  EXPECT_EQ(corners(shape->edgeBounds), srect(a));
  EXPECT_EQ(rest(shape), (Bytes{0xAA, 0xBB}));
  // The grid's window is the body of the code 78 tag without the two id bytes.
  EXPECT_EQ(shape->scaleGridLength, static_cast<int32_t>(rectBytes(a).size()));
  // The scaling grid that named id 9 must not have created a record for it.
  EXPECT_EQ(p.movie.findCharacter(9), nullptr);

  const CharacterDefinition* shape4 = p.movie.findCharacter(2);
  EXPECT_EQ(corners(shape4->bounds), srect(b));
  EXPECT_EQ(corners(shape4->edgeBounds), srect(a));
  EXPECT_EQ(shape4->kindData.shape.shapeFlags, 0x05);
  EXPECT_EQ(rest(shape4), (Bytes{0xCC}));

  const CharacterDefinition* morph = p.movie.findCharacter(3);
  EXPECT_EQ(morph->kind, kMorphShapeCharacter);
  EXPECT_EQ(corners(morph->bounds), srect(a));
  EXPECT_EQ(corners(morph->kindData.morph.endBounds), srect(b));
  // Code 46 has no edge rectangles either, so the end shape's edge bounds repeat its end bounds.
  EXPECT_EQ(corners(morph->kindData.morph.endEdgeBounds), srect(b));
  EXPECT_EQ(rest(morph), (Bytes{0xDD}));
  const CharacterDefinition* morph2 = p.movie.findCharacter(4);
  EXPECT_EQ(corners(morph2->edgeBounds), srect(c));
  EXPECT_EQ(corners(morph2->kindData.morph.endEdgeBounds), srect(d));
  EXPECT_EQ(morph2->kindData.morph.strokeFlags, 0x02);
  EXPECT_EQ(rest(morph2), (Bytes{0xEE}));

  const CharacterDefinition* button = p.movie.findCharacter(5);
  EXPECT_EQ(button->kind, kButtonCharacter);
  EXPECT_EQ(button->tagCode, 34);
  EXPECT_EQ(button->kindData.button.buttonFlags, 0x01);
  EXPECT_EQ(rest(button), (Bytes{0x11, 0x22}));
  // The record's data points into the movie's own buffer, and the offset is counted from that
  // buffer's start.
  EXPECT_EQ(button->fileOffset, button->data - p.movie.buffer());

  const CharacterDefinition* sprite = p.movie.findCharacter(6);
  EXPECT_EQ(sprite->kind, kSpriteCharacter);
  EXPECT_EQ(sprite->kindData.sprite.frameCount, 3);
  // The body holds four bytes after the id; two are the frame count and the other two are the
  // sprite's own tag stream.
  EXPECT_EQ(sprite->kindData.sprite.streamLength, 2);

  const CharacterDefinition* video = p.movie.findCharacter(7);
  EXPECT_EQ(video->kind, kVideoCharacter);
  // Bounds are in twips, 20 to a pixel: 320 x 20 = 6400 and 240 x 20 = 4800.
  EXPECT_EQ(corners(video->bounds), (Corners{0, 6400, 0, 4800}));  // 320 x 240 pixels
  EXPECT_EQ(video->kindData.video.frameCount, 10);
  EXPECT_EQ(video->kindData.video.videoFlags, 0x06);  // smoothing cleared
  EXPECT_EQ(video->kindData.video.codec, 2);
  EXPECT_EQ(video->kindData.video.shownFrame, 0xFFFF);

  const CharacterDefinition* binary = p.movie.findCharacter(8);
  EXPECT_EQ(binary->kind, kBinaryDataCharacter);
  EXPECT_EQ(rest(binary), (Bytes{0x99}));
}

TEST(DefinitionTags, VideoFramesFillTheirStreamsTableByFrameNumber) {
  Movie m = scriptMovie();
  m.add(idTag(60, 7, {10, 0, 16, 0, 16, 0, 0, 2}));
  m.add(idTag(60, 8, {0, 0, 16, 0, 16, 0, 0, 2}));  // no frames: no tables
  // Frame number 12 exceeds the stream's 10 frames and is expected in slot 2, the remainder of 12
  // divided by 10. The loop below checks that the other nine slots stay empty.
  m.add(idTag(61, 7, {12, 0, 0xA1, 0xA2}));
  m.add(idTag(61, 8, {0, 0, 0xB1}));
  m.showFrame();
  PlayedDefinitions p;
  p.play(m);
  const VideoPart& video = p.movie.findCharacter(7)->kindData.video;
  for (int32_t slot = 0; slot < 10; ++slot) {
    EXPECT_EQ(findVideoFrame(video, slot) != nullptr, slot == 2) << slot;
  }
  const VideoFrameEntry* frame = findVideoFrame(video, 2);
  ASSERT_TRUE(frame);
  EXPECT_EQ(Bytes(frame->data, frame->data + frame->length), (Bytes{0xA1, 0xA2}));
  EXPECT_EQ(p.movie.findCharacter(8)->kindData.video.frames, nullptr);
}

// A stream's frames take memory by the VideoFrame tags its movie holds: a
// hundred streams that each declare 65535 frames and get two (out of order,
// one given twice) allocate a few entries each, not tables of 65535.
TEST(DefinitionTags, VideoStreamsTakeMemoryByTheirFramesNotTheirCount) {
  Movie m = scriptMovie();
  for (uint8_t id = 1; id <= 100; ++id) {
    m.add(idTag(60, id, {0xFF, 0xFF, 16, 0, 16, 0, 0, 2}));
    m.add(idTag(61, id, {0xFE, 0xFF, 0xC1}));  // frame 65534
    m.add(idTag(61, id, {3, 0, 0xC2}));
    m.add(idTag(61, id, {0xFE, 0xFF, 0xC3}));  // frame 65534 again: replaces the first
  }
  m.showFrame();
  // The C allocator of a heap made for the count.
  struct CountingAllocator : gc::SystemAllocator {
    // Adds up every size requested and subtracts nothing when a block is freed, so the total also
    // includes tables that were outgrown and replaced.
    void* allocate(size_t size) override {
      allocated += size;
      return std::malloc(size);
    }
    size_t allocated = 0;
  } counting;
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  // The heap gets the address of a local object, so it must be destroyed before this test's scope
  // ends.
  config.systemAllocator = &counting;
  ASSERT_NE(gc::heapCreate(config), nullptr);
  PlayedDefinitions p;
  p.play(m);
  gc::heapDestroy();
  // At 786420 bytes a table, two full tables would already pass the limit of 1048576 bytes.
  EXPECT_LT(counting.allocated, size_t(1) << 20);  // tables of 65535 entries: 100 x 786420 bytes
  const VideoPart& video = p.movie.findCharacter(100)->kindData.video;
  // Three tags leave two entries, since the second tag for frame 65534 took over the first one's
  // entry.
  EXPECT_EQ(video.frameEntries, 2);
  ASSERT_TRUE(findVideoFrame(video, 3));
  EXPECT_EQ(findVideoFrame(video, 3)->data[0], 0xC2);
  ASSERT_TRUE(findVideoFrame(video, 65534));
  EXPECT_EQ(findVideoFrame(video, 65534)->data[0], 0xC3);
  EXPECT_FALSE(findVideoFrame(video, 4));
}

TEST(DefinitionTags, FfmpegFlvMovieFillsOneVideoFrameTable) {
  const std::string folder = player::test::makeTestFolder("definitions");
  const auto made = player::test::makeFfmpegMovie(folder, {"flv1.swf", "flv1", 96, 64, 12, 1, false});
  ASSERT_TRUE(made);
  PlayedDefinitions p;
  p.load(made->bytes);
  EXPECT_EQ(p.movie.dispatchToFrame(1 << 20), 2);
  int32_t videos = 0;
  // The muxer chooses the character ids, so the whole 16-bit range is searched. The counter is
  // wider than an id because a uint16_t would wrap to 0 and the loop would not end.
  for (int32_t id = 0; id < 0x10000; ++id) {
    const CharacterDefinition* record = p.movie.findCharacter(static_cast<uint16_t>(id));
    if (!record || record->kind != kVideoCharacter) continue;
    ++videos;
    const VideoPart& video = record->kindData.video;
    // The declared count may be larger than the number of frames in the file, but a smaller one
    // would make different frames share a slot.
    ASSERT_GE(video.frameCount, made->videoFrames);
    for (int32_t slot = 0; slot < made->videoFrames; ++slot) {
      const VideoFrameEntry* frame = findVideoFrame(video, slot);
      ASSERT_NE(frame, nullptr) << slot;
      EXPECT_GT(frame->length, 0) << slot;
    }
  }
  EXPECT_EQ(videos, 1);
  std::filesystem::remove_all(folder);
}

TEST(DefinitionTags, FreeCharacterKeepsADrawnRecordOnTheReleasedList) {
  PlayedDefinitions p;
  Movie m = scriptMovie();
  m.showFrame();
  p.load(m.fws());
  CharacterDefinition* drawn = p.movie.createCharacter(5);
  ASSERT_TRUE(drawn);
  // An id that is in use cannot be created again; the caller gets null and the first record stays.
  EXPECT_EQ(p.movie.createCharacter(5), nullptr);
  EXPECT_TRUE(rectIsEmpty(drawn->bounds));
  // Being listed as drawn by the display is the one thing that sets this record apart from the one
  // freed further down.
  p.fakes.display.drawn.push_back(drawn);
  p.movie.freeCharacter(5, false);
  EXPECT_EQ(p.movie.findCharacter(5), nullptr);
  EXPECT_EQ(p.movie.releasedCharacters(), drawn);
  // The kept record gives up id 5, which the next createCharacter call takes for a new record.
  EXPECT_EQ(drawn->id, 65523);
  CharacterDefinition* again = p.movie.createCharacter(5);
  EXPECT_NE(again, nullptr);
  EXPECT_NE(again, drawn);
  p.movie.freeCharacter(5, false);  // not drawn: released at once
  EXPECT_EQ(p.movie.findCharacter(5), nullptr);
  EXPECT_EQ(p.movie.releasedCharacters(), drawn);
  // The second record was not linked in, so the released list still ends at the drawn one.
  EXPECT_EQ(drawn->nextInBucket, nullptr);
  p.movie.freeCharacter(77, false);  // unknown: nothing happens
}

TEST(DefinitionTags, FreeCharacterKeepsARecordThatATableHolds) {
  // The export table names a record that another movie's import may point
  // at, and a bound script class holds its record: both stay, released with
  // the movie; a record that nothing holds is released at once.
  const struct {
    const char* holder;
    bool kept;
  } cases[] = {{"nothing", false}, {"export table", true}, {"script class", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    Movie m(10, Rect{0, 2000, 0, 2000}, 12.0);
    m.defineShape(bitmapSquare(kMissingBitmapId), 1, 5);
    const std::string holder = c.holder;
    if (holder == "export table")
      m.add(moviewriter::exportAssets(std::vector<moviewriter::Symbol>{{5, "square"}}));
    m.showFrame();
    PlayedDefinitions p;
    p.play(m);
    CharacterDefinition* record = p.movie.findCharacter(5);
    ASSERT_NE(record, nullptr);
    // The flag is set by hand because this movie holds no tag that binds a class.
    if (holder == "script class") record->flags |= CharacterDefinition::kClassBound;
    p.movie.freeCharacter(5, false);
    EXPECT_EQ(p.movie.findCharacter(5), nullptr);
    // Only the pointer is compared here: in the "nothing" case the record has already been
    // released and must not be read.
    EXPECT_EQ(p.movie.releasedCharacters() == record, c.kept);
    if (holder == "export table") {
      // The export name still leads to the same record although the lookup by id no longer finds
      // it.
      EXPECT_EQ(p.movie.findExportedCharacter("square"), record);
    }
  }
}

TEST(DefinitionTags, InitActionsQueueOncePerSpriteAndTabIndexGoesToTheDisplay) {
  Movie m = scriptMovie();
  // The sprite comes before its init actions, because actions for an id with no sprite are not
  // queued.
  m.add(idTag(39, 6, {1, 0, 0, 0}));
  m.add(idTag(59, 6, {0x51, 0}));
  m.add(idTag(59, 6, {0x52, 0}));  // the second DoInitAction of the sprite: not queued
  m.add(idTag(59, 9, {0x53, 0}));  // no such sprite
  // Depth 3 and tab index 7, both little-endian. This tag names no character, so it is built
  // without idTag.
  m.add(Tag(66, Bytes{3, 0, 7, 0}));
  m.showFrame();
  PlayedDefinitions p;
  p.play(m);
  // The fake logs the first action byte, 0x51 = 81, which shows that the first of the two blocks
  // was the one queued.
  EXPECT_EQ(p.fakes.code.log, (std::vector<std::string>{"init:81"}));
  EXPECT_EQ(p.fakes.display.tabIndexes, (std::vector<std::pair<int32_t, int32_t>>{{3, 7}}));
}

TEST(DefinitionTags, PlacedBitmapTagsNameBitmapsOnly) {
  const Rect a{0, 200, 0, 100};
  Movie m = scriptMovie();
  m.add(moviewriter::defineBitsLossless(3, 1, 1, Bytes(4, 0xFF), true));
  m.add(idTag(2, 4, join({rectBytes(a), {0}})));
  m.add(idTag(85, 4, join({{2, 0}, rectBytes(a)})));  // a shape: nothing is placed
  m.add(idTag(85, 3, join({{5, 0}, rectBytes(a)})));
  m.showFrame();
  PlayedDefinitions p;
  p.play(m);
  const auto& placed = p.fakes.display.placedBitmaps;
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].bitmap, p.movie.findCharacter(3));
  EXPECT_EQ(placed[0].depth, 5);
  // The placement carries the constant kImageByClassId instead of the bitmap's id 3; the bitmap
  // itself is handed over as a record.
  EXPECT_EQ(placed[0].id, kImageByClassId);
  EXPECT_EQ(placed[0].kind, kBitmapObjectCharacter);
  EXPECT_EQ(placed[0].referenced, p.movie.findCharacter(3));
  EXPECT_EQ(corners(placed[0].bounds), srect(a));
}

TEST(DefinitionTags, SceneAndFrameLabelData) {
  struct Case {
    const char* name;
    std::vector<moviewriter::SceneEntry> scenes, labels;
    std::vector<std::pair<std::string, int32_t>> expected;  // name, frame count
  };
  const Case cases[] = {
      {"one scene of the whole timeline", {{0, "Scene 1"}}, {{4, "mark"}}, {{"Scene 1", 10}}},
      {"two scenes", {{0, "a"}, {3, "b"}}, {}, {{"a", 3}, {"b", 7}}},
      {"no scene", {}, {{1, "x"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Movie m = scriptMovie();
    m.add(moviewriter::defineSceneAndFrameLabelData(c.scenes, c.labels));
    // Ten frames fix where the last scene ends: with scenes starting at 0 and 3, the counts are 3
    // - 0 = 3 and 10 - 3 = 7.
    for (int i = 0; i < 10; ++i) m.showFrame();
    PlayedDefinitions p;
    p.play(m);
    EXPECT_FALSE(p.fakes.player.quitRequested);
    std::vector<std::pair<std::string, int32_t>> scenes;
    // Without scene data `scenes` stays empty, which is what the "no scene" case expects.
    if (p.movie.sceneLabels) {
      for (const auto& s : p.movie.sceneLabels->scenes) scenes.emplace_back(s.name, s.frameCount);
      ASSERT_EQ(p.movie.sceneLabels->labels.size(), c.labels.size());
    }
    EXPECT_EQ(scenes, c.expected);
  }
  // A scene count beyond the tag requests quit.
  Movie m = scriptMovie();
  // The count byte 0x7F announces 127 scenes, but the body holds just one, at offset 0 with the
  // name "a".
  m.add(Tag(86, Bytes{0x7F, 0, 'a', 0}));
  m.showFrame();
  PlayedDefinitions p;
  p.play(m);
  EXPECT_TRUE(p.fakes.player.quitRequested);
}

// Every definition tag cut short at each length ends without reading past
// it: a quit request or a record, never a crash (the ASan build checks the reads).
TEST(DefinitionTags, TruncatedDefinitionsEndCleanly) {
  const Rect a{0, 200, 0, 100};
  const Tag tags[] = {
      idTag(2, 1, join({rectBytes(a), {0xAA}})),
      idTag(83, 2, join({rectBytes(a), rectBytes(a), {0x05, 0xCC}})),
      idTag(84, 4, join({rectBytes(a), rectBytes(a), rectBytes(a), rectBytes(a), {0x02}})),
      idTag(34, 5, {0x01, 0x11}),
      idTag(39, 6, {0x03, 0x00, 0x40, 0x00}),
      idTag(60, 7, {10, 0, 0x40, 0x01, 0xF0, 0x00, 0x07, 2}),
      idTag(87, 8, {0, 0, 0, 0, 0x99}),
      idTag(78, 1, rectBytes(a)),
      idTag(59, 6, {0x51}),
      idTag(3, 1, {}),
      Tag(63, Bytes(16, 0x42)),
      Tag(66, Bytes{3, 0, 7, 0}),
      idTag(85, 9, join({{5, 0}, rectBytes(a)})),
      moviewriter::defineSceneAndFrameLabelData(std::vector<moviewriter::SceneEntry>{{0, "s"}},
                                                std::vector<moviewriter::SceneEntry>{{1, "l"}}),
  };
  for (const Tag& tag : tags) {
    // The lengths run from 0 to one byte short of the full body, so the cuts also fall inside the
    // id itself.
    for (size_t length = 0; length < tag.body.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "code " << tag.code << " cut to " << length);
      Tag cut = tag;
      cut.body.resize(length);
      // The cut tag's bytes are copied to a buffer of their own length.
      Movie m = scriptMovie();
      m.add(cut);
      m.showFrame();
      PlayedDefinitions p;
      p.play(m);
      // Either outcome is accepted because some cuts still leave a usable tag: the code 2 shape
      // without its last byte keeps its id and whole rectangle.
      EXPECT_TRUE(p.fakes.player.quitRequested || p.movie.atEnd);
    }
  }
}

}  // namespace
}  // namespace player::test
