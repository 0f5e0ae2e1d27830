// The round of ISOReaderExercise.h.
#include "media/mp4/tests/ISOReaderExercise.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "gc/alloc/SystemMemory.h"
#include "media/mp4/MP4DataMessages.h"
#include "media/mp4/MP4File.h"
#include "media/mp4/XMPFile.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media::test {

namespace {

// Reads every table entry and string kept, so a bad pointer or count shows.
uint64_t touchDescription(const MP4File& file) {
  // The sum has no meaning of its own. It gives the reads below a use, and a bad pointer faults
  // while it is made.
  uint64_t sum = 0;
  for (uint32_t t = 0; t < file.trackCount(); ++t) {
    const MP4Track& track = file.track(t);
    for (uint32_t i = 0; i < track.descriptions.count; ++i) {
      const MP4SampleDescription& description = track.descriptions[i];
      for (uint32_t f = 0; f < description.fonts.count; ++f) sum += description.fonts[f].name[0];
    }
    for (uint32_t i = 0; i < track.chunkRuns.count; ++i) sum += track.chunkRuns[i].samplesPerChunk;
    for (uint32_t i = 0; i < track.sizes.count; ++i) sum += track.sizes[i];
    for (uint32_t i = 0; i < track.chunkOffsets.count; ++i) sum += track.chunkOffsets[i];
    for (uint32_t i = 0; i < track.timeRuns.count; ++i) sum += track.timeRuns[i].delta;
    for (uint32_t i = 0; i < track.compositionRuns.count; ++i)
      sum += uint32_t(track.compositionRuns[i].offset);
    for (uint32_t i = 0; i < track.seekPoints.count; ++i) sum += track.seekPoints[i].sampleNumber;
  }
  for (uint32_t i = 0; i < file.tagCount(); ++i) {
    const MP4Tag& tag = file.tag(i);
    // Broken rules abort the process and don't report a test failure, so the fuzzer and the seeded
    // test stop on them alike.
    if (tag.valueCount > MP4File::kMaxTagValues) std::abort();
    // A tag that isn't text may have a null pointer here, so that is tested before the walk to the
    // terminator.
    for (const char* c = tag.text; c && *c; ++c) sum += uint8_t(*c);
    // The last byte is the one that a length too large would put outside the image's memory.
    if (tag.imageLength) sum += tag.image[tag.imageLength - 1];
  }
  for (uint32_t i = 0; i < file.chapters().count; ++i) sum += file.chapters()[i].title[0];
  return sum;
}

// A built message starts with the AMF3 flag or the name's string marker
// and ends with the object-end marker; its bytes are freed.
void checkMessage(uint8_t* message, uint32_t length) {
  if (!message || length < 4 || (message[0] != 0x00 && message[0] != 0x02) || message[length - 1] != 0x09)
    std::abort();
  // The builders hand over ownership of the message, and it has to go back through the allocator
  // that this call belongs to.
  gc::systemDelete(message);
}

// Iterates the samples of a parsed file: every record names a track that
// takes part, and no more samples come than the message total counts. The
// walk is cut after 65,536 records, which the same loop would go on with.
void iterateSamples(MP4File& file, std::span<const uint8_t> bytes) {
  constexpr uint32_t kMaxRecords = 1 << 16;
  uint32_t samples = 0;
  MP4SampleRecord record{};
  for (uint32_t records = 0; records < kMaxRecords && file.nextSample(record); ++records) {
    if (record.trackIndex >= file.trackCount()) std::abort();
    const MP4Track& track = file.track(record.trackIndex);
    if (!track.complete() || !track.supported) std::abort();
    // Configuration and end-of-sequence records carry no sample, so they are left out of the count
    // held against the message total.
    const bool configuration = record.kind == kMP4AVCConfiguration || record.kind == kMP4AACConfiguration;
    if (!configuration && record.kind != kMP4AVCEndOfSequence && ++samples > file.messageTotal())
      std::abort();
    // Text and image samples become their messages, from the bytes present.
    if (record.kind != kMP4TimedText && record.kind != kMP4StillImage) continue;
    // Offsets come from the file's own tables and can point anywhere. The sign is tested first,
    // since the cast would turn a negative offset into a huge one.
    if (record.fileOffset < 0 || uint64_t(record.fileOffset) >= bytes.size()) continue;
    const uint8_t* sample = bytes.data() + record.fileOffset;
    // The size is cut to the bytes that follow the offset: with 100 bytes, an offset of 90 and a
    // size of 50, the builder gets 10.
    const uint32_t size =
        uint32_t(std::min<uint64_t>(record.size, bytes.size() - uint64_t(record.fileOffset)));
    uint32_t length = 0;
    uint8_t* message =
        record.kind == kMP4TimedText
            ? mp4BuildTextDataMessage(file, record.trackIndex, records & 1, sample, size, length)
            : mp4BuildImageDataMessage(file, record.trackIndex, records & 1, sample, size, length);
    // The record number's lowest bit picked the AMF3 flag above, so long walks check both forms.
    checkMessage(message, length);
  }
}

}  // namespace

// Each turn of the loop lets more bytes arrive and runs both readers from their entry point again.
// A reader drops out once it has parsed or failed, and a plain false means that it waits for more.
void exerciseISOReaders(std::span<const uint8_t> input) {
  if (input.size() < 4) return;
  const uint32_t seed =
      uint32_t(input[0]) << 24 | uint32_t(input[1]) << 16 | uint32_t(input[2]) << 8 | input[3];
  MemoryISOStream stream(Bytes(input.begin() + 4, input.end()));
  // Bit 0 of the seed decides whether the length is announced, with -1 for unknown; bit 1 later
  // picks the form of the XMP message.
  const int64_t length = seed & 1 ? int64_t(stream.length()) : -1;
  // Seeding from the input makes the arrivals repeatable, so an input that aborts will do so
  // again.
  std::minstd_rand random(seed);
  auto mp4 = std::make_unique<MP4File>();
  XMPFile xmp;
  bool mp4Done = false, xmpDone = false;
  size_t present = 0;
  do {
    // Each step adds at least one byte, so the loop ends. With 80 bytes the remainder is 0 to 10
    // and the step 1 to 11; the inner 1 also keeps the divisor from being 0 when the stream is
    // empty.
    present = std::min(stream.length(), present + 1 + random() % (1 + stream.length() / 8));
    stream.setPresent(present);
    if (!mp4Done) {
      const bool parsed = mp4->parse(stream, length, -1);
      if (parsed) {
        touchDescription(*mp4);
        for (bool amf3 : {false, true}) {
          uint32_t length = 0;
          uint8_t* message = mp4BuildMetaDataMessage(*mp4, amf3, length);
          checkMessage(message, length);
        }
        // Sample offsets count from the start of the stream, which begins after the four seed
        // bytes.
        iterateSamples(*mp4, input.subspan(4));
      }
      if (mp4->failed() && mp4->parse(stream, length, -1)) std::abort();
      mp4Done = parsed || mp4->failed();
    }
    if (!xmpDone) {
      const bool found = xmp.parse(stream, length, -1);
      // The packet's text must have a zero byte just past its size, so this reads one beyond the
      // view on purpose.
      if (found && (!xmp.found() || xmp.text().data()[xmp.text().size()] != 0)) std::abort();
      if (found) {
        uint32_t length = 0;
        uint8_t* message = mp4BuildXmpDataMessage(xmp, seed & 2, length);
        checkMessage(message, length);
      }
      if (xmp.failed() && xmp.parse(stream, length, -1)) std::abort();
      xmpDone = found || xmp.failed();
    }
  } while (present < stream.length() && !(mp4Done && xmpDone));
}

}  // namespace media::test
