/* The C side of the PNG reader and writer: libpng's progressive reader runs under one
 * setjmp here, so png_error leaves by longjmp without crossing a C++ frame.
 * The reader's rows come back through a plain function pointer that never
 * jumps or throws; nothing is printed.
 *
 * Invariant: libpng's objects live only inside plumoPngDecode. */
#ifndef MEDIA_IMAGE_PNGSHIM_H
#define MEDIA_IMAGE_PNGSHIM_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One decoded row of a pass (pass 0 for a plain image, 0..6 for the seven
 * interlace passes), after the reader's transforms: 8-bit samples, palette
 * indexes one a byte (16-bit samples whole when the decode keeps them). */
typedef void (*PlumoPngRow)(void* context, const unsigned char* row, unsigned rowNumber, int pass);

/* Decodes the PNG in data[0, length), whose chunk CRCs the caller has all
 * checked (libpng does not check them again): 1 when libpng met no error
 * (whether or not the image ended), 0 after an error. With keepSixteenBits
 * the samples of a 16-bit image come whole (two bytes, most significant
 * first) instead of cut to their high bytes. */
int plumoPngDecode(const unsigned char* data, size_t length, PlumoPngRow row, void* context,
                   unsigned long chunkMallocMax, int keepSixteenBits);

/* Row y of the image being written, 8-bit straight RGBA (4 bytes a pixel);
 * the bytes stay valid until the next call. For rows after the first it may
 * set *filter to the PNG filter type (0-4) libpng is to use; left at -1,
 * libpng chooses among all five itself. Never jumps or throws. */
typedef const unsigned char* (*PlumoPngRowSource)(void* context, unsigned y, int* filter);

/* Writes an 8-bit straight RGBA image as a PNG to the open file, asking for
 * its rows top down: 1 when libpng met no error, 0 after an error. */
int plumoPngEncodeRgba(FILE* file, unsigned width, unsigned height, PlumoPngRowSource row, void* context);

#ifdef __cplusplus
}
#endif

#endif
