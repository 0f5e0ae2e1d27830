// A movie of opaque rectangles on whole pixels, the SVG of the same
// picture, and the two references that judge a frame of it: rsvg-convert
// draws the SVG, ImageMagick's compare counts the pixels that differ. The
// frame sink's PNG and the window's contents must both be exactly the
// reference (no pixel apart): nothing of a pixel-aligned picture is left to
// anti-aliasing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "tools/moviewriter/Movie.h"

namespace host::test {

inline constexpr int32_t kRectsWidth = 320, kRectsHeight = 480;

struct AlignedRect {
  int32_t x, y, width, height;
  uint32_t rgb;
};

// One touching the top-left corner, one overlapping it, one against the
// bottom-right corner, a thin bar a pixel high.
inline const std::vector<AlignedRect>& alignedRects() {
  static const std::vector<AlignedRect> rects = {
      {0, 0, 120, 90, 0xCC3300},
      {60, 45, 100, 200, 0x2255AA},
      {250, 400, 70, 80, 0x33AA44},
      {10, 300, 300, 1, 0x101010},
  };
  return rects;
}

// The movie: the rectangles in order on a pale background, one frame.
inline std::vector<uint8_t> alignedRectsMovie() {
  namespace mw = moviewriter;
  mw::Movie m(10, {0, kRectsWidth * 20, 0, kRectsHeight * 20}, 24.0);
  m.add(mw::setBackgroundColor({0xF4, 0xEE, 0xDC, 255}));
  uint16_t depth = 1;
  for (const AlignedRect& r : alignedRects()) {
    mw::ShapeDef shape;
    shape.rectangle({r.x * 20, (r.x + r.width) * 20, r.y * 20, (r.y + r.height) * 20},
                    shape.addFill(mw::FillStyle::solid(
                        {uint8_t(r.rgb >> 16), uint8_t(r.rgb >> 8), uint8_t(r.rgb), 255})));
    m.frame().place(depth++, m.defineShape(shape, 1));
  }
  m.showFrame();
  return m.fws();
}

inline std::string alignedRectsSvg() {
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kRectsWidth << "' height='" << kRectsHeight
      << "'>\n<rect width='100%' height='100%' fill='#f4eedc'/>\n";
  for (const AlignedRect& r : alignedRects()) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", r.rgb);
    svg << "<rect x='" << r.x << "' y='" << r.y << "' width='" << r.width << "' height='" << r.height
        << "' fill='#" << colour << "'/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// rsvg-convert's PNG of the SVG at path.png; false when it failed.
inline bool drawAlignedRectsReference(const std::string& rsvgConvert, const std::string& path) {
  std::ofstream(path + ".svg") << alignedRectsSvg();
  return std::system((rsvgConvert + " '" + path + ".svg' -o '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The pixels ImageMagick's compare finds apart between two images (the
// absolute error count); -1 when it could not compare them.
inline int64_t pixelsApart(const std::string& a, const std::string& b) {
  const std::string said =
      base::test::runToolLine("compare -metric AE '" + a + "' '" + b + "' null: 2>&1; true");
  char* end = nullptr;
  const long long count = std::strtoll(said.c_str(), &end, 10);
  return end != said.c_str() ? count : -1;
}

}  // namespace host::test
