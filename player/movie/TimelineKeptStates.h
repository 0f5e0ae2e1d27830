// TimelineKeptStates: what a timeline's tags did to its display list, kept
// every fourth frame as a timeline that seeks plays them in order, so that
// an exact seek need not dispatch every frame before its target.
//
// A kept state of frame f names, for each depth, the tags that a replay
// from the first frame must still dispatch to leave that depth as the
// replay would (the placement, then for each field group the last move
// that set it), and the last background colour, stream head and frame
// label tags; everything else the skipped frames hold is a tag that does
// nothing on a second pass (definitions, sounds while seeking, byte code
// already handed over). A backward seek dispatches that subsequence into
// the rebuild and goes on after frame f; a forward seek over frames that
// only move objects dispatches the moves of the last of them that set each
// field. Dispatching a subsequence of the same tags in their order leaves
// each field with the value of its last setter, as the whole run does.
//
// Invariant: states are recorded only while the dispatcher reads the tags
// one after the other from the timeline's start (or from a kept state it
// landed on); any other tag, a jump, a placement into a taken depth or an
// unreported display tag ends the recording, and nothing past it is kept.
// A removal of an object whose replay might run script or take an instance
// name (anything but a classic movie's shapes, morph shapes and static
// texts) and a move that changes the character, filters or bitmap caching
// end the states a backward seek may use; frames holding placements,
// removals or such moves are dispatched by forward seeks, never jumped.
#pragma once

#include <cstdint>
#include <vector>

namespace player {

class TimelineKeptStates {
 public:
  // The tags a kept state has the dispatcher replay, in stream order.
  using TagPositions = std::vector<int32_t>;

  explicit TimelineKeptStates(bool actionScript3) : m_actionScript3(actionScript3) {}

  // The dispatcher is at the timeline's first tag, frame -1.
  void atStart(int32_t startPosition);
  // The dispatcher dispatches the tag at `start`, then ends it at `end`,
  // with the frame counter after the tag; ShowFrame ends a frame. The notes
  // below count only between the two, while the recording runs.
  void beginTag(int32_t start, int32_t code);
  void endTag(int32_t end, int32_t currentFrame);
  // What the open tag did to the display list: a placement (the character
  // kind), a move (the placement flags), a removal.
  void placed(int32_t depth, int32_t kind);
  void moved(int32_t depth, uint32_t placeFlags);
  void removed(int32_t depth);
  // A frame label's tag (its text is read again when replayed).
  void labelled() { lastWins(kLabel); }

  // A rebuild replaying the frames up to `last`: the kept state it may
  // start from (-1: none), and the tags that stand for the frames up to it;
  // the recording is suspended until `landed`.
  int32_t rebuildStateFor(int32_t last) const;
  void rebuildTags(int32_t index, TagPositions* tags);
  // A seek from frame `current` replaying the frames up to `last`: the
  // kept state past `current` it may jump to (-1: none), after dispatching
  // the frames through `dispatchThrough` itself (the last frame before it
  // that places or removes).
  struct Forward {
    int32_t index = -1;
    int32_t dispatchThrough = -1;
  };
  Forward forwardStateFor(int32_t current, int32_t last) const;
  // The moves that stand for the frames after `current` up to the kept
  // state, the reader at `position`; false (nothing suspended) when the
  // reader is not where frame current + 1 begins or a frame between places
  // or removes.
  bool moveTags(int32_t index, int32_t current, int32_t position, TagPositions* tags);
  int32_t keptFrame(int32_t index) const { return m_kept[size_t(index)].frame; }
  int32_t resumePosition(int32_t index) const { return m_kept[size_t(index)].resumePosition; }
  // The dispatcher stands after the kept state's frame (-1: the jump failed
  // part way; nothing is recorded until the next start).
  void landed(int32_t index);

 private:
  enum Field : int32_t { kMatrix, kColorTransform, kRatio, kBlendMode, kFieldCount };
  enum LastWins : int32_t { kBackground, kStreamHead, kLabel, kLastWinsCount };
  // A depth as the replay leaves it: the tag that placed its object (-1: a
  // depth only moved, no object of the replay) and the last setter of each field.
  struct Depth {
    int32_t depth;
    int32_t place = -1;
    int32_t fields[kFieldCount] = {-1, -1, -1, -1};
    int32_t kind = 0;
  };
  struct Model {
    std::vector<Depth> depths;  // sorted by depth
    int32_t lastWins[kLastWinsCount] = {-1, -1, -1};
    bool rebuildable = true;
  };
  struct Kept {
    int32_t frame;
    int32_t resumePosition;
    Model model;
  };
  enum class Mode { kOff, kIdle, kRecording, kSuspended };

  Depth& depthEntry(int32_t depth);
  void lastWins(LastWins which) {
    if (m_tagOpen) m_model.lastWins[which] = m_tagStart;
  }
  void stop() { m_mode = Mode::kOff; }
  // The index of the last kept state at or before `frame` (-1: none).
  int32_t keptAtOrBefore(int32_t frame) const;
  bool quiet(int32_t kind) const;
  void addTags(const Model& model, int32_t from, bool placements, TagPositions* tags);
  void startRecordingAt(const Kept& kept);

  const bool m_actionScript3;
  Mode m_mode = Mode::kOff;
  bool m_complete = false;  // a tag ended the recording for good: no later state can be kept
  Model m_model;
  int32_t m_next = 0;        // where the next tag must start for the recording to go on
  int32_t m_frameStart = 0;  // where the frame being recorded began
  bool m_frameStructural = false;
  int32_t m_tagStart = 0;
  int32_t m_tagCode = 0;
  bool m_tagOpen = false;
  bool m_tagDisplay = false;  // a display tag, which must report what it did
  bool m_tagNoted = false;
  // Per recorded frame: where its tags begin and how many frames up to it
  // placed or removed (a forward jump replays only moves).
  std::vector<int32_t> m_frameStarts;
  std::vector<int32_t> m_structuralThrough;
  std::vector<Kept> m_kept;      // frames 0, kStride, 2 * kStride, ...
  size_t m_rebuildableKept = 0;  // the first ones, which a rebuild may use
  size_t m_keptEntries = 0;
};

}  // namespace player
