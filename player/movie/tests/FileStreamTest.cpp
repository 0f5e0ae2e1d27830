// The media-file stream with its reader thread: ffmpeg-made FLV files
// played from a file and fed in pieces as a download (memory and
// temporary-file backends, announced length or none) give ffprobe's packet
// times, sizes and key frames, with one "NetStream.Play.Start" and one
// "NetStream.Play.Stop" after the play buffer ran empty; the seek-landing
// table by movie version on files written here; the statuses of files that
// do not play; stop and destruction while the reader waits or is blocked in
// a read.
#include "player/movie/FileStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "base/tests/ExternalTool.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/MovieServices.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/FileStreamFakes.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace player {
namespace {

using net::TCMessage;
using Bytes = std::vector<uint8_t>;

using test::FakeOwner;
using test::FeedingSeam;
using test::kNotFound;
using test::kStart;
using test::kStop;
using test::readBytes;
using test::RefusingHeap;
using test::ScratchFolder;
using test::tickUntil;
using test::urlOf;
using test::writeBytes;

// --- Against ffprobe ---

struct Packet {
  std::string kind;
  uint32_t dts;
  uint32_t size;
  bool keyFrame;  // video only
  bool operator==(const Packet&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Packet& p) {
  return out << p.kind << "," << p.dts << "," << p.size << (p.keyFrame ? ",K" : "");
}

std::vector<Packet> probe(const std::string& file) {
  std::vector<Packet> packets;
  for (const std::string& line : base::test::runToolLines(
           "ffprobe -v error -show_entries packet=codec_type,dts,size,flags -of csv=p=0 " + file)) {
    std::stringstream fields(line);
    std::string kind, dts, size, flags;
    std::getline(fields, kind, ',');
    std::getline(fields, dts, ',');
    std::getline(fields, size, ',');
    std::getline(fields, flags, ',');
    if (kind.empty() || dts.empty()) continue;
    const bool video = kind == "video";
    packets.push_back({kind, uint32_t(std::stoul(dts)), uint32_t(std::stoul(size)),
                       video && flags.find('K') != std::string::npos});
  }
  return packets;
}

// The media messages as ffprobe lists packets: the codec byte is the tag's.
std::vector<Packet> packetsOf(const std::vector<std::unique_ptr<TCMessage>>& messages) {
  std::vector<Packet> packets;
  for (const auto& message : messages) {
    if (message->type() != net::kMessageAudio && message->type() != net::kMessageVideo) continue;
    const bool video = message->type() == net::kMessageVideo;
    packets.push_back({video ? "video" : "audio", message->timestamp(), message->length() - 1,
                       video && (message->payload()[0] >> 4) == 1});
  }
  return packets;
}

struct Codec {
  const char* name;
  const char* audio;
};
constexpr Codec kCodecs[] = {{"mp3", "-c:a libmp3lame -ar 22050"},
                             {"adpcm", "-c:a adpcm_swf -ar 22050"},
                             {"nelly", "-c:a nellymoser -ar 22050"}};

std::string makeFlv(const ScratchFolder& folder, const Codec& codec) {
  const std::string file = folder.file(std::string(codec.name) + ".flv");
  base::test::runToolLines(
      "ffmpeg -v error -y -f lavfi -i testsrc=duration=3:size=64x48:rate=10 -f lavfi -i "
      "sine=frequency=440:sample_rate=22050:duration=3 -g 7 -c:v flv " +
      std::string(codec.audio) + " -f flv " + file);
  return file;
}

void expectOneStartAndOneStopLast(const FakeOwner& owner) {
  EXPECT_EQ(owner.count(kStart), 1u);
  EXPECT_EQ(owner.count(kStop), 1u);
  ASSERT_FALSE(owner.statuses.empty());
  EXPECT_EQ(owner.statuses.front(), kStart);
  EXPECT_EQ(owner.statuses.back(), kStop);
}

TEST(FileStreamTest, FfmpegFilesPlayedFromAFileGiveFfprobesPackets) {
  ScratchFolder folder("plumo_filestream_");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    const std::string file = makeFlv(folder, codec);
    const std::vector<Packet> expected = probe(file);
    ASSERT_GT(expected.size(), 40u);
    FakeOwner owner(folder.path.string());
    // A small buffer that plays a few messages a tick: the ring fills and
    // the reader waits for the service again and again.
    owner.limit = 6;
    owner.playPerTick = 3;
    FileStream stream(owner, 10);
    stream.play(urlOf("file://" + file));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
    EXPECT_EQ(packetsOf(owner.played), expected);
    EXPECT_TRUE(owner.buffer.empty());
    EXPECT_EQ(stream.expectedLength(), int64_t(readBytes(file).size()));
    EXPECT_TRUE(stream.downloadComplete());
    expectOneStartAndOneStopLast(owner);
    // The metadata tag came first, as a data message of the play buffer.
    ASSERT_FALSE(owner.played.empty());
    EXPECT_EQ(owner.played.front()->type(), net::kMessageDataAmf0);
  }
}

TEST(FileStreamTest, DownloadsFedInPiecesGiveFfprobesPackets) {
  ScratchFolder folder("plumo_filestream_");
  struct Row {
    const char* name;
    bool memory;          // the temporary file refused
    bool announceLength;  // the loader knows the total, or 0
  };
  const Row rows[] = {{"temporary file, length known", false, true},
                      {"temporary file, length 0", false, false},
                      {"memory, length known", true, true},
                      {"memory, length 0", true, false}};
  std::mt19937 random(248);
  const Codec& codec = kCodecs[0];
  const std::string file = makeFlv(folder, codec);
  const Bytes bytes = readBytes(file);
  const std::vector<Packet> expected = probe(file);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner owner(folder.path.string());
    owner.refuseTempFiles = row.memory;
    owner.limit = 10;
    owner.playPerTick = 4;
    FileStream stream(owner, 10);
    stream.play(urlOf("http://media.invalid/clip.flv"));
    test::FakeSeams fakes;
    MovieSeams seams = fakes.seams();
    FeedingSeam feeding(stream);
    seams.stream = &feeding;
    auto* loader = new NetStreamFileLoader(seams);
    loader->setExpectedLength(row.announceLength ? int32_t(bytes.size()) : 0);
    size_t at = 0;
    bool ended = false;
    int64_t lengthBeforeEnd = 0;
    ASSERT_TRUE(tickUntil(
        stream, owner, [&] { return owner.count(kStop) > 0; },
        [&] {
          if (at < bytes.size()) {
            const size_t n = std::min<size_t>(bytes.size() - at, 1 + random() % 3000);
            loader->pushData(bytes.data() + at, int32_t(n));
            at += n;
          } else if (!ended) {
            lengthBeforeEnd = stream.expectedLength();
            loader->streamDone(true, 10);
            ended = true;
          }
        }));
    loader->destroy();
    EXPECT_EQ(stream.backendIsTempFile(), !row.memory);
    EXPECT_EQ(lengthBeforeEnd, row.announceLength ? int64_t(bytes.size()) : -1);
    EXPECT_EQ(stream.expectedLength(), int64_t(bytes.size()));
    EXPECT_EQ(stream.availableLength(), int64_t(bytes.size()));
    EXPECT_EQ(packetsOf(owner.played), expected);
    expectOneStartAndOneStopLast(owner);
    EXPECT_EQ(owner.resets, 0);
  }
}

// --- Seeks ---

// An FLV file written here: each tag's second payload byte is its number.
struct Tag {
  uint8_t type;  // 8 audio, 9 video, 18 data
  int32_t timeMs;
  bool keyFrame;
};

Bytes writeFlv(const std::vector<Tag>& tags) {
  Bytes out = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  auto put24 = [&](uint32_t v) {
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  };
  for (size_t i = 0; i < tags.size(); ++i) {
    const Tag& tag = tags[i];
    const Bytes payload = {uint8_t(tag.type == 9 ? (tag.keyFrame ? 0x12 : 0x22) : 0x2A), uint8_t(i), 0, 0};
    out.push_back(tag.type);
    put24(uint32_t(payload.size()));
    put24(uint32_t(tag.timeMs) & 0xFFFFFF);
    out.push_back(uint8_t(uint32_t(tag.timeMs) >> 24));
    put24(0);
    out.insert(out.end(), payload.begin(), payload.end());
    const uint32_t previous = uint32_t(11 + payload.size());
    out.insert(out.end(),
               {uint8_t(previous >> 24), uint8_t(previous >> 16), uint8_t(previous >> 8), uint8_t(previous)});
  }
  return out;
}

// Audio only, with a time that three tags share.
const std::vector<Tag> kAudioTags = {{8, 0, false},   {8, 100, false}, {8, 100, false},
                                     {8, 100, false}, {8, 200, false}, {8, 300, false}};
// Video key frames at 0, 200 and 400 with audio beside each frame, and audio last.
const std::vector<Tag> kVideoTags = {{9, 0, true},   {8, 0, false},   {9, 100, false}, {8, 100, false},
                                     {9, 200, true}, {8, 200, false}, {9, 300, false}, {8, 300, false},
                                     {9, 400, true}, {8, 400, false}, {8, 450, false}};

struct SeekRow {
  const char* name;
  const std::vector<Tag>* tags;
  int32_t version;
  int32_t targetMs;
  int landing;         // the tag delivered first after the seek; -1 none
  const char* status;  // the status it reports, or null
};

const SeekRow kSeekRows[] = {
    {"audio floor, version 7", &kAudioTags, 7, 50, 0, nullptr},
    {"shared time, last of them, version 7", &kAudioTags, 7, 150, 3, nullptr},
    {"shared time, first of them, version 8", &kAudioTags, 8, 150, 1, "NetStream.Seek.Notify status"},
    {"exact shared time, version 8", &kAudioTags, 8, 100, 1, "NetStream.Seek.Notify status"},
    {"before the first tag's time", &kAudioTags, 8, 0, 0, "NetStream.Seek.Notify status"},
    {"past the end, version 8", &kAudioTags, 8, 1000, -1, "NetStream.Seek.InvalidTime error 0.300000"},
    {"past the end, version 7: pending", &kAudioTags, 7, 1000, -1, nullptr},
    {"key frame after the entry, version 7", &kVideoTags, 7, 250, 8, nullptr},
    {"key frame at a shared time, version 8", &kVideoTags, 8, 250, 4, "NetStream.Seek.Notify status"},
    {"key frame after a plain frame, version 8", &kVideoTags, 8, 150, 4, "NetStream.Seek.Notify status"},
    {"past the end with video, version 9", &kVideoTags, 9, 1000, -1,
     "NetStream.Seek.InvalidTime error 0.400000"},
};

TEST(FileStreamTest, SeeksLandByTheMovieVersion) {
  ScratchFolder folder("plumo_filestream_");
  for (const SeekRow& row : kSeekRows) {
    // Seeking once all tags are indexed, and at once while the reader may
    // still be reading: the landing is the same.
    for (const bool indexed : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.name << (indexed ? ", indexed" : ", at once"));
      const std::string file = folder.file("seek.flv");
      writeBytes(file, writeFlv(*row.tags));
      FakeOwner owner(folder.path.string());
      FileStream stream(owner, row.version);
      stream.play(urlOf("file://" + file));
      if (indexed) {
        ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
        EXPECT_EQ(owner.played.size(), row.tags->size());
      } else {
        ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStart) > 0; }));
      }
      owner.buffer.clear();
      owner.played.clear();
      owner.statuses.clear();
      stream.requestSeek(row.targetMs);
      if (row.landing >= 0) {
        ASSERT_TRUE(tickUntil(stream, owner, [&] { return !owner.played.empty(); }));
        EXPECT_EQ(owner.played.front()->payload()[1], uint8_t(row.landing));
        EXPECT_EQ(stream.flags() & FileStream::kSeekPending, 0u);
      } else if (row.status) {
        ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(row.status) > 0; }));
        EXPECT_EQ(stream.flags() & FileStream::kSeekPending, 0u);
      } else {
        // Below version 8 a seek past the data waits for more of it.
        for (int i = 0; i < 200; ++i) {
          stream.service();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(owner.played.empty());
        EXPECT_NE(stream.flags() & FileStream::kSeekPending, 0u);
      }
      if (row.status) {
        EXPECT_GE(owner.count(row.status), 1u);
      } else {
        EXPECT_EQ(owner.count("NetStream.Seek.Notify status"), 0u);
      }
    }
  }
}

TEST(FileStreamTest, ASecondPlayDropsAPendingSeek) {
  ScratchFolder folder("plumo_filestream_");
  const std::string file = folder.file("clip.flv");
  writeBytes(file, writeFlv(kAudioTags));
  FakeOwner owner(folder.path.string());
  FileStream stream(owner, 10);
  stream.play(urlOf("file://" + file));
  stream.requestSeek(200);
  EXPECT_NE(stream.flags() & FileStream::kSeekPending, 0u);
  stream.play(urlOf("file://" + file));
  EXPECT_EQ(stream.flags() & FileStream::kSeekPending, 0u);
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
  ASSERT_EQ(owner.played.size(), kAudioTags.size());
  EXPECT_EQ(owner.played.front()->payload()[1], 0);
}

// Data-only delivery: data messages go to the script at once; media in
// its time leaves one empty data message as a marker until the next data.
TEST(FileStreamTest, DataOnlyDeliveryHandsOnDataAndMarksMedia) {
  ScratchFolder folder("plumo_filestream_");
  const std::string file = folder.file("data.flv");
  writeBytes(file, writeFlv({{18, 0, false},
                             {8, 0, false},
                             {8, 100, false},
                             {8, 120, false},
                             {18, 150, false},
                             {8, 200, false}}));
  FakeOwner owner(folder.path.string());
  FileStream stream(owner, 10);
  stream.play(urlOf("file://" + file));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (owner.data.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    stream.deliverDataOnly();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  ASSERT_EQ(owner.data.size(), 4u);
  // The data tags by their numbers; the markers empty, of stream 0.
  EXPECT_EQ(owner.data[0]->payload()[1], 0);
  EXPECT_EQ(owner.data[1]->length(), 0u);
  EXPECT_EQ(owner.data[1]->type(), net::kMessageDataAmf0);
  EXPECT_EQ(owner.data[2]->payload()[1], 4);
  EXPECT_EQ(owner.data[3]->length(), 0u);
  EXPECT_TRUE(owner.buffer.empty());
}

// --- Files that do not play ---

TEST(FileStreamTest, WhatDoesNotPlayIsReported) {
  ScratchFolder folder("plumo_filestream_");
  writeBytes(folder.file("text.flv"), Bytes(100, 'x'));
  Bytes pastItsEnd = writeFlv(kAudioTags);
  pastItsEnd[8] = 0xF0;  // the data offset points past the file
  writeBytes(folder.file("past.flv"), pastItsEnd);
  Bytes mp4(64, 0);
  std::copy_n("ftyp", 4, mp4.begin() + 4);
  writeBytes(folder.file("movie.mp4"), mp4);
  struct Row {
    const char* name;
    std::string url;
    const char* status;
  };
  const Row rows[] = {
      {"missing file", "file://" + folder.file("missing.flv"), kNotFound},
      {"neither FLV nor MP4", "file://" + folder.file("text.flv"), kNotFound},
      {"a header past the end", "file://" + folder.file("past.flv"), kNotFound},
      {"MP4 its reader declares invalid", "file://" + folder.file("movie.mp4"),
       "NetStream.Play.FileStructureInvalid status"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner owner(folder.path.string());
    FileStream stream(owner, 10);
    stream.play(urlOf(row.url));
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(row.status) > 0; }));
    EXPECT_EQ(owner.count(kStart), 0u);
    EXPECT_TRUE(owner.played.empty());
  }
  // A URL that is neither a file nor a download leaves the reader idle.
  FakeOwner owner(folder.path.string());
  FileStream stream(owner, 10);
  stream.play(urlOf("rtmp://media.invalid/live"));
  for (int i = 0; i < 100; ++i) {
    stream.service();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_TRUE(owner.statuses.empty());
}

// The reader thread that cannot have the message of a tag reports
// "NetStream.Play.Failed" (on the heap's abort path the process would
// end); the tags before it were played, none after it.
TEST(FileStreamTest, ATagWhoseMessageCannotBeHadFailsThePlay) {
  ScratchFolder folder("plumo_filestream_");
  constexpr uint32_t kLargeTag = 70001;
  Bytes flv = writeFlv({{8, 0, false}, {8, 100, false}});
  const size_t afterSecond = flv.size();
  // A data tag with a payload of a size nothing else allocates, then audio.
  const Bytes more = writeFlv({{8, 300, false}});
  flv.insert(flv.end(), {18, uint8_t(kLargeTag >> 16), uint8_t(kLargeTag >> 8), uint8_t(kLargeTag), 0, 0, 200,
                         0, 0, 0, 0});
  flv.insert(flv.end(), kLargeTag, 0x05);
  const uint32_t previous = 11 + kLargeTag;
  flv.insert(flv.end(),
             {uint8_t(previous >> 24), uint8_t(previous >> 16), uint8_t(previous >> 8), uint8_t(previous)});
  flv.insert(flv.end(), more.begin() + 13, more.end());
  ASSERT_GT(flv.size(), afterSecond);
  writeBytes(folder.file("large.flv"), flv);

  // The payload's block: its bytes and the four zero bytes after them.
  RefusingHeap heap(kLargeTag + 4);
  ASSERT_TRUE(heap.created);
  FakeOwner owner(folder.path.string());
  FileStream stream(owner, 10);
  stream.play(urlOf("file://" + folder.file("large.flv")));
  ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count("NetStream.Play.Failed error") > 0; }));
  EXPECT_GE(heap.allocator.refusals.load(), 1);
  for (int i = 0; i < 50; ++i) {
    stream.service();
    owner.tick();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  EXPECT_EQ(owner.count(kStart), 1u);
  EXPECT_EQ(owner.count("NetStream.Play.Failed error"), 1u);
  std::vector<uint32_t> times;
  for (const auto& message : owner.played) times.push_back(message->timestamp());
  for (const auto& message : owner.buffer) times.push_back(message->timestamp());
  EXPECT_EQ(times, (std::vector<uint32_t>{0, 100}));
}

TEST(FileStreamTest, ADownloadWithoutDataAndAShortStart) {
  ScratchFolder folder("plumo_filestream_");
  {
    // The download ended before any data: not found.
    FakeOwner owner(folder.path.string());
    FileStream stream(owner, 10);
    stream.play(urlOf("http://media.invalid/clip.flv"));
    EXPECT_FALSE(stream.onDownloadData(nullptr, 0, 0));
    EXPECT_EQ(owner.count("NetStream.Play.StreamNotFound error"), 1u);
  }
  {
    // Seven bytes are not recognised; the file is once it has grown.
    FakeOwner owner(folder.path.string());
    owner.refuseTempFiles = true;
    FileStream stream(owner, 10);
    stream.play(urlOf("http://media.invalid/clip.flv"));
    const Bytes bytes = writeFlv(kAudioTags);
    stream.onDownloadData(bytes.data(), 7, 0);
    for (int i = 0; i < 100; ++i) {
      stream.service();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(owner.statuses.empty());
    stream.onDownloadData(bytes.data() + 7, uint32_t(bytes.size() - 7), 0);
    stream.onDownloadData(nullptr, 0, 0);
    ASSERT_TRUE(tickUntil(stream, owner, [&] { return owner.count(kStop) > 0; }));
    EXPECT_EQ(owner.played.size(), kAudioTags.size());
    expectOneStartAndOneStopLast(owner);
  }
}

// --- Stop and destruction ---

TEST(FileStreamTest, DestroyedWhileTheReaderWaits) {
  ScratchFolder folder("plumo_filestream_");
  std::vector<Tag> many;
  for (int i = 0; i < 600; ++i) many.push_back({8, i * 10, false});
  const std::string file = folder.file("long.flv");
  writeBytes(file, writeFlv(many));
  {
    // The ring fills (nothing is served) and the reader waits on it.
    FakeOwner owner(folder.path.string());
    auto stream = std::make_unique<FileStream>(owner, 10);
    stream->play(urlOf("file://" + file));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stream->hasQueuedMessages() == false && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stream.reset();
  }
  {
    // A download that has not begun: the reader polls for its first bytes.
    FakeOwner owner(folder.path.string());
    auto stream = std::make_unique<FileStream>(owner, 10);
    stream->play(urlOf("http://media.invalid/clip.flv"));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    stream.reset();
  }
}

// A file manager whose reads block until the test opens the gate.
struct GatedFiles : test::StreamTestFiles {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> readerBlocked{false};
    void wait() {
      std::unique_lock<std::mutex> lock(mutex);
      readerBlocked = true;
      opened.wait(lock, [this] { return open; });
    }
    void release() {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      opened.notify_all();
    }
  };
  struct GatedFile : test::StreamTestFiles::File {
    GatedFile(int descriptor, const char* path, Gate& gate) : File(descriptor, path, false), gate(gate) {}
    bool read(void* buffer, size_t count, size_t& countRead) override {
      gate.wait();
      return File::read(buffer, count, countRead);
    }
    Gate& gate;
  };
  GatedFiles(const std::string& folder, Gate& gate) : StreamTestFiles(folder), gate(gate) {}
  IPlumoFileReadOnly* openForRead(PlumoFileString& path) override {
    const int descriptor = ::open(path.utf8(), O_RDONLY | O_CLOEXEC);
    return descriptor < 0 ? nullptr : new GatedFile(descriptor, path.utf8(), gate);
  }
  Gate& gate;
};

struct GatedOwner : FakeOwner {
  GatedOwner(std::string folder, GatedFiles::Gate& gate) : FakeOwner(std::move(folder)), gate(gate) {}
  CoreFileManager* makeFileManager() override { return new GatedFiles(folder, gate); }
  GatedFiles::Gate& gate;
};

TEST(FileStreamTest, DestructionWaitsForAReaderBlockedInARead) {
  ScratchFolder folder("plumo_filestream_");
  const std::string file = folder.file("clip.flv");
  writeBytes(file, writeFlv(kVideoTags));
  GatedFiles::Gate gate;
  GatedOwner owner(folder.path.string(), gate);
  auto stream = std::make_unique<FileStream>(owner, 10);
  stream->play(urlOf("file://" + file));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!gate.readerBlocked && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(gate.readerBlocked);
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    stream.reset();
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(destroyed);
  gate.release();
  destroyer.join();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace player
