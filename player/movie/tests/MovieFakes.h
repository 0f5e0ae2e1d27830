// Fakes of the movie's seams for the movie tests: each records what the
// movie asked of it, and answers as the test sets it up.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/MovieServices.h"
#include "player/movie/ScriptThread.h"
#include "player/testsupport/FakeClock.h"
#include "tools/moviewriter/FontTags.h"

namespace player::test {

// A font "Cells" with layout (ascent 800, descent 200) and a glyph without
// outline of the advance for each code.
inline moviewriter::FontDef cellFont(const char* codes, int16_t advance = 512) {
  moviewriter::FontDef font;
  font.name = "Cells";
  font.layout = true;
  font.ascent = 800;
  font.descent = 200;
  // One glyph is added per byte, in the order given and with repeats kept: "AB" gives codes 0x41
  // and 0x42, and an empty text gives a font without glyphs. The text must not be null.
  for (const char* c = codes; *c; ++c) {
    moviewriter::GlyphDef g;
    g.code = uint16_t(*c);
    g.advance = advance;
    font.glyphs.push_back(g);
  }
  return font;
}

// The identity matrix in the fixed form, as the shape records give it.
inline constexpr MATRIX kFixedIdentity{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};

// The JPEG bytes of a DefineBitsJPEG2 window: after the tag header and the id.
inline std::vector<uint8_t> jpegOfWindow(const CharacterDefinition* record) {
  // The low six bits of a tag header hold the body length, and 0x3F there means that a four-byte
  // length follows, so the header is 6 bytes instead of 2. The further 2 skipped below are the
  // character id.
  const int32_t header = (record->data[0] & 0x3F) == 0x3F ? 6 : 2;
  // dataLength counts from the start of the tag header, so it has to be at least header + 2. The
  // bytes are copied, and the result outlives the record.
  std::vector<uint8_t> jpeg(record->data + header + 2, record->data + record->dataLength);
  // An empty image (start and end markers) in front of the real one, which djpeg would stop at.
  static constexpr uint8_t kEmptyImage[] = {0xFF, 0xD8, 0xFF, 0xD9};
  // With the size tested first, std::equal cannot read past the end. A window of exactly these
  // four bytes is kept, as there is no image behind them.
  if (jpeg.size() > 4 && std::equal(kEmptyImage, kEmptyImage + 4, jpeg.begin()))
    jpeg.erase(jpeg.begin(), jpeg.begin() + 4);
  return jpeg;
}

// Setters and getters share fields here: after setQuitRequest() isQuitting() answers true, and
// after rootFirstFrameReady() rootStarted() does. The root, cache and timeline pointers are
// borrowed, so the test keeps their objects alive.
struct FakePlayer : MoviePlayerSeam {
  bool isShuttingDown() const override { return shuttingDown; }
  bool isQuitting() const override { return quitRequested; }
  void setQuitRequest() override { quitRequested = true; }
  ScriptPlayer* rootMovie() const override { return root; }
  bool rootStarted() const override { return started; }
  // Handing out a reference lets the movie replace the mode in place, and the test reads the
  // settled value from `mode` afterwards.
  int32_t& debuggerMode() override { return mode; }
  void setContentSize(int32_t w, int32_t h) override { contentSize = {w, h}; }
  void setMaxRecursionDepth(int32_t depth) override { recursionDepth = depth; }
  void setScriptTimeout(int32_t ms) override { scriptTimeout = ms; }
  uint32_t milliseconds() const override { return static_cast<uint32_t>(clock.milliseconds()); }
  void rootFirstFrameReady(ScriptPlayer*) override { started = true; }
  render::BitmapCacheList* bitmapCache() override { return cache; }
  void logPolicyFileMessage(int32_t message, int32_t kind, const char* argument) override {
    // Joined as message:kind:argument. A null argument becomes an empty last part, as in "3:1:",
    // because appending a null pointer to a string is undefined.
    policyMessages.push_back(std::to_string(message) + ":" + std::to_string(kind) + ":" +
                             (argument ? argument : ""));
  }
  bool soundEnabled() const override { return soundOn; }
  double soundBufferTime() const override { return bufferTime; }
  void addStreamTimeline(ScriptThread* timeline) override { streamTimelines.push_back(timeline); }
  // std::erase drops every equal entry, so one removal undoes repeated adds of a timeline, and
  // removing an unknown one changes nothing.
  void removeStreamTimeline(ScriptThread* timeline) override { std::erase(streamTimelines, timeline); }
  int32_t effectiveMovieVersion() const override { return effectiveVersion; }
  void securityContextSettled(ScriptPlayer* movie, SecurityContext* context) override {
    settledContexts.emplace_back(movie, context);
  }

  std::vector<std::string> policyMessages;
  std::vector<std::pair<ScriptPlayer*, SecurityContext*>> settledContexts;
  bool soundOn = true;
  double bufferTime = 5.0;
  std::vector<ScriptThread*> streamTimelines;
  int32_t effectiveVersion = 10;
  bool shuttingDown = false, quitRequested = false, started = false;
  ScriptPlayer* root = nullptr;
  render::BitmapCacheList* cache = nullptr;
  int32_t mode = 2;
  // The -1 values here and below mark a setter that was not called, which a test can tell from a
  // call with 0.
  std::pair<int32_t, int32_t> contentSize{-1, -1};
  int32_t recursionDepth = -1, scriptTimeout = -1;
  // Mutable so that the const milliseconds() may use it whatever reading the clock does to it. It
  // starts at 1000, the time a test sees for a request made before it moves the clock.
  mutable player::test::FakeClock clock{1000};
};

struct FakeStream : MovieStreamSeam {
  void startRequest(const char* url, uint32_t flags, ScriptPlayer*) override {
    requests.emplace_back(url, flags);
  }
  const char* responseHeader(ScriptPlayer*, const char* name) override {
    // The pointer refers to `disposition` itself and holds until the test changes that string. An
    // empty one is answered as a missing header, and the name has to match in exact case.
    return std::string(name) == "Content-Disposition" && !disposition.empty() ? disposition.c_str() : nullptr;
  }
  std::vector<std::pair<std::string, uint32_t>> requests;
  std::string disposition;
};

struct FakeScript : MovieScriptSeam {
  void sendClipEvent(ScriptThread*, int32_t event) override { events.push_back(event); }
  // No frame changes here: the answer alone decides how the movie goes on, and a test sets
  // seekCompletes to false to play an unfinished seek.
  bool seekFrame(ScriptThread*, int32_t) override { return seekCompletes; }
  void loadFinished(ScriptPlayer*, bool success, int32_t error) override {
    finished.emplace_back(success, error);
  }
  void reportImportAcrossKinds(ScriptPlayer*, ScriptPlayer*) override { ++reports2125; }
  // Lengths are summed, not listed, so a test checks the total however the data was split.
  void reportProgress(ScriptPlayer*, int32_t length) override { progress += length; }
  void attachmentRefused(ScriptPlayer*, const char* url) override { refusedUrls.emplace_back(url); }
  int64_t progress = 0;
  std::vector<std::string> refusedUrls;
  std::vector<int32_t> events;
  std::vector<std::pair<bool, int32_t>> finished;
  bool seekCompletes = true;
  int32_t reports2125 = 0;
};

// What a timeline asked of its display list: each placement, move and
// removal with the frame it happened in (1-based: the placing timeline's current frame + 2).
struct FakeDisplay : MovieDisplaySeam {
  // The record is a copy, and the name is resolved when the entry is made, so entries can be
  // checked after the timeline has moved on.
  struct Op {
    char kind;  // 'p' place, 'm' move, 'r' remove
    int32_t frame;
    PlaceObjectRecord record;
    std::string name;
  };
  void placeObject(ScriptThread* t, const PlaceObjectRecord& r) override { note('p', t, r); }
  void moveObject(ScriptThread* t, const PlaceObjectRecord& r) override { note('m', t, r); }
  void removeObjectAtDepth(ScriptThread* t, int32_t depth) override {
    // A removal is described by its depth alone. The other fields keep the record's defaults and
    // say nothing about the removed object.
    PlaceObjectRecord r;
    r.depth = depth;
    note('r', t, r);
  }
  void setBackgroundColor(ScriptThread*, uint32_t rgb) override { background = rgb; }
  void setDeviceFontMark(ScriptThread*) override { ++deviceFontMarks; }
  bool displayTreeUsesCharacter(ScriptThread*, const CharacterDefinition* record) override {
    // Characters are matched by address, so `drawn` must hold the very records the movie passes,
    // not equal copies.
    return std::find(drawn.begin(), drawn.end(), record) != drawn.end();
  }
  void setTabIndex(ScriptThread*, int32_t depth, int32_t index) override {
    tabIndexes.emplace_back(depth, index);
  }
  bool placeBitmap(ScriptThread*, CharacterDefinition* placed, CharacterDefinition* bitmap,
                   int32_t depth) override {
    // The cast gives null when there is no source or it is of another kind, and `referenced` is
    // then null too.
    const auto* reference = dynamic_cast<const BitmapReferencePart*>(placed->kindData.bitmapSource);
    placedBitmaps.push_back(
        {placed->bounds, bitmap, depth, placed->id, placed->kind, reference ? reference->bitmap : nullptr});
    // This fake takes over `placed` and ends it here, so everything a test needs was copied out
    // above. `bitmap` is just pointed to and stays with its owner.
    CharacterDefinition::destroy(placed, nullptr);
    return true;
  }
  uintptr_t nameAtom(const char* text) override {
    names.emplace_back(text);
    // Atoms are made from the position in `names`: 8, 12, 16 and so on. Equal texts asked for
    // twice get two atoms, so compare the texts and not the atoms.
    return 8 + 4 * (names.size() - 1);
  }
  void note(char kind, ScriptThread* t, const PlaceObjectRecord& r) {
    // Reverses nameAtom(): atom 12 gives index (12 - 8) / 4 = 1. Any name other than kNoName must
    // therefore come from this same fake, or the index is meaningless.
    const std::string name = r.name == kNoName ? "" : names[(r.name - 8) / 4];
    ops.push_back({kind, t->currentFrame + 2, r, name});
  }
  std::vector<Op> ops;
  std::vector<std::string> names;
  std::vector<const CharacterDefinition*> drawn;  // what the display tree draws
  std::vector<std::pair<int32_t, int32_t>> tabIndexes;
  struct PlacedBitmap {
    SRECT bounds;
    const CharacterDefinition* bitmap;
    int32_t depth;
    uint16_t id;
    int32_t kind;
    const CharacterDefinition* referenced;  // the bitmap the record's reference draws
  };
  std::vector<PlacedBitmap> placedBitmaps;
  uint32_t background = 0xff000000u;
  int32_t deviceFontMarks = 0;
};

// The byte-code hand-off as a log: "block:<first digest byte>:<execute>" and "bind:<id>:<name>".
struct FakeCode : MovieCodeSeam {
  // Calls of different kinds share one log, so a test can check their order. A digest starting
  // with 0xAB that is to be executed gives "block:171:1".
  void handOverBlock(ScriptPlayer*, const uint8_t* digest, bool execute) override {
    log.push_back("block:" + std::to_string(digest[0]) + ":" + std::to_string(execute));
  }
  void bindClass(ScriptPlayer*, uint16_t id, CharacterDefinition*, const char* name) override {
    log.push_back("bind:" + std::to_string(id) + ":" + name);
  }
  void runPending(ScriptPlayer*) override { log.push_back("run"); }
  void queueInitAction(ScriptThread*, const uint8_t* block, int32_t) override {
    log.push_back("init:" + std::to_string(block[0]));
  }
  CharacterDefinition* characterForClass(ScriptPlayer*, const char* name) override {
    return std::string(name) == className ? classCharacter : nullptr;
  }
  CharacterDefinition* characterForPlacedClass(ScriptPlayer* movie, const char* name) override {
    // The lookup is logged here and then passed on. A direct characterForClass() call leaves no
    // entry, which tells the two ways apart.
    log.push_back(std::string("placed:") + name);
    return characterForClass(movie, name);
  }
  CharacterDefinition* fontForClass(ScriptPlayer*, const char* name, bool font4) override {
    // The "4:" prefix records which kind of font was asked for, but the flag does not affect the
    // answer: the name alone decides.
    fontClassesAsked.push_back(std::string(font4 ? "4:" : "") + name);
    return std::string(name) == fontClassName ? fontClassCharacter : nullptr;
  }
  std::vector<std::string> fontClassesAsked;
  std::string fontClassName;
  CharacterDefinition* fontClassCharacter = nullptr;
  std::vector<std::string> log;
  std::string className;
  CharacterDefinition* classCharacter = nullptr;
};

// seams() hands out addresses of these members, so this object must stay in place and outlive the
// movie built on it.
struct FakeSeams {
  FakePlayer player;
  FakeStream stream;
  FakeScript script;
  FakeDisplay display;
  FakeCode code;
  // The order is that of the fields of MovieSeams. The three null places have no fake, so a test
  // that reaches one of those seams has to supply its own.
  MovieSeams seams() { return {&player, &stream, nullptr, &script, nullptr, &display, &code, nullptr}; }
};

}  // namespace player::test
