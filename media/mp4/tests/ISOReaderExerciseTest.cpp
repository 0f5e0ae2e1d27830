// Seeded rounds of the hostile-input exercise on mutated hand-made movies,
// in every build (the address sanitizer's included).
#include "media/mp4/tests/ISOReaderExercise.h"

#include <gtest/gtest.h>

#include <random>

#include "media/mp4/MP4File.h"
#include "media/mp4/XMPFile.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media::test {
namespace {

// A small movie with one track of every table and an item list.
Bytes exerciseMovie() {
  // The fields before the avcC box add up to 78 bytes, the fixed part of a video sample entry,
  // with the width 64 and the height 48 at their places in it.
  const Bytes avc = box("avc1", cat({Bytes(6), be(1, 2), Bytes(16), be(64, 2), be(48, 2), Bytes(8), be(0, 4),
                                     be(1, 2), Bytes(34), be(0xFFFF, 2), box("avcC", {1, 0x42, 0, 0x1E})}));
  // The last two bytes are the AAC configuration: 0x12 0x10 splits into object type 2, rate index
  // 4 (44,100 Hz) and 2 channels.
  const Bytes esds = fullBox(
      "esds", 0, {3, 25, 0, 1, 0, 4, 17, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0x12, 0x10});
  // The rate is 16.16 fixed point. 44100 shifted by 16 needs all 32 bits, hence the unsigned
  // literal.
  const Bytes aac = box(
      "mp4a", cat({Bytes(6), be(1, 2), Bytes(8), be(2, 2), be(16, 2), Bytes(4), be(44100u << 16, 4), esds}));
  // The tables agree with each other: two samples of 100 units make the 200 in the media header,
  // and one chunk holds both.
  const Bytes tables =
      cat({fullBox("stsd", 0, cat({be(2, 4), avc, aac})),
           fullBox("stts", 0, cat({be(1, 4), be(2, 4), be(100, 4)})),
           fullBox("ctts", 0, cat({be(1, 4), be(2, 4), be(50, 4)})),
           fullBox("stsc", 0, cat({be(1, 4), be(1, 4), be(2, 4), be(1, 4)})),
           fullBox("stsz", 0, cat({be(0, 4), be(2, 4), be(10, 4), be(20, 4)})),
           fullBox("stss", 0, cat({be(1, 4), be(1, 4)})), fullBox("co64", 0, cat({be(1, 4), be(8, 8)}))});
  const Bytes track =
      box("trak", box("mdia", cat({fullBox("mdhd", 0, cat({Bytes(8), be(1000, 4), be(200, 4), be(0, 4)})),
                                   box("minf", box("stbl", tables))})));
  const Bytes items =
      box("ilst", cat({box("\xA9nam", box("data", cat({be(1, 4), be(0, 4), text("x")}))),
                       box("trkn", box("data", cat({be(0, 4), be(0, 4), be(1, 4), be(2, 4)})))}));
  // The 16 bytes after the box type are the identifier of XMP packets; the text follows directly.
  const Bytes xmp =
      box("uuid", cat({be(0xBE7ACFCB97A942E8ull, 8), be(0x9C71999491E3AFACull, 8), text("<x/>")}));
  return cat({box("ftyp", text("isom")), xmp,
              box("moov", cat({fullBox("mvhd", 0, cat({Bytes(8), be(1000, 4), be(200, 4), Bytes(80)})), track,
                               box("udta", fullBox("meta", 0, items))})),
              box("mdat", Bytes(40))});
}

TEST(ISOReaderExercise, MutatedMoviesNeitherCrashNorParseAfterFailing) {
  const Bytes movie = exerciseMovie();
  {
    MemoryISOStream stream(movie);
    MP4File mp4;
    // The movie must parse before it is mutated, or the rounds below would reach little more than
    // the refusals.
    ASSERT_TRUE(mp4.parse(stream, int64_t(movie.size()), -1)) << "the unmutated movie is whole";
    EXPECT_TRUE(mp4.track(0).complete() && mp4.hasAVC() && mp4.hasAAC());
    EXPECT_EQ(mp4.track(0).descriptions[1].sampleRate, 44100);
    EXPECT_EQ(mp4.tagCount(), 2u);
    XMPFile xmp;
    ASSERT_TRUE(xmp.parse(stream, int64_t(movie.size()), -1));
    EXPECT_EQ(xmp.text(), "<x/>");
  }
  // The constant seed gives the same 3,000 inputs on every run.
  std::mt19937 random(2530);
  for (int round = 0; round < 3000; ++round) {
    Bytes input = cat({be(random(), 4), movie});
    const int flips = 1 + int(random() % 6);
    for (int i = 0; i < flips; ++i) {
      // Mutations start at byte 4, past the seed of the arrivals, and so change only the movie.
      const size_t at = 4 + random() % movie.size();
      // About a third of the changes put in a random byte and the rest flip one bit, which leaves
      // sizes and counts nearly right and gets deeper into the tables.
      input[at] = random() % 3 == 0 ? uint8_t(random()) : uint8_t(input[at] ^ (1u << (random() % 8)));
    }
    // A quarter of the inputs are cut short, some down to the seed alone.
    if (random() % 4 == 0) input.resize(4 + random() % movie.size());
    exerciseISOReaders(input);
  }
}

}  // namespace
}  // namespace media::test
