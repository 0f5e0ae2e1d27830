/* The C side of the JPEG decoder: every libjpeg call runs here under a
 * setjmp, so the library's error exit can leave by longjmp without crossing
 * a C++ frame. Each call answers the library's result, or the negated
 * message number of the error that ended it; nothing is ever printed.
 *
 * Invariant: no C++ code runs between a setjmp here and the library call it
 * guards except the byte-source read, which never jumps or throws. */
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
/* The input buffer the source refills from the byte source. */
#define PLUMO_JPEG_BUFFER_SIZE 512

typedef size_t (*PlumoJpegRead)(void* context, unsigned char* into, size_t max);

struct PlumoJpegShim {
  struct jpeg_decompress_struct cinfo;
  struct jpeg_error_mgr error;
  struct jpeg_source_mgr source;
  struct jpeg_progress_mgr progress;
  jmp_buf exit;
  PlumoJpegRead read;
  void* readContext;
  int atStart; /* the next fill is the first of an input: skip a leading xx D9 */
  int maxScans;
  int created;
  unsigned char buffer[PLUMO_JPEG_BUFFER_SIZE];
};

/* Creates the decompressor with the memory cap and the scan cap. */
int plumoJpegCreate(struct PlumoJpegShim* shim, long maxMemory, int maxScans);
/* Points the source at another reader; buffered bytes are consumed first
 * unless dropBuffered is set. */
void plumoJpegSetInput(struct PlumoJpegShim* shim, PlumoJpegRead read, void* context, int dropBuffered);
int plumoJpegReadHeader(struct PlumoJpegShim* shim, int requireImage);
int plumoJpegCalcOutputDimensions(struct PlumoJpegShim* shim);
int plumoJpegStart(struct PlumoJpegShim* shim);
/* One output row into `row`: 1 when read. */
int plumoJpegReadScanline(struct PlumoJpegShim* shim, unsigned char* row);
int plumoJpegFinish(struct PlumoJpegShim* shim);
/* Back to the start state, tables kept. */
void plumoJpegAbort(struct PlumoJpegShim* shim);
void plumoJpegDestroy(struct PlumoJpegShim* shim);

#ifdef __cplusplus
}
#endif

#endif
