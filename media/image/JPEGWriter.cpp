// The JPEG writer over the C shim's guarded compressor (see JPEGWriter.h).
#include "media/image/JPEGWriter.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/image/JpegShim.h"

namespace media {

// The shim reads each ARGB word's bytes as blue, green, red, unused: the
// order of a little-endian word.
static_assert(std::endian::native == std::endian::little);

bool writeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t quality,
               const std::string& path, std::string* error) {
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  if (!pixels || width <= 0 || height <= 0 || stride < width || width > 65500 || height > 65500)
    return fail("no picture of that size can be written as JPEG");
  // "x": made new or not at all, so a file of the name is never replaced.
  FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return fail(path + ": " + std::strerror(errno));
  const int code = plumoJpegWriteFile(file, reinterpret_cast<const unsigned char*>(pixels), width, height,
                                      size_t(stride) * sizeof(uint32_t),
                                      quality < 1     ? 1
                                      : quality > 100 ? 100
                                                      : quality);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  if (code == 0 && flushed && closed) return true;
  std::remove(path.c_str());
  if (code != 0) return fail(path + ": the JPEG compressor failed (message " + std::to_string(-code) + ")");
  return fail(path + ": " + std::strerror(flushed ? errno : flushError));
}

}  // namespace media
