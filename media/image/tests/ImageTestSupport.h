// Test helpers of the image decoders: a scratch folder where the reference
// tools (cjpeg, djpeg, convert) make fixtures and expected pixels, a PNM
// reader for djpeg's output, the players' size rules and bitmap readers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/ImageInput.h"
#include "media/image/tests/TestPlayers.h"
#include "render/bitmap/SBitmapCore.h"

namespace media::test {

using Bytes = std::vector<uint8_t>;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plumo-image-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string path(const std::string& name) const { return (m_path / name).string(); }

  // Runs a shell command inside the folder; a failure fails the test.
  bool run(const std::string& command) const {
    const std::string line = "cd '" + m_path.string() + "' && " + command + " 2>/dev/null";
    const int status = std::system(line.c_str());
    if (status != 0) ADD_FAILURE() << "failed (status " << status << "): " << command;
    return status == 0;
  }
  Bytes read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path m_path;
};

// A binary PNM (P5 grey or P6 colour, maximum 255) as 0xFFRRGGBB words.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

inline Picture readPnm(const Bytes& bytes) {
  Picture picture;
  size_t position = 0;
  auto field = [&]() {
    while (position < bytes.size() && (isspace(bytes[position]) || bytes[position] == '#')) {
      if (bytes[position] == '#')
        while (position < bytes.size() && bytes[position] != '\n') ++position;
      else ++position;
    }
    std::string text;
    while (position < bytes.size() && !isspace(bytes[position])) text += char(bytes[position++]);
    return text;
  };
  const std::string magic = field();
  picture.width = std::stoi(field());
  picture.height = std::stoi(field());
  field();  // maximum value
  ++position;
  const size_t channels = magic == "P6" ? 3 : 1;
  for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i, position += channels) {
    if (position + channels > bytes.size()) break;
    const uint8_t* s = &bytes[position];
    picture.pixels.push_back(channels == 3 ? 0xff000000u | s[0] << 16 | s[1] << 8 | s[2]
                                           : 0xff000000u | s[0] << 16 | s[0] << 8 | s[0]);
  }
  return picture;
}

// The 32-bit pixels of a bitmap, row by row.
inline Picture picture32(const render::SBitmapCore& bitmap) {
  Picture picture{bitmap.width, bitmap.height, {}};
  if (bitmap.bits == nullptr) return picture;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bitmap.bits + size_t(y) * bitmap.rowBytes);
    picture.pixels.insert(picture.pixels.end(), row, row + bitmap.width);
  }
  return picture;
}

// Compares two pictures and reports the first differing pixel.
inline void expectSamePicture(const Picture& actual, const Picture& expected, const std::string& what) {
  ASSERT_EQ(actual.width, expected.width) << what;
  ASSERT_EQ(actual.height, expected.height) << what;
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size()) << what;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    if (actual.pixels[i] != expected.pixels[i]) {
      ADD_FAILURE() << what << ": pixel (" << i % actual.width << ", " << i / actual.width << ") is "
                    << std::hex << actual.pixels[i] << ", expected " << expected.pixels[i];
      return;
    }
  }
}

}  // namespace media::test
