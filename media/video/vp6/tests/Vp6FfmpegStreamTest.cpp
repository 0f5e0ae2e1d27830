// Written VP6 streams held against ffmpeg's VP6 decoders (the FLV form,
// and the form with alpha): the test writer makes key and inter frames
// over the format's full tables, they go into an FLV file, ffmpeg decodes
// it to raw planes and every plane of every frame must equal this core's
// decoding exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/tests/FlvClips.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6FlvFile.h"
#include "media/video/vp6/tests/Vp6StreamWriter.h"

namespace media::vp6 {
namespace {

using test::Vp6FrameSpec;

struct WrittenStream {
  std::string name;
  int cropX = 0, cropY = 0;
  std::vector<Vp6FrameSpec> frames;
  // With alpha: the alpha frames, one for each colour frame.
  std::vector<Vp6FrameSpec> alphaFrames;
};

Vp6FrameSpec keyFrame(int columns, int rows, int quantiser, uint32_t seed) {
  Vp6FrameSpec s;
  s.mbColumns = columns;
  s.mbRows = rows;
  s.quantiser = quantiser;
  s.seed = seed;
  s.updateShare = 40;
  s.reorder = true;
  s.acShare = 200;
  return s;
}

Vp6FrameSpec interFrame(int quantiser, uint32_t seed) {
  Vp6FrameSpec s;
  s.key = false;
  s.quantiser = quantiser;
  s.seed = seed;
  s.updateShare = 12;
  s.acShare = 60;
  s.largest = 2;
  return s;
}

// A stream of a key frame and inter frames on the given specs.
std::vector<Vp6FrameSpec> stream(Vp6FrameSpec key, int interFrames, Vp6FrameSpec inter) {
  std::vector<Vp6FrameSpec> frames = {key};
  for (int i = 0; i < interFrames; ++i) {
    inter.seed = key.seed * 100 + uint32_t(i);
    frames.push_back(inter);
  }
  return frames;
}

std::vector<WrittenStream> writtenStreams() {
  std::vector<WrittenStream> streams;
  if (getenv("VP6DEBUG")) {
    const int mode = atoi(getenv("VP6DEBUG"));
    WrittenStream s{"debug"};
    Vp6FrameSpec inter = interFrame(30, 0);
    inter.types = {mode % 10};
    inter.updateShare = mode / 10 % 10 == 9 ? 256 : mode / 10 % 10 ? 12 * (mode / 10 % 10) : 0;
    inter.acShare = mode / 100 % 10 ? 60 : 0;
    inter.updated = mode / 1000 % 100;
    if (getenv("VP6DELTAS")) {
      inter.deltas = true;
      inter.deltaValues = {0, atoi(getenv("VP6DELTAS"))};
    }
    s.frames = stream(keyFrame(2, 1, 30, 1), 2, inter);
    streams.push_back(s);
    return streams;
  }
  {
    // Every type, no filter header: bilinear prediction, coefficients in
    // their own partition.
    WrittenStream s{"every-type-bilinear"};
    s.frames = stream(keyFrame(4, 3, 30, 1), 5, interFrame(30, 0));
    streams.push_back(s);
  }
  {
    // Types one at a time, with presets and deltas.
    WrittenStream s{"types-one-by-one"};
    s.frames = {keyFrame(3, 3, 20, 2)};
    for (int type = 0; type < 10; ++type) {
      Vp6FrameSpec inter = interFrame(20 + type, 200 + uint32_t(type));
      inter.types = {type, type, type, 0, 2};
      inter.presets = {type, 15 - type, type % 4};
      inter.deltas = type % 2 == 1;
      s.frames.push_back(inter);
    }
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
    for (const Vp6FrameSpec& spec : s.frames) colour.push_back(writer.write(spec));
    for (const Vp6FrameSpec& spec : s.alphaFrames) alpha.push_back(alphaWriter.write(spec));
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
        if (getenv("VP6DEBUG")) {
          const int bw = p == 1 || p == 2 ? (width + 1) / 2 : width;
          const int bh = int(a.size()) / bw;
          std::string map;
          for (int by = 0; by < bh; by += 8) {
            for (int bx = 0; bx < bw; bx += 8) {
              int worst = 0;
              for (int yy = by; yy < by + 8 && yy < bh; ++yy)
                for (int xx = bx; xx < bx + 8 && xx < bw; ++xx)
                  worst =
                      std::max(worst, std::abs(int(a[size_t(yy * bw + xx)]) - int(b[size_t(yy * bw + xx)])));
              map += worst == 0 ? '.' : worst < 4 ? 's' : 'X';
            }
            map += '\n';
          }
          fprintf(stderr, "frame %zu plane %d\n%s", f, p, map.c_str());
        }
        ADD_FAILURE() << "frame " << f << " plane " << p << " differs first at (" << x << ", " << y
                      << "), macroblock column " << x / mb << " row " << y / mb << ": " << int(a[first])
                      << " here, " << int(b[first]) << " by ffmpeg";
      }
    }
  }
}

}  // namespace
}  // namespace media::vp6
