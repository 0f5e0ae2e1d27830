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
    frames.push_back({frame.offset, frame.header.frameLength});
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
      {"cbr44.mp3", "-ar 44100 -ac 2 -b:a 128k -id3v2_version 0", 44100, 1152, 1},
      {"cbr44id3.mp3",
       "-ar 44100 -ac 2 -b:a 128k -id3v2_version 3 -metadata title=Tir -metadata artist=Plumo", 44100, 1152,
       1},
      {"vbr48id3.mp3", "-ar 48000 -ac 1 -q:a 5 -id3v2_version 4 -metadata title=Mehr", 48000, 1152, 1},
      {"cbr22.mp3", "-ar 22050 -ac 1 -b:a 32k -id3v2_version 0", 22050, 576, 2},
      {"cbr11.mp3", "-ar 11025 -ac 1 -b:a 16k -id3v2_version 0", 11025, 576, 25},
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
    Mp3FrameHeader header;
    ASSERT_TRUE(readMp3FrameHeader(std::span(file).subspan(expected[0].offset), &header));
    EXPECT_EQ(header.sampleRate, c.sampleRate);
    EXPECT_EQ(header.samples, c.samples);
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(header.layer, 3);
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

TEST(Mp3FrameScan, HeaderFieldsAndRefusedValues) {
  struct Case {
    uint8_t b1, b2;
    bool valid;
    int32_t length;
  } cases[] = {
      {0xFB, 0x90, true, 417},  // MPEG-1 layer III 128k 44.1k
      {0xFB, 0x92, true, 418},  // padded
      {0xFB, 0x00, false, 0},   // free format
      {0xFB, 0xF0, false, 0},   // bit-rate index 15
      {0xFB, 0x9C, false, 0},   // sample-rate index 3
      {0xEB, 0x90, false, 0},   // version bits 01, reserved
      {0xF9, 0x90, false, 0},   // layer bits 00, reserved
      {0xF3, 0x90, true, 261},  // MPEG-2 layer III 80k 22.05k: 72 x 80000 / 22050
      {0xFD, 0x90, true, 522},  // MPEG-1 layer II 160k: 144 x 160000 / 44100
      {0xFF, 0x90, true, 312},  // MPEG-1 layer I 288k: (12 x 288000 / 44100) x 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.b1) << " " << int(c.b2));
    const uint8_t bytes[4] = {0xFF, c.b1, c.b2, 0};
    Mp3FrameHeader header;
    ASSERT_EQ(readMp3FrameHeader(bytes, &header), c.valid);
    if (c.valid) {
      EXPECT_EQ(header.frameLength, c.length);
    }
  }
  const uint8_t layerOne[4] = {0xFF, 0xFF, 0x90, 0};
  Mp3FrameHeader header;
  EXPECT_FALSE(readMp3FrameHeader(std::span(layerOne, 3), &header));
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
