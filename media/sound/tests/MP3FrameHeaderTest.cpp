// The MP3 frame reader against ffmpeg and ffprobe: files that libmp3lame
// encodes (MPEG-1 and MPEG-2 rates, constant and variable bit rates, with
// and without an ID3v2 block) are walked from the frame the scan finds, and
// the frames' offsets and sizes must be ffprobe's packet list. Hostile
// inputs: lying ID3v2 sizes, cut frames and false syncs.
#include "media/sound/MP3FrameHeader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "media/sound/tests/SoundScratch.h"

namespace media {
namespace {

using test::Bytes;
using test::Scratch;

struct Packet {
  int64_t offset, size;
  bool operator==(const Packet&) const = default;
};

std::vector<Packet> walk(const Bytes& file) {
  std::vector<Packet> frames;
  const int64_t first = findMp3Frame(file, 0, nullptr);
  if (first < 0) return frames;
  int64_t at = first;
  for (Mp3Frame frame; nextMp3Frame(file, &at, &frame);)
    frames.push_back({frame.offset, frameBytes(frame.header)});
  return frames;
}

std::vector<Packet> probePackets(const Scratch& scratch, const std::string& name) {
  std::istringstream lines(scratch.run("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 " + name));
  std::vector<Packet> packets;
  std::string line;
  while (std::getline(lines, line)) {
    // Fields in ffprobe's order: size, then pos.
    int64_t size = 0, pos = 0;
    if (std::sscanf(line.c_str(), "%ld,%ld", &size, &pos) == 2) packets.push_back({pos, size});
  }
  return packets;
}

TEST(Mp3FrameScan, WalksLibmp3lameFilesAsFfprobeListsTheirPackets) {
  struct Case {
    const char* name;
    const char* encode;  // ffmpeg options after the input
    int32_t sampleRate, samples, version;
  } cases[] = {
      {"cbr44.mp3", "-ar 44100 -ac 2 -b:a 128k -id3v2_version 0", 44100, 1152, 0},
      {"cbr44id3.mp3",
       "-ar 44100 -ac 2 -b:a 128k -id3v2_version 3 -metadata title=Tir -metadata artist=Plumo", 44100, 1152,
       0},
      {"vbr48id3.mp3", "-ar 48000 -ac 1 -q:a 5 -id3v2_version 4 -metadata title=Mehr", 48000, 1152, 0},
      {"cbr22.mp3", "-ar 22050 -ac 1 -b:a 32k -id3v2_version 0", 22050, 576, 1},
      {"cbr11.mp3", "-ar 11025 -ac 1 -b:a 16k -id3v2_version 0", 11025, 576, 2},
  };
  Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.run(std::string("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1.3 -c:a libmp3lame "
                            "-write_xing 0 ") +
                c.encode + " " + c.name);
    const Bytes file = scratch.read(c.name);
    const std::vector<Packet> expected = probePackets(scratch, c.name);
    ASSERT_GT(expected.size(), 10u);
    const std::vector<Packet> frames = walk(file);
    EXPECT_EQ(frames, expected);
    MpegFrameInfo header;
    ASSERT_TRUE(readMp3FrameHeader(std::span(file).subspan(expected[0].offset), &header));
    EXPECT_EQ(header.sampleRate, c.sampleRate);
    EXPECT_EQ(header.samplesPerFrame, c.samples);
    EXPECT_EQ(header.version, c.version);
    // The ID3v2 block ends where the first frame starts.
    EXPECT_EQ(id3v2BlockLength(file), expected[0].offset);
  }
}

// A header of MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes, 418 padded.
Bytes frameOf(bool padded) {
  Bytes frame(padded ? 418 : 417, 0x55);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = padded ? 0x92 : 0x90;
  frame[3] = 0x00;
  return frame;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(MpegFrameHeader, FieldsOfAcceptedHeadersAndZeroRecordsOfRefusedOnes) {
  struct Case {
    uint8_t b1, b2, b3;
    MpegFrameInfo expected;  // all zero: refused
  } cases[] = {
      // MPEG-1 layer III 128k 44.1k: 417 bytes; padded 418.
      {0xFB, 0x90, 0x00, {3336, 1152, 0, 0, 44100, 2, 1152 * 1000.0f / 44100.0f}},
      {0xFB, 0x92, 0x00, {3344, 1152, 0, 0, 44100, 2, 1152 * 1000.0f / 44100.0f}},
      // MPEG-2.5 layer III index 0: 11025 Hz, 576 samples, the 72-slot rule (72 x 64000 / 11025).
      {0xE3, 0x80, 0x00, {417 * 8, 576, 2, 0, 11025, 2, 576 * 1000.0f / 11025.0f}},
      // MPEG-2 layer III 80k at index 2 (16 kHz), mode 3: one channel.
      {0xF3, 0x98, 0xC0, {360 * 8, 576, 1, 2, 16000, 1, 576 * 1000.0f / 16000.0f}},
      // Modes 0 to 2 give two channels; 0x40 joint stereo, 0x80 dual.
      {0xFB, 0x90, 0x40, {3336, 1152, 0, 0, 44100, 2, 1152 * 1000.0f / 44100.0f}},
      {0xFB, 0x90, 0xBF, {3336, 1152, 0, 0, 44100, 2, 1152 * 1000.0f / 44100.0f}},
      // MPEG-1 layer II 160k at 48 kHz: 144 x 160000 / 48000.
      {0xFD, 0x94, 0x00, {480 * 8, 1152, 0, 1, 48000, 2, 1152 * 1000.0f / 48000.0f}},
      // MPEG-1 layer I 288k 44.1k, padded: (12 x 288000 / 44100 + 1) x 4 bytes.
      {0xFF, 0x92, 0x00, {(78 + 1) * 32, 384, 0, 0, 44100, 2, 384 * 1000.0f / 44100.0f}},
      // MPEG-2 layer I 256k at 22.05k: its own row.
      {0xF7, 0xE0, 0x00, {(12 * 256000 / 22050) * 32, 384, 1, 0, 22050, 2, 384 * 1000.0f / 22050.0f}},
      {0xEB, 0x90, 0x00, {}},  // the MPEG-2.5 bit with the MPEG-1 id
      {0xFB, 0x00, 0x00, {}},  // free format
      {0xFB, 0xF0, 0x00, {}},  // bit-rate index 15
      {0xFB, 0x9C, 0x00, {}},  // rate index 3
      {0xF9, 0x90, 0x00, {}},  // layer bits 00
      {0xDB, 0x90, 0x00, {}},  // second byte below 0xE0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.b1) << " " << int(c.b2) << " " << int(c.b3));
    const bool accepted = c.expected.frameBits != 0;
    for (const uint8_t first : {uint8_t{0xFF}, uint8_t{0xFE}}) {
      const uint8_t bytes[4] = {first, c.b1, c.b2, c.b3};
      MpegFrameInfo info{1, 2, 3, 4, 5, 6, 7.0f};  // stale values the parser must clear
      ASSERT_EQ(parseMpegFrameHeader(bytes, &info), accepted && first == 0xFF);
      const MpegFrameInfo& want = first == 0xFF ? c.expected : MpegFrameInfo{};
      EXPECT_EQ(info.frameBits, want.frameBits);
      EXPECT_EQ(info.samplesPerFrame, want.samplesPerFrame);
      EXPECT_EQ(info.version, want.version);
      EXPECT_EQ(info.rateIndex, want.rateIndex);
      EXPECT_EQ(info.sampleRate, want.sampleRate);
      EXPECT_EQ(info.channels, want.channels);
      EXPECT_EQ(info.durationMs, want.durationMs);
    }
  }
  // The worked example's duration, as single precision gives it.
  const uint8_t example[4] = {0xFF, 0xFB, 0x90, 0x00};
  MpegFrameInfo info;
  ASSERT_TRUE(parseMpegFrameHeader(example, &info));
  EXPECT_NEAR(info.durationMs, 26.12245f, 1e-5f);
  // The span reader refuses what is shorter than a header.
  EXPECT_FALSE(readMp3FrameHeader(std::span(example, 3), &info));
  EXPECT_EQ(info.frameBits, 0);
}

TEST(Mp3FrameScan, UntrustedLengthsAndFalseSyncs) {
  const Bytes frame = frameOf(false);
  Bytes hugeId3 = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};               // 256 MB declared
  Bytes smallId3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 5, 0xFF, 0xFB, 0x90, 0, 0};  // a false sync inside
  Bytes falseSyncs;
  for (int i = 0; i < 20000; ++i) falseSyncs.insert(falseSyncs.end(), {0xFF, 0xFB, 0x90, 0x00});
  struct Case {
    const char* name;
    Bytes data;
    int64_t first;
  } cases[] = {
      {"lone frame", frame, 0},
      {"two frames", concat({frame, frame}), 0},
      {"junk then frames", concat({Bytes(333, 0xFF), frame, frame}), 333},
      {"cut frame", Bytes(frame.begin(), frame.begin() + 200), -1},
      {"frame then junk byte", concat({frame, Bytes(1, 0)}), -1},
      {"id3 past the data", concat({hugeId3, frame, frame}), -1},
      {"id3 with a false sync", concat({smallId3, frame, frame}), 15},
      {"false syncs then frames", concat({falseSyncs, frame, frame}),
       static_cast<int64_t>(falseSyncs.size())},
      {"empty", {}, -1},
      {"three bytes", {0xFF, 0xFB, 0x90}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t resume = -7;
    const int64_t found = findMp3Frame(c.data, 0, &resume);
    EXPECT_EQ(found, c.first);
    if (found < 0) {
      EXPECT_GE(resume, 0);
    }
  }
  // A growing buffer: the scan resumes where only more data could decide.
  const Bytes whole = concat({Bytes(50, 0x11), frame, frame});
  int64_t resume = 0;
  EXPECT_EQ(findMp3Frame(std::span(whole).first(300), 0, &resume), -1);
  EXPECT_EQ(resume, 50);
  EXPECT_EQ(findMp3Frame(whole, resume, &resume), 50);
  // The walk skips what starts no frame and stops at a cut one.
  const Bytes walked = concat({frame, Bytes(7, 0x00), frame, Bytes(frame.begin(), frame.begin() + 100)});
  int64_t at = 0;
  Mp3Frame one;
  ASSERT_TRUE(nextMp3Frame(walked, &at, &one));
  EXPECT_EQ(one.offset, 0);
  ASSERT_TRUE(nextMp3Frame(walked, &at, &one));
  EXPECT_EQ(one.offset, 424);
  EXPECT_FALSE(nextMp3Frame(walked, &at, &one));
  EXPECT_EQ(at, 841);
}

}  // namespace
}  // namespace media
