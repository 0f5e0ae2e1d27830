// MP4File on box sequences written by hand: each structural rule fed whole
// and byte by byte (a download arriving), where the reader must give the
// same answer at the end and must not fail a good file on the way.
#include "media/mp4/MP4File.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "media/mp4/tests/MP4TestMovies.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using namespace test;

// Version 0 layout: 8 bytes of creation and modification times, then timescale and duration, then
// 80 bytes of fields left zero. The default 3000 / 1000 is 3 seconds, the same as the media
// header's 270000 / 90000.
Bytes movieHeader(uint32_t timescale = 1000, uint32_t duration = 3000) {
  return fullBox("mvhd", 0, cat({Bytes(8), be(timescale, 4), be(duration, 4), Bytes(80)}));
}
// The last 8 bytes are the header's width and height, left zero. The sizes checked below therefore
// have to come from the sample entry and the matrix.
Bytes trackHeader(const Bytes& matrix) {
  return fullBox("tkhd", 0, cat({Bytes(20), Bytes(16), matrix, Bytes(8)}));
}
// The first and fifth words are 1.0 in 16.16 fixed point, while the last is 1.0 in 2.30, as the
// format stores it.
Bytes identity() {
  return cat({be(0x10000, 4), be(0, 4), be(0, 4), be(0, 4), be(0x10000, 4), be(0, 4), be(0, 4), be(0, 4),
              be(0x40000000, 4)});
}
Bytes mediaHeader(uint32_t timescale = 90000, uint32_t duration = 270000) {
  return fullBox("mdhd", 0, cat({Bytes(8), be(timescale, 4), be(duration, 4), be(0x15C7, 2), Bytes(2)}));
}
// The fixed fields of a visual sample entry take 78 bytes before the child boxes start, so a field
// added or dropped here would shift the children. The second and fourth bytes of avcC are what
// avcProfile() and avcLevel() are expected to return.
Bytes avcEntry(uint16_t width, uint16_t height) {
  const Bytes avcC = box("avcC", {1, 0x64, 0x00, 0x1F, 0xFF, 0xE1});
  // pasp stands before avcC so that the reader has to step over another child to find the
  // configuration.
  return box("avc1", cat({Bytes(6), be(1, 2), Bytes(16), be(width, 2), be(height, 2), be(0x480000, 4),
                          be(0x480000, 4), be(0, 4), be(1, 2), Bytes(32), be(0x18, 2), be(0xFFFF, 2),
                          box("pasp", Bytes(8)), avcC}));
}
Bytes sampleDescriptions(const Bytes& entry) { return fullBox("stsd", 0, cat({be(1, 4), entry})); }
// Only 0 and 1 make a consistent table, since at most one run is written. That run is 3 samples of
// 90000 ticks, which adds up to the media header's 270000.
Bytes timeToSample(uint32_t count = 1) {
  return fullBox("stts", 0, cat({be(count, 4), count ? cat({be(3, 4), be(90000, 4)}) : Bytes()}));
}
// One run: from chunk 1 on, 3 samples per chunk, description 1.
Bytes sampleToChunk() { return fullBox("stsc", 0, cat({be(1, 4), be(1, 4), be(3, 4), be(1, 4)})); }
// The leading zero means there is no common size, so a list follows. 100 + 200 + 300 fills the 600
// bytes of mediaData().
Bytes sampleSizes() {
  return fullBox("stsz", 0, cat({be(0, 4), be(3, 4), be(100, 4), be(200, 4), be(300, 4)}));
}
Bytes chunkOffsets() { return fullBox("stco", 0, cat({be(1, 4), be(48, 4)})); }

// A case replaces just the part it is about. The tables are plain concatenated boxes, so one can
// be left out or written twice.
struct TrackParts {
  Bytes matrix = identity();
  Bytes descriptions = sampleDescriptions(avcEntry(320, 240));
  Bytes tables = cat({timeToSample(), sampleToChunk(), sampleSizes(), chunkOffsets()});
};
// Writes no handler box, yet the complete movie is expected to report a video track.
Bytes track(const TrackParts& parts = {}) {
  return box("trak",
             cat({trackHeader(parts.matrix),
                  box("mdia", cat({mediaHeader(),
                                   box("minf", box("stbl", cat({parts.descriptions, parts.tables})))}))}));
}
Bytes fileType() { return box("ftyp", cat({text("isom"), be(0x200, 4), text("isomavc1")})); }
Bytes mediaData() { return box("mdat", Bytes(600, 0xEE)); }
Bytes movie(const Bytes& children) { return cat({fileType(), box("moov", children), mediaData()}); }
// A metadata item wraps its value in a data box: a type word, a zero locale word, then the bytes.
Bytes item(const char* type, uint32_t dataType, const Bytes& value) {
  return box(type, box("data", cat({be(dataType, 4), be(0, 4), value})));
}
// Builds from the inside out; nested(1) is one empty box of 8 bytes, and nested(40) puts 40 boxes
// inside one another.
Bytes nested(int levels) { return levels == 0 ? Bytes() : box("udta", nested(levels - 1)); }

// `parsed` and `failed` are separate because parse() returning false can also mean that more bytes
// are needed. In this table exactly one of the two is true, since a whole file must lead to a
// verdict. `check` may be empty.
struct Case {
  const char* name;
  Bytes file;
  bool parsed;
  bool failed;
  std::function<void(const MP4File&)> check;
};

std::vector<Case> cases() {
  TrackParts noChunks;
  noChunks.tables = cat({timeToSample(), sampleToChunk(), sampleSizes()});
  TrackParts emptyTimes;
  emptyTimes.tables = cat({timeToSample(0), sampleToChunk(), sampleSizes(), chunkOffsets()});
  // An empty sync table says that no sample is a sync sample, whereas a missing one says nothing
  // of the kind, so the reader has to keep the two apart.
  TrackParts emptySync;
  emptySync.tables =
      cat({timeToSample(), sampleToChunk(), sampleSizes(), chunkOffsets(), fullBox("stss", 0, be(0, 4))});
  // The non-zero first word is the size of all 3 samples, and no list follows it.
  TrackParts commonSize;
  commonSize.tables =
      cat({timeToSample(), sampleToChunk(), fullBox("stsz", 0, cat({be(512, 4), be(3, 4)})), chunkOffsets()});
  // The count claims 1000 runs, 8000 bytes, while the box holds a single run of 8. Reading on
  // would take entries from the stsc box behind it.
  TrackParts tooManyRuns;
  tooManyRuns.tables = cat({fullBox("stts", 0, cat({be(1000, 4), be(3, 4), be(1, 4)})), sampleToChunk()});
  TrackParts overLimit;
  overLimit.tables = fullBox("stco", 0, cat({be(MP4File::kMaxTableEntries + 1, 4), Bytes(16)}));
  TrackParts scaled;  // half width, rotated a quarter turn: the magnitudes
  scaled.matrix = cat({be(0, 4), be(0x10000, 4), be(0, 4), be(0xFFFF0000, 4), be(0, 4), be(0, 4), be(0, 4),
                       be(0, 4), be(0x40000000, 4)});
  // The two stsz boxes are identical, so it is the repetition that must fail, not a contradiction
  // between them.
  TrackParts twoStsz;
  twoStsz.tables = cat({timeToSample(), sampleToChunk(), sampleSizes(), sampleSizes(), chunkOffsets()});

  // One track more than the reader keeps.
  Bytes tracks65;
  for (int i = 0; i < 65; ++i) tracks65 = cat({tracks65, track()});
  // Several cases turn on the box size field. Size 1 means a 64-bit size follows the type, making
  // the header 16 bytes: largesize 16 is then an empty box and 0 is less than the header itself.
  // Size 0 means the box runs to the end of the file, so a movie written behind it is never found.
  // In the parent and child case, udta claims 8 + 20 = 28 bytes but its child takes 8 + 40 = 48.
  return {
      {"a complete movie", movie(cat({movieHeader(), track()})), true, false,
       [](const MP4File& f) {
         EXPECT_EQ(f.movieTimescale(), 1000u);
         EXPECT_EQ(f.movieDuration(), 3000u);
         ASSERT_EQ(f.trackCount(), 1u);
         const MP4Track& t = f.track(0);
         EXPECT_TRUE(t.complete());
         EXPECT_TRUE(t.isVideo && t.supported);
         EXPECT_EQ(t.timescale, 90000u);
         EXPECT_EQ(t.duration, 270000u);
         EXPECT_EQ(t.language, 0x15C7);
         EXPECT_EQ(t.descriptions[0].width, 320);
         EXPECT_EQ(t.descriptions[0].height, 240);
         EXPECT_EQ(t.descriptions[0].configLength, 6u);
         EXPECT_TRUE(f.hasAVC() && f.hasVideo());
         EXPECT_EQ(f.avcProfile(), 0x64);
         EXPECT_EQ(f.avcLevel(), 0x1F);
         ASSERT_EQ(t.sizes.count, 3u);
         EXPECT_EQ(t.sizes[2], 300u);
         // The file has one run but the reader keeps two: the first chunk becomes zero-based, 1 to
         // 0, and a closing run at 0xFFFFFFFF gives the last real run a successor to end at.
         ASSERT_EQ(t.chunkRuns.count, 2u);
         EXPECT_EQ(t.chunkRuns[0].firstChunk, 0u);
         EXPECT_EQ(t.chunkRuns[1].firstChunk, 0xFFFFFFFFu);
         EXPECT_EQ(t.chunkOffsets[0], 48u);
       }},
      {"moov after mdat", cat({fileType(), mediaData(), box("moov", cat({movieHeader(), track()}))}), true, false,
       nullptr},
      {"size 1 with largesize 16 is an empty box",
       cat({fileType(), be(1, 4), text("free"), be(16, 8), box("moov", cat({movieHeader(), track()}))}), true,
       false, [](const MP4File& f) { EXPECT_EQ(f.trackCount(), 1u); }},
      {"a largesize box holds the movie",
       cat({fileType(), [] {
              const Bytes children = cat({movieHeader(), track()});
              // The large size counts its own header: 4 bytes of size, 4 of type and 8 of
              // largesize make the 16 added.
              return cat({be(1, 4), text("moov"), be(children.size() + 16, 8), children});
            }()}),
       true, false, [](const MP4File& f) { EXPECT_TRUE(f.track(0).complete()); }},
      {"largesize 0 fails", cat({fileType(), be(1, 4), text("free"), be(0, 8), Bytes(8)}), false, true, nullptr},
      {"size 0 at the top level ends the walk",
       cat({fileType(), be(0, 4), text("mdat"), box("moov", cat({movieHeader(), track()}))}), false, true,
       nullptr},
      {"size 0 after the movie is never read", cat({fileType(), box("moov", movieHeader()), be(0, 4), text("mdat")}),
       true, false, nullptr},
      {"two movie headers fail", movie(cat({movieHeader(), movieHeader(600), track()})), false, true, nullptr},
      {"a movie header of timescale 0 leaves room for another", movie(cat({movieHeader(0), movieHeader(600)})),
       true, false, [](const MP4File& f) { EXPECT_EQ(f.movieTimescale(), 600u); }},
      {"stts with no entries fails", movie(cat({movieHeader(), track(emptyTimes)})), false, true, nullptr},
      {"stss with no entries is accepted", movie(cat({movieHeader(), track(emptySync)})), true, false,
       [](const MP4File& f) {
         // The flag is what separates this track from one without an stss box, since the seek
         // point count is zero here.
         EXPECT_TRUE(f.track(0).hasSyncTable);
         EXPECT_EQ(f.track(0).seekPoints.count, 0u);
       }},
      {"a common sample size is one size", movie(cat({movieHeader(), track(commonSize)})), true, false,
       [](const MP4File& f) {
         ASSERT_EQ(f.track(0).sizes.count, 1u);
         EXPECT_EQ(f.track(0).sizes[0], 512u);
       }},
      {"a track without chunk offsets is incomplete", movie(cat({movieHeader(), track(noChunks)})), true, false,
       [](const MP4File& f) {
         EXPECT_EQ(f.track(0).partsFound, 5);
         // A missing table leaves only the track unusable; the file itself still parses.
         EXPECT_FALSE(f.track(0).complete());
       }},
      {"a count beyond its box fails", movie(cat({movieHeader(), track(tooManyRuns)})), false, true, nullptr},
      {"a count beyond the limit fails", movie(cat({movieHeader(), track(overLimit)})), false, true, nullptr},
      {"a second table fails", movie(cat({movieHeader(), track(twoStsz)})), false, true, nullptr},
      {"a table without a track fails", movie(cat({movieHeader(), timeToSample()})), false, true, nullptr},
      {"the display size through a rotating matrix", movie(cat({movieHeader(), track(scaled)})), true, false,
       [](const MP4File& f) {
         // width = |c * 240| = 240; height = |b * 240 + d * 240| = 240
         EXPECT_EQ(f.track(0).descriptions[0].width, 240);
         EXPECT_EQ(f.track(0).descriptions[0].height, 240);
       }},
      {"a child larger than its parent fails",
       movie(cat({movieHeader(), cat({be(8 + 20, 4), text("udta"), box("free", Bytes(40))})})), false, true,
       nullptr},
      {"nesting is bounded", movie(cat({movieHeader(), nested(40)})), false, true, nullptr},
      {"tracks past the 64th are left out", movie(cat({movieHeader(), tracks65})), true, false,
       [](const MP4File& f) {
         // The 65th track is dropped without failing the file, and index 63 is the last one kept.
         EXPECT_EQ(f.trackCount(), 64u);
         EXPECT_TRUE(f.track(63).complete());
       }},
      {"a user-data box ending in a zero word", movie(cat({movieHeader(), track(), box("udta", be(0, 4))})), true,
       false, nullptr},
      {"a meta box without its version word",
       movie(cat({movieHeader(), track(),
                  box("udta", box("meta", cat({box("hdlr", Bytes(25)),
                                               box("ilst", item("\xA9nam", 1, text("Plain")))})))})),
       true, false, [](const MP4File& f) {
         // This meta box is a plain box whose payload begins directly with hdlr. A reader that
         // always skipped a version word would start 4 bytes into hdlr and miss the title.
         ASSERT_EQ(f.tagCount(), 1u);
         EXPECT_EQ(std::string(f.tag(0).text), "Plain");
       }},
      {"a file without a movie fails at its end", cat({fileType(), mediaData()}), false, true, nullptr},
      {"metadata items", movie(cat({movieHeader(), track(),
                                    itemList(cat({item("\xA9nam", 1, text("A title")),
                                                  item("trkn", 0, cat({be(0, 2), be(3, 2), be(12, 2), be(0, 2)})),
                                                  item("tmpo", 21, be(120, 2)), item("covr", 14, Bytes(40, 7)),
                                                  item("xxxx", 77, Bytes(4))}))})),
       true, false,
       [](const MP4File& f) {
         // Five items are written; the one with data type 77 produces no tag.
         ASSERT_EQ(f.tagCount(), 4u);
         // The four type bytes A9 6E 61 6D read as one big-endian word. In the literal, the hex
         // escape ends at 'n' because that is not a hex digit.
         EXPECT_EQ(f.tag(0).type, 0xA96E616Du);
         EXPECT_EQ(std::string(f.tag(0).text), "A title");
         // The item holds the 16-bit words 0, 3, 12, 0, and only the two in the middle become
         // values.
         EXPECT_EQ(f.tag(1).valueCount, 2u);
         EXPECT_EQ(f.tag(1).values[0], 3);
         EXPECT_EQ(f.tag(1).values[1], 12);
         EXPECT_EQ(f.tag(2).valueCount, 1u);
         EXPECT_EQ(f.tag(2).values[0], 120);
         EXPECT_EQ(f.tag(3).imageLength, 40);
         EXPECT_EQ(f.tag(3).image[39], 7);
       }},
      {"chapters, download hints and asset strings",
       cat({fileType(), fullBox("pdin", 0, cat({be(8000, 4), be(2, 4), be(16000, 4), be(1, 4)})),
            box("moov", cat({movieHeader(), track(),
                             box("udta", cat({fullBox("chpl", 1, cat({be(0, 4), Bytes{2}, be(0, 8), Bytes{3},
                                                                     text("One"), be(50000000, 8), Bytes{3},
                                                                     text("Two")})),
                                              fullBox("titl", 0, cat({be(0x15C7, 2), text("Named")}))}))}))}),
       true, false,
       [](const MP4File& f) {
         // The box carries no entry count: its 16 bytes of payload make two pairs of rate and
         // delay.
         ASSERT_EQ(f.downloadHints().count, 2u);
         EXPECT_EQ(f.downloadHints()[1].rate, 16000u);
         EXPECT_EQ(f.downloadHints()[1].initialDelay, 1u);
         // After four zero bytes comes a one-byte count, then for each chapter an 8-byte start, a
         // length byte and the title. The start is expected back as stored, without scaling.
         ASSERT_EQ(f.chapters().count, 2u);
         EXPECT_EQ(f.chapters()[1].startTime, 50000000u);
         EXPECT_EQ(std::string(f.chapters()[1].title), "Two");
         // An asset string placed directly in the user data joins the same tag list as metadata
         // items, with its own language code.
         ASSERT_EQ(f.tagCount(), 1u);
         EXPECT_EQ(std::string(f.tag(0).text), "Named");
         EXPECT_EQ(f.tag(0).language, 0x15C7);
       }},
  };
}

TEST(MP4FileStructure, HandMadeFilesFedWhole) {
  for (const Case& c : cases()) {
    MemoryISOStream stream(c.file);
    auto file = std::make_unique<MP4File>();
    EXPECT_EQ(file->parse(stream, int64_t(c.file.size()), -1), c.parsed) << c.name;
    EXPECT_EQ(file->failed(), c.failed) << c.name;
    if (c.check && c.parsed) c.check(*file);
    // Parses a second time to see that a failure is final. The call comes first in the condition,
    // so it is also made on good files, but its result counts only for those that must fail.
    EXPECT_FALSE(file->parse(stream, int64_t(c.file.size()), -1) && c.failed) << c.name << ": failed stays";
  }
}

TEST(MP4FileStructure, HandMadeFilesFedByteByByte) {
  for (const Case& c : cases()) {
    MemoryISOStream stream(c.file);
    auto file = std::make_unique<MP4File>();
    bool result = false;
    // The same MP4File is called again with one more byte present each time, so it has to resume
    // from what it has already read. The bound is inclusive because some files get their verdict
    // only when the last byte is there. The loop stops at the first success or failure.
    for (size_t present = 0; present <= c.file.size() && !result && !file->failed(); ++present) {
      stream.setPresent(present);
      // The full length is announced from the start, so a byte that is not there yet counts as
      // pending, not as the end of the file.
      result = file->parse(stream, int64_t(c.file.size()), -1);
    }
    EXPECT_EQ(result, c.parsed) << c.name;
    EXPECT_EQ(file->failed(), c.failed) << c.name;
    // Asks for the actual result, so a file that never finished is not inspected.
    if (c.check && result) c.check(*file);
  }
}

TEST(MP4FileStructure, MovieAfterMediaDataParsesOnceItsEndIsPresent) {
  const Bytes head = cat({fileType(), mediaData()});
  const Bytes moov = box("moov", cat({movieHeader(), track()}));
  const Bytes bytes = cat({head, moov, box("free", Bytes(30))});
  // The outcome must not depend on whether the length is known.
  for (int64_t length : {int64_t(bytes.size()), int64_t(-1)}) {
    MemoryISOStream stream(bytes);
    MP4File file;
    // Steps of 7 stop at uneven places inside headers and payloads, and never reach the movie's
    // end, so parse() must keep waiting in each round.
    for (size_t present = 0; present < head.size() + moov.size(); present += 7) {
      stream.setPresent(present);
      EXPECT_FALSE(file.parse(stream, length, -1)) << present;
      EXPECT_FALSE(file.failed()) << present;
    }
    // Exactly the end of moov: the free box behind it is still absent and must not be waited for.
    stream.setPresent(head.size() + moov.size());
    EXPECT_TRUE(file.parse(stream, length, -1));
    // The position is that of the payload, past the 8-byte box header: 632 bytes of head give 640.
    EXPECT_EQ(file.moovPosition(), int64_t(head.size() + 8));
  }
  // A movie box that reaches past the announced length can never complete.
  MemoryISOStream stream(bytes);
  stream.setPresent(head.size() + 20);
  MP4File file;
  // All 20 bytes of moov that the announced length allows are present, so no later byte can help.
  // The same prefix under a longer announced length would only mean waiting.
  EXPECT_FALSE(file.parse(stream, int64_t(head.size() + 20), -1));
  EXPECT_TRUE(file.failed());
}

}  // namespace
}  // namespace media
