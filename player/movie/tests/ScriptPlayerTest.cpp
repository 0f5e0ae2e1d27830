// The movie object: the small tag handlers, the dictionary, exports and
// imports, the handle, byte users across a content reset, font users told
// before the dictionary goes, the loader kinds and the end of a load.
#include <gtest/gtest.h>

#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/util/TextHelpers.h"
#include "tools/moviewriter/Movie.h"
#include "player/core/PlayerMovies.h"

namespace player::test {
namespace {

using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Symbol;
using moviewriter::Tag;

// Drives one ScriptPlayer, installed as the player's root, against fake collaborators that record
// what the movie asks of them. A test loads a movie built by the writer, adds character records by
// hand with define, and only then calls runTags, because the handlers look up the ids that define
// put in the dictionary. Member order matters: the fakes and the resident bytes are declared
// before the movie, so they are built first and destroyed after it.
struct ScriptLoaded {
  ScriptLoaded() { fakes.player.root = &movie; }
  FakeSeams fakes;
  std::vector<uint8_t> resident;  // the bytes a resident load lends, outliving the movie
  ScriptPlayer movie{fakes.seams()};

  // The byte vector dies on return, so a movie filled this way has to hold its own copy. ASSERT_EQ
  // leaves only this helper when it fails; the calling test carries on.
  void load(const Movie& m) {
    const std::vector<uint8_t> bytes = m.fws();
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
  }
  // The movie reads the vector in place, so calling this again while the movie still uses the
  // first bytes would replace them underneath it.
  void loadResident(const Movie& m) {
    resident = m.fws();
    movie.pushResidentData(resident);
    ASSERT_EQ(movie.loadState, 0);
  }
  // Puts a bare record into the dictionary without any defining tag, so its kind is exactly what
  // the test asks for. The test never frees the record; the pointer is only for inspection.
  CharacterDefinition* define(uint16_t id, int32_t kind) {
    CharacterDefinition* record = CharacterDefinition::create();
    record->init(&movie, id, kind, 0);
    movie.addCharacter(record);
    return record;
  }
  // Runs the handlers of this file over every tag of the movie.
  void runTags() {
    // Starts again from the first tag, wherever loading left the position. The loop ends at the
    // End tag (code 0) and also at a negative result for an incomplete or bad header. Stepping to
    // tagEnd() after each tag means a handler may stop anywhere in the body, or read nothing,
    // without shifting the next header.
    movie.setPosition(movie.firstTagPosition);
    for (int32_t code; (code = movie.readTagHeader(movie.bytesReceived)) > 0;
         movie.setPosition(movie.tagEnd())) {
      // The argument of handleButtonExtra tells the two button tags apart: 0 files the body as the
      // button's sound data, 1 as its colour transform.
      switch (code) {
        case 17:
          movie.handleButtonExtra(0);
          break;
        case 23:
          movie.handleButtonExtra(1);
          break;
        case 56:
          movie.exportAssets();
          break;
        case 61:
          movie.handleVideoFrame();
          break;
        case 65:
          movie.handleScriptLimits();
          break;
        case 71:
          movie.importAssets(true);
          break;
        case 74:
          movie.handleTextSettings();
          break;
        default:
          break;
      }
    }
  }
};

// The stage is 2000 twips square, which is 100 by 100 pixels at 20 twips a pixel. The default
// version of 10 is above 6, the version from which exports are also searched through the import
// table.
Movie emptyMovie(uint8_t version = 10) { return Movie(version, Rect{0, 2000, 0, 2000}, 12.0); }

// Builds a body that starts with a little-endian 16-bit character id, as these tags require. For
// code 61, id 5 and the rest {7, 0, 0xA1}, the body is 05 00 07 00 A1.
Tag scriptIdTag(uint16_t code, uint16_t id, std::vector<uint8_t> rest) {
  std::vector<uint8_t> body = {uint8_t(id), uint8_t(id >> 8)};
  body.insert(body.end(), rest.begin(), rest.end());
  return Tag(code, body);
}

TEST(MovieTagHandlers, ScriptLimits) {
  // Each pair is seconds in the tag and milliseconds expected in the player. Values from 1 to 60
  // are multiplied by 1000, 61 is held to 60 and gives 60000, and 0 selects 15000 rather than no
  // time at all. The recursion depth of 321 passes through unchanged.
  const std::pair<uint16_t, int32_t> cases[] = {{0, 15000}, {61, 60000}, {30, 30000}, {60, 60000}, {1, 1000}};
  for (const auto& [seconds, timeout] : cases) {
    Movie m = emptyMovie();
    m.add(moviewriter::scriptLimits(321, seconds));
    ScriptLoaded loaded;
    loaded.load(m);
    loaded.runTags();
    EXPECT_EQ(loaded.fakes.player.recursionDepth, 321);
    EXPECT_EQ(loaded.fakes.player.scriptTimeout, timeout) << seconds;
  }
}

TEST(MovieTagHandlers, VideoFramesButtonsAndTextSettingsNoteTheirData) {
  Movie m = emptyMovie();
  m.add(scriptIdTag(61, 5, {7, 0, 0xA1, 0xA2, 0xA3}));  // frame 7 of a stream of 5
  m.add(scriptIdTag(61, 6, {1, 0, 0xB1}));              // a stream without frames
  m.add(scriptIdTag(61, 2, {1, 0, 0xB1}));              // a button is no video
  m.add(scriptIdTag(23, 2, {0xC1}));                    // the first DefineButtonCxform wins
  m.add(scriptIdTag(23, 2, {0xC2, 0xC3}));
  m.add(scriptIdTag(17, 2, {0xD1, 0xD2}));
  m.add(scriptIdTag(74, 4, {0xE1}));
  m.add(scriptIdTag(74, 9, {0xE2, 0xE3}));
  m.add(scriptIdTag(74, 1, {0xE4}));   // a shape: ignored
  m.add(scriptIdTag(74, 99, {0xE5}));  // no such character
  ScriptLoaded loaded;
  loaded.load(m);
  VideoPart& stream = loaded.define(5, kVideoCharacter)->kindData.video;
  loaded.define(6, kVideoCharacter);
  loaded.define(2, kButtonCharacter);
  loaded.define(4, kStaticTextCharacter);
  loaded.define(9, kEditTextCharacter);
  loaded.define(1, kShapeCharacter);
  // The count has to be set before the tags run, because the handler uses it to place a frame.
  // Stream 6 is left without one, and its frame table must then stay null.
  stream.frameCount = 5;
  loaded.runTags();
  auto bytes = [](const CharacterTagData::Span& span) {
    return std::vector<uint8_t>(span.data, span.data + span.length);
  };
  // Frame numbers wrap around the stream's count: 7 modulo 5 is 2, so the data is found in slot 2
  // and the other four slots stay empty.
  const VideoFrameEntry* frame = findVideoFrame(stream, 2);
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytes({frame->data, frame->length}), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3}));
  for (int slot : {0, 1, 3, 4}) EXPECT_EQ(findVideoFrame(stream, slot), nullptr) << slot;
  EXPECT_EQ(loaded.movie.findCharacter(6)->kindData.video.frames, nullptr);
  const CharacterTagData* button = loaded.movie.findTagData(2);
  EXPECT_EQ(bytes(button->buttonCxform), (std::vector<uint8_t>{0xC1}));
  EXPECT_EQ(bytes(button->buttonSound), (std::vector<uint8_t>{0xD1, 0xD2}));
  EXPECT_EQ(bytes(loaded.movie.findTagData(4)->textSettings), (std::vector<uint8_t>{0xE1}));
  EXPECT_EQ(bytes(loaded.movie.findTagData(9)->textSettings), (std::vector<uint8_t>{0xE2, 0xE3}));
  // Neither a character of the wrong kind nor an unknown id gets an entry at all, so the lookup
  // gives null instead of an empty record.
  EXPECT_EQ(loaded.movie.findTagData(1), nullptr);
  EXPECT_EQ(loaded.movie.findTagData(99), nullptr);
}

TEST(MovieDictionary, ChainsPlaceholdersAndExports) {
  Movie m = emptyMovie();
  const Symbol first[] = {{1, "Shape"}, {129, "Other"}, {77, "Nobody"}};
  m.add(moviewriter::exportAssets(first));
  const Symbol second[] = {{129, "shape"}};                // the name moves, whatever its case
  m.add(moviewriter::exportAssets(second, uint16_t(40)));  // a count beyond the tag
  ScriptLoaded loaded;
  loaded.load(m);
  CharacterDefinition* one = loaded.define(1, kShapeCharacter);
  CharacterDefinition* other = loaded.define(129, kSpriteCharacter);  // the same chain as 1
  EXPECT_EQ(loaded.movie.findCharacter(1), one);
  EXPECT_EQ(loaded.movie.findCharacter(129), other);
  // 257 is a further 128 above 129 and was never defined. A lookup that trusted the chain without
  // comparing the whole id could hand back one of its neighbours.
  EXPECT_EQ(loaded.movie.findCharacter(257), nullptr);
  loaded.runTags();
  // The second tag claims 40 entries but carries one. The handler must stop at the end of the tag
  // without raising the reader's error flag, and the entry it did read must still count.
  EXPECT_FALSE(loaded.movie.hasError());
  // "Shape" first named character 1, then "shape" moved the name to 129, and the lookup ignores
  // case as well. Character 129 keeps its earlier name "Other", so one character can answer to
  // several names. "Nobody" points at id 77, which has no record, and finds nothing.
  EXPECT_EQ(loaded.movie.findExportedCharacter("SHAPE"), other);
  EXPECT_EQ(loaded.movie.findExportedCharacter("Other"), other);
  EXPECT_EQ(loaded.movie.findExportedCharacter("Nobody"), nullptr);

  // An unresolved import is followed to what it stands for.
  CharacterDefinition* unresolved = loaded.define(2, kUnresolvedImport);
  // For a record of this kind, data holds a pointer to the real CharacterDefinition and not tag
  // bytes. Code that reads data must therefore look at the kind first.
  unresolved->data = reinterpret_cast<const uint8_t*>(one);
  EXPECT_EQ(loaded.movie.findCharacter(2), one);
}

TEST(MovieDictionary, ImportTableIsSearchedFromVersion6) {
  for (const uint8_t version : {5, 6}) {
    // The importer is declared second and so destroyed first, while the source movie that its
    // import table points to still exists.
    ScriptLoaded source, importer;
    source.load(emptyMovie());
    CharacterDefinition* exported = source.define(3, kShapeCharacter);
    source.movie.exportTable().insert(copyText("Art"), reinterpret_cast<uintptr_t>(exported));
    importer.load(emptyMovie(version));
    // The import table holds the source movie's address as both key and value. From version 6 a
    // name missing from the movie's own exports is looked up in the movies listed there; version 5
    // must not find it.
    const auto key = reinterpret_cast<uintptr_t>(&source.movie);
    importer.movie.importTable().insert(key, key);
    EXPECT_EQ(importer.movie.findExportedCharacter("Art"), version >= 6 ? exported : nullptr);
  }
  ScriptLoaded fresh;
  // With no version known, movieVersion() falls back to 10, and with no header read there is no
  // stage size to report.
  fresh.movie.version = 0;
  EXPECT_EQ(fresh.movie.movieVersion(), 10);
  int32_t w = 0, h = 0;
  EXPECT_FALSE(fresh.movie.stageSizePixels(&w, &h));
}

// Knows a single loaded movie, "lib.swf", and counts requests for new levels, so the test can show
// that an import was met from the loaded movie without starting another load.
struct ImportingScript : FakeScript {
  ScriptPlayer* findLoadedMovie(const char* url) override {
    return std::strcmp(url, "lib.swf") == 0 ? source : nullptr;
  }
  int32_t loadIntoNewLevel(const char*) override { return ++levelsLoaded; }
  ScriptPlayer* source = nullptr;
  int32_t levelsLoaded = 0;
};

TEST(MovieImports, ResolutionByScriptKinds) {
  // An import goes through only when both movies have the script flag at 0. Two movies with the
  // flag at 1 fail silently, while a mixed pair, in either direction, fails with exactly one
  // report.
  struct Case {
    uint8_t importerAs3, sourceAs3;
    bool imports;
    int32_t reports;
  } cases[] = {{0, 0, true, 0}, {1, 1, false, 0}, {0, 1, false, 1}, {1, 0, false, 1}};
  for (const Case& c : cases) {
    ScriptLoaded source;
    source.load(emptyMovie());
    source.movie.isActionScript3 = c.sourceAs3;
    // The source is staged as a finished movie in level 4, so the import can be settled within the
    // single importAssets call below.
    source.movie.done = 1;
    source.movie.depth = 4;
    CharacterDefinition* exported = source.define(8, kShapeCharacter);
    source.movie.exportTable().insert(copyText("Art"), reinterpret_cast<uintptr_t>(exported));

    FakeSeams fakes;
    ImportingScript script;
    script.source = &source.movie;
    MovieSeams seams = fakes.seams();
    seams.script = &script;
    // The importer keeps using the script seam, so script has to be declared before it and outlive
    // it.
    ScriptPlayer importer(seams);
    Movie m = emptyMovie();
    const Symbol imports[] = {{20, "Art"}, {21, "Missing"}};
    m.add(moviewriter::importAssets2("lib.swf", imports));
    const std::vector<uint8_t> bytes = m.fws();
    importer.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Set after pushData, because pushing data can itself settle the script kind and would
    // overwrite a value set earlier.
    importer.isActionScript3 = c.importerAs3;
    importer.setPosition(importer.firstTagPosition);
    // importAssets reads from the current position, so the header must have been consumed first;
    // this also checks that the import tag is the first one in the movie.
    ASSERT_EQ(importer.readTagHeader(importer.bytesReceived), 71);
    importer.importAssets(true);
    EXPECT_EQ(importer.importSource, -1);  // given up after one report, or resolved
    EXPECT_EQ(script.reports2125, c.reports);
    EXPECT_EQ(importer.findCharacter(20), c.imports ? exported : nullptr);
    // "Missing" is not among the source's exports. It stays unresolved even when "Art" succeeds,
    // and it adds no report of its own.
    EXPECT_EQ(importer.findCharacter(21), nullptr);
    // The imported name is exported again through its placeholder.
    const CharacterDefinition* again = importer.findExportedCharacter("Art");
    EXPECT_EQ(again != nullptr, c.imports);
    if (again) {
      // The export lookup returns the placeholder itself, whose data points at the source's
      // record, whereas findCharacter(20) follows that pointer and returns the record.
      EXPECT_EQ(again->data, reinterpret_cast<const uint8_t*>(exported));
    }
    EXPECT_EQ(script.levelsLoaded, 0);
  }
}

TEST(MovieHandle, OutlivesTheMovieWhileHeld) {
  FakeSeams fakes;
  auto* movie = new ScriptPlayer(fakes.seams());  // not the root: it makes its handle at once
  ScriptPlayerHandle* handle = movie->getHandle();
  EXPECT_EQ(handle, movie->getHandle());
  // The single reference is the movie's own; asking for the handle twice adds none. addRef makes
  // it two, destroy() gives up the movie's share and clears the back pointer, and the final
  // release drops the last one.
  EXPECT_EQ(handle->refs, 1);
  handle->addRef();
  movie->destroy();
  EXPECT_EQ(handle->movie, nullptr);
  handle->release();
}

// Bytes lent by a resident load are read in place and shared the same way,
// but neither the movie nor the last holder frees them.
TEST(MovieBytes, ResetGivesLiveByteUsersTheirOwnCopies) {
  for (const bool resident : {false, true})
    for (const bool shuttingDown : {false, true}) {
      SCOPED_TRACE(resident ? "resident" : "copied");
      ScriptLoaded loaded;
      Movie m = emptyMovie();
      m.add(Tag(uint16_t(77), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
      if (resident) loaded.loadResident(m);
      else loaded.load(m);
      loaded.fakes.player.shuttingDown = shuttingDown;
      const uint8_t* bytes = loaded.movie.buffer();
      EXPECT_EQ(bytes == loaded.resident.data(), resident);
      const uint8_t* hello =
          static_cast<const uint8_t*>(memmem(bytes, loaded.movie.bytesReceived, "hello", 5));
      ASSERT_TRUE(hello);
      MovieByteUser users[3];
      for (MovieByteUser& user : users) ASSERT_TRUE(loaded.movie.shareBytes(&user, hello, 5));
      MovieByteUser outside;
      // A range of 1048576 bytes runs far beyond the buffer, so it is refused and the user is not
      // counted.
      EXPECT_FALSE(loaded.movie.shareBytes(&outside, hello, 1 << 20));
      ScriptPlayer::releaseBytes(&users[1]);  // one holder lets go before the reset
      // While the player runs, the reset gives each remaining user its own copy. During shutdown
      // it makes no copies, and the users go on reading the shared bytes until the last one
      // releases them. Either way the movie forgets its users and its buffer.
      loaded.movie.resetContent();
      EXPECT_EQ(loaded.movie.buffer(), nullptr);
      EXPECT_EQ(loaded.movie.byteUserCount(), 0u);
      for (const MovieByteUser* user : {&users[0], &users[2]}) {
        // Readable after the reset (the address sanitizer watches), a copy only while the player runs.
        EXPECT_EQ(std::memcmp(user->data, "hello", 5), 0);
        EXPECT_EQ(user->ownCopy != nullptr, !shuttingDown);
        EXPECT_EQ(user->movie, nullptr);
      }
      // users[1] was already released before the reset, so this loop also checks that a second
      // release does no harm.
      for (MovieByteUser& user : users) ScriptPlayer::releaseBytes(&user);  // the last frees the shared bytes
      // Releasing clears data for a user still on the shared bytes. One that was given its own
      // copy keeps data set.
      EXPECT_EQ(users[0].data == nullptr, shuttingDown);
    }
}

// Font users hear once, while the dictionary's characters can still be
// found, that the movie's fonts go; one that left first hears nothing, and
// a second release of the dictionary tells nobody again.
TEST(MovieFonts, UsersAreToldOnceBeforeTheDictionaryGoes) {
  struct User final : MovieFontUser {
    void movieFontsReleased(ScriptPlayer* movie) override {
      ++told;
      // This has to be recorded during the call, since the character can no longer be found once
      // the reset has finished.
      characterStood = movie->findCharacter(1) != nullptr;
    }
    int32_t told = 0;
    bool characterStood = false;
  };
  ScriptLoaded loaded;
  loaded.load(emptyMovie());
  loaded.define(1, kFontCharacter);
  User stays, leaves;
  loaded.movie.addFontUser(&stays);
  // Registering the same user twice must still lead to one notification.
  loaded.movie.addFontUser(&stays);
  loaded.movie.addFontUser(&leaves);
  loaded.movie.removeFontUser(&leaves);
  loaded.movie.resetContent();
  EXPECT_EQ(stays.told, 1);
  EXPECT_TRUE(stays.characterStood);
  EXPECT_EQ(leaves.told, 0);
  EXPECT_EQ(loaded.movie.findCharacter(1), nullptr);
  loaded.movie.resetContent();
  EXPECT_EQ(stays.told, 1);
}

// The content of a compiled movie is reset (a new root loads into level
// 0): its records leave the dictionary, so that the new content defines
// their ids afresh rather than finding records over the old, freed bytes;
// a record still in use (a bound class) waits on the released list, and
// the font users are told first.
TEST(MovieDictionary, ACompiledMoviesResetRetiresItsRecords) {
  struct User final : MovieFontUser {
    void movieFontsReleased(ScriptPlayer*) override { ++told; }
    int32_t told = 0;
  };
  ScriptLoaded loaded;
  loaded.load(emptyMovie());
  loaded.movie.isActionScript3 = 1;
  loaded.define(1, kShapeCharacter);
  // Ids 1 and 129 share a chain, so the reset has to retire every record along a chain and not
  // just its head.
  loaded.define(129, kFontCharacter);
  CharacterDefinition* bound = loaded.define(2, kSpriteCharacter);
  bound->flags |= CharacterDefinition::kClassBound;
  User user;
  loaded.movie.addFontUser(&user);
  loaded.movie.resetContent();
  EXPECT_EQ(user.told, 1);
  for (const uint16_t id : {1, 2, 129}) EXPECT_EQ(loaded.movie.findCharacter(id), nullptr) << id;
  ASSERT_EQ(loaded.movie.releasedCharacters(), bound);
  // The released list is linked through nextInBucket, so a null link here shows that the list has
  // one entry.
  EXPECT_EQ(bound->nextInBucket, nullptr) << "only the record in use waits";
  loaded.load(emptyMovie());
  CharacterDefinition* fresh = loaded.define(2, kShapeCharacter);
  EXPECT_EQ(loaded.movie.findCharacter(2), fresh) << "the new content defines the id afresh";
}

TEST(MovieLoaders, KindByRequestFlags) {
  // Each combined row sets two neighbouring flags, and the expected kind belongs to the stronger
  // one, so the table fixes the whole order of precedence: 0x400, 0x8, 0x4000, 0x2000, 0x4, 0x80,
  // 0x20, 0x100, then 0x1000. For example, 0x8 | 0x4000 is a root movie, not a net stream file.
  // With 0x1000 or no flag the result is a clip movie.
  const std::pair<uint32_t, LoaderKind> cases[] = {
      {0x400 | 0x8, LoaderKind::kDebugInfo},
      {0x8 | 0x4000, LoaderKind::kRootMovie},
      {0x4000 | 0x2000, LoaderKind::kNetStreamFile},
      {0x2000 | 0x4, LoaderKind::kApplicationMode0},
      {0x4 | 0x80, LoaderKind::kApplicationMode1},
      {0x80 | 0x20, LoaderKind::kDataLoad},
      {0x20 | 0x100, LoaderKind::kPolicyFile},
      {0x100 | 0x1000, LoaderKind::kLevelMovie},
      {0x1000, LoaderKind::kClipMovie},
      {0, LoaderKind::kClipMovie},
  };
  for (const auto& [flags, kind] : cases) EXPECT_EQ(chooseLoaderKind(flags), kind) << std::hex << flags;
}

struct RecordingStream : FakeStream {
  void deliverPolicyFile(ScriptPlayer*, const char* text, bool success) override {
    policy = text;
    policySuccess = success;
  }
  // A null pointer marks the end of the stream and is recorded as "|end", so one string shows both
  // the bytes and their order.
  void feedNetStream(ScriptPlayer*, const uint8_t* bytes, int32_t length) override {
    fed += bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string("|end");
  }
  std::string policy, fed;
  bool policySuccess = false;
};

TEST(MovieLoaders, EachKindHandlesItsBytes) {
  FakeSeams fakes;
  RecordingStream stream;
  MovieSeams seams = fakes.seams();
  seams.stream = &stream;
  const std::string text = "<cross-domain-policy/>";
  auto* policy = new PolicyFileLoader(seams);
  // The text arrives in two pieces, and the seam must see it once, whole and null-terminated, only
  // after the stream is done.
  policy->deliverContent(reinterpret_cast<const uint8_t*>(text.data()), 10);
  policy->deliverContent(reinterpret_cast<const uint8_t*>(text.data()) + 10, int32_t(text.size()) - 10);
  policy->streamDone(true, 10);  // destroys itself
  EXPECT_EQ(stream.policy, text);
  EXPECT_TRUE(stream.policySuccess);

  auto* netStream = new NetStreamFileLoader(seams);
  EXPECT_TRUE(netStream->isStreamFileLoader());
  // For this loader both entry points feed the stream directly, and the end marker is sent even
  // when the transfer fails. Unlike the policy loader it does not destroy itself, hence the
  // explicit destroy() below.
  netStream->deliverContent(reinterpret_cast<const uint8_t*>("ab"), 2);
  netStream->pushData(reinterpret_cast<const uint8_t*>("c"), 1);
  netStream->streamDone(false, 10);  // a movie stays after its completion
  EXPECT_EQ(stream.fed, "abc|end");
  netStream->destroy();

  ApplicationLoader application(seams, 1);
  // The expected length is no limit: four bytes arrive where three were announced and all four are
  // kept. Bytes given to pushData never reach rawBytes.
  application.setExpectedLength(3);
  application.deliverContent(reinterpret_cast<const uint8_t*>("xyz!"), 4);
  application.pushData(reinterpret_cast<const uint8_t*>("ignored"), 7);
  EXPECT_EQ(std::string(application.rawBytes.begin(), application.rawBytes.end()), "xyz!");
  EXPECT_EQ(application.mode(), 1);
}

TEST(MovieCompletion, LoaderOutcomesAndDeferredCompletion) {
  struct Case {
    bool success, opened;
    int32_t contentKind;
    // A failed transfer gives 2035 if the movie never opened and 2036 if it had. A completed
    // transfer whose content was not recognised still finishes with success true but carries 2124,
    // and it still sends both events.
    int32_t error;
  } cases[] = {{true, true, kContentMovie, 0},
               {true, false, kContentNone, 2124},
               {false, false, kContentMovie, 2035},
               {false, true, kContentMovie, 2036}};
  for (const Case& c : cases) {
    FakeSeams fakes;
    ScriptPlayer movie(fakes.seams());
    movie.hasLoader = true;
    movie.opened = c.opened;
    movie.contentKind = c.contentKind;
    movie.streamDone(c.success, 10);
    ASSERT_EQ(fakes.script.finished.size(), 1u);
    EXPECT_EQ(fakes.script.finished[0], std::make_pair(c.success, c.error));
    EXPECT_EQ(movie.done, c.success ? 1 : 0);
    // A successful load sends data (256) and load (1) to the timeline.
    EXPECT_EQ(fakes.script.events, c.success ? std::vector<int32_t>({256, 1}) : std::vector<int32_t>());
  }

  // Mode 4 holds the bytes back until the completion is released.
  ScriptLoaded deferred;
  // Undoes the fixture's setup, so this movie counts as a loaded one and not as the root.
  deferred.fakes.player.root = nullptr;
  deferred.movie.setCompletionDeferred(4);
  const std::vector<uint8_t> bytes = emptyMovie().fws();
  deferred.movie.deliverContent(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(deferred.movie.buffer(), nullptr);
  deferred.movie.streamDone(true, 10);
  // Completion arrives while the bytes are still held back, so it is only noted. resumeDeferred
  // must pass on the held bytes first and complete afterwards; otherwise done would be set on a
  // movie with no content.
  EXPECT_EQ(deferred.movie.completionPending, 1);
  EXPECT_EQ(deferred.movie.done, 0);
  deferred.movie.resumeDeferred(true);
  EXPECT_EQ(deferred.movie.bytesReceived, int32_t(bytes.size()));
  EXPECT_EQ(deferred.movie.lastLoadedFrame, kAllFramesLoaded);
  EXPECT_EQ(deferred.movie.done, 1);
  EXPECT_TRUE(deferred.movie.heldBytes.empty());
}

TEST(MovieFirstFrame, RootStartsWhenItsFirstFrameIsReady) {
  struct Case {
    bool compressed;
    // The End tag is two bytes long, so a cut of 2 removes just that tag and leaves the ShowFrame
    // before it whole. The start then depends on whether the seek to the first frame completes.
    size_t cut;  // bytes withheld from the end
    bool seekCompletes;
    bool started;
  } cases[] = {
      {false, 0, false, true},  // whole file
      {false, 2, true, true},   // the seek completed (End missing)
      {false, 2, false, false}, {true, 0, false, true},
      {true, 20, false, false},  // no frame counted yet: no seek
  };
  for (const Case& c : cases) {
    Movie m = emptyMovie();
    m.add(Tag(uint16_t(77), std::vector<uint8_t>(30, 'p')));
    m.showFrame();
    const std::vector<uint8_t> bytes = c.compressed ? m.cws() : m.fws();
    ScriptLoaded loaded;
    loaded.fakes.script.seekCompletes = c.seekCompletes;
    loaded.movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size() - c.cut));
    loaded.movie.checkFirstFrame();
    EXPECT_EQ(loaded.fakes.player.started, c.started) << c.compressed << " " << c.cut;
  }
  // A loaded movie gets its load event once.
  ScriptLoaded child;
  child.fakes.player.root = nullptr;
  const std::vector<uint8_t> bytes = emptyMovie().fws();
  child.movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
  child.movie.checkFirstFrame();
  child.movie.checkFirstFrame();
  EXPECT_EQ(child.fakes.script.events, std::vector<int32_t>{1});
}

// Keeps the text handed over for variable parsing, so a test can check both the query string and
// how many times it was passed on.
struct WatchingScript : FakeScript {
  void parseVariables(ScriptPlayer*, const char* text) override { variables.push_back(text); }
  std::vector<std::string> variables;
};

struct RefusingSecurity : MovieSecuritySeam {
  bool refuseClassicLoad(ScriptPlayer*) override { return refuseClassic; }
  bool setUpSecurity(ScriptPlayer*) override {
    ++setUps;
    return true;
  }
  SecurityContext* scriptObjectContext(ScriptPlayer*) override { return context; }
  bool refuseClassic = false;
  int32_t setUps = 0;
  // Only compared, never followed.
  SecurityContext* context = reinterpret_cast<SecurityContext*>(&setUps);
};

TEST(MovieAttributes, ScriptKindHostQueryStringAndClassicRefusal) {
  struct Case {
    const char* what;
    bool root, loader, rootFlag;
    int32_t depth, levelAfterRoot;  // 0: no level after the root
    // Bit 0x08 of the FileAttributes tag is its ActionScript 3 flag. The rows show that this flag
    // alone does not decide the kind: the movie's place in the player matters too.
    uint8_t attributes;
    bool refuseClassic;
    uint8_t as3;
    int16_t state;
  } cases[] = {
      {"root", true, false, false, 0, 0, 0x08, false, 1, 0},
      {"root with a level after it", true, false, false, 0, 5, 0x08, false, 1, 0},
      {"loaded by a script loader", false, true, false, 0, 0, 0x08, false, 1, 0},
      {"request flag 8", false, false, true, 0, 0, 0x08, false, 1, 0},
      {"plain level movie", false, false, false, 0, 0, 0x08, false, 0, 0},
      {"in level 3", false, true, false, 3, 0, 0x08, false, 0, 0},
      {"a classic level beside the root", false, true, false, 0, 5, 0x08, false, 0, 0},
      {"a reserved level beside the root", false, true, false, 0, 0x7efffffe, 0x08, false, 1, 0},
      {"classic refused for a loader", false, true, false, 0, 0, 0x00, true, 0, kLoadRefused},
      {"ActionScript 3 never refused", false, true, false, 0, 0, 0x08, true, 1, 0},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    WatchingScript script;
    RefusingSecurity security;
    security.refuseClassic = c.refuseClassic;
    MovieSeams seams = fakes.seams();
    seams.script = &script;
    seams.security = &security;
    ScriptPlayer root(seams), level(seams);
    ScriptPlayer* movie = &root;
    fakes.player.root = &root;
    // A level at depth 5 beside the root makes a newly loaded movie classic despite its attribute,
    // but a level at the reserved depth 0x7efffffe does not. The root's own kind is unaffected by
    // the level after it.
    if (c.levelAfterRoot) {
      root.nextLevel = &level;
      level.depth = c.levelAfterRoot;
    }
    ScriptPlayer other(seams);
    if (!c.root) movie = &other;
    movie->hasLoader = c.loader;
    movie->depth = c.depth;
    movie->requestFlags = c.rootFlag ? uint32_t(kRequestRoot) : 0;
    movie->url.m_url.initFromText("http://h/m.swf?a=1&b=2");
    Movie m = emptyMovie();
    m.add(moviewriter::fileAttributes(c.attributes));
    m.add(Tag(uint16_t(77), std::vector<uint8_t>(40, 'p')));
    const std::vector<uint8_t> bytes = m.fws();
    movie->pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(movie->isActionScript3, c.as3) << c.what;
    EXPECT_EQ(movie->loadState, c.state) << c.what;
    // A refusal must stop the load before security is set up, so no context is announced and the
    // URL's variables are not parsed. When the load proceeds, each of these happens exactly once,
    // with the text after the '?' as the variables.
    const bool proceeded = c.state == 0;
    EXPECT_EQ(security.setUps, proceeded ? 1 : 0) << c.what;
    // The player hears of the settled context once, after the set-up.
    using Settled = std::vector<std::pair<ScriptPlayer*, SecurityContext*>>;
    const Settled settled = proceeded ? Settled{{movie, security.context}} : Settled{};
    EXPECT_EQ(fakes.player.settledContexts, settled) << c.what;
    EXPECT_EQ(script.variables, proceeded ? std::vector<std::string>{"a=1&b=2"} : std::vector<std::string>())
        << c.what;
  }
}

}  // namespace
}  // namespace player::test
