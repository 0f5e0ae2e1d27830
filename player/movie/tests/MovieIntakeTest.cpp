// The movie's byte intake: real movies (ffmpeg's, the application movie and
// the writer's) fed whole, byte by byte and in random splits end in one
// state; header checks, inflation limits, the FileAttributes stage, frame
// counting and the debugger-tag search on movies made to show each rule.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;
using moviewriter::TagCode;

// What has to come out the same however the bytes arrived. The buffer's address and allocated size
// are left out, since they may differ between lent, copied and inflated input.
struct Snapshot {
  int16_t loadState;
  int32_t version, declaredLength, bytesReceived, frameCount, lastLoadedFrame;
  uint32_t fileAttributes;
  uint8_t as3, attributesDone, headerParsed;
  SRECT frameRect;
  double frameRate;
  std::vector<uint8_t> bytes;

  // The rate is compared exactly, without a tolerance, because each movie parses it from the same
  // header bytes.
  bool operator==(const Snapshot& o) const {
    return loadState == o.loadState && version == o.version && declaredLength == o.declaredLength &&
           bytesReceived == o.bytesReceived && frameCount == o.frameCount &&
           lastLoadedFrame == o.lastLoadedFrame && fileAttributes == o.fileAttributes && as3 == o.as3 &&
           attributesDone == o.attributesDone && headerParsed == o.headerParsed &&
           std::memcmp(&frameRect, &o.frameRect, sizeof frameRect) == 0 && frameRate == o.frameRate &&
           bytes == o.bytes;
  }
};

// The values are listed in the order of Snapshot's fields, so a new field needs the same place in
// both and a line in operator==. A movie without a buffer gives empty bytes, whatever its received
// count.
Snapshot snapshot(const ScriptPlayer& m) {
  const uint8_t* b = m.buffer();
  return {m.loadState,
          m.version,
          m.declaredLength,
          m.bytesReceived,
          m.frameCount,
          m.lastLoadedFrame,
          m.fileAttributes,
          m.isActionScript3,
          m.attributesDone,
          m.headerParsed,
          m.frameRect,
          m.frameRate,
          b ? std::vector<uint8_t>(b, b + m.bytesReceived) : std::vector<uint8_t>()};
}

// kResident: the whole span at once, lent through pushResidentData.
enum class Split { kWhole, kByteByByte, kRandom, kResident };

// Feeds bytes [0, end) in the given split through pushData.
void feed(ScriptPlayer& movie, const std::vector<uint8_t>& bytes, Split split, size_t end,
          uint32_t seed = 7) {
  if (split == Split::kResident) {
    // The bytes are lent, so when the movie reads them in place the vector has to outlive it. A
    // temporary would not do for this split.
    movie.pushResidentData({bytes.data(), end});
    return;
  }
  // The seed is fixed, so a failing random split can be repeated exactly.
  std::mt19937 random(seed);
  size_t at = 0;
  while (at < end) {
    size_t n = end - at;
    if (split == Split::kByteByByte) n = 1;
    // Pieces are 1 to 3000 bytes, cut to what is left. The added 1 keeps a piece from being empty,
    // which would leave the loop standing still.
    if (split == Split::kRandom) n = std::min(n, size_t(1 + random() % 3000));
    movie.pushData(bytes.data() + at, static_cast<int32_t>(n));
    at += n;
  }
}

// A root movie with fake seams.
struct Fed {
  // The root is set in the body, once both members exist.
  Fed() { fakes.player.root = &movie; }
  // Declared before the movie, since its initializer takes pointers into the fakes. Members are
  // destroyed in reverse order, so the fakes also outlive the movie.
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};
};

// The first 8 bytes stay plain in the compressed form and their length field still gives the
// unpacked size, so they are copied as they are apart from the signature. The input must have at
// least those 8 bytes.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& fws) {
  std::vector<uint8_t> body(fws.begin() + 8, fws.end());
  // compress2 takes the room available in `size` and leaves the bytes written there, which is why
  // the final resize uses the same variable.
  uLongf size = compressBound(body.size());
  std::vector<uint8_t> out(8 + size);
  EXPECT_EQ(compress2(out.data() + 8, &size, body.data(), body.size(), 6), Z_OK);
  std::memcpy(out.data(), fws.data(), 8);
  out[0] = 'C';
  out.resize(8 + size);
  return out;
}

// Every split of a movie and of its compressed form ends in the state of the
// plain movie fed whole; lent whole, only the plain form is read in place.
void expectSplitsAgree(const std::vector<uint8_t>& fws, const Snapshot& whole) {
  // The two vectors live as long as this loop, longer than any movie made inside it, which the
  // resident split relies on.
  for (const auto& bytes : {fws, compressed(fws)}) {
    for (Split split : {Split::kWhole, Split::kByteByByte, Split::kRandom, Split::kResident}) {
      Fed fed;
      feed(fed.movie, bytes, split, bytes.size());
      EXPECT_TRUE(snapshot(fed.movie) == whole)
          << "split " << int(split) << " signature " << bytes[0] << " state " << fed.movie.loadState
          << " received " << fed.movie.bytesReceived;
      // Plain bytes are used at the caller's address. Compressed ones have to be inflated into a
      // buffer of the movie's own, so the addresses must differ.
      if (split == Split::kResident) EXPECT_EQ(fed.movie.buffer() == bytes.data(), bytes[0] == 'F');
    }
  }
}

TEST(MovieIntake, FfmpegMoviesAgreeOverSplitsAndCountProbedFrames) {
  const std::string folder = player::test::makeTestFolder("intake");
  const player::test::FfmpegMovieRecipe recipes[] = {
      {"mjpeg.swf", "mjpeg", 64, 48, 12, 1, false},
      {"flv1.swf", "flv1", 96, 64, 24, 1, false},
      {"flv1-mp3.swf", "flv1", 96, 64, 12, 1, true},
  };
  for (const auto& recipe : recipes) {
    SCOPED_TRACE(recipe.name);
    const auto made = player::test::makeFfmpegMovie(folder, recipe);
    ASSERT_TRUE(made);
    Fed whole;
    feed(whole.movie, made->bytes, Split::kWhole, made->bytes.size());
    const Snapshot state = snapshot(whole.movie);
    EXPECT_EQ(state.loadState, 0);
    EXPECT_EQ(state.lastLoadedFrame, kAllFramesLoaded);
    // The frame rectangle is in twentieths of a pixel: a width of 64 gives 1280.
    EXPECT_EQ(state.frameRect.xmax - state.frameRect.xmin, recipe.width * 20);
    EXPECT_EQ(state.frameRect.ymax - state.frameRect.ymin, recipe.height * 20);
    EXPECT_EQ(state.frameRate, recipe.rate);
    expectSplitsAgree(made->bytes, state);
    // Without the End tag every frame's ShowFrame has been counted (lent
    // bytes short of the declared length are copied and wait for the rest).
    for (Split split : {Split::kByteByByte, Split::kRandom, Split::kResident}) {
      Fed cut;
      // The End tag takes the last 2 bytes. Holding it back keeps the file incomplete, so the
      // count is not yet replaced by kAllFramesLoaded.
      feed(cut.movie, made->bytes, split, made->bytes.size() - 2);
      // lastLoadedFrame counts from 0, so it is one less than the number of frames loaded.
      EXPECT_EQ(cut.movie.lastLoadedFrame + 1, made->videoFrames);
      // Event 256 has to be sent once for each counted frame, even when one piece of data
      // completes several.
      EXPECT_EQ(std::count(cut.fakes.script.events.begin(), cut.fakes.script.events.end(), 256),
                made->videoFrames);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(MovieIntake, ApplicationMovieAgreesOverSplits) {
  const std::vector<uint8_t> bytes = player::test::applicationMovieBytes();
  // The expected values below belong to this one file. Another file stops the test here instead of
  // failing at each of them.
  ASSERT_EQ(bytes.size(), 2258121u);
  Fed whole;
  feed(whole.movie, bytes, Split::kWhole, bytes.size());
  const Snapshot state = snapshot(whole.movie);
  EXPECT_EQ(state.loadState, 0);
  EXPECT_EQ(state.frameCount, 15);
  EXPECT_EQ(state.frameRate, 24.0);
  EXPECT_EQ(state.as3, 1);
  // The fake starts at -1, -1, so this also shows that the movie announced its size.
  EXPECT_EQ(whole.fakes.player.contentSize, std::make_pair(320, 480));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(whole.movie.stageSizePixels(&w, &h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 480));
  expectSplitsAgree(bytes, state);
}

// A small plain movie: FileAttributes (unless omitted), a 320 x 480 stage, n frames.
Movie smallMovie(int frames, bool withAttributes = true, uint8_t attributes = 0x08) {
  // The stage is given in twentieths of a pixel: 6400 / 20 = 320 and 9600 / 20 = 480.
  Movie m(10, Rect{0, 6400, 0, 9600}, 24.0);
  if (withAttributes) m.add(moviewriter::fileAttributes(attributes));
  m.add(Tag(uint16_t(77), std::vector<uint8_t>(40, 'x')));  // padding past the first 35 bytes
  for (int i = 0; i < frames; ++i) m.showFrame();
  return m;
}

TEST(MovieIntake, WriterCompressedMovieEqualsItsPlainForm) {
  Movie m = smallMovie(3);
  const std::vector<uint8_t> fws = m.fws(), cws = m.cws();
  for (Split split : {Split::kWhole, Split::kByteByByte, Split::kRandom}) {
    Fed fed;
    feed(fed.movie, cws, split, cws.size(), 3);
    // The comparison covers the first byte too, so after inflation the buffer has to begin with
    // 'F' and not with the 'C' that was fed.
    EXPECT_EQ(snapshot(fed.movie).bytes, fws);
    EXPECT_EQ(fed.movie.loadState, 0);
  }
}

TEST(MovieIntake, HeaderChecksRefuseBadHeaders) {
  const std::vector<uint8_t> good = smallMovie(1).fws();
  // Each case overwrites a few bytes of a good header at offset `at`: the signature is at 0, the
  // version at 3 and the little-endian length at 4. Length 8, the header alone, is the least
  // accepted. From 2^31 on, {0, 0, 0, 0x80}, a length no longer fits a signed 32-bit number.
  struct Case {
    const char* what;
    int at;
    std::vector<uint8_t> bytes;
    int16_t state;
  } cases[] = {
      {"lower-case cws", 0, {'c', 'W', 'S'}, kLoadRefused},
      {"lower-case fws", 0, {'f'}, kLoadRefused},
      {"other signature", 0, {'G', 'W', 'S'}, kLoadRefused},
      {"bad second byte", 1, {'X'}, kLoadRefused},
      {"version 0", 3, {0}, kLoadRefused},
      {"length 7", 4, {7, 0, 0, 0}, kLoadRefused},
      {"length 8", 4, {8, 0, 0, 0}, kLoadOk},
      {"length 2^31", 4, {0, 0, 0, 0x80}, kLoadRefused},
      {"length 2^32-1", 4, {0xFF, 0xFF, 0xFF, 0xFF}, kLoadRefused},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
    Fed fed;
    // Fed byte by byte, the movie goes on getting data after it has refused, and the refusal must
    // stand to the end.
    feed(fed.movie, bytes, Split::kByteByByte, bytes.size());
    EXPECT_EQ(fed.movie.loadState, c.state) << c.what;
    if (c.state != kLoadOk) {
      EXPECT_EQ(fed.movie.buffer(), nullptr) << c.what;
    }
  }
}

TEST(MovieIntake, UntrustedLengthsNeverAllocateAheadOrInflatePastThem) {
  // A header that declares nearly 2 GB gets a buffer for what arrived.
  std::vector<uint8_t> bytes = smallMovie(2).fws();
  // Little-endian 0x7FFFFFFF, the largest length that is still positive in 32 bits, so the header
  // check lets it pass.
  bytes[4] = 0xFF, bytes[5] = 0xFF, bytes[6] = 0xFF, bytes[7] = 0x7F;
  Fed huge;
  feed(huge.movie, bytes, Split::kWhole, bytes.size());
  // Far fewer bytes came than were declared, but that is a file still loading and not an error.
  EXPECT_EQ(huge.movie.loadState, 0);
  EXPECT_LT(huge.movie.bufferAllocated(), 64u * 1024);
  EXPECT_EQ(huge.movie.bytesReceived, int32_t(bytes.size()));

  // A zlib bomb: a megabyte of zeros that claims to be 100 bytes long.
  std::vector<uint8_t> zeros(8 + (1 << 20), 0);
  // Four bytes: the signature and version 10. The length stays 0 for now, as compressed() copies
  // it without looking at it.
  std::memcpy(zeros.data(), "FWS\x0a", 4);
  std::vector<uint8_t> bomb = compressed(zeros);
  // The false length is written after compressing, so the stream itself remains valid and just
  // unpacks to more than the 100 bytes claimed.
  bomb[4] = 100, bomb[5] = bomb[6] = bomb[7] = 0;
  // Garbage after a compressed header.
  std::vector<uint8_t> garbage = {'C', 'W', 'S', 10, 100, 0, 0, 0};
  // The bytes run 11, 48, 85 and so on. A zlib stream names its method in the low four bits of the
  // first byte, and 11 is not the 8 of deflate, so inflation fails at the start.
  for (int i = 0; i < 64; ++i) garbage.push_back(uint8_t(i * 37 + 11));
  for (const auto* input : {&bomb, &garbage}) {
    for (Split split : {Split::kWhole, Split::kRandom}) {
      Fed fed;
      feed(fed.movie, *input, split, input->size());
      EXPECT_EQ(fed.movie.loadState, kLoadInflateFailed);
      EXPECT_LE(fed.movie.bytesReceived, 100);
      // Room for one byte beyond the declared 100 is allowed, but the buffer must not grow with
      // what the stream would unpack to.
      EXPECT_LE(fed.movie.bufferAllocated(), 101u);
    }
  }
}

TEST(MovieIntake, FileAttributesStageWaitsForItsBytes) {
  // The stage waits at 34 bytes of a longer file and proceeds at 35.
  for (const int present : {34, 35}) {
    const std::vector<uint8_t> bytes = smallMovie(1).fws();
    Fed fed;
    // `present` cuts the feed and not the file: the header still declares the full length, so the
    // movie knows that more is to come.
    feed(fed.movie, bytes, Split::kByteByByte, present);
    EXPECT_EQ(fed.movie.attributesDone, present == 35 ? 1 : 0) << present;
    EXPECT_EQ(fed.movie.isActionScript3, present == 35 ? 1 : 0) << present;
  }
  // Without FileAttributes it proceeds at once; an incomplete one waits for its body.
  Movie padded(10, Rect{0, 6400, 0, 9600}, 24.0);
  Tag attributes = moviewriter::fileAttributes(0x08);
  // A body of 200 bytes makes the tag reach past the first 100 bytes of the file. The first feed
  // thus passes the 35-byte mark and still ends inside the tag.
  attributes.body.resize(200, 0);
  padded.add(attributes);
  padded.showFrame();
  const std::vector<uint8_t> cut = padded.fws();
  Fed waiting;
  feed(waiting.movie, cut, Split::kWhole, 100);
  EXPECT_EQ(waiting.movie.attributesDone, 0);
  // The second feed continues at byte 100, where the first stopped. It goes through pushData, as a
  // temporary vector could not be lent.
  feed(waiting.movie, std::vector<uint8_t>(cut.begin() + 100, cut.end()), Split::kWhole, cut.size() - 100);
  EXPECT_EQ(waiting.movie.attributesDone, 1);
  EXPECT_EQ(waiting.movie.isActionScript3, 1);

  const std::vector<uint8_t> plain = smallMovie(1, false).fws();
  Fed none;
  // 35 bytes are enough here: the first tag is another one, so there is no attributes body to wait
  // for.
  feed(none.movie, plain, Split::kWhole, 35);
  EXPECT_EQ(none.movie.attributesDone, 1);
  EXPECT_EQ(none.movie.fileAttributes, 0u);

  // A file that ends inside its FileAttributes tag: proceeds without attributes.
  Movie truncated(10, Rect{0, 6400, 0, 9600}, 24.0);
  truncated.add(attributes);
  truncated.omitEnd();
  std::vector<uint8_t> shortFile = truncated.fws();
  shortFile.resize(60);
  // The declared length is lowered to the 60 bytes that are left. The file then counts as
  // complete, where the old length would keep the movie waiting for the rest of the tag.
  shortFile[4] = 60, shortFile[5] = shortFile[6] = shortFile[7] = 0;
  Fed ended;
  feed(ended.movie, shortFile, Split::kByteByByte, shortFile.size());
  EXPECT_EQ(ended.movie.attributesDone, 1);
  EXPECT_EQ(ended.movie.fileAttributes, 0u);
  EXPECT_EQ(ended.movie.lastLoadedFrame, kAllFramesLoaded);
}

TEST(MovieIntake, FrameCountingByChunks) {
  const std::vector<uint8_t> bytes = smallMovie(4).fws();
  Fed whole;
  feed(whole.movie, bytes, Split::kWhole, bytes.size());
  EXPECT_EQ(whole.movie.lastLoadedFrame, kAllFramesLoaded);
  EXPECT_TRUE(whole.fakes.script.events.empty());  // no scan over a whole file

  Fed partial;
  // A ShowFrame and an End tag are 2 bytes each, so cutting 3 leaves half of the fourth ShowFrame.
  // Three frames are complete, and the last has index 2.
  feed(partial.movie, bytes, Split::kWhole, bytes.size() - 3);  // the last ShowFrame and End missing
  EXPECT_EQ(partial.movie.lastLoadedFrame, 2);
  // One byte completes the fourth ShowFrame, giving index 3. End is still missing, so the count
  // does not jump to kAllFramesLoaded. This also shows that a tag header split between two pushes
  // is counted.
  feed(partial.movie, std::vector<uint8_t>(bytes.end() - 3, bytes.end()), Split::kWhole, 1);
  EXPECT_EQ(partial.movie.lastLoadedFrame, 3);

  // A tag header with the top bit of its long length set while counting: the quit request.
  Movie broken = smallMovie(1);
  Tag bad(uint16_t(2), {});
  // The header claims this length while the body stays empty. As a signed 32-bit number it is
  // negative, so a scan that simply added it would step backwards.
  bad.declaredLength = 0x80000001u;
  broken.add(bad);
  broken.showFrame();
  const std::vector<uint8_t> badBytes = broken.fws();
  Fed quitting;
  // One byte is held back because a file that arrives whole is not scanned for frames, and the bad
  // tag would then not be met while counting.
  feed(quitting.movie, badBytes, Split::kWhole, badBytes.size() - 1);
  EXPECT_TRUE(quitting.fakes.player.quitRequested);
  // The frame before the bad tag stays counted, and the one after it is not reached.
  EXPECT_EQ(quitting.movie.lastLoadedFrame, 0);
}

TEST(MovieIntake, DebuggerTagAsksForDebugInformationOnlyWithTheDebuggerOn) {
  struct Case {
    int32_t mode;
    uint8_t attributes;
    // The mode expected after loading: an undecided 2 must have become 0 or 1, while a mode
    // already set is kept.
    int32_t settled;
    bool requests;
  } cases[] = {
      {2, 0x00, 0, false},  // undecided, classic: off
      {2, 0x08, 1, false},  // undecided, ActionScript 3: on, but only classic movies ask
      {1, 0x00, 1, true},
      {0, 0x00, 0, false},
  };
  for (const Case& c : cases) {
    Movie m(10, Rect{0, 2000, 0, 2000}, 12.0);
    m.add(moviewriter::fileAttributes(c.attributes));
    m.add(Tag(uint16_t(64), {0, 0}));  // EnableDebugger2
    m.showFrame();
    const std::vector<uint8_t> bytes = m.fws();
    Fed fed;
    // The mode and the URL are set before feeding, because the movie uses both while the bytes
    // arrive.
    fed.fakes.player.mode = c.mode;
    fed.movie.url.m_url.initFromText("http://example.org/a/b.swf?x=1");
    feed(fed.movie, bytes, Split::kByteByByte, bytes.size());
    EXPECT_EQ(fed.movie.seekingDebugTag, 0);
    EXPECT_EQ(fed.fakes.player.mode, c.settled) << c.mode;
    // Asserted, not just expected, as the checks below read the first request.
    ASSERT_EQ(fed.fakes.stream.requests.size(), c.requests ? 1u : 0u) << c.mode;
    if (c.requests) {
      EXPECT_EQ(fed.fakes.stream.requests[0].first, "http://example.org/a/b.swd?x=1");
      EXPECT_EQ(fed.fakes.stream.requests[0].second, kRequestDebugInfo);
      // The time is the fake clock's starting value, which shows that it was taken from the player
      // seam.
      EXPECT_EQ(fed.movie.debugRequestTime, 1000);
    }
  }
}

TEST(MovieIntake, DebugInfoUrlRule) {
  // The part before the '?' decides. A lower-case ".swf" at its end is replaced by ".swd", and
  // otherwise ".swd" is appended, as "m.SWF" shows. The query is carried over unchanged, even when
  // it holds a ".swf" itself.
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/m.swf", "http://h/m.swd"},
      {"http://h/m.swf?a=1&b=.swf", "http://h/m.swd?a=1&b=.swf"},
      {"http://h/m.php?movie=1", "http://h/m.php.swd?movie=1"},
      {"http://h/m", "http://h/m.swd"},
      {"file:///m.SWF", "file:///m.SWF.swd"},
      {"", ".swd"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(debugInfoUrl(url), expected) << url;
}

TEST(MovieIntake, Sniffers) {
  // The sniffers are looser than the intake: "cws" counts as a movie signature here, while a
  // header starting with a lower-case letter is refused on loading. "FW" and "<?" show that a text
  // too short to decide is answered with false.
  struct Case {
    const char* bytes;
    bool movie, xml, gif;
  } cases[] = {
      {"FWS", true, false, false},    {"cws", true, false, false},    {"fwX", false, false, false},
      {"FW", false, false, false},    {"<?x", false, true, false},    {"<?", false, false, false},
      {"GIF89a", false, false, true}, {"GIF87a", false, false, true}, {"GIF88a", false, false, false},
  };
  for (const Case& c : cases) {
    const auto* b = reinterpret_cast<const uint8_t*>(c.bytes);
    // The length leaves out the closing zero, so a short case really is short for the sniffer.
    const auto n = static_cast<int32_t>(std::strlen(c.bytes));
    EXPECT_EQ(isMovieSignature(b, n), c.movie) << c.bytes;
    EXPECT_EQ(isXmlDeclaration(b, n), c.xml) << c.bytes;
    EXPECT_EQ(isGifSignature(b, n), c.gif) << c.bytes;
  }
}

}  // namespace
}  // namespace player::test
