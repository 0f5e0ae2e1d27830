/* libpng's progressive reader with the transforms the PNG reader expects:
 * 16-bit samples cut to their high bytes (or kept whole when asked), grey below 8 bits scaled to 8,
 * palette indexes unpacked to a byte each and left as indexes, tRNS left
 * to the reader, no interlace handling (rows come pass by pass); and the
 * writer of straight 8-bit RGBA images, which takes each row's filter from
 * its caller where the caller names one. */
#include "media/image/PngShim.h"

#include <png.h>
#include <setjmp.h>

struct PngContext {
  PlumoPngRow row;
  void* context;
  int keepSixteenBits;
};

static void failWithJump(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

static void ignoreWarning(png_structp png, png_const_charp message) { (void)png, (void)message; }

static void startImage(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const struct PngContext* reader = (const struct PngContext*)png_get_progressive_ptr(png);
  if (depth == 16 && !reader->keepSixteenBits) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE && depth < 8) png_set_packing(png);
  png_start_read_image(png);
}

static void takeRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  struct PngContext* reader = (struct PngContext*)png_get_progressive_ptr(png);
  if (row != NULL) reader->row(reader->context, row, rowNumber, pass);
}

static void endImage(png_structp png, png_infop info) { (void)png, (void)info; }

int plumoPngDecode(const unsigned char* data, size_t length, PlumoPngRow row, void* context,
                   unsigned long chunkMallocMax, int keepSixteenBits) {
  struct PngContext reader;
  png_structp png;
  png_infop info;
  reader.row = row;
  reader.context = context;
  reader.keepSixteenBits = keepSixteenBits;
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, failWithJump, ignoreWarning);
  if (png == NULL) return 0;
  info = png_create_info_struct(png);
  if (info == NULL) {
    png_destroy_read_struct(&png, NULL, NULL);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    return 0;
  }
  /* The player's size rule has already decided; libpng's own default cap
   * would refuse sizes it allows. */
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, chunkMallocMax);
  /* The caller handed over only chunks whose CRCs it has checked: libpng
   * need not compute them again. */
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_check_for_invalid_index(png, 0);
  png_set_progressive_read_fn(png, &reader, startImage, takeRow, endImage);
  png_process_data(png, info, (png_bytep)data, length);
  png_destroy_read_struct(&png, &info, NULL);
  return 1;
}

int plumoPngEncodeRgba(FILE* file, unsigned width, unsigned height, PlumoPngRowSource row, void* context) {
  png_structp png;
  png_infop info;
  unsigned y;
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, failWithJump, ignoreWarning);
  if (png == NULL) return 0;
  info = png_create_info_struct(png);
  if (info == NULL) {
    png_destroy_write_struct(&png, NULL);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  /* The first row goes with all five filters allowed, libpng's default: only
   * then does it keep the previous row that up, average and Paeth need, so a
   * single filter may be named for each later row. */
  for (y = 0; y < height; ++y) {
    int filter = -1;
    png_const_bytep bytes = (png_const_bytep)row(context, y, &filter);
    if (y > 0 && filter >= 0 && filter <= 4) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE << filter);
    png_write_row(png, bytes);
  }
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  return 1;
}
