// The FLV reader and the appended-bytes buffer: the header table, tags in
// pieces and across segments, seek points, reset mid-tag, the timestamp
// rebasing and the append actions; ffmpeg-made files read in random-sized
// appends against ffprobe's packet list; cut and malformed files that end
// cleanly.
#include "net/media/stream/ByteStreamFormatFLV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/stream/StreamByteBuffer.h"

namespace net {
namespace {

using Bytes = std::vector<uint8_t>;

// Collects what the buffer hands on, and the seek points.
struct FlvCollector : AppendedMessageTarget, SeekPointListener {
  // The collector owns the messages: addAppendedMessage gets a raw pointer and wraps it here, so
  // they are freed with the rig.
  std::vector<std::unique_ptr<TCMessage>> messages;
  std::vector<std::pair<uint32_t, uint64_t>> seekPoints;
  void addAppendedMessage(TCMessage* message) override { messages.emplace_back(message); }
  // Differs from the stream id 3 that flvTag writes, so a test can tell a marker the buffer makes
  // itself (7) from a message read out of a tag (3).
  uint32_t appendedStreamId() override { return 7; }
  void reportSeekPoint(uint32_t timestamp, uint64_t position) override {
    seekPoints.emplace_back(timestamp, position);
  }
};

// The collector is declared before the buffer because the buffer is built on a reference to it and
// has to be destroyed first. The flv pointer only borrows the reader, which addFormat hands to the
// buffer.
struct FlvRig {
  FlvCollector collector;
  StreamByteBuffer input{collector};
  ByteStreamFormatFLV* flv;
  FlvRig() {
    auto reader = std::make_unique<ByteStreamFormatFLV>(input, &collector);
    // Taken before the move, which leaves the unique_ptr empty.
    flv = reader.get();
    input.addFormat(std::move(reader));
  }
  void append(const Bytes& bytes) { input.appendBytes(bytes); }
};

// Builds the file header up to its data offset and then the four-byte size field that precedes the
// first tag. With the default offset of 9 the first tag therefore starts at byte 13, the position
// that the seek point tables count from.
Bytes flvHeader(uint8_t flags, uint32_t dataOffset = 9) {
  Bytes header = {'F',
                  'L',
                  'V',
                  1,
                  flags,
                  uint8_t(dataOffset >> 24),
                  uint8_t(dataOffset >> 16),
                  uint8_t(dataOffset >> 8),
                  uint8_t(dataOffset)};
  header.resize(dataOffset, 0xEE);  // what a longer header holds is skipped
  for (int i = 0; i < 4; ++i) header.push_back(0);
  return header;
}

// Builds one whole tag: 11 header bytes, the payload and a four-byte size. The timestamp's low 24
// bits come first and its top byte after them, so 0x01000001 is written as 00 00 01 01. A payload
// of 2 bytes makes a tag of 17.
Bytes flvTag(uint8_t type, uint32_t timestamp, const Bytes& payload) {
  const uint32_t size = uint32_t(payload.size());
  Bytes tag = {type,
               uint8_t(size >> 16),
               uint8_t(size >> 8),
               uint8_t(size),
               uint8_t(timestamp >> 16),
               uint8_t(timestamp >> 8),
               uint8_t(timestamp),
               uint8_t(timestamp >> 24),
               0,
               0,
               3};
  tag.insert(tag.end(), payload.begin(), payload.end());
  // The trailing size counts the header and the payload but not its own four bytes.
  const uint32_t total = size + 11;
  for (int shift = 24; shift >= 0; shift -= 8) tag.push_back(uint8_t(total >> shift));
  return tag;
}

// The left side is taken by value, so a tag that is used in several files stays unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes payloadOf(const TCMessage& message) {
  return Bytes(message.payload(), message.payload() + message.length());
}

TEST(ByteStreamFormatFLVTest, TheHeaderIsDecidedOnNineBytesBySignature) {
  {
    FlvRig rig;
    rig.append({0x46, 0x4C, 0x56, 0x01, 0x05, 0x00, 0x00, 0x00});
    // Both flags start as true so that the checks prove readHeader writes them even while it is
    // still undecided.
    bool decided = true, isFlv = true;
    rig.flv->readHeader(&decided, &isFlv);
    EXPECT_FALSE(decided);
    EXPECT_FALSE(isFlv);
    EXPECT_EQ(rig.input.keptBytes(), 8u);
    rig.append({0x09});
    EXPECT_TRUE(rig.flv->hasVideo());
    // With a data offset of 9 nothing of the header is left to skip, only the four-byte size
    // before the first tag.
    EXPECT_EQ(rig.flv->bytesToSkip(), 4u);
    EXPECT_EQ(rig.input.totalConsumed(), 9u);
    EXPECT_FALSE(rig.input.formatError());
  }
  {
    FlvRig rig;
    // The third byte is 0x58 where the signature has 0x56. Nine bytes are there, so this is
    // decided as an error, and nothing is consumed.
    rig.append({0x46, 0x4C, 0x58, 0x01, 0x05, 0x00, 0x00, 0x00, 0x09});
    EXPECT_TRUE(rig.input.formatError());
    EXPECT_EQ(rig.input.totalConsumed(), 0u);
    bool decided = false, isFlv = true;
    // Either out pointer may be null, so a caller can ask for one answer alone.
    rig.flv->readHeader(&decided, nullptr);
    rig.flv->readHeader(nullptr, &isFlv);
    EXPECT_FALSE(isFlv);
    // Further appends do nothing until a reset action clears the error.
    rig.append(flvHeader(4) + flvTag(8, 0, {0x22}));
    EXPECT_TRUE(rig.collector.messages.empty());
    rig.input.resetBegin();
    EXPECT_FALSE(rig.input.formatError());
    rig.append(flvHeader(4) + flvTag(8, 0, {0x22}));
    ASSERT_EQ(rig.collector.messages.size(), 2u);  // the reset's empty audio, then the tag
    EXPECT_EQ(rig.collector.messages[0]->streamFlag, kMessageDiscontinuity);
  }
  {
    // A data offset of 13 skips 8 bytes in all before the first tag.
    FlvRig rig;
    rig.append(flvHeader(4, 13) + flvTag(8, 5, {0x22, 1}));
    ASSERT_EQ(rig.collector.messages.size(), 1u);
    // The position is that of the tag's header: the data offset of 13 plus the four size bytes
    // gives 17.
    EXPECT_EQ(rig.collector.seekPoints, (std::vector<std::pair<uint32_t, uint64_t>>{{5, 17}}));
  }
}

TEST(ByteStreamFormatFLVTest, ATagInPiecesOrAcrossSegmentsReadsAsOne) {
  const Bytes tag = flvTag(9, 40, {0x12, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Bytes file = flvHeader(1) + tag;
  FlvRig whole;
  whole.append(file);
  ASSERT_EQ(whole.collector.messages.size(), 1u);
  const TCMessage& reference = *whole.collector.messages[0];
  EXPECT_EQ(reference.type(), 9);
  EXPECT_EQ(reference.timestamp(), 40u);
  EXPECT_EQ(reference.streamId(), 3u);
  // Every pair of cut points, so the header and the payload split
  // anywhere, and the kept bytes sit in the first segment at any position.
  for (size_t a = 1; a < file.size(); ++a) {
    // Starting b at a makes the middle piece empty once for each a, so an empty append between two
    // halves of a tag is covered as well.
    for (size_t b = a; b < file.size(); ++b) {
      SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
      FlvRig rig;
      rig.append(Bytes(file.begin(), file.begin() + a));
      rig.append(Bytes(file.begin() + a, file.begin() + b));
      rig.append(Bytes(file.begin() + b, file.end()));
      ASSERT_EQ(rig.collector.messages.size(), 1u);
      const TCMessage& read = *rig.collector.messages[0];
      EXPECT_TRUE(std::equal(read.header(), read.header() + TCMessage::kHeaderSize, reference.header()));
      EXPECT_EQ(payloadOf(read), payloadOf(reference));
    }
  }
  // readMessage itself: null, null, then the message.
  FlvRig rig;
  StreamByteBuffer& input = rig.input;
  rig.append(flvHeader(1));
  // The first cut leaves the 11 header bytes and 2 of the 10 payload bytes, the second adds 4
  // more. The last piece then brings the remaining 4 and the size field, and only with it may the
  // message appear.
  const Bytes third1(tag.begin(), tag.begin() + 13), third2(tag.begin() + 13, tag.begin() + 17);
  input.appendBytes({});
  EXPECT_TRUE(rig.collector.messages.empty());
  rig.append(third1);
  rig.append(third2);
  EXPECT_TRUE(rig.collector.messages.empty());
  rig.append(Bytes(tag.begin() + 17, tag.end()));
  ASSERT_EQ(rig.collector.messages.size(), 1u);
  EXPECT_EQ(payloadOf(*rig.collector.messages[0]), payloadOf(reference));
}

TEST(ByteStreamFormatFLVTest, SeekPointsAreEveryTagWithoutVideoAndPlainKeyFramesWithIt) {
  struct Row {
    const char* name;
    uint8_t flags;
    std::vector<Bytes> tags;
    std::vector<std::pair<uint32_t, uint64_t>> seekPoints;
  };
  const Bytes audio = flvTag(8, 0, {0x22, 1});  // 17 bytes with its size
  // Positions follow from the 13 bytes before the first tag and the 17 of the audio tag, so the
  // second tag is at 30. Audio tags count until video is known, from the header flag or from a
  // tag. In the third row the audio at 13 is reported, the key frame at 30 too, but not the audio
  // after it. The 0x22 video frame is no key frame.
  const Row rows[] = {
      {"audio only", 0x04, {audio, flvTag(8, 26, {0x22, 2})}, {{0, 13}, {26, 30}}},
      {"audio first in a video file",
       0x05,
       {audio, flvTag(9, 10, {0x12, 0}), flvTag(9, 20, {0x22, 0})},
       {{10, 30}}},
      {"video found by its first tag",
       0x04,
       {audio, flvTag(9, 10, {0x12, 0}), flvTag(8, 30, {0x22})},
       {{0, 13}, {10, 30}}},
      {"0x29 is never one", 0x04, {flvTag(0x29, 10, {0x12, 0}), flvTag(8, 20, {0x22})}, {}},
      {"an empty video tag is not", 0x01, {flvTag(9, 10, {})}, {}},
      {"the extension byte", 0x04, {flvTag(8, 0x01000001, {0x22})}, {{16777217, 13}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FlvRig rig;
    Bytes file = flvHeader(row.flags);
    for (const Bytes& tag : row.tags) file = file + tag;
    rig.append(file);
    // A tag that gives no seek point is still delivered as a message.
    EXPECT_EQ(rig.collector.messages.size(), row.tags.size());
    EXPECT_EQ(rig.collector.seekPoints, row.seekPoints);
  }
}

TEST(ByteStreamFormatFLVTest, ResetMidTagReadsAHeaderAtOnce) {
  FlvRig rig;
  const Bytes first = flvTag(8, 10, {0x22, 1, 2, 3});
  // Stops 2 bytes into the payload, so the reader has a tag header and waits for the rest when it
  // is reset.
  rig.append(flvHeader(4) + Bytes(first.begin(), first.begin() + 13));
  EXPECT_TRUE(rig.collector.messages.empty());
  rig.flv->reset();
  EXPECT_EQ(rig.flv->bytesToSkip(), 0u);
  // No four-byte skip: the next bytes are a tag header.
  const Bytes second = flvTag(8, 20, {0x22, 9});
  rig.append(second);
  ASSERT_EQ(rig.collector.messages.size(), 1u);
  EXPECT_EQ(rig.collector.messages[0]->timestamp(), 20u);
  EXPECT_EQ(payloadOf(*rig.collector.messages[0]), (Bytes{0x22, 9}));
}

TEST(ByteStreamFormatFLVTest, ResetSeekRebasesOntoTheLastTimeAndEndSequenceClosesAvc) {
  FlvRig rig;
  // 0x17 is a key frame coded as AVC, which is what makes endSequence add a closing video message
  // further down.
  rig.append(flvHeader(5) + flvTag(9, 1000, {0x17, 1, 0, 0, 0, 5}) + flvTag(8, 1040, {0x22}));
  EXPECT_EQ(rig.input.lastAdjustedTimestamp(), 1040u);
  // A seek: bytes cut mid-tag go, the new position's tags continue the
  // time line from the last time.
  rig.append(Bytes{8, 0, 0});
  rig.input.resetSeek();
  EXPECT_EQ(rig.input.keptBytes(), 0u);
  // The first tag after the seek fixes the offset: 50000 becomes the last time, 1040, so 50030
  // becomes 1070. The tag at 48900 would land at 1040 - 1100 = -60 and is held at 0.
  rig.append(flvTag(9, 50000, {0x17, 1, 0, 0, 0, 6}) + flvTag(8, 50030, {0x22}) + flvTag(8, 48900, {0x22}));
  ASSERT_EQ(rig.collector.messages.size(), 6u);
  const TCMessage& mark = *rig.collector.messages[2];
  EXPECT_EQ(mark.type(), kMessageAudio);
  EXPECT_EQ(mark.length(), 0u);
  EXPECT_EQ(mark.timestamp(), 1040u);
  EXPECT_EQ(mark.streamId(), 7u);
  EXPECT_EQ(mark.streamFlag, kMessageDiscontinuity);
  EXPECT_EQ(rig.collector.messages[3]->timestamp(), 1040u);
  EXPECT_EQ(rig.collector.messages[4]->timestamp(), 1070u);
  EXPECT_EQ(rig.collector.messages[5]->timestamp(), 0u);  // before the offset: 0
  rig.append(flvTag(9, 50100, {0x17, 1, 0, 0, 0, 7}));
  rig.input.endSequence();
  // Six messages were there before. The tag at 50100, the AVC end message and the empty audio
  // message make nine.
  ASSERT_EQ(rig.collector.messages.size(), 9u);
  const TCMessage& end = *rig.collector.messages[7];
  // Packet type 2 after the 0x17 byte is AVC's end of sequence. It takes its time from the last
  // tag, 50100 - 50000 + 1040 = 1140, and its stream id from the tags.
  EXPECT_EQ(payloadOf(end), (Bytes{0x17, 0x02, 0, 0, 0, 0}));
  EXPECT_EQ(end.timestamp(), 1140u);
  EXPECT_EQ(end.streamId(), 3u);
  EXPECT_EQ(rig.collector.messages[8]->length(), 0u);
  // Unlike the mark of a reset, the empty audio message that ends a sequence does not announce a
  // discontinuity.
  EXPECT_EQ(rig.collector.messages[8]->streamFlag, 0);
  // Without AVC only the empty audio message.
  FlvRig plain;
  plain.append(flvHeader(1) + flvTag(9, 10, {0x12, 0}));
  plain.input.endSequence();
  ASSERT_EQ(plain.collector.messages.size(), 2u);
  EXPECT_EQ(plain.collector.messages[1]->type(), kMessageAudio);
  // A file that wraps the 32 bits keeps its order through the rebase.
  FlvRig wrap;
  wrap.append(flvHeader(4) + flvTag(8, 100, {0x22}));
  wrap.input.resetSeek();
  // From 0xFFFFFF00 to 0x40 is 0x140 ms across the wrap. Compared as plain unsigned numbers the
  // second tag would look earlier than the offset and be held at 0.
  wrap.append(flvTag(8, 0xFFFFFF00, {0x22}) + flvTag(8, 0x40, {0x22}));
  ASSERT_EQ(wrap.collector.messages.size(), 4u);
  EXPECT_EQ(wrap.collector.messages[2]->timestamp(), 100u);
  EXPECT_EQ(wrap.collector.messages[3]->timestamp(), 100u + 0x140);
}

// Cut and malformed files end without a message beyond what they hold and
// without growing memory past the bytes that came.
TEST(ByteStreamFormatFLVTest, CutAndMalformedFilesEndCleanly) {
  struct Row {
    const char* name;
    Bytes file;
    size_t messages;
    bool formatError;
  };
  const Bytes tag = flvTag(8, 0, {0x22, 1, 2});
  // The tag header announces 0xFFFFFF payload bytes, of which 100 arrive. The reader has to go on
  // waiting without treating this as a format error.
  Bytes huge = flvHeader(4) + Bytes{8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0} + Bytes(100, 0xAB);
  // Fewer than nine bytes leave the format undecided, so the bare signature is no error, while 64
  // zero bytes are. An unknown tag type is handed on as a message like the others.
  const Row rows[] = {
      {"empty", {}, 0, false},
      {"signature only", {'F', 'L', 'V'}, 0, false},
      {"not FLV", Bytes(64, 0), 0, true},
      {"cut in the skip", flvHeader(4, 200), 0, false},
      {"cut in a header", flvHeader(4) + Bytes(tag.begin(), tag.begin() + 5), 0, false},
      {"cut in a payload", flvHeader(4) + tag + Bytes(tag.begin(), tag.begin() + 12), 1, false},
      {"a size of 16 MB that never comes", huge, 0, false},
      {"an unknown tag type", flvHeader(4) + flvTag(0x77, 0, {1, 2}), 1, false},
      {"a zero data offset", flvHeader(4, 0), 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FlvRig rig;
    rig.append(row.file);
    EXPECT_EQ(rig.collector.messages.size(), row.messages);
    EXPECT_EQ(rig.input.formatError(), row.formatError);
  }
}

// --- Against ffprobe ---

struct ProbedPacket {
  std::string kind;
  uint32_t dts;
  uint32_t size;
  uint64_t position;
  // Lets the test compare the whole packet lists at once, kind, time, size and position together.
  // The stream operator below makes a mismatch readable.
  bool operator==(const ProbedPacket&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ProbedPacket& p) {
  return out << p.kind << "," << p.dts << "," << p.size << "," << p.position;
}

std::vector<ProbedPacket> probe(const std::string& file) {
  std::vector<ProbedPacket> packets;
  for (const std::string& line : base::test::runToolLines(
           "ffprobe -v error -show_entries packet=codec_type,dts,size,pos -of csv=p=0 " + file)) {
    std::stringstream fields(line);
    ProbedPacket packet;
    std::string dts, size, position;
    std::getline(fields, packet.kind, ',');
    std::getline(fields, dts, ',');
    std::getline(fields, size, ',');
    std::getline(fields, position, ',');
    // Must come before the conversions, since std::stoul throws on an empty field.
    if (packet.kind.empty() || dts.empty()) continue;
    packet.dts = uint32_t(std::stoul(dts));
    packet.size = uint32_t(std::stoul(size));
    packet.position = std::stoull(position);
    packets.push_back(packet);
  }
  return packets;
}

TEST(ByteStreamFormatFLVTest, FfmpegFilesInRandomAppendsGiveFfprobesPackets) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo_flv_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  struct Row {
    const char* name;
    const char* audio;
  };
  const Row rows[] = {{"mp3", "-c:a libmp3lame -ar 22050"},
                      {"adpcm", "-c:a adpcm_swf -ar 22050"},
                      {"nelly", "-c:a nellymoser -ar 22050"}};
  // The fixed seed gives the same sequence of piece sizes on each run, so a failure can be
  // repeated.
  std::mt19937 random(247);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = (folder / (std::string(row.name) + ".flv")).string();
    base::test::runToolLines(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 -f lavfi -i "
        "sine=frequency=440:sample_rate=22050:duration=2 -g 5 -c:v flv " +
        std::string(row.audio) + " -f flv " + file);
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u) << "ffmpeg made no file";
    const std::vector<ProbedPacket> expected = probe(file);
    ASSERT_FALSE(expected.empty());

    FlvRig rig;
    for (size_t at = 0; at < bytes.size();) {
      // Pieces are 1 to 700 bytes, so a tag header, a payload or a size field can be split at many
      // places and one piece can hold several tags.
      const size_t n = std::min<size_t>(bytes.size() - at, 1 + random() % 700);
      rig.append(Bytes(bytes.begin() + at, bytes.begin() + at + n));
      at += n;
    }
    EXPECT_EQ(rig.input.keptBytes(), 0u);
    std::vector<ProbedPacket> read;
    // The codec byte before each packet is the tag's, not ffprobe's; the
    // positions are where each tag header began, counted by seek points
    // in an audio-only read and by the tag sizes here.
    uint64_t position = 13;
    bool metadata = false;
    for (const auto& message : rig.collector.messages) {
      const uint64_t start = position;
      // Advanced before the metadata check below, because a metadata tag takes up room in the file
      // even though ffprobe lists no packet for it.
      position += TCMessage::kHeaderSize + message->length() + 4;
      if (message->type() == kMessageDataAmf0) {
        metadata = true;
        continue;
      }
      const bool video = message->type() == kMessageVideo;
      // The tag's first payload byte describes the codec and is not part of ffprobe's packet size,
      // hence the length less one.
      read.push_back({video ? "video" : "audio", message->timestamp(), message->length() - 1, start});
    }
    EXPECT_TRUE(metadata);
    EXPECT_EQ(read, expected);
    // Seek points: the video key frames, at their tags' positions.
    size_t keyFrames = 0;
    for (const auto& message : rig.collector.messages)
      keyFrames += message->type() == kMessageVideo && (message->payload()[0] >> 4) == 1;
    EXPECT_EQ(rig.collector.seekPoints.size(), keyFrames);
    for (const std::pair<uint32_t, uint64_t>& point : rig.collector.seekPoints) {
      const uint64_t at = point.second;
      // Matched by position, which is unique to a packet, where a time can be shared by audio and
      // video.
      const auto match = std::find_if(expected.begin(), expected.end(), [at](const ProbedPacket& p) {
        return p.kind == "video" && p.position == at;
      });
      ASSERT_NE(match, expected.end()) << at;
      EXPECT_EQ(match->dts, point.first);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace net
