// SoundClass and SoundObject: the class object of plumo.media.Sound (player
// class 350) and its native instance, which owns the sound's bytes and the
// sound record (`SoundData`) that the mix and the decoders read, takes the
// bytes of a loading MP3 file as they arrive (format detection, buffering
// state, the frame count) and makes a SoundChannel when it is played.
//
// Invariant: the bytes grow and the record's data address moves only
// under the mix's sound lock, since the mix renders from them on its own
// thread; a playing channel holds the object counted, so the record
// outlives every channel that points at it.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/events/EventDispatcherClasses.h"
#include "media/sound/SoundData.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace platform {
class PlatformCriticalSection;
}  // namespace platform

namespace player {
class ScriptPlayer;
class SecurityContext;
}  // namespace player

namespace velmora {

class SoundObject final : public EventDispatcherObject {
 public:
  SoundObject(VTable* ivtable, ScriptObject* prototype, player::SecurityContext* creatorContext,
              player::ScriptPlayer* creatorMovie);
  ~SoundObject() override;

  // ---- natives ----
  double length();
  AotBool isBuffering() const { return m_descriptor.underrun ? 1 : 0; }
  uint32_t bytesLoaded() const { return m_bytesLoaded; }
  int32_t bytesTotal() const { return int32_t(m_bytesTotal); }
  ScriptObject* id3();
  ScriptObject* play(double startTime, int32_t loops, ScriptObject* transform);
  void close();

  // ---- what the sound's URL stream calls (main thread) ----
  // Appends received bytes: the buffering state, and while the format is
  // unknown the leading ID3v2 tag and the first MPEG audio frame; an
  // "id3" event for a version 2.3 or later tag.
  void appendData(const uint8_t* bytes, uint32_t count);
  // The last byte has arrived: the sample count, an "id3" event for an
  // ID3v1 tag at the end, then "complete".
  void completeLoad();
  void setBytesTotal(uint32_t total) { m_bytesTotal = total; }
  // Prepares a load: the record waits for data while buffering `bufferTime`
  // ms of sound.
  void beginStreaming(double bufferTime);

  // The frames of the MPEG audio frames seen so far, in 44.1 kHz frames;
  // the scan resumes where the last call stopped.
  uint32_t countMp3Samples();
  const media::SoundData& descriptor() const { return m_descriptor; }
  int32_t firstFrameOffset() const { return m_firstFrameOffset; }
  player::ScriptPlayer* creatorMovie() const { return m_creatorMovie; }

 private:
  // The sound lock of the mix the sound plays through, or null.
  platform::PlatformCriticalSection* soundLock();
  void detectFormat(bool* id3Due);
  int32_t runningVersion();

  media::SoundData m_descriptor;
  std::unique_ptr<uint8_t[]> m_dataBuffer;
  uint32_t m_dataLength = 0;
  uint32_t m_dataCapacity = 0;
  int32_t m_scanPosition = 0;
  uint32_t m_scannedSamples = 0;
  bool m_streaming = false;
  bool m_loading = false;  // the load's stream is open
  int32_t m_bufferCountdown = 0;
  int32_t m_mp3SampleRate = 0;
  int32_t m_firstFrameOffset = 0;
  uint32_t m_bytesLoaded = 0;
  uint32_t m_bytesTotal = 0;
  double m_bufferTime = 1000.0;
  double m_bufferTarget = 1000.0;
  player::SecurityContext* m_creatorContext;
  player::ScriptPlayer* m_creatorMovie;
};

class SoundClass final : public PlayerClassClosure {
 public:
  explicit SoundClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
