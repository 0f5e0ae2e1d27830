// Images and MP3 files loaded as movies: ImageMagick's JPEG, PNG and GIF
// files at loading versions 7, 8 and 9, with and without a loader object,
// give the made movie's tags (read back tag by tag and played to their
// placement); JPEG sizes are capped by the player's version and PNG is not
// recognised below 8; MP3 files of ffmpeg (with and without ID3v2) become a
// sound character or a stream of one block a frame, in agreement with
// ffprobe's packets; a movie served as an attachment is refused.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media/image/tests/ImageTestSupport.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/ContentExercise.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/SoundFakes.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

struct MadeTag {
  int32_t code, body, length;
};

// The tags of the movie's bytes, from its first tag on.
std::vector<MadeTag> madeTags(const ScriptPlayer& movie) {
  SParser scan;
  scan.attach({movie.buffer(), static_cast<size_t>(movie.bytesReceived)}, movie.firstTagPosition,
              movie.bytesReceived);
  std::vector<MadeTag> tags;
  for (int32_t code; (code = scan.readTagHeader(movie.bytesReceived)) >= 0;) {
    tags.push_back({code, scan.position(), scan.tagEnd() - scan.position()});
    scan.setPosition(scan.tagEnd());
    if (code == 0) break;
  }
  return tags;
}

std::vector<int32_t> codesOf(const std::vector<MadeTag>& tags) {
  std::vector<int32_t> codes;
  for (const MadeTag& tag : tags) codes.push_back(tag.code);
  return codes;
}

struct Loaded {
  explicit Loaded(int32_t loadingVersion, uint32_t requestFlags = 0, bool withLoader = false) {
    seams = fakes.seams();
    seams.sound = &mix;
    movie = std::make_unique<ScriptPlayer>(seams);
    movie->loadingMovieVersion = loadingVersion;
    movie->requestFlags = requestFlags;
    movie->hasLoader = withLoader;
  }
  // The file in chunks of the given size, then its end.
  void deliver(const std::vector<uint8_t>& file, size_t chunk) {
    for (size_t at = 0; at < file.size(); at += chunk) {
      movie->deliverContent(file.data() + at, static_cast<int32_t>(std::min(chunk, file.size() - at)));
    }
    movie->contentDone();
  }
  FakeSeams fakes;
  RecordingMix mix;
  MovieSeams seams;
  std::unique_ptr<ScriptPlayer> movie;
};

TEST(ImageContent, ImageMagickFilesBecomeTheSpecifiedMovies) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.run(
      "convert -size 40x30 gradient:red-blue a.jpg && convert -size 40x30 gradient:red-blue a.png "
      "&& convert -size 40x30 gradient:red-blue a.gif"));
  struct Case {
    const char* file;
    int32_t kind, version;
    bool loader;
    bool made;
    int32_t madeVersion;
  } cases[] = {
      {"a.jpg", kContentJpeg, 7, false, true, 7},  {"a.jpg", kContentJpeg, 8, false, true, 8},
      {"a.jpg", kContentJpeg, 9, false, true, 8},  {"a.jpg", kContentJpeg, 6, false, true, 6},
      {"a.jpg", kContentJpeg, 9, true, true, 8},   {"a.png", kContentNone, 7, false, false, 0},
      {"a.png", kContentPng, 8, false, true, 8},   {"a.png", kContentPng, 9, true, true, 8},
      {"a.gif", kContentNone, 7, false, false, 0}, {"a.gif", kContentGif, 9, false, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " version " << c.version << (c.loader ? " loader" : ""));
    const std::vector<uint8_t> file = scratch.read(c.file);
    Loaded loaded(c.version, 0, c.loader);
    loaded.fakes.player.effectiveVersion = 9;
    loaded.deliver(file, 100);
    ScriptPlayer& movie = *loaded.movie;
    EXPECT_EQ(movie.contentKind, c.kind);
    EXPECT_EQ(loaded.fakes.script.progress, static_cast<int64_t>(file.size()));
    if (!c.made) {
      // Unrecognised bytes go to the movie intake, which refuses them.
      EXPECT_EQ(movie.loadState, kLoadRefused);
      EXPECT_FALSE(movie.headerParsed);
      continue;
    }
    ASSERT_EQ(movie.loadState, kLoadOk);
    ASSERT_TRUE(movie.wholeFilePresent());
    EXPECT_EQ(movie.version, c.madeVersion);
    EXPECT_EQ(movie.declaredLength, movie.bytesReceived);
    EXPECT_EQ(movie.frameRate, 12.0);
    EXPECT_EQ(movie.frameCount, 1);
    EXPECT_EQ(movie.frameRect.xmax, 40 * 20);
    EXPECT_EQ(movie.frameRect.ymax, 30 * 20);
    const std::vector<MadeTag> tags = madeTags(movie);
    const bool jpeg = c.kind == kContentJpeg;
    const std::vector<int32_t> expected =
        c.loader ? std::vector<int32_t>{69, 90, 85, 1, 0} : std::vector<int32_t>{21, 2, 26, 1, 0};
    ASSERT_EQ(codesOf(tags), expected);
    const uint8_t* bytes = movie.buffer();
    // The bitmap tag: id 1, (the loader's alpha offset and deblocking), the file as it came.
    const MadeTag& bits = tags[c.loader ? 1 : 0];
    int32_t at = bits.body;
    EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, 1);
    at += 2;
    if (c.loader) {
      const uint32_t alphaOffset =
          bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
      // The image's bytes and 2 (a JPEG's image: four bytes in place of its SOI, then the file).
      EXPECT_EQ(alphaOffset, file.size() + 2 + (jpeg ? 2 : 0));
      at += 6;
      const uint32_t flags = bytes[tags[0].body];
      EXPECT_EQ(flags, 8u);
    }
    if (jpeg) {
      EXPECT_EQ(std::vector<uint8_t>(bytes + at, bytes + at + 4),
                (std::vector<uint8_t>{0xFF, 0xD9, 0xFF, 0xD8}));
      at += 2;  // the SOI of the four bytes is the file's own
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes + at, bytes + bits.body + bits.length), file);
    // Played: the bitmap is defined and placed at depth 1.
    movie.setPosition(movie.firstTagPosition);
    movie.dispatchToFrame(0);
    ASSERT_FALSE(loaded.fakes.player.quitRequested);
    CharacterDefinition* bitmap = movie.findCharacter(1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->kind, kBitmapCharacter);
    if (c.loader) {
      ASSERT_EQ(loaded.fakes.display.placedBitmaps.size(), 1u);
      EXPECT_EQ(loaded.fakes.display.placedBitmaps[0].depth, 1);
      EXPECT_EQ(loaded.fakes.display.placedBitmaps[0].bounds.xmax, 800);
      continue;
    }
    // The shape: the frame rectangle, two bitmap fills of the version's type.
    SParser shape;
    shape.attach({bytes, static_cast<size_t>(movie.bytesReceived)}, tags[1].body + 2,
                 tags[1].body + tags[1].length);
    SRECT bounds;
    shape.readRect(&bounds);
    EXPECT_EQ(bounds.xmax, 800);
    EXPECT_EQ(bounds.ymax, 600);
    EXPECT_EQ(shape.getByte(), 2);
    const int32_t fillType = shape.getByte();
    EXPECT_EQ(fillType, c.madeVersion >= 8 ? 0x43 : 0x41);
    EXPECT_EQ(shape.getWord(), 65535);
    CharacterDefinition* drawn = movie.findCharacter(2);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->kind, kShapeCharacter);
    EXPECT_EQ(drawn->bounds.xmax, 800);
    ASSERT_EQ(loaded.fakes.display.ops.size(), 1u);
    EXPECT_EQ(loaded.fakes.display.ops[0].record.depth, 1);
    EXPECT_EQ(loaded.fakes.display.ops[0].record.character, drawn);
  }
}

TEST(ImageContent, LargeImagesAndUnreadableHeaders) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(
      scratch.run("convert -size 4000x3000 xc:white big.jpg && convert -size 4000x3000 xc:white big.png"));
  struct Case {
    const char* file;
    int32_t effective;
    int32_t width, height;
  } cases[] = {
      {"big.jpg", 9, 2880, 2880},   // JPEG sides are capped by the player's bitmap limit
      {"big.jpg", 10, 4000, 3000},  // 8192 from version 10
      {"big.png", 9, 4000, 3000},   // PNG keeps its size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " at " << c.effective);
    Loaded loaded(9);
    loaded.fakes.player.effectiveVersion = c.effective;
    loaded.deliver(scratch.read(c.file), 4096);
    ScriptPlayer& movie = *loaded.movie;
    ASSERT_EQ(movie.loadState, kLoadOk);
    EXPECT_EQ(movie.frameRect.xmax, c.width * 20);
    EXPECT_EQ(movie.frameRect.ymax, c.height * 20);
    // Sides beyond one edge record's reach are drawn in several edges.
    movie.setPosition(movie.firstTagPosition);
    movie.dispatchToFrame(0);
    EXPECT_FALSE(loaded.fakes.player.quitRequested);
    ASSERT_NE(movie.findCharacter(2), nullptr);
    EXPECT_EQ(movie.findCharacter(2)->bounds.xmax, c.width * 20);
  }
  // Headers that cannot be read make nothing.
  const std::vector<std::vector<uint8_t>> broken = {
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10},           // cut before any frame header
      {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 1, 2, 3},  // scan data without a frame header
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},           // a length below 2
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
       'I',  'H', 'D', 'R', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 1},
      {'G', 'I', 'F', '8', '9', 'a', 1, 0},
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    Loaded loaded(9);
    loaded.deliver(broken[i], 3);
    EXPECT_NE(loaded.movie->contentKind, kContentNone);
    EXPECT_EQ(loaded.movie->buffer(), nullptr);
    EXPECT_FALSE(loaded.movie->headerParsed);
  }
}

TEST(ImageContent, AttachmentsAreRefused) {
  moviewriter::Movie m(8, moviewriter::Rect{0, 200, 0, 200}, 12.0);
  m.showFrame();
  const std::vector<uint8_t> bytes = m.fws();
  struct Case {
    const char* disposition;
    bool loader, refused;
  } cases[] = {
      {"", false, false},
      {"inline", false, false},
      {"ATTACHMENT; filename=\"m.swf\"", false, true},
      {"attachment", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    Loaded loaded(9, 0, c.loader);
    loaded.movie->url.m_url.assignText("http://example.test/m.swf");
    loaded.fakes.stream.disposition = c.disposition;
    loaded.deliver(bytes, bytes.size());
    EXPECT_EQ(loaded.movie->refused, c.refused ? 1 : 0);
    EXPECT_EQ(loaded.movie->loadState, c.refused ? kLoadStopped : kLoadOk);
    EXPECT_EQ(loaded.movie->headerParsed, c.refused ? 0 : 1);
    const bool logged = c.refused && !c.loader;
    EXPECT_EQ(
        loaded.fakes.player.policyMessages,
        logged ? std::vector<std::string>{"100:3:http://example.test/m.swf"} : std::vector<std::string>{});
    EXPECT_EQ(loaded.fakes.script.refusedUrls.size(), c.refused && c.loader ? 1u : 0u);
  }
}

struct Mp3File {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<int64_t, int64_t>> packets;  // offset, size
};

Mp3File makeMp3(const media::test::ScratchFolder& scratch, const std::string& name,
                const std::string& options) {
  scratch.run("ffmpeg -v error -f lavfi -i sine=frequency=330:duration=1.5 -c:a libmp3lame -write_xing 0 " +
              options + " " + name);
  Mp3File file;
  file.bytes = scratch.read(name);
  std::istringstream lines(
      toolOutput(scratch.path(""), "ffprobe -v error -show_entries packet=pos,size -of csv=p=0 " + name));
  std::string line;
  while (std::getline(lines, line)) {
    long size = 0, pos = 0;
    if (std::sscanf(line.c_str(), "%ld,%ld", &size, &pos) == 2) file.packets.emplace_back(pos, size);
  }
  return file;
}

TEST(SoundContent, Mp3FileLoadedAsAnEventSound) {
  media::test::ScratchFolder scratch;
  struct Case {
    const char* name;
    const char* options;
    int32_t samples;
  } cases[] = {
      {"plain.mp3", "-ar 44100 -b:a 96k -id3v2_version 0", 1152},
      {"tagged.mp3", "-ar 44100 -b:a 96k -id3v2_version 3 -metadata title=Dey", 1152},
      {"low.mp3", "-ar 22050 -ac 1 -b:a 32k -id3v2_version 4 -metadata title=Bahman", 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mp3File mp3 = makeMp3(scratch, c.name, c.options);
    ASSERT_GT(mp3.packets.size(), 10u);
    Loaded loaded(9, kRequestEventSound);
    loaded.deliver(mp3.bytes, 777);
    ScriptPlayer& movie = *loaded.movie;
    EXPECT_EQ(movie.contentKind, kContentEventSound);
    ASSERT_EQ(movie.loadState, kLoadOk);
    EXPECT_EQ(codesOf(madeTags(movie)), (std::vector<int32_t>{1022, 1, 0}));
    movie.setPosition(movie.firstTagPosition);
    movie.dispatchToFrame(0);
    CharacterDefinition* sound = movie.findCharacter(1);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->kind, kSoundCharacter);
    const StreamFormat& format = sound->kindData.sound;
    EXPECT_EQ(format.format, 0x2F);
    EXPECT_EQ(format.wholeScan, 1);
    EXPECT_EQ(format.latency, 0);
    EXPECT_EQ(format.sampleCount, static_cast<int32_t>(mp3.packets.size()) * c.samples);
    // The samples are the file from its first frame on.
    const int64_t first = mp3.packets[0].first;
    ASSERT_EQ(format.dataLength, static_cast<int32_t>(mp3.bytes.size() - first));
    EXPECT_TRUE(std::equal(format.data, format.data + format.dataLength, mp3.bytes.begin() + first));
    // The whole file goes to the ID3 reader; the movie starts no sound itself.
    EXPECT_EQ(loaded.mix.id3Bytes, mp3.bytes.size());
    EXPECT_TRUE(loaded.mix.starts.empty());
  }
  // A "RIFF" file and bytes without frames make no sound.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{'R', 'i', 'F', 'f', 0xFF, 0xFB, 0x90, 0}, std::vector<uint8_t>(5000, 0xFF)}) {
    Loaded loaded(9, kRequestEventSound);
    loaded.deliver(bytes, 999);
    EXPECT_EQ(loaded.movie->contentKind, kContentNone);
    EXPECT_EQ(loaded.movie->buffer(), nullptr);
    EXPECT_EQ(loaded.movie->loadState, kLoadOk);
  }
}

TEST(SoundContent, Mp3StreamBecomesATimelineOfOneBlockAFrame) {
  media::test::ScratchFolder scratch;
  struct Case {
    const char* name;
    const char* options;
    int32_t blockSamples, frameRate;
  } cases[] = {
      {"s44.mp3", "-ar 44100 -b:a 128k -id3v2_version 3 -metadata title=Esfand", 1152, 38},
      {"s22.mp3", "-ar 22050 -ac 1 -b:a 48k -id3v2_version 0", 1152, 38},  // 576 samples at 22.05 kHz
      {"s11.mp3", "-ar 11025 -ac 1 -b:a 16k -id3v2_version 0", 2304, 19},
  };
  std::mt19937 random(95);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mp3File mp3 = makeMp3(scratch, c.name, c.options);
    ASSERT_GT(mp3.packets.size(), 10u);
    Loaded loaded(8, kRequestStreamSound);
    ScriptPlayer& movie = *loaded.movie;
    // Chunks of every size, some beyond the ring buffer's pieces.
    for (size_t at = 0; at < mp3.bytes.size();) {
      const size_t n = std::min<size_t>(mp3.bytes.size() - at, 1 + random() % 12000);
      movie.deliverContent(mp3.bytes.data() + at, static_cast<int32_t>(n));
      at += n;
    }
    movie.contentDone();
    movie.streamDone(true, 8);
    EXPECT_EQ(movie.contentKind, kContentStreamSound);
    ASSERT_EQ(movie.loadState, kLoadOk);
    EXPECT_EQ(movie.frameRate, c.frameRate);
    EXPECT_EQ(movie.frameCount, 1000);
    EXPECT_EQ(movie.frameRect.xmax, 200);
    EXPECT_EQ(movie.mp3Frames, static_cast<int32_t>(mp3.packets.size()));
    // The head, then each frame: ShowFrame, (a block of zeros before the first), its block.
    const std::vector<MadeTag> tags = madeTags(movie);
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0].code, 18);
    const uint8_t* bytes = movie.buffer();
    EXPECT_EQ(bytes[tags[0].body], 0x2F);
    EXPECT_EQ(bytes[tags[0].body + 1], 0x2F);
    EXPECT_EQ(bytes[tags[0].body + 2] | bytes[tags[0].body + 3] << 8, c.blockSamples);
    size_t frame = 0;
    for (size_t i = 1; i < tags.size(); ++i) {
      if (tags[i].code != 19) continue;
      const uint8_t* body = bytes + tags[i].body;
      if (i == 2) {  // the zero block of the first frame
        EXPECT_EQ(tags[i].length, 4 + mp3.packets[0].second);
        EXPECT_TRUE(std::all_of(body, body + tags[i].length, [](uint8_t b) { return b == 0; }));
        continue;
      }
      ASSERT_LT(frame, mp3.packets.size());
      EXPECT_EQ(body[0] | body[1] << 8, c.blockSamples);
      EXPECT_EQ(tags[i].length - 4, mp3.packets[frame].second);
      EXPECT_TRUE(std::equal(body + 4, body + tags[i].length, mp3.bytes.begin() + mp3.packets[frame].first));
      ++frame;
    }
    EXPECT_EQ(frame, mp3.packets.size());
    EXPECT_EQ(std::count_if(tags.begin(), tags.end(), [](const MadeTag& t) { return t.code == 1; }),
              static_cast<int64_t>(mp3.packets.size()));
    EXPECT_EQ(tags.back().code, 0);
    // Played into the mix: one block a pull.
    movie.setPosition(movie.firstTagPosition);
    for (int i = 0; i < 3 && !loaded.mix.streamChannel(); ++i) movie.doFrame(1, false);
    ASSERT_NE(loaded.mix.streamChannel(), nullptr);
    int32_t pulls = 0;
    while (!movie.existingSoundState()->ended && pulls <= 10000) {
      const auto pulled = loaded.mix.pull();
      ASSERT_EQ(pulled.size(), 1u);
      ASSERT_EQ(pulled[0].result, 1);
      if (!movie.existingSoundState()->ended && pulls > 0) {
        EXPECT_EQ(pulled[0].blockSamples, c.blockSamples);
      }
      ++pulls;
    }
    EXPECT_FALSE(loaded.fakes.player.quitRequested);
  }
}

// Seeded rounds of the content fuzzer's exercise: hostile variations of real
// headers (cut, flipped, lengths that lie) in every load kind.
TEST(ContentDelivery, SeededHostileRounds) {
  // Whole MP3 frames (MPEG-1 at 44.1 kHz, 417 bytes; MPEG-2 at 22.05 kHz, 261 bytes), repeated below.
  auto frameOf = [](uint8_t second, size_t length) {
    std::vector<uint8_t> frame(length, 0x11);
    frame[0] = 0xFF;
    frame[1] = second;
    frame[2] = 0x90;
    frame[3] = 0x00;
    return frame;
  };
  const std::vector<uint8_t> mpeg1 = frameOf(0xFB, 417), mpeg2 = frameOf(0xF3, 261);
  std::vector<uint8_t> tagged = {'I',  'D',  '3',  4,    0, 0x10, 0, 0, 0, 10,
                                 0xFF, 0xFB, 0x90, 0x64, 0, 0,    0, 0, 0, 0};
  tagged.insert(tagged.end(), mpeg1.begin(), mpeg1.end());
  const std::vector<std::vector<uint8_t>> seeds = {
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0x0B, 0xB8, 0x0F, 0xA0, 3},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 1, 0},
      {'G', 'I', 'F', '8', '9', 'a', 0x10, 0, 0x10, 0},
      tagged,
      mpeg1,
      mpeg2,
      {'F', 'W', 'S', 8, 40, 0, 0, 0, 0x78, 0, 5, 0x5F, 0, 0, 0x0F, 0, 0, 0x0C, 1, 0},
  };
  std::mt19937 random(2026);
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> input = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % 8)};
    const std::vector<uint8_t>& seed = seeds[random() % seeds.size()];
    // The seed repeated (frames follow frames), then flipped and cut.
    const size_t copies = 1 + random() % 40;
    for (size_t i = 0; i < copies; ++i) input.insert(input.end(), seed.begin(), seed.end());
    for (int flips = static_cast<int>(random() % 6); flips > 0; --flips) {
      input[2 + random() % (input.size() - 2)] ^= static_cast<uint8_t>(1 << (random() % 8));
    }
    input.resize(2 + random() % (input.size() - 1));
    exerciseContentDelivery(input.data(), input.size());
  }
}

}  // namespace
}  // namespace player::test
