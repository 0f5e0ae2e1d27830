// ScriptThread: a timeline as the movie reader sees it, a reader over its
// movie's bytes (the SParser base) with its load state, frame counters and
// flags, and the small tag handlers that only note where data lies
// (ScriptLimits, CSMTextSettings, VideoFrame, DefineButtonSound and
// DefineButtonCxform, ExportAssets). Frame stepping comes with tag dispatch.
//
// Invariant: a handler is called with the reader at the tag's body and the
// tag end set; it reads nothing beyond the tag end and never fails loudly:
// ids that name no character of the right kind are ignored.
#pragma once

#include <cstdint>
#include <memory>

#include "player/movie/MovieSeams.h"
#include "player/movie/PlayerRecords.h"
#include "player/movie/SParser.h"
#include "player/movie/SortedWordMap.h"

namespace player {

class ScriptThread : public SParser {
 public:
  // Timeline flags the movie reader reads and sets.
  static constexpr uint32_t kNoLoadEvent = 0x8;  // the movie sends no classic load event
  static constexpr uint32_t kSkipOnce = 0x20;
  static constexpr uint32_t kUnloading = 0x200;
  static constexpr uint32_t kOwnDisplayObject = 0x800;

  ScriptThread(ScriptPlayer* movie, const MovieSeams& seams) : m_movie(movie), m_seams(seams) {}
  virtual ~ScriptThread() = default;
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;
  // Teardown and release of the memory.
  virtual void destroy() { delete this; }

  void handleScriptLimits();
  void handleTextSettings();
  void handleVideoFrame();
  void handleButtonExtra(int32_t flag);  // 0 DefineButtonSound, 1 DefineButtonCxform
  void exportAssets();

  // Back to the start of the timeline: no frame, no label, no End.
  void resetTimeline();
  SoundState* soundState();
  void dropSoundState() { m_soundState.reset(); }

  ScriptPlayer* movie() const { return m_movie; }
  const MovieSeams& seams() const { return m_seams; }

  int16_t loadState = 0;
  uint32_t flags = 0;
  int32_t depth = 0;
  int32_t frameCount = 0;
  int32_t currentFrame = -1;
  int32_t startPosition = 0;            // where the tags of the timeline begin
  bool atEnd = false;                   // the End flag
  ScriptPlayer* secondMovie = nullptr;  // the timeline's second movie reference
  IntegerMap abcTagsRun{0};

 protected:
  ScriptPlayer* m_movie;
  MovieSeams m_seams;
  std::unique_ptr<SoundState> m_soundState;
};

}  // namespace player
