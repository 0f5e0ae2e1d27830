/* libjpeg under setjmp: the error exit jumps back to the shim call that
 * entered the library, which answers the negated message number. The source
 * manager hands the library the input's lent bytes in place, or else reads
 * the input in 512-byte pieces, and answers an EOI marker where the data
 * ends, so the library never suspends and a cut stream ends like any image
 * cut short. */
#include "media/image/JpegShim.h"

#include <string.h>

static struct PlumoJpegShim* shimOf(j_common_ptr cinfo) { return (struct PlumoJpegShim*)cinfo->client_data; }

static void exitWithError(j_common_ptr cinfo) { longjmp(shimOf(cinfo)->exit, 1); }
static void ignoreMessage(j_common_ptr cinfo, int level) { (void)cinfo, (void)level; }
static void printNothing(j_common_ptr cinfo) { (void)cinfo; }
static void formatNothing(j_common_ptr cinfo, char* buffer) {
  (void)cinfo;
  buffer[0] = 0;
}

static int failure(struct PlumoJpegShim* shim) {
  int code = shim->error.msg_code;
  return code > 0 ? -code : -1;
}

static void capScans(j_common_ptr cinfo) {
  struct PlumoJpegShim* shim = shimOf(cinfo);
  if (shim->cinfo.input_scan_number > shim->maxScans) {
    cinfo->err->msg_code = PLUMO_JPEG_TOO_MANY_SCANS;
    exitWithError(cinfo);
  }
}

static void initSource(j_decompress_ptr cinfo) { (void)cinfo; }
static void termSource(j_decompress_ptr cinfo) { (void)cinfo; }

/* Hands the library the input's unread bytes in place when it lends them;
 * 0 when it lends none (or only a leading EOI, which is skipped). */
static int lendInput(struct PlumoJpegShim* shim) {
  const unsigned char* data = NULL;
  size_t count = shim->input->lend(shim->readContext, &data);
  size_t start = 0;
  if (count == 0) return 0;
  if (shim->atStart) {
    /* A stream that opens with an EOI (any byte, then D9) starts after it. */
    shim->atStart = 0;
    if (count >= 2 && data[1] == 0xD9) start = 2;
    if (start == count) {
      shim->input->skip(shim->readContext, count);
      return 0;
    }
  }
  shim->lent = data;
  shim->lentSize = count;
  shim->source.next_input_byte = data + start;
  shim->source.bytes_in_buffer = count - start;
  return 1;
}

static boolean fillInputBuffer(j_decompress_ptr cinfo) {
  struct PlumoJpegShim* shim = shimOf((j_common_ptr)cinfo);
  size_t count, start = 0;
  if (shim->lent != NULL) {
    /* The library has used up (or skipped) all the lent bytes. */
    shim->input->skip(shim->readContext, shim->lentSize);
    shim->lent = NULL;
  }
  if (lendInput(shim)) return TRUE;
  count = shim->input->read(shim->readContext, shim->buffer, PLUMO_JPEG_BUFFER_SIZE);
  if (shim->atStart) {
    /* A stream that opens with an EOI (any byte, then D9) starts after it. */
    while (count == 1) {
      size_t more = shim->input->read(shim->readContext, shim->buffer + 1, PLUMO_JPEG_BUFFER_SIZE - 1);
      if (more == 0) break;
      count += more;
    }
    shim->atStart = 0;
    if (count >= 2 && shim->buffer[1] == 0xD9) {
      start = 2;
      if (count == 2) {
        count = shim->input->read(shim->readContext, shim->buffer, PLUMO_JPEG_BUFFER_SIZE);
        start = 0;
      }
    }
  }
  if (count == 0) {
    shim->buffer[0] = 0xFF;
    shim->buffer[1] = JPEG_EOI;
    count = 2;
  }
  shim->source.next_input_byte = shim->buffer + start;
  shim->source.bytes_in_buffer = count - start;
  return TRUE;
}

static void skipInputData(j_decompress_ptr cinfo, long count) {
  struct jpeg_source_mgr* source = cinfo->src;
  if (count <= 0) return;
  while ((size_t)count > source->bytes_in_buffer) {
    count -= (long)source->bytes_in_buffer;
    fillInputBuffer(cinfo);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= (size_t)count;
}

int plumoJpegCreate(struct PlumoJpegShim* shim, long maxMemory, int maxScans) {
  shim->cinfo.err = jpeg_std_error(&shim->error);
  shim->error.error_exit = exitWithError;
  shim->error.emit_message = ignoreMessage;
  shim->error.output_message = printNothing;
  shim->error.format_message = formatNothing;
  shim->cinfo.client_data = shim;
  shim->maxScans = maxScans;
  /* Destroying a half-made decompressor is safe: its memory pointer is null. */
  shim->created = 1;
  if (setjmp(shim->exit)) return failure(shim);
  jpeg_CreateDecompress(&shim->cinfo, JPEG_LIB_VERSION, sizeof(shim->cinfo));
  shim->cinfo.client_data = shim;
  shim->cinfo.mem->max_memory_to_use = maxMemory;
  shim->progress.progress_monitor = capScans;
  shim->cinfo.progress = &shim->progress;
  jpeg_save_markers(&shim->cinfo, JPEG_APP0 + 14, 64);
  shim->source.init_source = initSource;
  shim->source.fill_input_buffer = fillInputBuffer;
  shim->source.skip_input_data = skipInputData;
  shim->source.resync_to_restart = jpeg_resync_to_restart;
  shim->source.term_source = termSource;
  shim->source.next_input_byte = shim->buffer;
  shim->source.bytes_in_buffer = 0;
  shim->cinfo.src = &shim->source;
  return 0;
}

void plumoJpegSetInput(struct PlumoJpegShim* shim, const struct PlumoJpegInput* input, void* context,
                       int dropBuffered) {
  shim->input = input;
  shim->readContext = context;
  shim->lent = NULL;
  if (dropBuffered || shim->source.bytes_in_buffer == 0) {
    shim->source.bytes_in_buffer = 0;
    shim->atStart = 1;
  }
}

void plumoJpegReleaseInput(struct PlumoJpegShim* shim) {
  size_t consumed, pieceEnd, kept;
  if (shim->lent == NULL) return;
  consumed = (size_t)(shim->source.next_input_byte - shim->lent);
  /* The end of the piece that holds the next byte; a piece used up to its
   * end leaves nothing buffered. */
  pieceEnd = consumed == 0 ? PLUMO_JPEG_BUFFER_SIZE
                           : (consumed + PLUMO_JPEG_BUFFER_SIZE - 1) / PLUMO_JPEG_BUFFER_SIZE * PLUMO_JPEG_BUFFER_SIZE;
  if (pieceEnd > shim->lentSize) pieceEnd = shim->lentSize;
  kept = pieceEnd - consumed;
  memcpy(shim->buffer, shim->source.next_input_byte, kept);
  shim->source.next_input_byte = shim->buffer;
  shim->source.bytes_in_buffer = kept;
  shim->input->skip(shim->readContext, pieceEnd);
  shim->lent = NULL;
}

int plumoJpegReadHeader(struct PlumoJpegShim* shim, int requireImage) {
  if (setjmp(shim->exit)) return failure(shim);
  return jpeg_read_header(&shim->cinfo, requireImage ? TRUE : FALSE);
}

int plumoJpegCalcOutputDimensions(struct PlumoJpegShim* shim) {
  if (setjmp(shim->exit)) return failure(shim);
  jpeg_calc_output_dimensions(&shim->cinfo);
  return 1;
}

int plumoJpegStart(struct PlumoJpegShim* shim) {
  if (setjmp(shim->exit)) return failure(shim);
  return jpeg_start_decompress(&shim->cinfo);
}

int plumoJpegReadScanline(struct PlumoJpegShim* shim, unsigned char* row) {
  JSAMPROW rows[1];
  rows[0] = row;
  if (setjmp(shim->exit)) return failure(shim);
  return (int)jpeg_read_scanlines(&shim->cinfo, rows, 1);
}

int plumoJpegFinish(struct PlumoJpegShim* shim) {
  if (setjmp(shim->exit)) return failure(shim);
  return jpeg_finish_decompress(&shim->cinfo);
}

void plumoJpegAbort(struct PlumoJpegShim* shim) {
  if (shim->created) jpeg_abort_decompress(&shim->cinfo);
}

void plumoJpegDestroy(struct PlumoJpegShim* shim) {
  if (shim->created) jpeg_destroy_decompress(&shim->cinfo);
  shim->created = 0;
}

/* The compressor's state lives in the caller's record, so that nothing
 * the guarded function changed after its setjmp is read from a register
 * once the library jumps back. */
struct PlumoJpegWriter {
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr error;
  jmp_buf exit;
};

static void exitWriterWithError(j_common_ptr cinfo) {
  longjmp(((struct PlumoJpegWriter*)cinfo->client_data)->exit, 1);
}

static int compressRows(struct PlumoJpegWriter* writer, FILE* file, const unsigned char* pixels, int width,
                        int height, size_t rowBytes, int quality) {
  if (setjmp(writer->exit)) {
    int code = writer->error.msg_code;
    jpeg_destroy_compress(&writer->cinfo);
    return code > 0 ? -code : -1;
  }
  jpeg_create_compress(&writer->cinfo);
  writer->cinfo.client_data = writer;
  jpeg_stdio_dest(&writer->cinfo, file);
  writer->cinfo.image_width = (JDIMENSION)width;
  writer->cinfo.image_height = (JDIMENSION)height;
  writer->cinfo.input_components = 4;
  writer->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&writer->cinfo);
  jpeg_set_quality(&writer->cinfo, quality, TRUE);
  jpeg_start_compress(&writer->cinfo, TRUE);
  while (writer->cinfo.next_scanline < writer->cinfo.image_height) {
    JSAMPROW row = (JSAMPROW)(pixels + (size_t)writer->cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&writer->cinfo, &row, 1);
  }
  jpeg_finish_compress(&writer->cinfo);
  jpeg_destroy_compress(&writer->cinfo);
  return 0;
}

int plumoJpegWriteFile(FILE* file, const unsigned char* pixels, int width, int height, size_t rowBytes,
                       int quality) {
  struct PlumoJpegWriter writer;
  memset(&writer, 0, sizeof writer);
  writer.cinfo.err = jpeg_std_error(&writer.error);
  writer.error.error_exit = exitWriterWithError;
  writer.error.emit_message = ignoreMessage;
  writer.error.output_message = printNothing;
  writer.error.format_message = formatNothing;
  writer.cinfo.client_data = &writer;
  return compressRows(&writer, file, pixels, width, height, rowBytes, quality);
}
