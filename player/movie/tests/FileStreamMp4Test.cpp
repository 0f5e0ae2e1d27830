// MP4 files through the media-file stream: ffmpeg-made files (H.264 with
// AAC, mov_text subtitles, a cover image; the movie box first and last)
// played from a file and fed in pieces as a download give ffprobe's packets
// as FLV-form messages, with the description first and the AVC
// configuration as the first video message; the seek table against
// ffprobe's key frames and subtitles; the FLV bytes of every sample kind on
// a hand-made movie; a ring that retries the first sample never written
// over; the statuses of files that do not play, and a second play after one;
// stop and destruction while a sample waits for its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "base/tests/ExternalTool.h"
#include "media/mp4/tests/MP4TestMovies.h"
#include "player/movie/FileStream.h"
#include "player/movie/tests/FileStreamFakes.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace player {
namespace {

using media::test::box;
using media::test::cat;
using media::test::fullBox;
using media::test::movieOf;
using media::test::TrackTables;
using net::TCMessage;
using test::FakeOwner;
using test::kStart;
using test::kStop;
using test::readBytes;
using test::ScratchFolder;
using test::tickUntil;
using test::urlOf;
using test::writeBytes;
using Bytes = std::vector<uint8_t>;
using Record = std::map<std::string, std::string>;

// The name of a data message ("" when it has none).
std::string dataName(const TCMessage& message) {
  const uint8_t* p = message.payload();
  uint32_t at = 0;
  if (message.length() > 0 && p[0] == 0) at = 1;  // AMF3's leading byte
  if (message.length() < at + 3 || p[at] != 2) return "";
  const uint32_t length = uint32_t(p[at + 1]) << 8 | p[at + 2];
  if (message.length() < at + 3 + length) return "";
  return std::string(reinterpret_cast<const char*>(p + at + 3), length);
}

// A message as the comparison with ffprobe writes it: the media with their
// sizes without the FLV bytes, texts by time; the description, the
// configurations and the end of the sequence by their kind.
std::string describe(const TCMessage& message) {
  const uint8_t* p = message.payload();
  const std::string time = std::to_string(message.timestamp());
  if (message.type() == net::kMessageVideo) {
    if (p[1] == 0) return "video-config " + time;
    if (p[1] == 2) return "video-end " + time;
    return "video " + time + " " + std::to_string(message.length() - 5) + ((p[0] >> 4) == 1 ? " K" : "");
  }
  if (message.type() == net::kMessageAudio) {
    if (p[0] == 0x2F) return "audio " + time + " " + std::to_string(message.length() - 1);
    if (p[1] == 0) return "audio-config " + time;
    return "audio " + time + " " + std::to_string(message.length() - 2);
  }
  const std::string name = dataName(message);
  if (name == "onTextData") return "text " + time;
  if (name == "onImageData") return "image " + time;
  return name;
}

std::vector<std::string> describeAll(const std::vector<std::unique_ptr<TCMessage>>& messages) {
  std::vector<std::string> out;
  for (const auto& message : messages) out.push_back(describe(*message));
  return out;
}

// Only what ffprobe lists as packets.
std::vector<std::string> mediaOf(const std::vector<std::string>& described) {
  std::vector<std::string> out;
  for (const std::string& line : described) {
    if (line.rfind("video ", 0) == 0 || line.rfind("audio ", 0) == 0 || line.rfind("text ", 0) == 0)
      out.push_back(line);
  }
  return out;
}

struct ProbedPacket {
  double seconds;
  uint32_t stream;
  int32_t ms;
  std::string line;
};

struct MadeMp4 {
  std::string name;
  std::string path;
  Bytes bytes;
  int64_t moovEnd = 0;  // where the movie box ends
  // ffprobe's packets in decode order (the lower stream first on equal
  // times), as describe writes messages.
  std::vector<ProbedPacket> packets;
  int32_t lastMs = 0;  // the last sample's time: the video's end
  Bytes cover;
};

std::vector<std::string> linesOf(const std::vector<ProbedPacket>& packets) {
  std::vector<std::string> out;
  for (const ProbedPacket& packet : packets) out.push_back(packet.line);
  return out;
}

int64_t movieBoxEnd(const Bytes& bytes) {
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const uint64_t size = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 |
                          uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (std::equal(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8, "moov"))
      return int64_t(at + size);
    if (size < 8) break;
    at += size;
  }
  return -1;
}

// The files, made once: streams 0 video (H.264, key frames every 10 of 15
// a second), 1 audio (AAC), 2 subtitles (mov_text); the cover is a tag.
const std::vector<MadeMp4>& madeFiles() {
  static const ScratchFolder folder("plumo_filestream_mp4_made_");
  static const std::vector<MadeMp4> files = [&] {
    std::vector<MadeMp4> made;
    const std::string subtitles = folder.file("subtitles.srt");
    const std::string cover = folder.file("cover.png");
    {
      std::ofstream out(subtitles);
      out << "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,500\nWorld\n";
    }
    base::test::runToolLines("ffmpeg -v error -y -f lavfi -i color=c=red:s=64x48:d=1 -frames:v 1 " + cover);
    for (const bool faststart : {true, false}) {
      MadeMp4 file;
      file.name = faststart ? "movie box first" : "movie box last";
      file.path = folder.file(faststart ? "first.mp4" : "last.mp4");
      base::test::runToolLines(
          "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15:duration=2 -f lavfi -i "
          "sine=frequency=440:sample_rate=44100:duration=2 -i " +
          subtitles + " -i " + cover +
          " -map 0:v -map 1:a -map 2:s -map 3:v -c:v:0 libx264 -preset ultrafast -g 10 -c:v:1 png"
          " -disposition:v:1 attached_pic -c:a aac -c:s mov_text " +
          (faststart ? "-movflags +faststart " : "") + file.path);
      file.bytes = readBytes(file.path);
      file.moovEnd = movieBoxEnd(file.bytes);
      // The cover as the file holds it (ffmpeg writes it anew).
      const std::string held = folder.file("held.png");
      base::test::runToolLines("ffmpeg -v error -y -i " + file.path + " -map 0:3 -c copy -frames:v 1 " +
                               held);
      file.cover = readBytes(held);
      double videoEnd = 0;
      for (const std::string& line :
           base::test::runToolLines("ffprobe -v error -ignore_editlist 1 -show_entries "
                                    "packet=stream_index,dts_time,duration_time,size,flags -of compact=p=0 " +
                                    file.path)) {
        Record record;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
          const size_t equals = field.find('=');
          if (equals != std::string::npos) record[field.substr(0, equals)] = field.substr(equals + 1);
        }
        const uint32_t stream = uint32_t(std::stoul(record["stream_index"]));
        if (stream > 2) continue;  // the cover: a tag, no track
        const double seconds = std::stod(record["dts_time"]);
        const int32_t ms = int32_t(std::llround(seconds * 1000));
        std::string text;
        if (stream == 0) {
          text =
              "video " + std::to_string(ms) + " " + record["size"] + (record["flags"][0] == 'K' ? " K" : "");
          videoEnd = std::max(videoEnd, seconds + std::stod(record["duration_time"]));
        } else if (stream == 1) {
          text = "audio " + std::to_string(ms) + " " + record["size"];
        } else {
          text = "text " + std::to_string(ms);
        }
        file.packets.push_back({seconds, stream, ms, text});
        file.lastMs = std::max(file.lastMs, ms);
      }
      file.lastMs = std::max(file.lastMs, int32_t(std::llround(videoEnd * 1000)));
      std::stable_sort(file.packets.begin(), file.packets.end(),
                       [](const ProbedPacket& a, const ProbedPacket& b) {
                         return a.seconds != b.seconds ? a.seconds < b.seconds : a.stream < b.stream;
                       });
      made.push_back(std::move(file));
    }
    return made;
  }();
  return files;
}

// What every complete play of the files shows beside the packets: the
// description first with the cover in it, the AVC configuration (packet
// type 0, composition offset 0) as the first video message and the AAC
// configuration as the first audio message, one end of the sequence.
void expectPlayedWhole(const MadeMp4& file, const FakeOwner& owner) {
  const std::vector<std::string> described = describeAll(owner.played);
  EXPECT_EQ(mediaOf(described), linesOf(file.packets));
  ASSERT_FALSE(owner.played.empty());
  const TCMessage& first = *owner.played.front();
  EXPECT_EQ(dataName(first), "onMetaData");
  EXPECT_EQ(first.timestamp(), 0u);
  EXPECT_EQ(first.type(), owner.amf3 ? net::kMessageDataAmf3 : net::kMessageDataAmf0);
  // Images are carried as AMF3 byte arrays only.
  const Bytes meta(first.payload(), first.payload() + first.length());
  ASSERT_GT(file.cover.size(), 8u);
  EXPECT_EQ(std::search(meta.begin(), meta.end(), file.cover.begin(), file.cover.end()) != meta.end(),
            owner.amf3);
  const auto firstOf = [&](uint8_t type) {
    return std::find_if(owner.played.begin(), owner.played.end(),
                        [&](const auto& message) { return message->type() == type; });
  };
  const auto video = firstOf(net::kMessageVideo);
  ASSERT_NE(video, owner.played.end());
  EXPECT_EQ(Bytes((*video)->payload(), (*video)->payload() + 5), (Bytes{0x17, 0, 0, 0, 0}));
  const auto audio = firstOf(net::kMessageAudio);
  ASSERT_NE(audio, owner.played.end());
  EXPECT_EQ(Bytes((*audio)->payload(), (*audio)->payload() + 2), (Bytes{0xAF, 0}));
  EXPECT_EQ(std::count_if(described.begin(), described.end(),
                          [](const std::string& line) { return line.rfind("video-end", 0) == 0; }),
            1);
  EXPECT_EQ(owner.count(kStart), 1u);
  EXPECT_EQ(owner.count(kStop), 1u);
  EXPECT_EQ(owner.statuses.back(), kStop);
}

TEST(FileStreamMp4Test, FfmpegFilesPlayedFromAFileGiveFfprobesPackets) {
  ScratchFolder folder("plumo_filestream_mp4_");
  for (const MadeMp4& file : madeFiles()) {
    for (const bool amf3 : {false, true}) {
      SCOPED_TRACE(file.name + (amf3 ? ", AMF3" : ""));
      ASSERT_GT(file.packets.size(), 100u);
      FakeOwner owner(folder.path.string());
      owner.amf3 = amf3;
      // A small play buffer: the ring fills and the reader waits again and again.
      owner.limit = 6;
      owner.playPerTick = 3;
      FileStream stream(owner, 10);
      stream.play(urlOf("file://" + file.path));
      ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
      expectPlayedWhole(file, owner);
    }
  }
}

// The download's pieces as the movie loader hands them on, in random sizes;
// the file is not recognised before its movie box is all there.
TEST(FileStreamMp4Test, DownloadsFedInPiecesGiveFfprobesPacketsOnceTheMovieBoxIsThere) {
  ScratchFolder folder("plumo_filestream_mp4_");
  std::mt19937 random(255);
  for (const MadeMp4& file : madeFiles()) {
    for (const bool memory : {false, true}) {
      SCOPED_TRACE(file.name + (memory ? ", memory, length 0" : ", temporary file, length known"));
      FakeOwner owner(folder.path.string());
      owner.refuseTempFiles = memory;
      owner.limit = 10;
      owner.playPerTick = 4;
      FileStream stream(owner, 10);
      stream.play(urlOf("http://media.invalid/clip.mp4"));
      test::FakeSeams fakes;
      MovieSeams seams = fakes.seams();
      test::FeedingSeam feeding(stream);
      seams.stream = &feeding;
      auto* loader = new NetStreamFileLoader(seams);
      loader->setExpectedLength(memory ? 0 : int32_t(file.bytes.size()));
      size_t at = 0, fedAtStart = 0;
      bool ended = false;
      ASSERT_TRUE(tickUntil(
          stream, owner, [&] { return owner.count(kStop) > 0; },
          [&] {
            if (fedAtStart == 0 && owner.count(kStart) > 0) fedAtStart = at;
            if (at < file.bytes.size()) {
              const size_t n = std::min<size_t>(file.bytes.size() - at, 1 + random() % 4000);
              loader->pushData(file.bytes.data() + at, int32_t(n));
              at += n;
            } else if (!ended) {
              loader->streamDone(true, 10);
              ended = true;
            }
          }));
      loader->destroy();
      EXPECT_GE(int64_t(fedAtStart), file.moovEnd);
      expectPlayedWhole(file, owner);
      EXPECT_EQ(owner.resets, 0);
    }
  }
}

// --- Seeks ---

TEST(FileStreamMp4Test, SeeksLandOnTheEarlierKeyFrameWithTheTextBeforeItFirst) {
  ScratchFolder folder("plumo_filestream_mp4_");
  const MadeMp4& file = madeFiles().front();
  // Targets mid-GOP, on a key frame, before the first one's end, among
  // subtitles and at the start.
  for (const int32_t target : {1000, 667, 700, 1400, 100, 0}) {
    SCOPED_TRACE(target);
    // The landing: the last key frame at or before the target; before it,
    // the last subtitle sample in decode order.
    int32_t landing = 0;
    for (const ProbedPacket& packet : file.packets)
      if (packet.stream == 0 && packet.line.back() == 'K' && packet.ms <= target) landing = packet.ms;
    std::string text;
    for (const ProbedPacket& packet : file.packets) {
      if (packet.stream == 0 && packet.ms == landing) break;
      if (packet.stream == 2) text = "text " + std::to_string(landing);
    }
    FakeOwner owner(folder.path.string());
    owner.limit = 4;
    owner.playPerTick = 1;
    FileStream stream(owner, 10);
    stream.play(urlOf("file://" + file.path));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.played.size() > 20; }));
    owner.buffer.clear();
    owner.played.clear();
    owner.statuses.clear();
    stream.requestSeek(target);
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
    EXPECT_EQ(owner.count("NetStream.Seek.Notify status"), 1u);
    std::vector<std::string> described = describeAll(owner.played);
    ASSERT_GE(described.size(), 2u);
    if (landing == 0) {
      // The start of the file: its description and configurations come
      // again, no text before.
      EXPECT_EQ(described[0], "onMetaData");
      EXPECT_EQ(described[1], "video-config 0");
      continue;
    }
    // The samples from the landing on, in order, behind the one text.
    std::vector<std::string> expected;
    if (!text.empty()) expected.push_back(text);
    bool landed = false;
    for (const ProbedPacket& packet : file.packets) {
      landed = landed || (packet.stream == 0 && packet.ms == landing);
      if (landed) expected.push_back(packet.line);
    }
    EXPECT_EQ(mediaOf(described), expected);
    EXPECT_EQ(described.front(), expected.front());
  }
}

TEST(FileStreamMp4Test, ASeekPastTheLastSampleReportsItsTimeAndEnds) {
  ScratchFolder folder("plumo_filestream_mp4_");
  const MadeMp4& file = madeFiles().front();
  FakeOwner owner(folder.path.string());
  owner.limit = 4;
  owner.playPerTick = 1;
  FileStream stream(owner, 10);
  stream.play(urlOf("file://" + file.path));
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.played.size() > 10; }));
  owner.statuses.clear();
  owner.buffer.clear();
  owner.played.clear();
  stream.requestSeek(file.lastMs + 1);
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
  char invalid[80];
  std::snprintf(invalid, sizeof invalid, "NetStream.Seek.InvalidTime error %f", file.lastMs / 1000.0);
  EXPECT_EQ(owner.statuses, (std::vector<std::string>{invalid, kStop}));
  EXPECT_TRUE(owner.played.empty());
  EXPECT_EQ(stream.flags() & FileStream::kSeekPending, 0u);
}

// --- The FLV form of every sample kind ---

Bytes visualDescription(const char* type, uint16_t width, uint16_t height) {
  using media::test::be;
  return box(type, cat({Bytes(6), be(1, 2), Bytes(16), be(width, 2), be(height, 2), be(0x480000, 4),
                        be(0x480000, 4), be(0, 4), be(1, 2), Bytes(32), be(0x18, 2), be(0xFFFF, 2)}));
}

Bytes mp3Description() {
  using media::test::be;
  return box(".mp3", cat({Bytes(6), be(1, 2), Bytes(8), be(2, 2), be(16, 2), Bytes(4), be(22050u << 16, 4)}));
}

// A movie written here whose samples lie at `dataAt` in its media data
// (one chunk a track, `size` bytes a sample, each track's first sample a
// key frame); the data box holds dataBytes bytes, byte i being i mod 251.
// extra follows the movie box (an XMP box).
Bytes handMadeMovie(const std::vector<TrackTables>& tracks, size_t dataBytes, const Bytes& extra = {}) {
  Bytes movie = movieOf(tracks, dataBytes);
  // The media data box is last; the extra boxes go before it.
  const size_t dataBox = movie.size() - dataBytes - 8;
  movie.insert(movie.begin() + long(dataBox), extra.begin(), extra.end());
  for (size_t i = 0; i < dataBytes; ++i) movie[movie.size() - dataBytes + i] = uint8_t(i % 251);
  return movie;
}

// Where the media data of a movie written by handMadeMovie begins, for
// chunk offsets: the tables are written first with any offsets of the same
// width, then again with the real ones.
size_t dataStart(const std::vector<TrackTables>& tracks, size_t dataBytes, const Bytes& extra = {}) {
  return handMadeMovie(tracks, dataBytes, extra).size() - dataBytes;
}

TEST(FileStreamMp4Test, EverySampleKindTakesItsFlvForm) {
  ScratchFolder folder("plumo_filestream_mp4_");
  // VP6 of 100 by 60 (two samples, the first a key frame), MP3, AMF0 data
  // and a PNG image, each track one chunk of 8-byte samples at time 0.
  std::vector<TrackTables> tracks(4);
  tracks[0].entry = visualDescription("VP6F", 100, 60);
  tracks[0].times = {{2, 40}};
  tracks[0].chunkRuns = {{1, 2, 1}};
  tracks[0].sync = {1};
  tracks[1].entry = mp3Description();
  tracks[2].entry = media::test::plainDescription("amf0");
  tracks[3].entry = media::test::plainDescription("png ");
  for (size_t t = 1; t < tracks.size(); ++t) {
    tracks[t].times = {{1, 40}};
    tracks[t].chunkRuns = {{1, 1, 1}};
  }
  for (TrackTables& track : tracks) {
    track.sizes = {8};
    track.offsets = {0};
  }
  const size_t base = dataStart(tracks, 256);
  for (size_t t = 0; t < tracks.size(); ++t) tracks[t].offsets = {uint32_t(base + 32 * t)};
  const Bytes movie = handMadeMovie(tracks, 256);
  writeBytes(folder.file("kinds.mp4"), movie);
  const auto sampleBytes = [&](size_t track, size_t sample) {
    const size_t at = 32 * track + 8 * sample;
    Bytes out;
    for (size_t i = 0; i < 8; ++i) out.push_back(uint8_t((at + i) % 251));
    return out;
  };
  for (const bool amf3 : {false, true}) {
    SCOPED_TRACE(amf3 ? "AMF3" : "AMF0");
    FakeOwner owner(folder.path.string());
    owner.amf3 = amf3;
    FileStream stream(owner, 10);
    stream.play(urlOf("file://" + folder.file("kinds.mp4")));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
    ASSERT_EQ(owner.played.size(), 6u);
    const uint8_t dataType = amf3 ? net::kMessageDataAmf3 : net::kMessageDataAmf0;
    const auto payload = [&](size_t i) {
      return Bytes(owner.played[i]->payload(), owner.played[i]->payload() + owner.played[i]->length());
    };
    EXPECT_EQ(owner.played[0]->type(), dataType);
    EXPECT_EQ(dataName(*owner.played[0]), "onMetaData");
    // VP6: key frame and codec, then the adjustment of 112 by 64 blocks
    // to 100 by 60 (12 across, 4 down).
    EXPECT_EQ(owner.played[1]->type(), net::kMessageVideo);
    EXPECT_EQ(payload(1), cat({{0x14, 0xC4}, sampleBytes(0, 0)}));
    EXPECT_EQ(owner.played[2]->type(), net::kMessageAudio);
    EXPECT_EQ(payload(2), cat({{0x2F}, sampleBytes(1, 0)}));
    // AMF0 data stays type 18 whatever the stream's own messages are.
    EXPECT_EQ(owner.played[3]->type(), net::kMessageDataAmf0);
    EXPECT_EQ(payload(3), sampleBytes(2, 0));
    EXPECT_EQ(owner.played[4]->type(), dataType);
    EXPECT_EQ(dataName(*owner.played[4]), "onImageData");
    // The image's bytes travel in AMF3 only.
    const Bytes image = payload(4), imageBytes = sampleBytes(3, 0);
    EXPECT_EQ(std::search(image.begin(), image.end(), imageBytes.begin(), imageBytes.end()) != image.end(),
              amf3);
    EXPECT_EQ(payload(5), cat({{0x24, 0xC4}, sampleBytes(0, 1)}));
    EXPECT_EQ(owner.played[5]->timestamp(), 40u);
    for (const auto& message : owner.played) EXPECT_EQ(message->streamId(), 0u);
  }
}

// --- The ring ---

// The first sample waits for its bytes, and every wake-up queues the
// description and the XMP packet again: the ring fills up to its reserve
// and is never written over; once the bytes come the samples follow.
TEST(FileStreamMp4Test, AFullRingAtTheFirstSampleIsNeverWrittenOver) {
  ScratchFolder folder("plumo_filestream_mp4_");
  std::vector<TrackTables> tracks(1);
  tracks[0].entry = mp3Description();
  tracks[0].times = {{3, 26}};
  tracks[0].chunkRuns = {{1, 3, 1}};
  tracks[0].sizes = {100};
  tracks[0].offsets = {0};
  const Bytes xmp =
      box("uuid", cat({media::test::be(0xBE7ACFCB97A942E8ull, 8), media::test::be(0x9C71999491E3AFACull, 8),
                       media::test::text("<x:xmpmeta/>")}));
  constexpr size_t kDataBytes = 3000;
  constexpr size_t kSampleAt = 2600;
  tracks[0].offsets = {uint32_t(dataStart(tracks, kDataBytes, xmp) + kSampleAt)};
  const Bytes movie = handMadeMovie(tracks, kDataBytes, xmp);
  const size_t firstSample = movie.size() - kDataBytes + kSampleAt;
  FakeOwner owner(folder.path.string());
  owner.refuseTempFiles = true;  // memory: each piece is there at once
  FileStream stream(owner, 10);
  stream.play(urlOf("http://media.invalid/clip.mp4"));
  const size_t before = firstSample - 1200;
  ASSERT_TRUE(stream.onDownloadData(movie.data(), uint32_t(before), int64_t(movie.size())));
  // Served once for the start; then nothing is taken from the ring.
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStart) > 0; }));
  for (size_t at = before; at < firstSample; ++at) {
    stream.onDownloadData(movie.data() + at, 1, int64_t(movie.size()));
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  size_t queued = 0;
  bool fromTheFile = true;
  while (TCMessage* message = stream.dequeue()) {
    ++queued;
    const std::string name = dataName(*message);
    fromTheFile = fromTheFile && (name == "onMetaData" || name == "onXMPData");
    delete message;
  }
  EXPECT_TRUE(fromTheFile);
  EXPECT_GE(queued, 250u);  // the ring did fill
  EXPECT_LE(queued, size_t(FileStream::kRingSize - 1));
  owner.played.clear();
  stream.onDownloadData(movie.data() + firstSample, uint32_t(movie.size() - firstSample),
                        int64_t(movie.size()));
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
  std::vector<std::string> audio;
  for (const auto& message : owner.played)
    if (message->type() == net::kMessageAudio) audio.push_back(describe(*message));
  EXPECT_EQ(audio, (std::vector<std::string>{"audio 0 100", "audio 26 100", "audio 52 100"}));
}

// --- Memory ---

// A sample whose message cannot be had fails the play ("NetStream.Play.
// Failed"), as the heap's abort would otherwise end the process on the
// reader thread; nothing of that pass is queued and nothing after it.
TEST(FileStreamMp4Test, ASampleWhoseMessageCannotBeHadFailsThePlay) {
  ScratchFolder folder("plumo_filestream_mp4_");
  constexpr uint32_t kSampleBytes = 70001;
  std::vector<TrackTables> tracks(1);
  tracks[0].entry = mp3Description();
  tracks[0].times = {{2, 26}};
  tracks[0].chunkRuns = {{1, 2, 1}};
  tracks[0].sizes = {kSampleBytes};
  tracks[0].offsets = {0};
  tracks[0].offsets = {uint32_t(dataStart(tracks, 2 * kSampleBytes))};
  writeBytes(folder.file("large.mp4"), handMadeMovie(tracks, 2 * kSampleBytes));
  // The payload's block: the codec byte, the sample and four zero bytes.
  test::RefusingHeap heap(1 + kSampleBytes + 4);
  ASSERT_TRUE(heap.created);
  FakeOwner owner(folder.path.string());
  FileStream stream(owner, 10);
  stream.play(urlOf("file://" + folder.file("large.mp4")));
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count("NetStream.Play.Failed error") > 0; }));
  for (int i = 0; i < 50; ++i) {
    stream.service();
    owner.tick();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  EXPECT_GE(heap.allocator.refusals.load(), 1);
  EXPECT_EQ(owner.count("NetStream.Play.Failed error"), 1u);
  for (const auto& message : owner.played)
    EXPECT_NE(message->type(), net::kMessageAudio) << describe(*message);
}

// --- Files that do not play ---

TEST(FileStreamMp4Test, InvalidAndTracklessFilesAreReportedAndASecondPlayPlays) {
  ScratchFolder folder("plumo_filestream_mp4_");
  Bytes invalid = movieOf({}, 16);
  invalid[0] = invalid[1] = invalid[2] = invalid[3] = 0;  // a size-0 box before the movie box
  writeBytes(folder.file("invalid.mp4"), invalid);
  writeBytes(folder.file("trackless.mp4"), movieOf({}, 16));
  const MadeMp4& good = madeFiles().front();
  struct Row {
    const char* file;
    const char* status;
  };
  const Row rows[] = {{"invalid.mp4", "NetStream.Play.FileStructureInvalid status"},
                      {"trackless.mp4", "NetStream.Play.NoSupportedTrackFound status"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    FakeOwner owner(folder.path.string());
    FileStream stream(owner, 10);
    stream.play(urlOf("file://" + folder.file(row.file)));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(row.status) > 0; }));
    EXPECT_EQ(owner.count(kStart), 0u);
    EXPECT_TRUE(owner.played.empty());
    // The same stream plays a good file next.
    owner.statuses.clear();
    stream.play(urlOf("file://" + good.path));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
    expectPlayedWhole(good, owner);
  }
}

// --- Stop and destruction ---

// A download stops after its movie box and part of the data: the reader
// waits for a sample's bytes when the stream is stopped (a new play) or
// destroyed.
TEST(FileStreamMp4Test, StopAndDestructionWhileASampleWaitsForItsBytes) {
  ScratchFolder folder("plumo_filestream_mp4_");
  const MadeMp4& file = madeFiles().front();
  for (const bool stopFirst : {false, true}) {
    for (const bool memory : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (stopFirst ? "stopped, " : "") << (memory ? "memory" : "temporary file"));
      FakeOwner owner(folder.path.string());
      owner.refuseTempFiles = memory;
      auto stream = std::make_unique<FileStream>(owner, 10);
      stream->play(urlOf("http://media.invalid/clip.mp4"));
      const size_t part = size_t(file.moovEnd) + (file.bytes.size() - size_t(file.moovEnd)) / 3;
      stream->onDownloadData(file.bytes.data(), uint32_t(part), int64_t(file.bytes.size()));
      ASSERT_TRUE(tickUntil(*stream, owner, [&] { return owner.played.size() > 5; }));
      // Served until the reader waits for the bytes of the next sample.
      for (int i = 0; i < 50; ++i) {
        stream->service();
        owner.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(owner.count(kStop), 0u);
      EXPECT_LT(owner.played.size(), file.packets.size());
      if (stopFirst) stream->play(urlOf("rtmp://media.invalid/live"));
      stream.reset();
    }
  }
}

}  // namespace
}  // namespace player
