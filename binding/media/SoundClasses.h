// SoundClass and SoundObject: the class object of plumo.media.Sound (player
// class 350) and its native instance, which owns the sound's bytes and the
// sound record (`SoundData`) that the mix and the decoders read, takes the
// bytes of a loading MP3 file as they arrive (format detection, buffering
// state, the frame count) from its URL stream (`_load`, SoundURLStream.h)
// and makes a SoundChannel when it is played.
//
// Invariant: the bytes grow and the record's data address moves only
// under the mix's sound lock, since the mix renders from them on its own
// thread; a playing channel holds the object counted, so the record
// outlives every channel that points at it. The URL stream holds the
// object counted while it loads; the object only points at the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "binding/events/EventDispatcherClasses.h"
#include "media/sound/CSoundDecomp.h"
#include "media/sound/SoundData.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace gc {
class GCWeakRef;
}  // namespace gc

namespace platform {
class PlatformCriticalSection;
}  // namespace platform

namespace player {
class ScriptPlayer;
class SecurityContext;
struct LocalSecurityEnforcement;
}  // namespace player

namespace velmora {

class SoundURLStream;

// A sound load that reads a local file (the requested URL and the one it
// reads now both file URLs) for a requester that is neither local content,
// the application's or the runtime's, nor privileged, while local content
// is held to its sandboxes (asked last: the answer locks the setting).
bool isSoundLocalFileViolation(const char* requestedUrl, const char* url,
                               const player::SecurityContext* requester,
                               player::LocalSecurityEnforcement* enforcement);

class SoundObject final : public EventDispatcherObject {
 public:
  SoundObject(VTable* ivtable, ScriptObject* prototype, player::SecurityContext* creatorContext,
              player::ScriptPlayer* creatorMovie);
  ~SoundObject() override;

  static constexpr int32_t kStreamError = 2032;
  static constexpr int32_t kUploadRefusedError = 2049;
  static constexpr int32_t kHeadersRefusedError = 2170;

  // ---- natives ----
  // `_load`: a request's MP3 through a new URL stream, started once the
  // upload and header permissions (when the request needs them) allow it;
  // a null request loads nothing. #2037 while loading or with data, #2042
  // for a digest, the standard refusal of a refused URL.
  void load(ScriptObject* request, AotBool checkPolicyFile, double bufferTime);
  // The URL last reported, reduced to its domain while it is out of the
  // running code's reach.
  String* url();
  AotBool isURLInaccessible();
  double length();
  AotBool isBuffering() const { return m_descriptor.underrun ? 1 : 0; }
  uint32_t bytesLoaded() const { return m_bytesLoaded; }
  int32_t bytesTotal() const { return int32_t(m_bytesTotal); }
  ScriptObject* id3();
  ScriptObject* play(double startTime, int32_t loops, ScriptObject* transform);
  void close();
  // The sound's frames from the start frame (its own rate; negative: where
  // the last call stopped) as 44.1 kHz stereo float pairs written to the
  // target; the count written, 0 for what cannot be extracted.
  double extract(ScriptObject* target, double length, double startPosition);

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

  // ---- the stream's notices (main thread; none after it closed) ----
  void onStreamOpen();
  // The bytes appended, then "progress".
  void onStreamData(std::span<const uint8_t> bytes);
  void onStreamTotal(uint32_t total);
  void onStreamComplete();
  // IOErrorEvent #2032 with the URL.
  void onStreamError();
  // The URL the stream now reads from: the sound's URL and the security
  // context its data belongs to. A local-file violation is reported and
  // fails the stream (IOErrorEvent #2032): false, the load is abandoned.
  bool reportUrl(const char* url);
  // SecurityErrorEvent #2049 or #2170 naming the requester and the target.
  void dispatchLoadRefusal(int32_t id, const char* targetUrl);
  void forgetStream(SoundURLStream* stream);
  SoundURLStream* urlStream() const { return m_urlStream; }
  // The security context of the sound's data.
  player::SecurityContext* dataContext() const;
  // A script sound's buffer for its sampleData listeners (null until its
  // first play).
  ScriptObject* sampleBuffer() const { return m_sampleBuffer; }
  void clearBuffering() { m_descriptor.underrun = 0; }

  // The frames of the MPEG audio frames seen so far, in 44.1 kHz frames;
  // the scan resumes where the last call stopped.
  uint32_t countMp3Samples();
  const media::SoundData& descriptor() const { return m_descriptor; }
  int32_t firstFrameOffset() const { return m_firstFrameOffset; }
  player::ScriptPlayer* creatorMovie() const { return m_creatorMovie; }
  // What the last load with a request took from its loader context.
  double bufferTime() const { return m_bufferTime; }
  bool checksPolicyFile() const { return m_checkPolicyFile; }

 private:
  // The sound lock of the mix the sound plays through, or null.
  platform::PlatformCriticalSection* soundLock();
  void detectFormat(bool* id3Due);
  // _load without a request: the descriptor of the library sound bound to
  // the object's class, complete, with a copy of its samples.
  void bindLibrarySound();
  int32_t runningVersion();
  bool coreAlive() const;
  void dispatchProgress();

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
  player::SecurityContext* m_creatorContext = nullptr;  // through the write barrier
  player::ScriptPlayer* m_creatorMovie;
  SoundURLStream* m_urlStream = nullptr;  // the stream counts this object
  bool m_checkPolicyFile = false;
  std::string m_url;                                    // UTF-8, as last reported
  std::string m_requestedUrl;                           // the load's URL, as resolved when it began
  player::SecurityContext* m_requestContext = nullptr;  // the load's requester, through the barrier
  player::SecurityContext* m_dataContext = nullptr;     // the URL's, through the barrier
  bool m_urlRedirected = false;                         // the last report changed the URL
  gc::GCWeakRef* m_coreAlive = nullptr;                 // the core's alive marker, through the barrier
  ScriptObject* m_sampleBuffer = nullptr;               // counted
  // extract's decoder, its position in the sound's frames and its buffer
  // of 2,048 16-bit stereo frames.
  std::unique_ptr<media::CSoundDecomp> m_extractDecoder;
  uint64_t m_extractPosition = 0;
  std::unique_ptr<uint8_t[]> m_workBuffer;
};

class SoundClass final : public PlayerClassClosure {
 public:
  explicit SoundClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
