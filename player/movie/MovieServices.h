// The services a loaded movie calls on but does not own: the player, the URL
// stream, security, the script side (loaders, levels, timelines' clip events
// and the script core), the sound mix and the debugger. Each is a small interface whose
// operations default to doing nothing, so the player core implements what it
// has and tests fake what they watch. A movie holds them in MovieSeams; a
// null pointer means the service is absent (a movie without a player).
//
// Invariant: a seam never owns the movie; the movie never owns its seams.
#pragma once

#include <cstdint>
#include <span>

namespace render {
class BitmapCacheList;
}

namespace player {

class ScriptPlayer;
class ScriptThread;
struct CharacterDefinition;
class FontEngine;
class CSoundChannel;
class SecurityContext;
class ScriptSoundObject;
class StreamAudioPlayer;
class StreamAudioSource;
struct StreamFormat;

class MoviePlayerSeam {
 public:
  virtual ~MoviePlayerSeam() = default;
  virtual bool isShuttingDown() const { return false; }
  virtual bool isQuitting() const { return false; }  // the quit request is set
  virtual void setQuitRequest() {}
  virtual ScriptPlayer* rootMovie() const { return nullptr; }
  virtual bool rootStarted() const { return false; }
  // 0 off, 1 on, 2 undecided (the player's starting value); the movie settles 2.
  virtual int32_t& debuggerMode() = 0;
  virtual int32_t maxMovieVersion() const { return 50; }
  // The root's header version is known: the player lowers its API version
  // (661 for 9 and below, 668 from 10) and, for version 8, holds its
  // collector's zero-count table during marking.
  virtual void rootHeaderVersion(int32_t) {}
  virtual void setContentSize(int32_t, int32_t) {}  // whole pixels
  // The movie's security context is settled (its attributes passed the
  // security set-up); the context is its script object's, or null. The
  // player gives the root movie's to the stage's script object.
  virtual void securityContextSettled(ScriptPlayer*, SecurityContext*) {}
  virtual void setBitmapGleanCount(uint32_t) {}
  virtual void setMaxRecursionDepth(int32_t) {}
  virtual void setScriptTimeout(int32_t) {}  // milliseconds
  virtual uint32_t milliseconds() const { return 0; }
  virtual const char* settingsManagerUrl() const { return nullptr; }
  virtual void logPolicyFileMessage(int32_t, int32_t, const char*) {}
  // The host's start-up variables text (null or empty: none), then its release.
  virtual const char* startupVariablesText() { return nullptr; }
  virtual void releaseStartupVariablesText() {}
  // The root's first frame is ready: root started, stage shown, playback
  // started, stage layout, the queued scripts and the application object.
  virtual void rootFirstFrameReady(ScriptPlayer*) {}
  virtual void updateStageLayout() {}
  virtual void startPlayback() {}
  // The movie is going: the player's current-movie pointers that name it fall back to the root.
  virtual void forgetMovie(ScriptPlayer*) {}
  // The player's bitmap cache, which may purge and regenerate decoded bitmaps (none: not cached).
  virtual render::BitmapCacheList* bitmapCache() { return nullptr; }
  // Sound: the player's sound-enabled byte, its sound buffer time in
  // seconds, and its list of timelines that play stream sound.
  virtual bool soundEnabled() const { return true; }
  virtual double soundBufferTime() const { return 5.0; }
  virtual void addStreamTimeline(ScriptThread*) {}
  virtual void removeStreamTimeline(ScriptThread*) {}
  // A timeline is going (a sprite removed, a movie unloaded): what the
  // player keeps for it, such as the host callbacks its scripts added, goes too.
  virtual void timelineEnding(ScriptThread*) {}
  // The player's effective movie version (the largest bitmap it allows
  // follows from it: 2880 pixels a side below 10, 8192 from 10).
  virtual int32_t effectiveMovieVersion() const { return 10; }
};

class MovieStreamSeam {
 public:
  virtual ~MovieStreamSeam() = default;
  // Closes the URL streams that work for the movie, sockets excepted.
  virtual void closeStreamsOf(ScriptPlayer*) {}
  // Starts a request (URL, request flags, the movie asking) and processes the pending requests.
  virtual void startRequest(const char*, uint32_t, ScriptPlayer*) {}
  // A policy file's text, the load's success.
  virtual void deliverPolicyFile(ScriptPlayer*, const char*, bool) {}
  // A net-stream file's data for the stream's FileStream::onDownloadData
  // (the loader's expectedLength is the announced total, 0 when unknown);
  // null data marks the end.
  virtual void feedNetStream(ScriptPlayer*, const uint8_t*, int32_t) {}
  // A header of the load's HTTP response, or null.
  virtual const char* responseHeader(ScriptPlayer*, const char* /*name*/) { return nullptr; }
};

class MovieSecuritySeam {
 public:
  virtual ~MovieSecuritySeam() = default;
  // The script-side loader may not load classic movies: true when it refused (the load is reported).
  virtual bool refuseClassicLoad(ScriptPlayer*) { return false; }
  // Finds or makes the movie's security context; false when the load is refused.
  virtual bool setUpSecurity(ScriptPlayer*) { return true; }
  // A player refusing to load a URL (imports).
  virtual bool refusesUrl(const char*) { return false; }
  // Recognised content (an image or a sound): the content's security
  // context by the movie's security option, given to its script object.
  virtual void setContentSecurity(ScriptPlayer*) {}
  // The security context of the movie's script object, or null.
  virtual SecurityContext* scriptObjectContext(ScriptPlayer*) { return nullptr; }
  // A byte load of a loader object may not bring executable content: true
  // when it refused the movie (the load ends with error 3015).
  virtual bool refuseExecutableBytes(ScriptPlayer*) { return false; }
  // Starts the asynchronous import check; false: decide now with `allowedNow`.
  virtual bool startImportCheck(ScriptPlayer*, ScriptPlayer*, bool* allowedNow) {
    *allowedNow = true;
    return false;
  }
};

class MovieScriptSeam {
 public:
  virtual ~MovieScriptSeam() = default;
  virtual void sendClipEvent(ScriptThread*, int32_t) {}  // 1 load, 256 data
  // The timeline seeks a frame; true when the seek completed.
  virtual bool seekFrame(ScriptThread*, int32_t) { return false; }
  // URL-encoded variables into the movie's script object (and an ActionScript 3 movie's parameters).
  virtual void parseVariables(ScriptPlayer*, const char*) {}
  // The load finished: success and the error to report (0 none; 2124 for bytes of
  // no known type or an image whose header made no movie; 2035, 2036).
  virtual void loadFinished(ScriptPlayer*, bool, int32_t) {}
  // Variables arrived for the data target (null text: none).
  virtual void deliverVariables(ScriptPlayer*, const char*) {}
  // The 2125 report of an import across the two script kinds.
  virtual void reportImportAcrossKinds(ScriptPlayer*, ScriptPlayer*) {}
  // Levels and imports: a movie loaded from a URL, its level and state; a new level load.
  virtual ScriptPlayer* findLoadedMovie(const char*) { return nullptr; }
  virtual int32_t loadIntoNewLevel(const char*) { return -1; }
  virtual ScriptPlayer* movieAtLevel(int32_t) { return nullptr; }
  // Moves the player's queued actions of a timeline aside until its imports resolve.
  virtual void holdActions(ScriptThread*) {}
  // The loader's notices: progress for the bytes of a chunk, and a movie
  // served as an attachment refused (told to the loader object with the URL).
  virtual void reportProgress(ScriptPlayer*, int32_t /*chunkLength*/) {}
  virtual void attachmentRefused(ScriptPlayer*, const char* /*url*/) {}
  // The timeline gets its classic object, made for the player.
  virtual void makeScriptObject(ScriptThread*) {}
};

// The timeline's display list: the placement tags' records, removals and the background colour.
struct PlaceObjectRecord;
class MovieDisplaySeam {
 public:
  virtual ~MovieDisplaySeam() = default;
  virtual void placeObject(ScriptThread*, const PlaceObjectRecord&) {}
  virtual void moveObject(ScriptThread*, const PlaceObjectRecord&) {}
  virtual void removeObjectAtDepth(ScriptThread*, int32_t) {}
  virtual void setBackgroundColor(ScriptThread*, uint32_t) {}  // 0xRRGGBB
  // The name atom of a placement's name text (2: the undefined name).
  virtual uintptr_t nameAtom(const char*) { return 2; }
  // A text field without outlines: the list's render pass opens the device-text canvas.
  virtual void setDeviceFontMark(ScriptThread*) {}
  // True while the display list holds the record: an object of its tree
  // draws it (itself, or through another character or a fill it built), or
  // a button tracker keeps it.
  virtual bool displayTreeUsesCharacter(ScriptThread*, const CharacterDefinition*) { return false; }
  // Places a library bitmap at the depth on the timeline's own object: the
  // owned record (kind 12, bounds set) gets a bitmap reference that draws a
  // core sharing the bitmap character's pixels. True: the display took the record.
  virtual bool placeBitmap(ScriptThread*, CharacterDefinition* /*placed*/, CharacterDefinition* /*bitmap*/,
                           int32_t /*depth*/) {
    return false;
  }
  // The first child at the depth gets the tab index; none there: nothing happens.
  virtual void setTabIndex(ScriptThread*, int32_t /*depth*/, int32_t /*index*/) {}
  // A backward seek replays the timeline from its first frame between these
  // two: the objects it showed are detached before and merged back after.
  virtual void beginRebuild(ScriptThread*) {}
  virtual void finishRebuild(ScriptThread*) {}
};

// The byte-code side: a frame's blocks (chosen by the digest of their stub)
// and class bindings are handed over, then what they left pending runs.
class MovieCodeSeam {
 public:
  virtual ~MovieCodeSeam() = default;
  virtual void handOverBlock(ScriptPlayer*, const uint8_t* /*digest20*/, bool /*execute*/) {}
  virtual void bindClass(ScriptPlayer*, uint16_t, CharacterDefinition*, const char*) {}
  virtual void runPending(ScriptPlayer*) {}
  // A sprite's init-action block (its bytes and stream offset), queued once for the timeline.
  virtual void queueInitAction(ScriptThread*, const uint8_t*, int32_t /*fileOffset*/) {}
  // The movie character bound to a class name, or none.
  virtual CharacterDefinition* characterForClass(ScriptPlayer*, const char*) { return nullptr; }
  // The same for a placement tag's class name: a name that names no class
  // finds none, and a script error on the way is reported as uncaught.
  virtual CharacterDefinition* characterForPlacedClass(ScriptPlayer* movie, const char* className) {
    return characterForClass(movie, className);
  }
  // The font character bound to a class in the core's font-class table
  // (the DefineFont4 table or the other), or none.
  virtual CharacterDefinition* fontForClass(ScriptPlayer*, const char*, bool /*font4*/) { return nullptr; }
  // The font engine of the movie's DefineFont4 characters, made on first
  // use and living as long as the seam; none without a core.
  virtual FontEngine* textEngineFonts(ScriptPlayer*) { return nullptr; }
};

// The sound mix and sound decoding as the movie's sound tags use them.
// Channels are started and stopped on the main thread; the mix pulls
// stream channels on its own thread while it holds its lock, which is
// recursive (a pull that starts an event sound adds a channel under it).
class MovieSoundSeam {
 public:
  virtual ~MovieSoundSeam() = default;
  virtual void lock() {}
  virtual void unlock() {}
  // Adds a channel made by the movie; the mix takes its own reference when
  // it accepts. False: refused (too many channels, no output).
  virtual bool addChannel(CSoundChannel*, int32_t /*movieVersion*/) { return false; }
  // Stops the channel: the mix pulls it no more and drops its reference.
  virtual void stopChannel(CSoundChannel*) {}
  // The decoded length of a sound character's samples.
  virtual double decodedLength(const StreamFormat&) { return 0.0; }
  // Bytes for the script sound object's ID3 reader, by phase: 2 a chunk of
  // a streaming load, 3 the whole file of a completed load, 4 the file's
  // last bytes so far, read for a version 1 tag only.
  virtual void offerId3(ScriptSoundObject*, std::span<const uint8_t>, int32_t /*phase*/) {}
  // A sound load's file ended, with the success, for its script sound object.
  virtual void soundLoadFinished(ScriptSoundObject*, bool /*success*/) {}
  // The stream audio player of a timeline for the source (null: none made),
  // and the source's own audio state.
  virtual StreamAudioPlayer* createStreamAudioPlayer(StreamAudioSource*) { return nullptr; }
  virtual void* streamAudioState(StreamAudioSource*) { return nullptr; }
};

// Holds the mix lock for a scope (no seam: nothing to hold).
class SoundMixLock {
 public:
  explicit SoundMixLock(MovieSoundSeam* seam) : m_seam(seam) {
    if (m_seam) m_seam->lock();
  }
  ~SoundMixLock() {
    if (m_seam) m_seam->unlock();
  }
  SoundMixLock(const SoundMixLock&) = delete;
  SoundMixLock& operator=(const SoundMixLock&) = delete;

 private:
  MovieSoundSeam* m_seam;
};

class MovieDebuggerSeam {
 public:
  virtual ~MovieDebuggerSeam() = default;
  virtual void movieReset(ScriptPlayer*) {}
  virtual void movieGone(ScriptPlayer*) {}
};

struct MovieSeams {
  MoviePlayerSeam* player = nullptr;
  MovieStreamSeam* stream = nullptr;
  MovieSecuritySeam* security = nullptr;
  MovieScriptSeam* script = nullptr;
  MovieDebuggerSeam* debugger = nullptr;
  MovieDisplaySeam* display = nullptr;
  MovieCodeSeam* code = nullptr;
  MovieSoundSeam* sound = nullptr;
};

}  // namespace player
