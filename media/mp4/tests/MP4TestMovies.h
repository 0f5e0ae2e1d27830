// Movies written by hand for the sample-index and data-message tests: a
// track is described by its tables (TrackTables) and movieOf writes the file
// type, the movie box with its tracks and a media-data box.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "media/mp4/tests/MemoryISOStream.h"

namespace media::test {

struct TrackTables {
  Bytes entry;  // the sample description entry
  uint32_t timescale = 1000;
  std::vector<std::pair<uint32_t, uint32_t>> times;       // sample count, delta
  std::vector<std::array<uint32_t, 3>> chunkRuns;         // first chunk (from 1), samples, description
  std::vector<uint32_t> sizes;                            // one entry: the common size
  std::vector<uint32_t> offsets;                          // of the chunks
  std::vector<uint32_t> sync;                             // 1-based key samples
  std::vector<std::pair<uint32_t, int32_t>> composition;  // sample count, offset
  bool chunkOffsetTable = true;                           // without it the track is incomplete
};

inline Bytes entries(const std::vector<Bytes>& rows) {
  Bytes out = be(rows.size(), 4);
  for (const Bytes& row : rows) out = cat({out, row});
  return out;
}

inline Bytes trackBox(const TrackTables& track) {
  std::vector<Bytes> times, runs, offsets, sync, composition;
  for (auto [count, delta] : track.times) times.push_back(cat({be(count, 4), be(delta, 4)}));
  for (auto run : track.chunkRuns) runs.push_back(cat({be(run[0], 4), be(run[1], 4), be(run[2], 4)}));
  for (uint32_t offset : track.offsets) offsets.push_back(be(offset, 4));
  for (uint32_t number : track.sync) sync.push_back(be(number, 4));
  for (auto [count, offset] : track.composition)
    composition.push_back(cat({be(count, 4), be(uint32_t(offset), 4)}));
  uint32_t sampleCount = 0;
  for (auto [count, delta] : track.times) sampleCount += count;
  Bytes sizes = track.sizes.size() == 1 ? cat({be(track.sizes[0], 4), be(sampleCount, 4)})
                                        : cat({be(0, 4), be(track.sizes.size(), 4)});
  if (track.sizes.size() != 1) {
    for (uint32_t size : track.sizes) sizes = cat({sizes, be(size, 4)});
  }
  Bytes tables = cat({fullBox("stsd", 0, cat({be(1, 4), track.entry})), fullBox("stts", 0, entries(times)),
                      fullBox("stsc", 0, entries(runs)), fullBox("stsz", 0, sizes)});
  if (track.chunkOffsetTable) tables = cat({tables, fullBox("stco", 0, entries(offsets))});
  if (!track.sync.empty()) tables = cat({tables, fullBox("stss", 0, entries(sync))});
  if (!track.composition.empty()) tables = cat({tables, fullBox("ctts", 0, entries(composition))});
  const Bytes identity = cat({be(0x10000, 4), Bytes(12), be(0x10000, 4), Bytes(12), be(0x40000000, 4)});
  return box("trak", cat({fullBox("tkhd", 0, cat({Bytes(36), identity, Bytes(8)})),
                          box("mdia", cat({fullBox("mdhd", 0,
                                                   cat({Bytes(8), be(track.timescale, 4), be(1000, 4),
                                                        be(0x15C7, 2), Bytes(2)})),
                                           box("minf", box("stbl", tables))}))}));
}

inline Bytes avcDescription() {
  return box("avc1", cat({Bytes(6), be(1, 2), Bytes(16), be(64, 2), be(48, 2), be(0x480000, 4),
                          be(0x480000, 4), be(0, 4), be(1, 2), Bytes(32), be(0x18, 2), be(0xFFFF, 2),
                          box("avcC", {1, 0x64, 0x00, 0x1F, 0xFF, 0xE1})}));
}
inline Bytes aacDescription() {
  const Bytes esds = fullBox(
      "esds", 0, {3, 25, 0, 1, 0, 4, 17, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0x12, 0x10});
  return box("mp4a",
             cat({Bytes(6), be(1, 2), Bytes(8), be(2, 2), be(16, 2), Bytes(4), be(44100u << 16, 4), esds}));
}
inline Bytes plainDescription(const char* type) { return box(type, cat({Bytes(6), be(1, 2)})); }

// The user data of a movie with its metadata item list.
inline Bytes itemList(const Bytes& items) {
  return box("udta", fullBox("meta", 0, cat({box("hdlr", Bytes(25)), box("ilst", items)})));
}

// extra: more children of the movie box after the tracks (user data).
inline Bytes movieOf(const std::vector<TrackTables>& tracks, size_t dataBytes = 4096,
                     const Bytes& extra = {}) {
  Bytes moov = fullBox("mvhd", 0, cat({Bytes(8), be(1000, 4), be(1000, 4), Bytes(80)}));
  for (const TrackTables& track : tracks) moov = cat({moov, trackBox(track)});
  moov = cat({moov, extra});
  return cat(
      {box("ftyp", cat({text("isom"), be(0x200, 4)})), box("moov", moov), box("mdat", Bytes(dataBytes))});
}

}  // namespace media::test

#include <fstream>

#include "base/tests/ExternalTool.h"

namespace media::test {

// Each message decoded by binding/amf's python3 codec, as one line of
// compact JSON: [AMF3 flag, name, properties in order].
inline std::vector<std::string> decodeMessages(const std::vector<Bytes>& messages) {
  static const char kDigits[] = "0123456789abcdef";
  const std::string input = base::test::scratchPath("mp4-messages.txt");
  {
    std::ofstream out(input);
    for (const Bytes& message : messages) {
      std::string hex;
      for (uint8_t byte : message) hex += {kDigits[byte >> 4], kDigits[byte & 15]};
      out << hex << "\n";
    }
  }
  std::vector<std::string> lines =
      base::test::runToolLines("python3 " PLUMO_MP4_MESSAGES_PY " " PLUMO_AMF_CODEC_DIR " < " + input);
  std::remove(input.c_str());
  return lines;
}

// The bytes of one builder's message, freed: build is called with the
// length to fill and returns the bytes.
template <class Build>
Bytes builtMessage(Build build) {
  uint32_t length = 0;
  uint8_t* bytes = build(length);
  Bytes out(bytes, bytes + (bytes ? length : 0));
  if (bytes) gc::systemDelete(bytes);
  return out;
}

}  // namespace media::test
