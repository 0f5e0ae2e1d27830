// Written VP6 streams held against ffmpeg's VP6 decoders (the FLV form,
// and the form with alpha): the test writer makes key and inter frames
// over the format's full tables, they go into an FLV file, ffmpeg decodes
// it to raw planes and every plane of every frame must equal this core's
// decoding exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/tests/FlvClips.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6FlvFile.h"
#include "media/video/vp6/tests/Vp6StreamWriter.h"

namespace media::vp6 {
namespace {

using test::Vp6FramePlan;

struct WrittenStream {
  std::string name;
  int cropX = 0, cropY = 0;
  std::vector<Vp6FramePlan> frames;
  // With alpha: the alpha frames, one for each colour frame.
  std::vector<Vp6FramePlan> alphaFrames;
};

Vp6FramePlan keyFrame(int columns, int rows, int quantiser, uint32_t seed) {
  Vp6FramePlan s;
  s.mbColumns = columns;
  s.mbRows = rows;
  s.quantiser = quantiser;
  s.seed = seed;
  s.updateShare = 40;
  s.reorder = true;
  s.acShare = 200;
  return s;
}

Vp6FramePlan interFrame(int quantiser, uint32_t seed) {
  Vp6FramePlan s;
  s.key = false;
  s.quantiser = quantiser;
  s.seed = seed;
  s.updateShare = 12;
  s.acShare = 60;
  s.largest = 2;
  return s;
}

// A stream of a key frame and inter frames on the given plans.
std::vector<Vp6FramePlan> stream(Vp6FramePlan key, int interFrames, Vp6FramePlan inter) {
  std::vector<Vp6FramePlan> frames = {key};
  for (int i = 0; i < interFrames; ++i) {
    inter.seed = key.seed * 100 + uint32_t(i);
    frames.push_back(inter);
  }
  return frames;
}

// Filter information: a key frame's (with the filter-header field), or an
// inter frame's new one (sub-version 8).
Vp6FramePlan withFilter(Vp6FramePlan s, int mode, int selection, int variance = 0, int length = 1,
                        int filterHeader = 1) {
  if (s.key) s.filterHeader = filterHeader;
  s.newFilter = !s.key;
  s.filterMode = mode;
  s.selection = selection;
  s.varianceLiteral = variance;
  s.lengthCode = length;
  return s;
}

std::vector<WrittenStream> writtenStreams() {
  std::vector<WrittenStream> streams;
  const std::vector<int> moving = {2, 2, 3, 4, 6, 7, 7, 8};
  {
    // Every type, no filter header: bilinear prediction, coefficients in
    // their own partition.
    WrittenStream s{"every-type-bilinear", 0, 0, {}, {}};
    s.frames = stream(keyFrame(4, 3, 30, 1), 6, interFrame(30, 0));
    streams.push_back(s);
  }
  {
    // Types one at a time, with preset sets and deltas, the quantiser
    // changing each frame.
    WrittenStream s{"types-one-by-one", 0, 0, {}, {}};
    s.frames = {keyFrame(3, 3, 20, 2)};
    for (int type = 0; type < 10; ++type) {
      Vp6FramePlan inter = interFrame(20 + 4 * type, 200 + uint32_t(type));
      inter.types = {type, type, type, 0, 2};
      inter.presets = {type, 15 - type, (type * 7) % 16};
      inter.deltas = type % 2 == 1;
      s.frames.push_back(inter);
    }
    streams.push_back(s);
  }
  {
    // Sub-version 8 with a filter header: four-tap prediction through
    // every filter selection, deblocking on and off.
    WrittenStream s{"four-tap-selections", 0, 0, {}, {}};
    const Vp6FramePlan key = withFilter(keyFrame(4, 3, 24, 3), 1, 5);
    s.frames = {key};
    for (int selection = 0; selection < 17; ++selection) {
      Vp6FramePlan inter = withFilter(interFrame(24, 300 + uint32_t(selection)), 1, selection & 15);
      inter.types = moving;
      inter.deblocking = selection % 3 == 0 ? 0 : 2 + selection % 2;
      s.frames.push_back(inter);
    }
    streams.push_back(s);
  }
  {
    // Filter mode 2: the vector length and the block variance choose
    // between the filters.
    WrittenStream s{"filter-mode-2", 0, 0, {}, {}};
    const Vp6FramePlan key = withFilter(keyFrame(4, 3, 16, 4), 2, 9, 4, 2, 2);
    s.frames = {key};
    for (int i = 0; i < 8; ++i) {
      Vp6FramePlan inter =
          withFilter(interFrame(16 + i, 400 + uint32_t(i)), 2, (i * 5) % 16, i * 4, 1 + i % 7);
      inter.types = moving;
      inter.deblocking = 2 + i % 2;
      inter.newFilter = i % 3 != 2;
      s.frames.push_back(inter);
    }
    streams.push_back(s);
  }
  for (int subVersion : {6, 7}) {
    // Older sub-versions: selection 16, the variance threshold scaled, the
    // transform selector of sub-version 6.
    WrittenStream s{"sub-version-" + std::to_string(subVersion), 0, 0, {}, {}};
    Vp6FramePlan key = keyFrame(3, 2, 28, 5 + uint32_t(subVersion));
    key.subVersion = subVersion;
    key = withFilter(key, subVersion == 6 ? 1 : 2, 0, 1, 3, 3);
    Vp6FramePlan inter = interFrame(28, 0);
    inter.types = moving;
    inter.deblocking = 3;
    s.frames = stream(key, 5, inter);
    streams.push_back(s);
  }
  {
    // The coefficients in the main partition, after each macroblock's
    // type and vectors.
    WrittenStream s{"one-partition", 0, 0, {}, {}};
    Vp6FramePlan key = withFilter(keyFrame(4, 2, 34, 7), 0, 0);
    key.separated = false;
    Vp6FramePlan inter = interFrame(34, 0);
    inter.separated = false;
    s.frames = stream(key, 5, inter);
    streams.push_back(s);
  }
  {
    // Huffman-coded coefficients, on key and inter frames.
    WrittenStream s{"huffman", 0, 0, {}, {}};
    Vp6FramePlan key = keyFrame(4, 3, 26, 8);
    key.huffman = true;
    Vp6FramePlan inter = interFrame(26, 0);
    inter.huffman = true;
    s.frames = stream(key, 6, inter);
    s.frames[3].huffman = false;  // boolean coding between Huffman frames
    streams.push_back(s);
  }
  {
    // The golden frame: refreshed by some inter frames, referred to by
    // the golden types.
    WrittenStream s{"golden-refresh", 0, 0, {}, {}};
    Vp6FramePlan inter = interFrame(30, 0);
    inter.types = {0, 2, 5, 5, 6, 8, 9, 3};
    s.frames = stream(keyFrame(3, 3, 30, 9), 8, inter);
    for (size_t i = 2; i < s.frames.size(); i += 3) s.frames[i].goldenRefresh = true;
    streams.push_back(s);
  }
  {
    // Vectors far into the border (a small picture and long differences).
    WrittenStream s{"border-vectors", 0, 0, {}, {}};
    Vp6FramePlan inter = interFrame(36, 0);
    inter.types = {2, 2, 6, 7, 3, 4};
    inter.vectorReach = 255;
    const Vp6FramePlan key = withFilter(keyFrame(2, 2, 36, 10), 1, 12);
    inter.deblocking = 2;
    s.frames = stream(key, 8, inter);
    streams.push_back(s);
  }
  {
    // A display size below the coded one in both directions (67 x 57).
    WrittenStream s{"cropped", 13, 7, {}, {}};
    s.frames = stream(keyFrame(5, 4, 22, 11), 4, interFrame(22, 0));
    streams.push_back(s);
  }
  {
    // The quantiser from 0 to 63.
    WrittenStream s{"quantisers", 0, 0, {}, {}};
    s.frames = {keyFrame(2, 2, 0, 12)};
    for (int q = 3; q < 64; q += 6) s.frames.push_back(interFrame(q, 1200 + uint32_t(q)));
    s.frames.push_back(keyFrame(2, 2, 63, 13));
    streams.push_back(s);
  }
  {
    // With alpha: an alpha stream of its own beside the colour one, cropped.
    WrittenStream s{"alpha", 5, 3, {}, {}};
    const Vp6FramePlan key = withFilter(keyFrame(3, 2, 30, 14), 1, 3);
    s.frames = stream(key, 5, interFrame(30, 0));
    Vp6FramePlan alphaKey = keyFrame(3, 2, 40, 15);
    Vp6FramePlan alphaInter = interFrame(40, 0);
    alphaInter.huffman = true;
    s.alphaFrames = stream(alphaKey, 5, alphaInter);
    streams.push_back(s);
  }
  return streams;
}

struct Picture {
  std::vector<uint8_t> planes[4];  // Y, U, V and, with alpha, A
};

// The display-size planes of the core's last decoded picture.
void copyPlane(const uint8_t* origin, int stride, int width, int height, std::vector<uint8_t>& out) {
  out.clear();
  for (int y = 0; y < height; ++y) out.insert(out.end(), origin + y * stride, origin + y * stride + width);
}

std::vector<Picture> decodeHere(const std::vector<std::vector<uint8_t>>& colour,
                                const std::vector<std::vector<uint8_t>>& alpha, int width, int height) {
  VideoCodecHandle* core = createVp6Core();
  VideoCodecHandle* alphaCore = alpha.empty() ? nullptr : createVp6Core();
  std::vector<Picture> pictures;
  for (size_t i = 0; i < colour.size(); ++i) {
    Picture picture;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    if (alphaCore) {
      EXPECT_EQ(decodeVp6Frame(alphaCore, alpha[i].data(), alpha[i].size()), 0) << "alpha frame " << i;
      EXPECT_EQ(getVp6Picture(alphaCore, nullptr, width, height), 0);
      copyPlane(alphaCore->planes->y, alphaCore->lumaStride, width, height, picture.planes[3]);
    }
    EXPECT_EQ(decodeVp6Frame(core, colour[i].data(), colour[i].size()), 0) << "frame " << i;
    EXPECT_EQ(getVp6Picture(core, nullptr, width, height), 0);
    copyPlane(core->planes->y, core->lumaStride, width, height, picture.planes[0]);
    copyPlane(core->planes->u, core->chromaStride, cw, ch, picture.planes[1]);
    copyPlane(core->planes->v, core->chromaStride, cw, ch, picture.planes[2]);
    pictures.push_back(std::move(picture));
  }
  destroyVp6Core(alphaCore);
  destroyVp6Core(core);
  return pictures;
}

// ffmpeg's decoding of the FLV: every frame as it is (no frame dropped or
// repeated), yuv420p, or yuva420p with alpha.
std::vector<Picture> decodeByFfmpeg(const std::string& flv, bool alpha, int width, int height) {
  const std::string raw = flv + ".yuv";
  base::test::runToolLines("ffmpeg -v error -y -i " + flv + " -fps_mode passthrough -f rawvideo -pix_fmt " +
                           (alpha ? "yuva420p " : "yuv420p ") + raw);
  const std::vector<uint8_t> bytes = media::test::readFile(raw);
  std::remove(raw.c_str());
  const size_t luma = size_t(width) * size_t(height);
  const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
  const size_t sizes[4] = {luma, chroma, chroma, alpha ? luma : 0};
  const size_t frameBytes = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  std::vector<Picture> pictures;
  for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    Picture picture;
    size_t from = at;
    for (int p = 0; p < 4; ++p) {
      picture.planes[p].assign(bytes.begin() + ptrdiff_t(from), bytes.begin() + ptrdiff_t(from + sizes[p]));
      from += sizes[p];
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

TEST(Vp6FfmpegStreamTest, WrittenStreamsDecodeAsFfmpegDecodesThem) {
  for (const WrittenStream& s : writtenStreams()) {
    SCOPED_TRACE(s.name);
    test::Vp6StreamWriter writer, alphaWriter;
    std::vector<std::vector<uint8_t>> colour, alpha;
    for (const Vp6FramePlan& plan : s.frames) colour.push_back(writer.write(plan));
    for (const Vp6FramePlan& plan : s.alphaFrames) alpha.push_back(alphaWriter.write(plan));
    const int width = writer.mbColumns() * 16 - s.cropX;
    const int height = writer.mbRows() * 16 - s.cropY;
    const std::string flv = base::test::scratchPath("vp6-" + s.name + ".flv");
    test::writeVp6Flv(flv, colour, alpha, s.cropX, s.cropY);
    const std::vector<Picture> ours = decodeHere(colour, alpha, width, height);
    const std::vector<Picture> theirs = decodeByFfmpeg(flv, !alpha.empty(), width, height);
    std::remove(flv.c_str());
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t f = 0; f < ours.size(); ++f) {
      for (int p = 0; p < (alpha.empty() ? 3 : 4); ++p) {
        const std::vector<uint8_t>& a = ours[f].planes[p];
        const std::vector<uint8_t>& b = theirs[f].planes[p];
        ASSERT_EQ(a.size(), b.size());
        const int planeWidth = p == 1 || p == 2 ? (width + 1) / 2 : width;
        size_t first = 0;
        while (first < a.size() && a[first] == b[first]) ++first;
        if (first == a.size()) continue;
        const int x = int(first) % planeWidth, y = int(first) / planeWidth;
        const int mb = p == 1 || p == 2 ? 8 : 16;
        ADD_FAILURE() << "frame " << f << " plane " << p << " differs first at (" << x << ", " << y
                      << "), macroblock column " << x / mb << " row " << y / mb << ": " << int(a[first])
                      << " here, " << int(b[first]) << " by ffmpeg";
      }
    }
  }
}

}  // namespace
}  // namespace media::vp6
