// What the GL tests share: one OpenGL ES 1.1 context for the binary (the
// tests skip, with the reason, where none can be made), a record of the
// "[GPU-BLEND]" lines, a display context with an empty property list, and
// pixels written into and read from GL canvases as 0xAARRGGBB words.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/display/OpenGLESCanvas.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/GLESContext.h"
#include "host/shell/PropertyList.h"

namespace host::test {

class GpuLineRecord final : public GpuDiagnosticLog {
 public:
  void writeGpuLine(const char* line) override { lines.emplace_back(line); }
  // The lines that begin with prefix.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
  }
  std::vector<std::string> lines;
};

class GLFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!context()) context() = shell::GLESContext::create(&reason());
  }
  void SetUp() override {
    if (!context()) GTEST_SKIP() << "no OpenGL ES 1.1 context here: " << reason();
    display = std::make_unique<OpenGLESDisplayContext>(nullptr, *context(), info, 320, 480, nullptr, &log);
  }
  void TearDown() override { display.reset(); }

  static std::unique_ptr<shell::GLESContext>& context() {
    static std::unique_ptr<shell::GLESContext> made;
    return made;
  }
  static std::string& reason() {
    static std::string text;
    return text;
  }
  const shell::GLESFunctions& gl() const { return context()->gl(); }

  // A restored GL canvas of the display context.
  std::unique_ptr<OpenGLESCanvas> makeCanvas(int32_t width, int32_t height,
                                             int32_t flags = render::kCanvasOffscreen) {
    auto canvas = std::make_unique<OpenGLESCanvas>(*display, width, height, flags);
    EXPECT_TRUE(canvas->restore());
    return canvas;
  }

  // Writes rows of 0xAARRGGBB words (premultiplied) at (x, y) through the
  // canvas's lock (the unlock uploads them) and copies them onto it.
  static void writePixels(OpenGLESCanvas& canvas, int32_t x, int32_t y, int32_t width,
                          const std::vector<uint32_t>& words) {
    const int32_t height = int32_t(words.size()) / width;
    const player::SRECT rect{x, x + width, y, y + height};
    ASSERT_TRUE(canvas.lockBits(&rect));
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(canvas.getBits() + (y + row) * canvas.getRowBytes() + x * 4, &words[size_t(row * width)],
                  size_t(width) * 4);
    canvas.unlockBits();
    canvas.composite(&rect);
  }

  // The target's pixels in GL coordinates as 0xAARRGGBB words.
  static std::vector<uint32_t> readWords(OpenGLESCanvas& canvas, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * 4 * size_t(height));
    EXPECT_TRUE(canvas.readPixels(rgba.data(), width * 4, x, y, width, height));
    std::vector<uint32_t> words;
    for (size_t i = 0; i < rgba.size(); i += 4)
      words.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 |
                      rgba[i + 2]);
    return words;
  }

  shell::PlistValue info;
  GpuLineRecord log;
  std::unique_ptr<OpenGLESDisplayContext> display;
};

// Whether every channel of two words differs by at most tolerance.
inline bool channelsWithin(uint32_t a, uint32_t b, int32_t tolerance) {
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace host::test
