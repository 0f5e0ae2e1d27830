// The tests' 4:2:0 pictures and ffmpeg's conversion of them, the
// independent reference the colour conversions are checked against.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/VideoDecompressor.h"

namespace media::test {

// A 4:2:0 picture of the test's own: luma a gradient, chroma one value.
struct Planes {
  Planes(int32_t w, int32_t h, uint8_t u, uint8_t v)
      : y(size_t(w * h)), u(size_t((w / 2) * (h / 2)), u), v(size_t((w / 2) * (h / 2)), v) {
    for (size_t i = 0; i < this->y.size(); ++i) this->y[i] = uint8_t(i * 7 % 256);
    picture.width = w;
    picture.height = h;
    picture.planes[0] = this->y.data();
    picture.planes[1] = this->u.data();
    picture.planes[2] = this->v.data();
    picture.strides[0] = w;
    picture.strides[1] = picture.strides[2] = w / 2;
  }
  std::vector<uint8_t> y, u, v;
  YuvPicture picture;
};

// ffmpeg's conversion of the planes to opaque BGRA, video range BT.601 in,
// full range out, with accurate rounding.
inline std::vector<uint8_t> ffmpegBgra(const Planes& planes) {
  const std::string in = base::test::scratchPath("video-in.yuv");
  const std::string out = base::test::scratchPath("video-out.bgra");
  {
    std::ofstream file(in, std::ios::binary);
    for (const auto* plane : {&planes.y, &planes.u, &planes.v})
      file.write(reinterpret_cast<const char*>(plane->data()), std::streamsize(plane->size()));
  }
  const std::string size = std::to_string(planes.picture.width) + "x" + std::to_string(planes.picture.height);
  base::test::runToolLines(
      "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -i " + in +
      " -vf scale=in_range=limited:out_range=full:in_color_matrix=bt601:flags=accurate_rnd+"
      "full_chroma_int+bitexact -pix_fmt bgra -f rawvideo " +
      out);
  std::ifstream file(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(in.c_str());
  std::remove(out.c_str());
  return bytes;
}

}  // namespace media::test
