// The manifest's picture digests; see PictureDigest.h. OpenSSL computes the
// SHA-256, libjpeg decodes the backgrounds with its default settings (its
// default error handler ends the build on a JPEG it cannot read, which
// would be the generator's own fault).
#include "app/movie/generator/PictureDigest.h"

#include <openssl/evp.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "base/Check.h"

namespace moviegen {

std::string pictureDigest(std::span<const uint8_t> argb) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  PLUMO_CHECK(EVP_Digest(argb.data(), argb.size(), digest, &length, EVP_sha256(), nullptr) == 1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

std::vector<uint8_t> jpegPixels(std::span<const uint8_t> jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  PLUMO_CHECK(jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t width = info.output_width;
  std::vector<uint8_t> row(width * 3), out;
  out.reserve(width * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < width; ++x)
      out.insert(out.end(), {0xFF, row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

}  // namespace moviegen
