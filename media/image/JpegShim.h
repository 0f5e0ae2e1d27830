/* The C side of the JPEG decoder and writer: every libjpeg call runs here under a
 * setjmp, so the library's error exit can leave by longjmp without crossing
 * a C++ frame. Each call answers the library's result, or the negated
 * message number of the error that ended it; nothing is ever printed.
 *
 * Invariant: no C++ code runs between a setjmp here and the library call it
 * guards except the input's three calls, which never jump or throw. */
#ifndef MEDIA_IMAGE_JPEGSHIM_H
#define MEDIA_IMAGE_JPEGSHIM_H

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>

#include <jpeglib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The message number of the scan cap (beyond the library's own numbers). */
#define PLUMO_JPEG_TOO_MANY_SCANS 1000
/* The input buffer the source refills from the byte source, and the piece
 * of lent bytes that counts as buffered when the input is released. */
#define PLUMO_JPEG_BUFFER_SIZE 512

/* Where the bytes come from. An input that holds its bytes in memory lends
 * them: the library then reads them in place, in one run, which keeps it on
 * its fast Huffman path. Without lending (lend answers 0) they are read in
 * pieces of PLUMO_JPEG_BUFFER_SIZE; either way the library sees the same
 * bytes and the same part of them counts as buffered. */
struct PlumoJpegInput {
  /* Copies up to max bytes into `into`; 0 when the data has ended. */
  size_t (*read)(void* context, unsigned char* into, size_t max);
  /* Points *data at the unread bytes and answers their count, leaving them
   * unread; 0 when there are none or they are not lent. */
  size_t (*lend)(void* context, const unsigned char** data);
  /* Counts `count` of the lent bytes as read. */
  void (*skip)(void* context, size_t count);
};

struct PlumoJpegShim {
  struct jpeg_decompress_struct cinfo;
  struct jpeg_error_mgr error;
  struct jpeg_source_mgr source;
  struct jpeg_progress_mgr progress;
  jmp_buf exit;
  const struct PlumoJpegInput* input;
  void* readContext;
  /* The lent bytes the library reads in place (null while it reads the
   * buffer) and their count from where they were lent. */
  const unsigned char* lent;
  size_t lentSize;
  int atStart; /* the next fill is the first of an input: skip a leading xx D9 */
  int maxScans;
  int created;
  unsigned char buffer[PLUMO_JPEG_BUFFER_SIZE];
};

/* Creates the decompressor with the memory cap and the scan cap. */
int plumoJpegCreate(struct PlumoJpegShim* shim, long maxMemory, int maxScans);
/* Points the source at another input; buffered bytes are consumed first
 * unless dropBuffered is set. The input lent nothing that is unreleased. */
void plumoJpegSetInput(struct PlumoJpegShim* shim, const struct PlumoJpegInput* input, void* context,
                       int dropBuffered);
/* Gives back the lent bytes: the rest of the piece of PLUMO_JPEG_BUFFER_SIZE
 * the library is in is copied into the buffer, and what lies up to that
 * piece's end is counted as read, just as reading in pieces would have left
 * the input and the buffer. Called before the input's bytes may go away. */
void plumoJpegReleaseInput(struct PlumoJpegShim* shim);
int plumoJpegReadHeader(struct PlumoJpegShim* shim, int requireImage);
int plumoJpegCalcOutputDimensions(struct PlumoJpegShim* shim);
int plumoJpegStart(struct PlumoJpegShim* shim);
/* One output row into `row`: 1 when read. */
int plumoJpegReadScanline(struct PlumoJpegShim* shim, unsigned char* row);
int plumoJpegFinish(struct PlumoJpegShim* shim);
/* Back to the start state, tables kept. */
void plumoJpegAbort(struct PlumoJpegShim* shim);
void plumoJpegDestroy(struct PlumoJpegShim* shim);

/* Compresses height rows of width pixels, each four bytes in blue, green,
 * red, unused order and rowBytes apart, into the open file at the quality
 * (1 to 100): 0 when written, else the negated message number. */
int plumoJpegWriteFile(FILE* file, const unsigned char* pixels, int width, int height, size_t rowBytes,
                       int quality);

#ifdef __cplusplus
}
#endif

#endif
