// ffmpeg-made Sorenson H.263 clips for the decoder's tests: the FLV's video
// tags read back from the file, and ffmpeg's own decoding of the same clip
// to raw 4:2:0 planes, the reference the decoded pictures are compared
// with.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace media::test {

struct FlvVideoTag {
  std::vector<uint8_t> data;  // the tag's data: the video byte, then the picture
};

struct FlvClip {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FlvVideoTag> tags;
  std::vector<std::vector<uint8_t>> frames;  // ffmpeg's decoding, yuv420p
  int32_t probedFrames = 0;                  // ffprobe's count
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The video tags of an FLV file, in file order.
inline std::vector<FlvVideoTag> flvVideoTags(const std::vector<uint8_t>& flv) {
  std::vector<FlvVideoTag> tags;
  if (flv.size() < 13) return tags;
  size_t at = size_t(flv[5]) << 24 | size_t(flv[6]) << 16 | size_t(flv[7]) << 8 | flv[8];
  at += 4;  // the first previous-tag size
  while (at + 11 <= flv.size()) {
    const size_t size = size_t(flv[at + 1]) << 16 | size_t(flv[at + 2]) << 8 | flv[at + 3];
    if (at + 11 + size > flv.size()) break;
    if (flv[at] == 9)
      tags.push_back(
          {std::vector<uint8_t>(flv.begin() + ptrdiff_t(at + 11), flv.begin() + ptrdiff_t(at + 11 + size))});
    at += 11 + size + 4;
  }
  return tags;
}

// A testsrc clip of frames pictures coded by ffmpeg's flv1 encoder with
// the extra options, with ffmpeg's decoding of it.
inline FlvClip makeFlvClip(int32_t width, int32_t height, int32_t frames, const std::string& options) {
  FlvClip clip;
  clip.width = width;
  clip.height = height;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string flv = base::test::scratchPath("clip-" + size + ".flv");
  const std::string yuv = base::test::scratchPath("clip-" + size + ".yuv");
  base::test::runToolLines("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=10 -frames:v " +
                           std::to_string(frames) + " -c:v flv1 " + options + " -an " + flv);
  base::test::runToolLines("ffmpeg -v error -y -i " + flv + " -f rawvideo -pix_fmt yuv420p " + yuv);
  const std::vector<std::string> count = base::test::runToolLines(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
      flv);
  clip.probedFrames = count.empty() ? -1 : std::stoi(count[0]);
  clip.tags = flvVideoTags(readFile(flv));
  const std::vector<uint8_t> raw = readFile(yuv);
  const size_t frameBytes =
      size_t(width) * size_t(height) + 2 * size_t((width + 1) / 2) * size_t((height + 1) / 2);
  for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
    clip.frames.emplace_back(raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + frameBytes));
  std::remove(flv.c_str());
  std::remove(yuv.c_str());
  return clip;
}

// PSNR in dB of the two sample runs (infinite when equal) and their
// largest difference.
struct PlaneDifference {
  double psnr = INFINITY;
  int32_t largest = 0;
};

inline PlaneDifference comparePlanes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  PlaneDifference d;
  double squares = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int32_t e = int32_t(a[i]) - int32_t(b[i]);
    squares += double(e) * e;
    d.largest = std::max(d.largest, std::abs(e));
  }
  if (squares > 0) d.psnr = 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
  return d;
}

}  // namespace media::test
