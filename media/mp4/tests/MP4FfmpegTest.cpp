// MP4File on files that ffmpeg makes at test time (H.264 by libx264 with AAC
// audio, mov_text subtitles, a chapter track, tags, a cover image and
// chapters from a metadata file), with the movie box first and last: the
// tracks, timescales, durations, sample counts, sizes, key frames, tags and
// chapters that ffprobe reports, whole and fed in random pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "base/tests/ExternalTool.h"
#include "media/mp4/MP4DataMessages.h"
#include "media/mp4/MP4File.h"
#include "media/mp4/tests/MP4TestMovies.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using Record = std::map<std::string, std::string>;

// ffprobe's compact lines ("kind|key=value|..."), each as a record with its
// kind under "". Streams and packets are asked for as the tables hold them,
// without the edit lists that trim them on playback.
std::vector<Record> probe(const std::string& path, const std::string& what) {
  std::vector<Record> records;
  for (const std::string& line :
       base::test::runToolLines("ffprobe -v error " + what + " -of compact " + path)) {
    if (line.empty()) continue;
    Record record;
    size_t start = 0;
    // The last field has no bar after it, so end becomes npos, which takes the rest of the line
    // and then stops the loop. The start that wraps round to 0 in that step is never used.
    for (size_t end = 0; end != std::string::npos; start = end + 1) {
      end = line.find('|', start);
      const std::string field =
          line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The split is at the first equals sign, so a value that contains one stays whole.
      const size_t equals = field.find('=');
      if (equals == std::string::npos) {
        // The kind, such as "stream" or "packet", is the part without an equals sign.
        record[""] = field;
      } else {
        record[field.substr(0, equals)] = field.substr(equals + 1);
      }
    }
    records.push_back(record);
  }
  return records;
}

test::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return test::Bytes(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the contents are on disk before
// ffmpeg is started.
void writeFile(const std::string& path, const std::string& contents) { std::ofstream(path) << contents; }

// One movie with ffprobe's reports on it. All of it is kept in memory, because the file on disk is
// removed once it has been probed.
struct MadeFile {
  test::Bytes bytes;
  std::vector<Record> streams, packets, chapters, format;
};

struct MadeFiles {
  test::Bytes cover;
  MadeFile faststart, movieLast;
};

const MadeFiles& madeFiles() {
  // A static local is set up on the first call only, so the tests in this process share one run of
  // ffmpeg and ffprobe.
  static const MadeFiles files = [] {
    MadeFiles made;
    const std::string subtitles = base::test::scratchPath("mp4-subtitles.srt");
    const std::string metadata = base::test::scratchPath("mp4-metadata.txt");
    const std::string cover = base::test::scratchPath("mp4-cover.png");
    writeFile(subtitles,
              "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,500\nWorld\n");
    // The first two lines after the heading become the title and artist tags. The chapters are in
    // milliseconds and split the two seconds in half.
    writeFile(metadata,
              ";FFMETADATA1\ntitle=Plumo test\nartist=Tester\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
              "title=First\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Second\n");
    base::test::runToolLines("ffmpeg -v error -y -f lavfi -i color=c=red:s=64x48:d=1 -frames:v 1 " + cover);
    // The image's bytes are kept to be compared with the cover tag, which must hold the PNG file
    // unchanged.
    made.cover = readFile(cover);
    // Both files come from the same command but for one flag, which moves the movie box in front
    // of the samples.
    for (MadeFile* file : {&made.faststart, &made.movieLast}) {
      const std::string path = base::test::scratchPath(file == &made.faststart ? "fast.mp4" : "last.mp4");
      // Inputs are numbered as given: video 0, audio 1, subtitles 2, metadata 3, cover 4. The
      // order of the maps makes video, audio and subtitles the tracks 0, 1 and 2, which
      // expectProbed relies on. At 15 frames a second for 2 seconds and a key frame at least every
      // 10 frames, the video has both key frames and others.
      base::test::runToolLines(
          "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15:duration=2 -f lavfi -i "
          "sine=frequency=440:sample_rate=44100:duration=2 -i " +
          subtitles + " -i " + metadata + " -i " + cover +
          " -map 0:v -map 1:a -map 2:s -map 4:v -map_metadata 3 -map_chapters 3 -c:v:0 libx264 -preset "
          "ultrafast"
          " -g 10 -c:v:1 png -disposition:v:1 attached_pic -c:a aac -c:s mov_text -metadata 'comment=A "
          "comment'"
          " -metadata track=3/12 " +
          (file == &made.faststart ? "-movflags +faststart " : "") + path);
      file->bytes = readFile(path);
      file->streams = probe(
          path,
          "-ignore_editlist 1 -show_entries stream=index,codec_type,codec_tag_string,time_base,duration_ts,"
          "nb_frames,width,height,sample_rate,channels,profile,level,r_frame_rate");
      // The position and both times are asked for here because the decode-order test compares them
      // with the sample records.
      file->packets =
          probe(path, "-ignore_editlist 1 -show_entries packet=stream_index,size,flags,dts,pts,pos");
      file->chapters = probe(path, "-show_chapters");
      file->format = probe(path, "-show_format");
      std::remove(path.c_str());
    }
    for (const std::string& path : {subtitles, metadata, cover}) std::remove(path.c_str());
    return made;
  }();
  return files;
}

uint64_t sampleCount(const MP4Track& track) {
  uint64_t count = 0;
  // The time table stores runs of equal durations, so the number of samples is the sum of the
  // runs' counts and not the number of entries.
  for (uint32_t i = 0; i < track.timeRuns.count; ++i) count += track.timeRuns[i].sampleCount;
  return count;
}

std::string tagText(const MP4File& file, uint32_t type) {
  for (uint32_t i = 0; i < file.tagCount(); ++i) {
    // Tags without text are passed over, since a string can't be made from a null pointer. The
    // first tag of the type with text wins.
    if (file.tag(i).type == type && file.tag(i).text) return file.tag(i).text;
  }
  // A missing tag gives a text that differs from the one expected, so the comparison fails and
  // shows which was absent.
  return "(none)";
}

// Everything ffprobe says of the file that the description holds.
void expectProbed(const MP4File& file, const MadeFile& made, const test::Bytes& cover) {
  // A failed ASSERT leaves only this function; the calling test carries on with its next file.
  ASSERT_TRUE(file.moovParsed());
  // Streams past the tracks are the cover image, which is a tag.
  ASSERT_EQ(made.streams.size(), file.trackCount() + 1);
  for (uint32_t i = 0; i < file.trackCount(); ++i) {
    const MP4Track& track = file.track(i);
    const Record& stream = made.streams[i];
    SCOPED_TRACE("track " + std::to_string(i) + " " + stream.at("codec_tag_string"));
    EXPECT_TRUE(track.complete());
    EXPECT_EQ("1/" + std::to_string(track.timescale), stream.at("time_base"));
    // ffprobe stretches a subtitle stream to the movie's end; the media
    // header's duration is then the sum of the sample deltas.
    uint64_t deltas = 0;
    for (uint32_t r = 0; r < track.timeRuns.count; ++r)
      deltas += uint64_t(track.timeRuns[r].sampleCount) * track.timeRuns[r].delta;
    EXPECT_EQ(track.duration, deltas);
    if (stream.at("codec_type") == "video" || stream.at("codec_type") == "audio") {
      EXPECT_EQ(std::to_string(track.duration), stream.at("duration_ts"));
    }
    EXPECT_EQ(std::to_string(sampleCount(track)), stream.at("nb_frames"));
    char type[9];
    // The box type is turned into text, as ffprobe reports the tag as four characters.
    ISOFile::fourCCToText(type, track.descriptions[0].type);
    EXPECT_EQ(std::string(type), stream.at("codec_tag_string"));
    // The samples' sizes and key frames, in decode order (ffprobe reads the
    // chapter track, a data stream, into chapters, not packets).
    if (stream.at("codec_type") == "data") continue;
    std::vector<std::string> sizes, keys;
    for (const Record& packet : made.packets) {
      if (packet.at("stream_index") != std::to_string(i)) continue;
      sizes.push_back(packet.at("size"));
      // The flags start with K for a key frame and an underscore for others; the rest of them
      // doesn't matter here.
      keys.push_back(packet.at("flags").substr(0, 1));
    }
    // Both lists must have the same length before the loop below indexes the size table with
    // ffprobe's count.
    ASSERT_EQ(sizes.size(), sampleCount(track));
    for (size_t s = 0; s < sizes.size(); ++s) {
      // A size table with one entry holds for all samples of the track, so entry 0 is used
      // whatever the sample.
      const uint32_t size = track.sizes.count == 1 ? track.sizes[0] : track.sizes[uint32_t(s)];
      EXPECT_EQ(std::to_string(size), sizes[s]) << "sample " << s;
      // Without a sync table every sample is a key frame. With one, only the listed samples are,
      // and their numbers start at 1: index 0 here is sample 1 there.
      bool key = !track.hasSyncTable;
      for (uint32_t k = 0; k < track.seekPoints.count; ++k) key |= track.seekPoints[k].sampleNumber == s + 1;
      EXPECT_EQ(key ? "K" : "_", keys[s]) << "sample " << s;
    }
  }
  const MP4Track& video = file.track(0);
  EXPECT_TRUE(video.isVideo && video.supported);
  EXPECT_EQ(std::to_string(video.descriptions[0].width), made.streams[0].at("width"));
  EXPECT_EQ(std::to_string(video.descriptions[0].height), made.streams[0].at("height"));
  EXPECT_TRUE(file.hasAVC());
  // The command asks for no pixel format, so this profile follows from the one that ffmpeg chooses
  // for the test picture.
  EXPECT_EQ(file.avcProfile(), 244);  // High 4:4:4 Predictive, as ffprobe names it
  EXPECT_EQ(std::to_string(file.avcLevel()), made.streams[0].at("level"));
  EXPECT_EQ(made.streams[0].at("profile"), "High 4:4:4 Predictive");
  const MP4Track& audio = file.track(1);
  EXPECT_TRUE(audio.isAudio && audio.supported && file.hasAAC());
  EXPECT_EQ(file.aacObjectType(), 2);
  EXPECT_EQ(made.streams[1].at("profile"), "LC");
  EXPECT_EQ(std::to_string(int(audio.descriptions[0].sampleRate)), made.streams[1].at("sample_rate"));
  EXPECT_EQ(std::to_string(audio.descriptions[0].channelCount), made.streams[1].at("channels"));
  const MP4Track& subtitles = file.track(2);
  EXPECT_TRUE(subtitles.isText && subtitles.supported && file.hasTimedText());
  // The next line reads the first font, so the check has to stop the function when there is none.
  ASSERT_GE(subtitles.descriptions[0].fonts.count, 1u);
  EXPECT_NE(subtitles.descriptions[0].fonts[0].name[0], 0);
  // The movie's length and the tags.
  const Record& format = made.format.at(0);
  // The movie's duration is in units of its own timescale, and ffprobe prints a rounded decimal,
  // hence the tolerance of a millisecond.
  EXPECT_NEAR(double(file.movieDuration()) / file.movieTimescale(), std::stod(format.at("duration")), 0.001);
  EXPECT_EQ(tagText(file, 0xA96E616D), format.at("tag:title"));
  EXPECT_EQ(tagText(file, 0xA9415254), format.at("tag:artist"));
  EXPECT_EQ(tagText(file, 0xA9636D74), format.at("tag:comment"));
  EXPECT_EQ(tagText(file, 0xA9746F6F), format.at("tag:encoder"));
  bool sawTrack = false, sawCover = false;
  for (uint32_t i = 0; i < file.tagCount(); ++i) {
    const MP4Tag& tag = file.tag(i);
    if (tag.type == fourCC("trkn")) {
      sawTrack = true;
      // The tag holds two numbers, the track and the total, which ffprobe joins with a slash as
      // "3/12".
      EXPECT_EQ(std::to_string(tag.values[0]) + "/" + std::to_string(tag.values[1]), format.at("tag:track"));
    }
    if (tag.type == fourCC("covr")) {
      sawCover = true;
      // Type 14 marks a PNG image, which is what the cover was made as.
      EXPECT_EQ(tag.dataType, 14u);
      // The comparison is wrapped in EXPECT_TRUE so that a failure doesn't print two whole images.
      EXPECT_TRUE(test::Bytes(tag.image, tag.image + tag.imageLength) == cover);
    }
  }
  EXPECT_TRUE(sawTrack && sawCover);
  // Chapters start in units of 100 ns.
  ASSERT_EQ(file.chapters().count, made.chapters.size());
  for (uint32_t i = 0; i < file.chapters().count; ++i) {
    // The second chapter starts at 10,000,000 units, which is 1 second after the division.
    EXPECT_NEAR(double(file.chapters()[i].startTime) / 1e7, std::stod(made.chapters[i].at("start_time")),
                1e-6);
    EXPECT_EQ(std::string(file.chapters()[i].title), made.chapters[i].at("tag:title"));
  }
}

TEST(MP4FileMadeByFfmpeg, WholeFilesGiveWhatFfprobeReports) {
  const MadeFiles& made = madeFiles();
  for (const MadeFile* file : {&made.faststart, &made.movieLast}) {
    SCOPED_TRACE(file == &made.faststart ? "faststart" : "movie last");
    test::MemoryISOStream stream(file->bytes);
    auto mp4 = std::make_unique<MP4File>();
    ASSERT_TRUE(mp4->parse(stream, int64_t(file->bytes.size()), -1));
    EXPECT_FALSE(mp4->failed());
    expectProbed(*mp4, *file, made.cover);
  }
}

// Where the top-level movie box ends.
size_t movieEnd(const test::Bytes& bytes) {
  // The walk goes from box to box by the 32-bit sizes. A file whose first box is 32 bytes long is
  // read at 0 and then at 32.
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint8_t* p = bytes.data() + at;
    const size_t size = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
    if (std::memcmp(p + 4, "moov", 4) == 0) return at + size;
    // Sizes 0 and 1 have special meanings, and nothing below 8 covers the header. Stopping here
    // also keeps a size of 0 from looping for ever.
    if (size < 8) break;
    at += size;
  }
  ADD_FAILURE() << "no movie box";
  return 0;
}

TEST(MP4FileMadeByFfmpeg, FilesFedInRandomPiecesParseOnceTheMovieIsThere) {
  const MadeFiles& made = madeFiles();
  // The constant seed makes the pieces the same on every run.
  std::mt19937 random(253);
  for (const MadeFile* file : {&made.faststart, &made.movieLast}) {
    SCOPED_TRACE(file == &made.faststart ? "faststart" : "movie last");
    // The parse has to work with the file's length known and with -1, when it isn't.
    for (int64_t announced : {int64_t(file->bytes.size()), int64_t(-1)}) {
      test::MemoryISOStream stream(file->bytes);
      auto mp4 = std::make_unique<MP4File>();
      size_t present = 0;
      bool parsed = false;
      while (!parsed && present < file->bytes.size()) {
        // Each turn adds 1 to 2,000 bytes, so the cuts fall inside headers and tables as well as
        // between boxes.
        present = std::min(file->bytes.size(), present + 1 + random() % 2000);
        stream.setPresent(present);
        parsed = mp4->parse(stream, announced, -1);
        // A false from parse may only mean that bytes are still to come. A failure is final, and
        // the reader would never finish the file.
        ASSERT_FALSE(mp4->failed()) << present;
      }
      ASSERT_TRUE(parsed);
      // Exactly when the movie box's last byte came.
      const size_t end = movieEnd(file->bytes);
      // The same reader, already parsed, is now given one byte less than the movie box needs. It
      // must go back to waiting, without failing and without falling back on the earlier result.
      stream.setPresent(end - 1);
      EXPECT_FALSE(mp4->parse(stream, announced, -1));
      EXPECT_FALSE(mp4->failed());
      stream.setPresent(end);
      ASSERT_TRUE(mp4->parse(stream, announced, -1));
      // This reader has parsed the movie before, so the counts of tracks, tags and chapters also
      // show that nothing was kept twice.
      expectProbed(*mp4, *file, made.cover);
    }
  }
}

// ffprobe's packets of the tracks it streams, in decode order: by decode
// time in seconds, the lower stream first on equal times. ffprobe marks
// every sample of a track without a sync table a key frame; iteration
// flags none there, as only seek points carry the flag.
std::vector<std::string> probedDecodeOrder(const MadeFile& made, const MP4File& file) {
  const uint32_t trackCount = file.trackCount();
  struct Packet {
    // Tracks have different timescales, so their times can only be ordered once they are in
    // seconds.
    double seconds;
    uint32_t stream;
    std::string text;
  };
  std::vector<Packet> packets;
  for (const Record& packet : made.packets) {
    const uint32_t stream = uint32_t(std::stoul(packet.at("stream_index")));
    // The cover's stream lies past the last track and the chapter track has no packets in
    // ffprobe's list, so neither belongs in the order.
    if (stream >= trackCount || made.streams[stream].at("codec_type") == "data") continue;
    const std::string& base = made.streams[stream].at("time_base");
    // The time base is a fraction such as "1/15360", and the timescale is the part after the
    // slash.
    const double timescale = std::stod(base.substr(base.find('/') + 1));
    const int64_t dts = std::stoll(packet.at("dts")), pts = std::stoll(packet.at("pts"));
    // Each time is rounded to milliseconds by itself, and the offset is the difference of the
    // rounded values. At 15360 a second, times 1024 and 2048 round to 67 and 133 and give an
    // offset of 66, while rounding their difference would give 67.
    const int64_t dtsMs = std::llround(double(dts) / timescale * 1000.0);
    const int64_t ptsMs = std::llround(double(pts) / timescale * 1000.0);
    packets.push_back({double(dts) / timescale, stream,
                       "stream " + std::to_string(stream) + " at " + std::to_string(dtsMs) + "+" +
                           std::to_string(ptsMs - dtsMs) + " pos " + packet.at("pos") + " size " +
                           packet.at("size") + " key " +
                           (file.track(stream).hasSyncTable ? packet.at("flags").substr(0, 1) : "_")});
  }
  // The sort is stable, so packets of one stream with equal times stay as ffprobe listed them.
  std::stable_sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.stream < b.stream;
  });
  std::vector<std::string> order;
  for (const Packet& packet : packets) order.push_back(packet.text);
  return order;
}

// Sample iteration gives ffprobe's packets (stream, time, composition
// offset, position, size, key flag) in decode order, with the AVC and AAC
// configurations before their first samples, one end of sequence last, the
// chapter track's text samples, and as many records as the message total.
TEST(MP4FileMadeByFfmpeg, SamplesComeInFfprobesDecodeOrder) {
  const MadeFiles& made = madeFiles();
  for (const MadeFile* file : {&made.faststart, &made.movieLast}) {
    SCOPED_TRACE(file == &made.faststart ? "faststart" : "movie last");
    test::MemoryISOStream stream(file->bytes);
    auto mp4 = std::make_unique<MP4File>();
    ASSERT_TRUE(mp4->parse(stream, int64_t(file->bytes.size()), -1));
    std::vector<std::string> samples;
    // The sequence of kinds with each run of ordinary samples folded into a single 0, which shows
    // where the configurations fall without listing every sample.
    std::vector<uint8_t> kinds;
    uint32_t records = 0, chapterSamples = 0;
    MP4SampleRecord record{};
    while (mp4->nextSample(record)) {
      // The count takes in configurations, the end of sequence and chapter samples, as the message
      // total does.
      ++records;
      if (record.kind == kMP4AVCConfiguration || record.kind == kMP4AACConfiguration ||
          record.kind == kMP4AVCEndOfSequence) {
        kinds.push_back(record.kind);
        continue;
      }
      if (file->streams[record.trackIndex].at("codec_type") == "data") {
        // ffprobe gives no packets to compare these with, so they are only counted, one for each
        // chapter.
        ++chapterSamples;
        continue;
      }
      // A 0 is added only when the last entry isn't one already, so a new 0 appears only after a
      // configuration or an end record.
      if (kinds.empty() || kinds.back() != 0) kinds.push_back(0);
      samples.push_back("stream " + std::to_string(record.trackIndex) + " at " +
                        std::to_string(record.timestamp) + "+" + std::to_string(record.compositionOffset) +
                        " pos " + std::to_string(record.fileOffset) + " size " + std::to_string(record.size) +
                        " key " + (record.flags & 1 ? "K" : "_"));
    }
    EXPECT_EQ(records, mp4->messageTotal());
    EXPECT_EQ(chapterSamples, file->chapters.size());
    EXPECT_EQ(samples, probedDecodeOrder(*file, *mp4));
    // AVC configuration, the first video sample, the AAC configuration, the
    // rest interleaved, the end of the sequence.
    EXPECT_EQ(kinds,
              (std::vector<uint8_t>{kMP4AVCConfiguration, 0, kMP4AACConfiguration, 0, kMP4AVCEndOfSequence}));
  }
}

// The number after a property's name in a decoded message.
double numberAfter(const std::string& decoded, const std::string& name) {
  // The quotes and the colon are part of the search, so a name that is only a piece of a longer
  // one isn't matched. They are also the 3 characters added to step over them to the number.
  const size_t at = decoded.find("\"" + name + "\":");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << name;
    return 0;
  }
  // The conversion stops at the first character that can't belong to a number, such as the comma
  // after it.
  return std::stod(decoded.substr(at + name.size() + 3));
}

// onMetaData of the ffmpeg-made files holds what ffprobe reports: the
// duration, the video size and frame rate, the audio rate and channels,
// the tags and the chapters.
TEST(MP4FileMadeByFfmpeg, MetaDataMessageHoldsWhatFfprobeReports) {
  const MadeFiles& made = madeFiles();
  for (const MadeFile* file : {&made.faststart, &made.movieLast}) {
    SCOPED_TRACE(file == &made.faststart ? "faststart" : "movie last");
    test::MemoryISOStream stream(file->bytes);
    auto mp4 = std::make_unique<MP4File>();
    ASSERT_TRUE(mp4->parse(stream, int64_t(file->bytes.size()), -1));
    const std::vector<std::string> decoded = test::decodeMessages(
        {test::builtMessage([&](uint32_t& length) { return mp4BuildMetaDataMessage(*mp4, false, length); })});
    ASSERT_EQ(decoded.size(), 1u);
    const std::string& meta = decoded[0];
    // The expected duration is that of the longest H.264 or AAC track, in seconds.
    double duration = 0;
    for (const Record& s : file->streams) {
      if (s.at("codec_type") != "video" && s.at("codec_type") != "audio") continue;
      // ffprobe calls the cover image a video stream too. Its tag is neither of these two, so it
      // can't affect the duration.
      if (s.at("codec_tag_string") != "avc1" && s.at("codec_tag_string") != "mp4a") continue;
      const std::string& base = s.at("time_base");
      duration =
          std::max(duration, std::stod(s.at("duration_ts")) / std::stod(base.substr(base.find('/') + 1)));
    }
    EXPECT_DOUBLE_EQ(numberAfter(meta, "duration"), duration);
    const Record& video = file->streams[0];
    const Record& audio = file->streams[1];
    EXPECT_EQ(numberAfter(meta, "width"), std::stod(video.at("width")));
    EXPECT_EQ(numberAfter(meta, "height"), std::stod(video.at("height")));
    // The frame rate is a fraction such as "15/1", so both parts are read and divided.
    const std::string& rate = video.at("r_frame_rate");
    EXPECT_DOUBLE_EQ(numberAfter(meta, "videoframerate"),
                     std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1)));
    EXPECT_EQ(numberAfter(meta, "audiosamplerate"), std::stod(audio.at("sample_rate")));
    EXPECT_EQ(numberAfter(meta, "audiochannels"), std::stod(audio.at("channels")));
    EXPECT_NE(meta.find("\"videocodecid\":\"avc1\""), std::string::npos);
    EXPECT_NE(meta.find("\"audiocodecid\":\"mp4a\""), std::string::npos);
    const Record& format = file->format.at(0);
    // Some names are split in two because a hex escape takes in every hex digit that follows: the
    // A of "ART" and the c of "cmt" would become part of it. The n and t of the others are no hex
    // digits.
    for (auto [name, tag] : {std::pair{"\xC2\xA9nam", "tag:title"},
                             std::pair{"\xC2\xA9"
                                       "ART",
                                       "tag:artist"},
                             std::pair{"\xC2\xA9"
                                       "cmt",
                                       "tag:comment"},
                             std::pair{"\xC2\xA9too", "tag:encoder"}}) {
      EXPECT_NE(meta.find("\"" + std::string(name) + "\":\"" + format.at(tag) + "\""), std::string::npos)
          << tag;
    }
    const std::string& track = format.at("tag:track");
    // ffprobe's "3/12" has to appear as the array [3,12].
    EXPECT_NE(meta.find("\"trkn\":[" + track.substr(0, track.find('/')) + "," +
                        track.substr(track.find('/') + 1) + "]"),
              std::string::npos);
    // The chapters' starts in seconds, with their titles.
    std::string chapters = "\"chapters\":[";
    for (const Record& chapter : file->chapters) {
      const double start = std::stod(chapter.at("start_time"));
      // A stream writes 1.0 as "1", as the decoded message does, where std::to_string would give
      // "1.000000".
      std::ostringstream number;
      number << start;
      chapters += "{\"time\":" + number.str() + ",\"title\":\"" + chapter.at("tag:title") + "\"},";
    }
    // The last chapter left a comma behind, and the closing bracket takes its place.
    chapters.back() = ']';
    EXPECT_NE(meta.find(chapters), std::string::npos) << chapters << "\n" << meta;
  }
}

}  // namespace
}  // namespace media
