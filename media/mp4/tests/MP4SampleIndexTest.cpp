// MP4File's sample index and iteration on movies written by hand: the
// decode order across tracks, the configuration and end-of-sequence
// records, kinds by description, chunk runs, composition offsets, seek
// points, the size clamp of files of unknown length, and tables that claim
// more samples than they hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/mp4/MP4File.h"
#include "media/mp4/tests/MP4TestMovies.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using namespace test;

// The stream is a local that dies on return while the file lives on, so what the tests read
// afterwards must come from what parse() kept. A failed parse is reported but does not stop the
// test, and the file is still returned.
std::unique_ptr<MP4File> parsed(const Bytes& bytes, int64_t announced) {
  MemoryISOStream stream(bytes);
  auto file = std::make_unique<MP4File>();
  EXPECT_TRUE(file->parse(stream, announced, -1));
  return file;
}

// Drains the file's iteration, so a file can be walked this way once. The extra call after the
// loop checks that the end is lasting: nextSample() must go on returning false.
std::vector<MP4SampleRecord> allRecords(MP4File& file) {
  std::vector<MP4SampleRecord> records;
  MP4SampleRecord record{};
  while (file.nextSample(record)) records.push_back(record);
  MP4SampleRecord after{};
  EXPECT_FALSE(file.nextSample(after));
  return records;
}

// Puts all seven fields in one string, so a single comparison covers the record and a mismatch
// prints both sides in readable form. std::to_string takes the uint8_t fields as int, so they
// appear as numbers, not characters.
std::string describe(const MP4SampleRecord& r) {
  return "kind " + std::to_string(r.kind) + " track " + std::to_string(r.trackIndex) + " at " +
         std::to_string(r.timestamp) + "+" + std::to_string(r.compositionOffset) + " offset " +
         std::to_string(r.fileOffset) + " size " + std::to_string(r.size) + " flags " +
         std::to_string(r.flags);
}

// The arguments follow the reading order of the tables below, not the member order of
// MP4SampleRecord, so the braces rearrange them. A change in the struct's member order has to be
// repeated here.
MP4SampleRecord rec(uint8_t kind, uint8_t trackIndex, int32_t time, int64_t offset, uint32_t size,
                    uint8_t flags, int32_t composition = 0) {
  return {offset, size, time, composition, kind, trackIndex, flags};
}

// An expected offset that is the track description's configuration.
constexpr int64_t kConfiguration = -1;

// The trackIndex in an expected record is the track's position in `tracks`.
struct OrderCase {
  const char* name;
  std::vector<TrackTables> tracks;
  std::vector<MP4SampleRecord> expected;
};

std::vector<OrderCase> orderCases() {
  // Three samples 100 ticks apart in one chunk at 1000, so their offsets are 1000, 1010 and 1021.
  // Samples 1 and 3 are sync samples, hence the flags 1, 0, 1, and the end of sequence falls at 3
  // * 100 = 300.
  TrackTables video{avcDescription(), 1000, {{3, 100}}, {{1, 3, 1}}, {10, 11, 12}, {1000}, {1, 3}, {}};
  // 2205 / 44100 s is 50 ms, which gives the times 0, 50, 100 and 150. The single size 5 serves
  // all four samples; with two per chunk they lie at 2000, 2005, 3000 and 3005.
  TrackTables audio{aacDescription(), 44100, {{4, 2205}}, {{1, 2, 1}}, {5}, {2000, 3000}, {}, {}};
  TrackTables dataA{plainDescription("amf0"), 1000, {{2, 500}}, {{1, 1, 1}}, {7}, {100, 200}, {}, {}};
  // 45000 / 90000 s equals dataA's 500 / 1000 s, so both tracks tie at 0 and at 500 ms and only
  // the track index can order them.
  TrackTables dataB{plainDescription("text"), 90000, {{2, 45000}}, {{1, 2, 1}}, {9}, {300}, {}, {}};
  TrackTables unknown{plainDescription("zzzz"), 1000, {{2, 100}}, {{1, 2, 1}}, {4}, {400}, {}, {}};
  TrackTables unmatched = dataB;  // the chunk run names a description no entry has
  unmatched.chunkRuns = {{1, 1, 2}};
  // The first two runs both start at chunk 1, so the run of 5 covers no chunk. Chunk 1 then holds
  // two samples, at 100 and 110, and chunk 2 holds one, at 200. The composition runs give the
  // first two samples +100 and the third -5.
  TrackTables repeated{plainDescription("amf0"),
                       1000,
                       {{3, 10}},
                       {{1, 5, 1}, {1, 2, 1}, {2, 1, 1}},
                       {10, 20, 30},
                       {100, 200},
                       {},
                       {{2, 100}, {1, -5}}};
  // Tracks that deliver nothing still occupy their index: in the third case the records of dataA
  // carry track 2.
  return {
      {"AVC and AAC from time 0: configurations before their first samples, one end of sequence",
       {video, audio},
       {rec(kMP4AVCConfiguration, 0, 0, kConfiguration, 6, 1), rec(kMP4AVCVideo, 0, 0, 1000, 10, 1),
        rec(kMP4AACConfiguration, 1, 0, kConfiguration, 2, 1), rec(kMP4AACAudio, 1, 0, 2000, 5, 0),
        rec(kMP4AACAudio, 1, 50, 2005, 5, 0), rec(kMP4AVCVideo, 0, 100, 1010, 11, 0),
        rec(kMP4AACAudio, 1, 100, 3000, 5, 0), rec(kMP4AACAudio, 1, 150, 3005, 5, 0),
        rec(kMP4AVCVideo, 0, 200, 1021, 12, 1), rec(kMP4AVCEndOfSequence, 0, 300, 0, 0, 1)}},
      {"equal decode times in different timescales: the lower track first",
       {dataA, dataB},
       {rec(kMP4Amf0Data, 0, 0, 100, 7, 0), rec(kMP4TimedText, 1, 0, 300, 9, 0),
        rec(kMP4Amf0Data, 0, 500, 200, 7, 0), rec(kMP4TimedText, 1, 500, 309, 9, 0)}},
      {"an unknown description and an unmatched chunk run deliver nothing",
       {unknown, unmatched, dataA},
       {rec(kMP4Amf0Data, 2, 0, 100, 7, 0), rec(kMP4Amf0Data, 2, 500, 200, 7, 0)}},
      {"a chunk run repeating its successor's first chunk is skipped; composition offsets",
       {repeated},
       {rec(kMP4Amf0Data, 0, 0, 100, 10, 0, 100), rec(kMP4Amf0Data, 0, 10, 110, 20, 0, 100),
        rec(kMP4Amf0Data, 0, 20, 200, 30, 0, -5)}},
  };
}

TEST(MP4SampleIteration, DeliversTheOrderTable) {
  for (const OrderCase& c : orderCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = movieOf(c.tracks);
    auto file = parsed(bytes, int64_t(bytes.size()));
    const std::vector<MP4SampleRecord> records = allRecords(*file);
    // An assertion, because the loop indexes c.expected by the number of records. When it fails it
    // leaves the whole test, so later cases do not run.
    ASSERT_EQ(records.size(), c.expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
      MP4SampleRecord expected = c.expected[i];
      // The configuration's place depends on how movieOf() lays out the boxes, so it is taken from
      // the parsed description.
      if (expected.fileOffset == kConfiguration) {
        const MP4SampleDescription& description = file->track(expected.trackIndex).descriptions[0];
        expected.fileOffset = description.configPosition;
        // The avcC payload, or the AAC decoder-specific information.
        const uint8_t first = expected.kind == kMP4AVCConfiguration ? 1 : 0x12;
        // Looks up the byte in the movie itself, since comparing the record with configPosition
        // alone would accept a position that is wrong in both. at() throws on a position outside
        // the file.
        EXPECT_EQ(bytes.at(size_t(description.configPosition)), first);
      }
      EXPECT_EQ(describe(records[i]), describe(expected)) << i;
    }
  }
}

TEST(MP4SampleIteration, CountsSeekPointsAndTheMessageTotal) {
  // The time runs give decode times 0, 100, 200 and 250. With two samples per chunk, sample 4 is
  // the second in the chunk at 5000, behind sample 3 of 12 bytes, so its seek point is time 250 at
  // offset 5012.
  TrackTables video{avcDescription(), 1000, {{2, 100}, {2, 50}}, {{1, 2, 1}}, {10, 11, 12, 13}, {1000, 5000},
                    {1, 4},           {}};
  TrackTables audio{aacDescription(), 44100, {{4, 2205}}, {{1, 4, 1}}, {5}, {2000}, {}, {}};
  const Bytes bytes = movieOf({video, audio});
  auto file = parsed(bytes, int64_t(bytes.size()));
  // Four video and four audio samples, two AVC records and one AAC record.
  EXPECT_EQ(file->messageTotal(), 11u);
  const MP4Track& track = file->track(0);
  ASSERT_EQ(track.seekPoints.count, 2u);
  EXPECT_EQ(track.seekPoints[0].decodeTime, 0u);
  EXPECT_EQ(track.seekPoints[0].fileOffset, 1000u);
  EXPECT_EQ(track.seekPoints[1].decodeTime, 250u);
  EXPECT_EQ(track.seekPoints[1].fileOffset, 5012u);
  // The total is counted without walking the samples here, so it must agree with what iteration
  // really delivers.
  EXPECT_EQ(allRecords(*file).size(), 11u);
}

TEST(MP4SampleIteration, ClampsSizesToTheFileOrSixteenMiBWhenItsLengthIsUnknown) {
  TrackTables big{plainDescription("amf0"), 1000, {{2, 100}}, {{1, 2, 1}}, {20000000, 3}, {100}, {}, {}};
  const Bytes bytes = movieOf({big});
  for (int64_t announced : {int64_t(-1), int64_t(bytes.size())}) {
    auto file = parsed(bytes, announced);
    const std::vector<MP4SampleRecord> records = allRecords(*file);
    ASSERT_EQ(records.size(), 2u);
    // With a known length the limit is the length of the whole file, not what remains of it after
    // offset 100.
    EXPECT_EQ(records[0].size, announced > 0 ? uint32_t(bytes.size()) : 0x1000000u) << announced;
    // The next sample's offset moves by the full size.
    EXPECT_EQ(records[1].fileOffset, 100 + 20000000);
    EXPECT_EQ(records[1].size, 3u);
  }
}

// Tables that claim more than they hold: the walk ends with the table, the
// backwards chunk run ends its track, and no call takes more samples than
// the message total.
TEST(MP4SampleIteration, HostileTablesEndTheirTrackAndStopAtTheMessageTotal) {
  struct Case {
    const char* name;
    TrackTables track;
    size_t records;
  };
  // A walk stops at whichever table runs out first: three sizes give 3 records, time runs of 2 + 1
  // give 3, and a composition run of 2 gives 2. The last case has 100 chunks of 1000 samples, so
  // 100000 records.
  const Case cases[] = {
      {"more samples per chunk than sizes",
       {plainDescription("amf0"), 1000, {{900, 1}}, {{1, 1000, 1}}, {1, 2, 3}, {100}, {}, {}},
       3},
      {"time runs shorter than the chunks",
       {plainDescription("amf0"), 1000, {{2, 1}, {1, 1}}, {{1, 50, 1}}, {4}, {100}, {}, {}},
       3},
      {"composition runs shorter than the chunks",
       {plainDescription("amf0"), 1000, {{50, 1}}, {{1, 50, 1}}, {4}, {100}, {}, {{2, 3}}},
       2},
      {"a chunk run going backwards",
       {plainDescription("amf0"), 1000, {{9, 1}}, {{2, 1, 1}, {1, 1, 1}}, {4}, {100, 200, 300}, {}, {}},
       1},
      {"a common size over many chunks",
       {plainDescription("amf0"),
        1000,
        {{1, 1}},
        {{1, 1000, 1}},
        {4},
        std::vector<uint32_t>(100, 100),
        {},
        {}},
       100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = movieOf({c.track});
    auto file = parsed(bytes, int64_t(bytes.size()));
    const std::vector<MP4SampleRecord> records = allRecords(*file);
    EXPECT_EQ(records.size(), c.records);
    // Only an upper bound, because a walk that runs out of table entries may deliver fewer records
    // than were counted.
    EXPECT_LE(records.size(), file->messageTotal());
  }
}

// A track whose chunks claim more samples than a file's message total may
// count is counted up to that limit.
TEST(MP4SampleIteration, CountsNoMoreThanTheLimit) {
  // Two chunks of 0xFFFFFF samples claim 33554430. A plain data track adds no configuration or
  // end-of-sequence records, so the total is exactly the limit.
  const TrackTables track{
      plainDescription("amf0"), 1000, {{1, 1}}, {{1, 0xFFFFFF, 1}}, {4}, {100, 200}, {}, {}};
  const Bytes bytes = movieOf({track});
  auto file = parsed(bytes, int64_t(bytes.size()));
  EXPECT_EQ(file->messageTotal(), MP4File::kMaxCountedSamples);
}

}  // namespace
}  // namespace media
