// VP6 clips for the play tests: the VP6 test writer's key and inter frames
// (with an alpha stream beside them when asked), an FLV file of them, and
// ffmpeg's decoding of that file (vp6f, or vp6a with alpha) as the
// pictures the player must show: each frame's pixels converted by the
// codec cores' own YUV table (premultiplied with alpha), so equal planes
// give equal pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/VideoCodecHandle.h"
#include "media/video/tests/FlvClips.h"
#include "media/video/vp6/tests/Vp6FlvFile.h"
#include "media/video/vp6/tests/Vp6StreamWriter.h"

namespace player::test {

struct Vp6Clip {
  int32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> colour, alpha;  // the VP6 frames
  std::vector<std::vector<uint32_t>> pictures;      // ffmpeg's, as 0xAARRGGBB
};

// A clip of frames frames on a picture of mbColumns x mbRows macroblocks:
// a key frame, then inter frames of every type with four-tap filtering and
// deblocking; the FLV goes to flvPath.
inline Vp6Clip makeVp6Clip(const std::string& flvPath, int mbColumns, int mbRows, int frames,
                           bool withAlpha) {
  namespace vt = media::vp6::test;
  Vp6Clip clip;
  clip.width = mbColumns * 16;
  clip.height = mbRows * 16;
  vt::Vp6StreamWriter colourWriter, alphaWriter;
  for (int i = 0; i < frames; ++i) {
    vt::Vp6FramePlan plan;
    plan.key = i == 0;
    plan.mbColumns = mbColumns;
    plan.mbRows = mbRows;
    plan.quantiser = 24;
    plan.seed = 7000 + uint32_t(i);
    plan.filterHeader = 1;
    plan.filterMode = 1;
    plan.selection = 6;
    plan.deblocking = i % 2 ? 2 : 0;
    plan.updateShare = plan.key ? 40 : 10;
    plan.acShare = plan.key ? 200 : 60;
    plan.largest = plan.key ? 4 : 2;
    clip.colour.push_back(colourWriter.write(plan));
    if (withAlpha) {
      plan.seed += 500;
      plan.huffman = !plan.key;
      clip.alpha.push_back(alphaWriter.write(plan));
    }
  }
  media::vp6::test::writeVp6Flv(flvPath, clip.colour, clip.alpha, 0, 0);
  const std::string raw = flvPath + ".yuv";
  base::test::runToolLines("ffmpeg -v error -y -i " + flvPath +
                           " -fps_mode passthrough -f rawvideo -pix_fmt " +
                           (withAlpha ? "yuva420p " : "yuv420p ") + raw);
  const std::vector<uint8_t> bytes = media::test::readFile(raw);
  std::remove(raw.c_str());
  const size_t luma = size_t(clip.width) * size_t(clip.height), chroma = luma / 4;
  const size_t frameBytes = luma + 2 * chroma + (withAlpha ? luma : 0);
  media::YuvConversionTable* table = media::createYuvConversionTable();
  for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    const uint8_t* y = bytes.data() + at;
    const uint8_t* u = y + luma;
    const uint8_t* v = u + chroma;
    const uint8_t* a = withAlpha ? v + chroma : nullptr;
    std::vector<uint32_t> picture(luma);
    for (int32_t row = 0; row < clip.height; ++row) {
      for (int32_t x = 0; x < clip.width; ++x) {
        const size_t i = size_t(row * clip.width + x), c = size_t((row / 2) * (clip.width / 2) + x / 2);
        const uint32_t argb = media::yuvToArgb(*table, y[i], u[c], v[c]);
        if (!a) {
          picture[i] = argb;
          continue;
        }
        const uint32_t alpha = a[i];
        uint32_t premultiplied = 0;
        if (alpha != 0) {
          premultiplied = alpha << 24;
          for (int shift : {0, 8, 16}) premultiplied |= std::min(argb >> shift & 0xFF, alpha) << shift;
        }
        picture[i] = premultiplied;
      }
    }
    clip.pictures.push_back(std::move(picture));
  }
  media::destroyYuvConversionTable(table);
  return clip;
}

}  // namespace player::test
