// The players' size rules the image tests and fuzz targets decode under.
#pragma once

#include <cstdint>

#include "media/image/ImageInput.h"

namespace media::test {

// The rule of movies of version 10 and later.
struct MoviePlayer final : ImagePlayer {
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept override {
    return width >= 0 && height >= 0 && width < 8192 && height < 8192 && width * height <= 16777215;
  }
};

// A player that allows every size, so the decoders' own bounds are what holds.
struct AnySizePlayer final : ImagePlayer {
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept override {
    return width >= 0 && height >= 0;
  }
};

}  // namespace media::test
