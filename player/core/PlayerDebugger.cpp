// The profiler's record writer: codes, little-endian fields, the interned
// names and the flush of a block. Every operation holds prLock (entered with
// abort-unwind registration) for its body.
#include "player/core/PlayerDebugger.h"

namespace player {

namespace {

// Turns profiler events into byte records written through the recorder pr: a code byte, then
// usually a time relative to mProfilingTime, then the fields. Names go through internName, which
// writes a string record at first sight, so later records carry just an index. Bytes gather in the
// recorder until flush hands them to the debugger as one block or drops them. With the plain
// DataRecorder the count stays 0, so flush returns early. Methods call each other while holding
// prLock, so the lock must stay recursive.
constexpr int32_t kFlushThreshold = 65536;
constexpr uint8_t kBlockKind = 27;

// The bytes of a code point as UTF-8 (the name pairs write their indices so).
int32_t encodeUtf8(uint32_t code, uint8_t* out) {
  // Index 200 (0xC8) takes the two-byte form C3 88, while 65 stays the single byte 41.
  if (code < 0x80) {
    out[0] = static_cast<uint8_t>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | ((code >> 18) & 0x07));
  out[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace

// mOwnRecorder is not yet constructed here; the other constructor only binds a reference to it,
// and must not call it before its own body.
Profiler::Profiler(const ProfilerSettings& settings, PlayerDebugger& debugger)
    : Profiler(settings, mOwnRecorder, debugger) {}

Profiler::Profiler(const ProfilerSettings& settings, DataRecorder& recorder, PlayerDebugger& debugger)
    : mProfilingDataWanted(settings.profilingWanted),
      mProfileSwitch(!settings.fileOnlyScriptSections),
      mFrameProfilingOn(settings.frameProfiling),
      mRendererProfilingOn(settings.rendererProfiling),
      mHeapProfilingVelmoraOn(settings.heapProfiling),
      pr(recorder),
      m_debugger(debugger),
      mProfilerDeliveryMode(settings.profilingWanted ? 2 : 0),
      mFileOnlyProfileASSections(settings.fileOnlyScriptSections) {}

Profiler::~Profiler() = default;

// Clearing the table leaves stringTableIndex running, so a name seen before gets a new index and a
// new string record.
void Profiler::attach(CorePlayer* player) {
  platform::CriticalSectionScope lock(prLock);
  mPlayer = player;
  stringTable.clear();
  stringTable.reserve(16);
}

// Answers whether switching is permitted, not whether anything changed: setting the value it
// already has still returns true.
bool Profiler::setScriptSections(bool on) {
  platform::CriticalSectionScope lock(prLock);
  const bool allowed = (mProfilerDeliveryMode == 2 && mFileOnlyProfileASSections) ||
                       (mProfilerDeliveryMode == 1 && mSocketOnlyProfileASSections);
  if (allowed && mProfileSwitch != on) mProfileSwitch = on;
  return allowed;
}

int32_t Profiler::valueBytes(uint32_t value) {
  if (value < 0x100u) return 1;
  if (value < 0x10000u) return 2;
  if (value < 0x1000000u) return 3;
  return 4;
}

void Profiler::writeValue(uint32_t value, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) pr.writeByte(static_cast<uint8_t>(value >> (8 * i)));
}

// The code byte itself tells how many index bytes follow: index 300 with base 60 writes code 62,
// then 2C 01.
void Profiler::writeIndexed(uint8_t base, uint32_t index) {
  const int32_t bytes = valueBytes(index);
  pr.writeByte(static_cast<uint8_t>(base + bytes));
  writeValue(index, bytes);
}

void Profiler::event(uint8_t code, uint64_t time) {
  platform::CriticalSectionScope lock(prLock);
  pr.writeByte(code);
  pr.writeInt64(static_cast<int64_t>(time - mProfilingTime));
}

// Counts from the player's start as well, so setPlayerStartTime has to come before the first frame
// event for its time to be relative to that start.
void Profiler::frameEvent(uint8_t code, uint64_t time) {
  platform::CriticalSectionScope lock(prLock);
  pr.writeByte(code);
  pr.writeInt64(static_cast<int64_t>(time - mPlayerStartTimeMS - mProfilingTime));
}

void Profiler::valueEvent(uint64_t time, uint32_t value) {
  platform::CriticalSectionScope lock(prLock);
  // The width goes into the code ahead of the time: 70000 needs three bytes, so the code is 57.
  const int32_t bytes = valueBytes(value);
  pr.writeByte(static_cast<uint8_t>(kValueBase + bytes));
  pr.writeInt64(static_cast<int64_t>(time - mProfilingTime));
  writeValue(value, bytes);
}

void Profiler::sectionEvent(uint64_t time) { event(mProfileSwitch ? kSectionsOn : kSectionsOff, time); }

void Profiler::integerEvent(uint8_t code, uint64_t time, int32_t value) {
  platform::CriticalSectionScope lock(prLock);
  pr.writeByte(code);
  pr.writeInt64(static_cast<int64_t>(time - mProfilingTime));
  pr.writeInt32(value);
}

void Profiler::textEvent(const char* text) {
  platform::CriticalSectionScope lock(prLock);
  // internName runs before writeIndexed starts, so a new name's string record lies whole in front
  // of the text record.
  writeIndexed(kTextBase, internName(text));
}

uint32_t Profiler::internName(const char* name) {
  platform::CriticalSectionScope lock(prLock);
  // A null name shares the entry of the empty string.
  const std::string text = name ? name : "";
  auto found = stringTable.find(text);
  if (found != stringTable.end()) return found->second;
  const uint32_t index = stringTableIndex++;
  stringTable.emplace(text, index);
  writeIndexed(kStringBase, index);
  // The extra byte is the terminating zero, which marks where the name ends since no length is
  // written.
  pr.writeBytes(text.c_str(), static_cast<int32_t>(text.size() + 1));
  return index;
}

void Profiler::namePairEvent(uint8_t code, uint64_t time, const char* first, const char* second) {
  {
    platform::CriticalSectionScope lock(prLock);
    // Both names are interned before the code byte; otherwise a new string record would land
    // inside the pair record.
    const uint32_t firstIndex = internName(first);
    const uint32_t secondIndex = internName(second);
    pr.writeByte(code);
    pr.writeInt64(static_cast<int64_t>(time - mProfilingTime));
    uint8_t utf8[4];
    pr.writeBytes(utf8, encodeUtf8(firstIndex, utf8));
    pr.writeBytes(utf8, encodeUtf8(secondIndex, utf8));
  }
  // The pair is complete by now, so a block sent here does not cut it in two.
  if (code == kCallPair) flush(false);
}

void Profiler::movieEvent(const char* name, const void* bytes, int32_t length) {
  platform::CriticalSectionScope lock(prLock);
  if (mSentSWF) return;
  writeIndexed(kMovieBase, internName(name));
  pr.writeInt32(length);
  pr.writeBytes(bytes, length);
  mSentSWF = true;
}

void Profiler::currentMovieEvent(const char* name) {
  platform::CriticalSectionScope lock(prLock);
  const std::string text = name ? name : "";
  // The flag tells "no movie yet" from a movie with an empty name, so a first empty name is still
  // recorded.
  if (mHasCurrentMovie && text == mProfilerCurrentMovie) return;
  mProfilerCurrentMovie = text;
  mHasCurrentMovie = true;
  writeIndexed(kCurrentMovieBase, internName(name));
}

void Profiler::flush(bool force) {
  platform::CriticalSectionScope lock(prLock);
  const int32_t count = pr.count();
  // Without force exactly 65536 bytes still wait and 65537 go; an empty block is skipped even with
  // force.
  if (!((force && count > 0) || count > kFlushThreshold)) return;
  // Only a debugger connection takes the records; the profile file is never
  // written, so a block for it is dropped.
  const bool connected = mProfilerDeliveryMode == 1 && m_debugger.isConnected();
  if (connected) {
    // The header holds the byte count, little-endian and without the header's own 8 bytes, then
    // the block kind.
    const uint8_t header[8] = {
        uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24), kBlockKind, 0, 0, 0};
    m_debugger.send(header, 8);
    m_debugger.send(pr.buffer(), count);
  }
  // The reset follows the sends because they read the recorder's own buffer. In mode 0, or mode 1
  // without a connection, the bytes stay.
  if (connected || mProfilerDeliveryMode == 2) pr.reset();
}

void Profiler::stop() {
  platform::CriticalSectionScope lock(prLock);
  // Flushing comes first; clearing the movie state then lets the next movieEvent and
  // currentMovieEvent write their records again.
  flush(true);
  mProfilerCurrentMovie.clear();
  mHasCurrentMovie = false;
  mSentSWF = false;
}

}  // namespace player
