// ScriptThread: a timeline as the movie reader sees it, a reader over its
// movie's bytes (the SParser base) with its load state, frame counters and
// flags, and the small tag handlers that only note where data lies
// (ScriptLimits, CSMTextSettings, VideoFrame, DefineButtonSound and
// DefineButtonCxform, ExportAssets), the tag dispatcher and the frame tags
// (placements, removals, ShowFrame, the byte-code tags), and the frame step,
// seeks, goto, play and stop.
//
// Invariant: a handler is called with the reader at the tag's body and the
// tag end set; it reads nothing beyond the tag end and never fails loudly:
// ids that name no character of the right kind are ignored. Frames advance
// only through dispatchMovieTag, which always leaves the reader at the tag
// end and turns a reader error into the player's quit request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "player/movie/ClipActionList.h"
#include "player/movie/MovieServices.h"
#include "player/movie/PlayerRecords.h"
#include "player/movie/SParser.h"
#include "player/movie/SortedWordMap.h"
#include "player/movie/SoundChannel.h"
#include "player/movie/TimelineKeptStates.h"

namespace gc {
class RCObject;
}  // namespace gc
namespace coreplayer {
class Window;
}

namespace player {

struct ScriptThreadHandle;

// The timeline's side of its classic object: told when the timeline goes,
// so that handles to the object stop leading to the timeline.
class ScriptThreadObjectLink {
 public:
  virtual void detachScriptThread() = 0;
  // The clip events the object has handlers for (its event-handler mask).
  virtual uint32_t clipEventMask() = 0;

 protected:
  ~ScriptThreadObjectLink() = default;
};

// The scenes and frame labels of a script movie's timeline.
struct SceneLabelData {
  struct Scene {
    uint32_t frameOffset;
    std::string name;
    int32_t frameCount;
  };
  struct Label {
    uint32_t frame;
    std::string name;
  };
  std::vector<Scene> scenes;
  std::vector<Label> labels;
};

class ScriptThread : public SParser {
 public:
  // Timeline flags the movie reader reads and sets.
  static constexpr uint32_t kLoop = 0x1;
  static constexpr uint32_t kPlaying = 0x2;
  static constexpr uint32_t kPlayingCopy = 0x4;  // set and cleared together with kPlaying
  static constexpr uint32_t kNoLoadEvent = 0x8;  // the movie sends no classic load event
  static constexpr uint32_t kSkipOnce = 0x20;
  static constexpr uint32_t kSeeking = 0x40;          // frame actions and sounds are not run
  static constexpr uint32_t kSoundRestarted = 0x80;   // set by every seek and play
  static constexpr uint32_t kMp3SeekPending = 0x100;  // a block's seek is carried to the next block
  static constexpr uint32_t kUnloading = 0x200;
  static constexpr uint32_t kOwnDisplayObject = 0x800;

  ScriptThread(ScriptPlayer* movie, const MovieSeams& seams) : m_movie(movie), m_seams(seams) {}
  // Tells the classic object, if any, and releases the count held on it.
  virtual ~ScriptThread();
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;
  // Teardown and release of the memory.
  virtual void destroy() { delete this; }

  void handleScriptLimits();
  void handleTextSettings();
  void handleVideoFrame();
  void handleButtonExtra(int32_t flag);  // 0 DefineButtonSound, 1 DefineButtonCxform
  void exportAssets();

  // The definition handlers: the reader at the tag body, the tag's code given.
  void defineShape(int32_t code);
  void defineMorphShape(int32_t code);
  void defineButton(int32_t code);
  // DefineSound: a sound character; a compression the player cannot play
  // (above 6) leaves none.
  void defineBits(int32_t code);
  void jpegTables();
  void defineSprite();
  void defineVideoStream();
  void defineBinaryData();
  void defineScalingGrid();
  void defineSceneAndFrameLabelData();
  void freeCharacterTag();
  void debugId();
  void doInitAction();
  void setTabIndex();
  void placeBitmapTag();

  // The sound tags (SoundTags.cpp). The reader is the timeline itself on
  // the main thread, or the pull callback's copy of it on the mix's thread.
  // DefineSound (whole-scan 0) and the internal code 1022 (whole-scan 1).
  void defineSound(SParser& reader, bool wholeScan);
  // A StartSound tag with id -1 (the id and a SOUNDINFO read), else a start
  // from script: the start seconds and the loops instead of a SOUNDINFO.
  void startSound(SParser& reader, ScriptSoundObject* scriptSound, int32_t id, double startSeconds,
                  int32_t loops);
  void startSound2(SParser& reader);
  void soundStreamHead();
  // The first SoundStreamBlock reached while playing starts the stream channel.
  void soundStreamBlock();
  // The stream channel's callback: one frame of sound a call (1), or 0 while
  // the stream waits; when the loaded data ran out, 1 once the whole movie is there.
  int32_t pullStreamBlock(CSoundChannel& channel);
  void stopStreamSound();
  // Network stream audio through the timeline's one stream audio player.
  int32_t feedStreamSound(const StreamAudioMessage* message, StreamAudioSource* source);

  // One tag: 2 at the End already, 1 waiting (incomplete tag or unresolved
  // imports), -1 corrupt header (quit requested), else loadState (0, or -5
  // once the player's quit request is set).
  int32_t dispatchMovieTag();
  // Dispatches while the current frame is below `frames` and the last result was 0.
  int32_t dispatchToFrame(int32_t frames);

  void placeObject();
  void placeObject2(bool isPlaceObject2);
  void removeObject(bool withCharacterId);
  void showFrame();
  void runFrameAbcTags();
  void enableDebugger2();

  // The per-frame step (frames to advance, a step asked by script).
  int32_t doFrame(int32_t frames, bool step);
  int32_t seekFrame(int32_t frame, bool exact);
  void gotoFrameAndStop(int32_t frame);
  void play(bool rewindAtEnd);
  void stopPlaying();
  // Frame index of the label (searched from frame `firstFrame`), or -1.
  int32_t findLabelFrame(const char* name, int32_t firstFrame, bool caseSensitive);
  // Calls visit(frame, text) for each FrameLabel tag of the timeline in tag
  // order, frame being the number of ShowFrames before it, until a visit
  // answers false. A tag that cannot be read ends the walk and asks the
  // player to quit (false); otherwise true.
  bool visitFrameLabels(const std::function<bool(int32_t frame, const char* text)>& visit);
  // The placement's clip actions for the event (a key press: of the key
  // code) are queued first, on the target list or the player's; 1 when
  // they queued something or the event went on to the script side, else 0.
  int32_t dispatchClipEvent(uint32_t event, int32_t keyCode = 0, ActionList* target = nullptr);

  // How far the reader may read: the received bytes of a movie, else availableLength.
  int32_t readableLength() const;
  bool isOwnTimeline() const;

  // Back to the start of the timeline: no frame, no label, no End.
  void resetTimeline();
  SoundState* soundState();
  const SoundState* existingSoundState() const { return m_soundState.get(); }
  bool streamChannelRunning() const { return m_soundState && m_soundState->streamChannel; }
  void dropSoundState();

  ScriptPlayer* movie() const { return m_movie; }
  // The movie the timeline plays; with `create`, a timeline without a
  // classic object gets one.
  void setMovie(ScriptPlayer* movie, bool create);
  // The window the timeline shows in; a new non-null window with `create`
  // gives a timeline without a classic object its object.
  coreplayer::Window* window() const { return m_window; }
  void setWindow(coreplayer::Window* window, bool create);
  const MovieSeams& seams() const { return m_seams; }
  // The timeline's classic object (null until the classic layer makes it);
  // the timeline holds one count on it and roots it, so the object and its
  // variables live as long as the timeline, whatever else refers to it.
  gc::RCObject* scriptObject() const { return m_scriptObject; }
  void setScriptObject(gc::RCObject* object, ScriptThreadObjectLink* link);
  // The clip events the classic object has handlers for; 0 without one.
  uint32_t scriptHandlerMask() const { return m_scriptObjectLink ? m_scriptObjectLink->clipEventMask() : 0; }
  // The object is going first: the slot forgets it without counting.
  void forgetScriptObject() {
    m_scriptObject = nullptr;
    m_scriptObjectLink = nullptr;
  }

  int16_t loadState = 0;
  // Atomic: the mix's thread takes kSoundRestarted and kMp3SeekPending as it
  // pulls the timeline's stream blocks while the main thread plays, seeks
  // and stops the timeline.
  std::atomic<uint32_t> flags = kLoop | kPlaying | kPlayingCopy | kSoundRestarted;
  int32_t depth = 0;
  int32_t frameCount = 0;
  int32_t currentFrame = -1;
  int32_t startPosition = 0;    // where the tags of the timeline begin
  bool atEnd = false;           // the End flag
  int32_t availableLength = 0;  // a sprite's readable bytes
  int32_t fileBase = 0;         // where the timeline's bytes start in the file
  int32_t firstAbcTag = -1;     // the frame's first byte-code tag, -1 none
  uint32_t eventsSent = 0;
  const char* labelText = nullptr;         // the last FrameLabel read
  ScriptThread* parentTimeline = nullptr;  // children get the goto skip of version 9
  std::vector<ScriptThread*> childTimelines;
  ScriptPlayer* secondMovie = nullptr;  // the timeline's second movie reference
  IntegerMap abcTagsRun{0};
  std::unique_ptr<SceneLabelData> sceneLabels;  // none when the movie named no scene
  // The clip actions of a classic sprite's placement (its behaviour list);
  // none when it was placed without them.
  std::unique_ptr<ClipActionList> behaviorList;
  // The classic layer's cached target paths with '.' and with '/' (empty: not made yet).
  std::string classicDotPath;
  std::string classicSlashPath;
  // The weak handle through which timeline reference lists name the
  // timeline (ThreadRefList.h); made by the first entry, let go here.
  ScriptThreadHandle* threadHandle = nullptr;
  // The id of the stream audio list the timeline is attached to (0: none);
  // the list's entry zeroes it when it lets the timeline go.
  int32_t streamAudioSource = 0;
  // Whether network stream audio reached the timeline's player.
  bool playsStreamAudio() const { return m_streamAudio != nullptr; }

 protected:
  void dispatchFrameTag(int32_t code);
  // Starts an event sound of the character with the SOUNDINFO (or the script's start and loops).
  void startSoundChannel(CharacterDefinition* sound, const SoundInfo* soundInfo,
                         ScriptSoundObject* scriptSound, double startSeconds, int32_t loops);
  // One SoundStreamBlock read by the pull callback.
  bool takeStreamBlock(SParser& reader, CSoundChannel& channel);
  // Reads the id (error flag when the tag ends first) and makes its record of
  // the kind; null when the id is already defined or could not be read.
  CharacterDefinition* beginDefinition(int32_t kind, int32_t code);
  // The rest of the tag from the reading position becomes the record's tag data.
  void takeRestOfTag(CharacterDefinition* record);
  // A RECT; the error flag when it ends past the tag end.
  void readRectInTag(SRECT* target);
  void setSkipOnceBelow();
  // An exact seek replaying the frames up to `last` jumps over those that a
  // kept state stands for (after a rewind with `rebuilt`); the dispatcher's
  // result (0 also when there was nothing to jump).
  int32_t skipKeptFrames(int32_t last, bool rebuilt);
  int32_t landOnKeptState(int32_t index, const TimelineKeptStates::TagPositions& tags);
  // The kept states that follow the tag the dispatcher is at, made at the
  // timeline's start; null when none records it.
  TimelineKeptStates* followTag(int32_t code);
  // The bytes the timeline's reader reads: its movie's buffer for the
  // movie's own timeline, the attached data for a sprite's.
  const uint8_t* tagBytes() const;

  ScriptPlayer* m_movie;
  coreplayer::Window* m_window = nullptr;
  MovieSeams m_seams;
  std::unique_ptr<SoundState> m_soundState;
  std::unique_ptr<StreamAudioPlayer> m_streamAudio;
  StreamAudioSource* m_streamAudioSource = nullptr;
  std::unique_ptr<TimelineKeptStates> m_keptStates;  // made by the first seek that replays from the start

 private:
  gc::RCObject* m_scriptObject = nullptr;
  // Over m_scriptObject, made with the first object. It lives in the
  // timeline's own memory: a timeline can outlast its heap at teardown,
  // when the collector has already let its roots go.
  std::optional<gc::GCRoot> m_scriptObjectRoot;
  ScriptThreadObjectLink* m_scriptObjectLink = nullptr;
};

// The NUL-terminated text at the reader's position when its NUL lies before
// the tag end, else null (a label cut by its tag end is no label).
const char* tagText(const SParser& reader, const uint8_t* buffer);

// The length of a tag stream up to and with the End tag's header (0 when
// the bytes end first or a header is bad; a bad one requests quit).
int32_t tagStreamLength(ScriptThread& timeline, const uint8_t* bytes, int32_t end);

}  // namespace player
