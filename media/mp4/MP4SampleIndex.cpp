// MP4File's sample index and sample iteration: the seek points and message
// total counted once the movie box is read, and the walk that names the
// file's samples in decode order across the tracks.
//
// Invariant: every cursor only moves forward and every table index is
// checked against its table before it is read, so both walks are linear in
// the samples they count; a chunk-run table that goes backwards ends its
// track, and iteration takes no more samples than the message total counts.
#include <cmath>

#include "media/mp4/MP4File.h"

namespace media {

namespace {

MP4SampleKind kindOf(uint32_t type) {
  struct Entry {
    uint32_t type;
    MP4SampleKind kind;
  };
  static constexpr Entry kKinds[] = {
      {fourCC("amf0"), kMP4Amf0Data},      {fourCC("amf3"), kMP4Amf3Data},   {fourCC("VP60"), kMP4VP6Video},
      {fourCC("VP61"), kMP4VP6Video},      {fourCC("VP62"), kMP4VP6Video},   {fourCC("VP6F"), kMP4VP6Video},
      {fourCC("VP6A"), kMP4VP6AlphaVideo}, {fourCC("avc1"), kMP4AVCVideo},   {fourCC("H264"), kMP4AVCVideo},
      {fourCC("h264"), kMP4AVCVideo},      {fourCC(".mp3"), kMP4MP3Audio},   {fourCC("mp4a"), kMP4AACAudio},
      {fourCC("tx3g"), kMP4TimedText},     {fourCC("text"), kMP4TimedText},  {fourCC("jpeg"), kMP4StillImage},
      {fourCC("png "), kMP4StillImage},    {fourCC("gif "), kMP4StillImage},
  };
  for (const Entry& entry : kKinds) {
    if (entry.type == type) return entry.kind;
  }
  return kMP4Skipped;
}

double seconds(uint64_t time, uint32_t timescale) { return timescale ? double(time) / timescale : 0.0; }

int32_t milliseconds(double time, uint32_t timescale) {
  if (timescale == 0) return 0;
  const double ms = std::round(time / timescale * 1000.0);
  if (!(ms > -2147483648.0)) return INT32_MIN;
  if (ms > 2147483647.0) return INT32_MAX;
  return int32_t(ms);
}

// Steps the chunk runs at the start of the cursor's chunk: runs that share
// their first chunk with their successor are skipped. False when the run
// under the cursor starts before the chunk (the table goes backwards).
bool stepChunkRuns(const MP4Track& track, MP4TrackCursor& cursor) {
  const MP4Table<MP4ChunkRun>& runs = track.chunkRuns;
  while (cursor.chunkRun + 1 < runs.count &&
         runs[cursor.chunkRun].firstChunk == runs[cursor.chunkRun + 1].firstChunk)
    ++cursor.chunkRun;
  return cursor.chunkRun + 1 >= runs.count || runs[cursor.chunkRun].firstChunk >= cursor.chunk;
}

bool runStartsAtChunk(const MP4Track& track, const MP4TrackCursor& cursor) {
  return cursor.chunkRun + 1 < track.chunkRuns.count &&
         track.chunkRuns[cursor.chunkRun].firstChunk == cursor.chunk;
}

// The delta of the sample under the cursor; false once the time runs are
// exhausted (a single run serves every sample).
bool takeDelta(const MP4Track& track, MP4TrackCursor& cursor, uint32_t& delta) {
  const MP4Table<MP4TimeRun>& runs = track.timeRuns;
  if (runs.count == 1) {
    delta = runs[0].delta;
    return true;
  }
  while (cursor.timeRun < runs.count && cursor.timeRunPosition >= runs[cursor.timeRun].sampleCount) {
    ++cursor.timeRun;
    cursor.timeRunPosition = 0;
  }
  if (cursor.timeRun >= runs.count) return false;
  delta = runs[cursor.timeRun].delta;
  ++cursor.timeRunPosition;
  return true;
}

bool takeCompositionOffset(const MP4Track& track, MP4TrackCursor& cursor, int32_t& offset) {
  const MP4Table<MP4CompositionRun>& runs = track.compositionRuns;
  while (cursor.compositionRun < runs.count &&
         cursor.compositionPosition >= runs[cursor.compositionRun].sampleCount) {
    ++cursor.compositionRun;
    cursor.compositionPosition = 0;
  }
  if (cursor.compositionRun >= runs.count) return false;
  offset = runs[cursor.compositionRun].offset;
  ++cursor.compositionPosition;
  return true;
}

// Whether sample k is the next seek point; the seek point then moves on.
bool takeSeekPoint(const MP4Track& track, MP4TrackCursor& cursor, uint32_t k) {
  const MP4Table<MP4SeekPoint>& points = track.seekPoints;
  if (cursor.nextSeekPoint >= points.count) return false;
  if (k >= points[points.count - 1].sampleNumber ||
      uint64_t(k) + 1 != points[cursor.nextSeekPoint].sampleNumber)
    return false;
  ++cursor.nextSeekPoint;
  return true;
}

bool takesPart(const MP4Track& track) { return track.complete() && track.supported; }

void closeTrack(const MP4Track& track, MP4TrackCursor& cursor) {
  cursor.chunk = track.chunkOffsets.count;
  cursor.positionInChunk = 0;
}

}  // namespace

void MP4File::countSamples() {
  uint64_t total = 0;
  for (uint32_t t = 0; t < m_trackCount; ++t) {
    MP4Track& track = m_tracks[t];
    if (!takesPart(track)) continue;
    MP4TrackCursor cursor{};
    for (; cursor.chunk < track.chunkOffsets.count && total < kMaxCountedSamples; ++cursor.chunk) {
      if (!stepChunkRuns(track, cursor)) break;
      if (runStartsAtChunk(track, cursor))
        cursor.samplesPerChunk = track.chunkRuns[cursor.chunkRun++].samplesPerChunk;
      if (track.seekPoints.count == 0) {
        total += cursor.samplesPerChunk;
        continue;
      }
      cursor.fileOffset = track.chunkOffsets[cursor.chunk];
      for (uint32_t s = 0; s < cursor.samplesPerChunk && total < kMaxCountedSamples; ++s) {
        uint32_t delta = 0;
        if (!takeDelta(track, cursor, delta)) delta = 0;
        const uint32_t k = cursor.sampleIndex;
        if (cursor.nextSeekPoint < track.seekPoints.count) {
          MP4SeekPoint& point = track.seekPoints[cursor.nextSeekPoint];
          if (takeSeekPoint(track, cursor, k)) {
            point.fileOffset = cursor.fileOffset;
            point.decodeTime = cursor.decodeTime;
          }
        }
        const uint32_t size = track.sizes.count == 1  ? track.sizes[0]
                              : k < track.sizes.count ? track.sizes[k]
                                                      : 0;
        cursor.fileOffset += size;
        ++total;
        cursor.decodeTime += delta;
        ++cursor.sampleIndex;
      }
    }
  }
  m_sampleTotal = uint32_t(total < kMaxCountedSamples ? total : kMaxCountedSamples);
  m_messageTotal = m_sampleTotal + (m_hasAVC ? 2 : 0) + (m_hasAAC ? 1 : 0);
  m_samplesTaken = 0;
}

bool MP4File::selectable(const MP4Track& track) const {
  return takesPart(track) &&
         (track.cursor.chunk < track.chunkOffsets.count || track.cursor.positionInChunk > 0);
}

uint32_t MP4File::clampSize(uint64_t size) const {
  const uint64_t limit = m_fileLength > 0 ? uint64_t(m_fileLength) : kMaxUnknownLengthSample;
  const uint64_t clamped = size < limit ? size : limit;
  return uint32_t(clamped < 0xFFFFFFFFu ? clamped : 0xFFFFFFFFu);
}

// The start of the cursor's chunk. True when it gives a configuration record
// (the chunk starts again on the next call); otherwise the chunk's samples
// per chunk and kind are in force, or the track has ended.
bool MP4File::startChunk(MP4Track& track, uint32_t index, MP4SampleRecord& record) {
  MP4TrackCursor& cursor = track.cursor;
  if (!stepChunkRuns(track, cursor)) {
    closeTrack(track, cursor);
    return false;
  }
  cursor.fileOffset = track.chunkOffsets[cursor.chunk];
  if (!runStartsAtChunk(track, cursor)) return false;
  const MP4ChunkRun& run = track.chunkRuns[cursor.chunkRun];
  cursor.samplesPerChunk = run.samplesPerChunk;
  const MP4SampleDescription* description = nullptr;
  for (uint32_t d = 0; d < track.descriptions.count && !description; ++d) {
    if (track.descriptions[d].dataReference == run.descriptionIndex) description = &track.descriptions[d];
  }
  const MP4SampleKind kind = description ? kindOf(description->type) : kMP4Skipped;
  if (int32_t(run.descriptionIndex) != track.descriptionInForce &&
      (kind == kMP4AVCVideo || kind == kMP4AACAudio)) {
    track.descriptionInForce = int32_t(run.descriptionIndex);
    record = {description->configPosition,
              clampSize(description->configLength),
              milliseconds(double(cursor.decodeTime), track.timescale),
              0,
              uint8_t(kind == kMP4AVCVideo ? kMP4AVCConfiguration : kMP4AACConfiguration),
              uint8_t(index),
              MP4SampleRecord::kKeyFrame};
    return true;
  }
  cursor.kind = kind;
  track.descriptionInForce = int32_t(run.descriptionIndex);
  ++cursor.chunkRun;
  return false;
}

// Takes the sample under the cursor into record; false when the track ended
// instead.
bool MP4File::takeSample(MP4Track& track, uint32_t index, MP4SampleRecord& record) {
  MP4TrackCursor& cursor = track.cursor;
  const uint32_t k = cursor.sampleIndex;
  if (track.sizes.count != 1 && k >= track.sizes.count) {
    closeTrack(track, cursor);
    return false;
  }
  const uint32_t size = track.sizes.count == 1 ? track.sizes[0] : track.sizes[k];
  MP4TrackCursor next = cursor;
  uint32_t delta = 0;
  int32_t composition = 0;
  if (!takeDelta(track, next, delta) ||
      (track.compositionRuns.count && !takeCompositionOffset(track, next, composition))) {
    closeTrack(track, cursor);
    return false;
  }
  const int32_t timestamp = milliseconds(double(cursor.decodeTime), track.timescale);
  record.fileOffset = int64_t(cursor.fileOffset);
  record.size = clampSize(size);
  record.timestamp = timestamp;
  record.compositionOffset =
      track.compositionRuns.count
          ? int32_t(int64_t(milliseconds(double(cursor.decodeTime) + double(composition), track.timescale)) -
                    timestamp)
          : 0;
  record.kind = cursor.kind;
  record.trackIndex = uint8_t(index);
  record.flags = takeSeekPoint(track, next, k) ? MP4SampleRecord::kKeyFrame : 0;
  next.fileOffset += size;
  next.decodeTime += delta;
  ++next.positionInChunk;
  ++next.sampleIndex;
  if (next.positionInChunk >= next.samplesPerChunk) {
    ++next.chunk;
    next.positionInChunk = 0;
  }
  cursor = next;
  return true;
}

bool MP4File::nextSample(MP4SampleRecord& record) {
  for (;;) {
    if (m_samplesTaken >= m_sampleTotal) {
      for (uint32_t t = 0; t < m_trackCount; ++t) {
        if (selectable(m_tracks[t])) closeTrack(m_tracks[t], m_tracks[t].cursor);
      }
    }
    uint32_t chosen = m_trackCount;
    double earliest = 0;
    for (uint32_t t = 0; t < m_trackCount; ++t) {
      if (!selectable(m_tracks[t])) continue;
      const double time = seconds(m_tracks[t].cursor.decodeTime, m_tracks[t].timescale);
      if (chosen == m_trackCount || time < earliest) {
        chosen = t;
        earliest = time;
      }
    }
    if (chosen == m_trackCount) break;
    MP4Track& track = m_tracks[chosen];
    if (track.cursor.positionInChunk == 0) {
      if (startChunk(track, chosen, record)) return true;
      if (!selectable(track)) continue;
      // A chunk without samples is passed over.
      if (track.cursor.samplesPerChunk == 0) {
        ++track.cursor.chunk;
        continue;
      }
    }
    if (!takeSample(track, chosen, record)) continue;
    ++m_samplesTaken;
    if (record.kind != kMP4Skipped) return true;
  }
  if (!m_hasAVC) return false;
  for (uint32_t t = 0; t < m_trackCount; ++t) {
    MP4Track& track = m_tracks[t];
    if (!takesPart(track) || !track.isVideo || track.cursor.chunk != track.chunkOffsets.count ||
        track.cursor.positionInChunk != 0)
      continue;
    record = {0,
              0,
              milliseconds(double(track.cursor.decodeTime), track.timescale),
              0,
              kMP4AVCEndOfSequence,
              uint8_t(t),
              MP4SampleRecord::kKeyFrame};
    ++track.cursor.chunk;
    return true;
  }
  return false;
}

}  // namespace media
