// The recording of kept timeline states and the tag subsequences a seek
// dispatches in place of whole frames (see TimelineKeptStates.h).
#include "player/movie/TimelineKeptStates.h"

#include <algorithm>
#include <span>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"

namespace player {

namespace {

// One kept state every few frames: a seek dispatches at most this many
// frames beyond the tags a state stands for.
constexpr int32_t kStride = 4;
// Depth entries kept over all states of one timeline; past it no more are kept.
constexpr size_t kMaxKeptEntries = size_t{1} << 17;

enum class TagRole { kOther, kNoEffectWhenReplayed, kDisplay, kShowFrame, kBackground, kStreamHead };

// Tags that do nothing when a seek replays them a second time (frames
// before the target run with the seeking flag): definitions find their id
// taken, the first button sound or colour transform, the JPEG tables and
// queued init actions stay, sounds do not start while seeking, actions and
// metadata are not the dispatcher's, the scene table is read again the
// same, and frame labels are kept apart.
constexpr int32_t kNoEffectWhenReplayed[] = {
    2,  22,   32, 83, 46, 84,      // shapes, morph shapes
    6,  20,   21, 35, 36, 90,      // bitmaps
    7,  34,   39, 60, 87,          // buttons, sprites, videos, binary data
    10, 48,   75, 91, 11, 33, 37,  // fonts, texts
    14, 1022, 8,  17, 23, 59,      // sounds, first-one-wins tags
    12, 15,   19, 89,              // actions, sound starts and blocks
    24, 43,   64, 69, 77, 86};     // protection, labels, attributes, metadata, scenes
// Byte-code tags of a script movie were handed over once and are skipped after.
constexpr int32_t kByteCodeTags[] = {72, 76, 82};

bool listed(std::span<const int32_t> codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TagRole roleOf(int32_t code, bool actionScript3) {
  switch (code) {
    case 1:
      return TagRole::kShowFrame;
    case 4:
    case 5:
    case 26:
    case 28:
    case 70:
      return TagRole::kDisplay;
    case 9:
      return TagRole::kBackground;
    case 18:
    case 45:
      return TagRole::kStreamHead;
    default:
      break;
  }
  if (listed(kNoEffectWhenReplayed, code) || (actionScript3 && listed(kByteCodeTags, code)))
    return TagRole::kNoEffectWhenReplayed;
  return TagRole::kOther;
}

}  // namespace

bool TimelineKeptStates::quiet(int32_t kind) const {
  // A classic movie names no shape and runs nothing when one goes.
  return !m_actionScript3 &&
         (kind == kShapeCharacter || kind == kMorphShapeCharacter || kind == kStaticTextCharacter);
}

void TimelineKeptStates::atStart(int32_t startPosition) {
  if (m_mode == Mode::kSuspended) return;
  if (!m_kept.empty() || m_complete) {
    m_mode = Mode::kIdle;
    return;
  }
  m_model = Model();
  m_frameStarts.clear();
  m_structuralThrough.clear();
  m_next = m_frameStart = startPosition;
  m_frameStructural = false;
  m_mode = Mode::kRecording;
}

void TimelineKeptStates::startRecordingAt(const Kept& kept) {
  m_model = kept.model;
  m_frameStarts.resize(size_t(kept.frame) + 1);
  m_structuralThrough.resize(size_t(kept.frame) + 1);
  m_next = m_frameStart = kept.resumePosition;
  m_frameStructural = false;
  m_mode = Mode::kRecording;
}

void TimelineKeptStates::beginTag(int32_t start, int32_t code) {
  // A tag dispatched while another is open (script run by a placement seeks
  // the timeline) leaves the open one unrecorded: follow neither.
  if (m_tagOpen) {
    m_tagOpen = false;
    stop();
  }
  m_tagStart = start;
  m_tagCode = code;
  m_tagOpen = false;
  if (m_mode == Mode::kRecording && start != m_next) stop();
  if (m_mode != Mode::kRecording) return;
  const TagRole role = roleOf(code, m_actionScript3);
  switch (role) {
    case TagRole::kOther:
      m_complete = true;
      stop();
      return;
    case TagRole::kBackground:
      m_model.lastWins[kBackground] = start;
      break;
    case TagRole::kStreamHead:
      m_model.lastWins[kStreamHead] = start;
      break;
    default:
      break;
  }
  m_tagOpen = true;
  m_tagDisplay = role == TagRole::kDisplay;
  m_tagNoted = false;
}

void TimelineKeptStates::endTag(int32_t end, int32_t currentFrame) {
  if (m_mode == Mode::kIdle) {
    if (m_tagCode == 1 && !m_complete && !m_kept.empty() && m_kept.back().frame == currentFrame &&
        m_kept.back().resumePosition == end)
      startRecordingAt(m_kept.back());
    return;
  }
  if (!m_tagOpen) return;
  m_tagOpen = false;
  if (m_tagDisplay && !m_tagNoted) {
    m_complete = true;
    stop();
    return;
  }
  m_next = end;
  if (m_tagCode != 1) return;
  if (currentFrame != int32_t(m_frameStarts.size())) {
    stop();
    return;
  }
  const int32_t structuralBefore = m_structuralThrough.empty() ? 0 : m_structuralThrough.back();
  m_frameStarts.push_back(m_frameStart);
  m_structuralThrough.push_back(structuralBefore + (m_frameStructural ? 1 : 0));
  m_frameStart = end;
  m_frameStructural = false;
  if (currentFrame % kStride != 0 || size_t(currentFrame / kStride) != m_kept.size()) return;
  if (m_keptEntries + m_model.depths.size() + 1 > kMaxKeptEntries) {
    m_complete = true;
    stop();
    return;
  }
  m_keptEntries += m_model.depths.size() + 1;
  m_kept.push_back({currentFrame, end, m_model});
  if (m_model.rebuildable && m_rebuildableKept + 1 == m_kept.size()) ++m_rebuildableKept;
}

TimelineKeptStates::Depth& TimelineKeptStates::depthEntry(int32_t depth) {
  auto at = std::lower_bound(m_model.depths.begin(), m_model.depths.end(), depth,
                             [](const Depth& d, int32_t value) { return d.depth < value; });
  if (at == m_model.depths.end() || at->depth != depth) at = m_model.depths.insert(at, Depth{depth});
  return *at;
}

void TimelineKeptStates::placed(int32_t depth, int32_t kind) {
  if (!m_tagOpen) return;
  m_tagNoted = true;
  m_frameStructural = true;
  Depth& entry = depthEntry(depth);
  if (entry.place >= 0) {
    // Whether the replay places a second object there depends on the movie
    // version of the character; such a timeline keeps no later state.
    m_tagOpen = false;
    m_complete = true;
    stop();
    return;
  }
  entry = Depth{depth};
  entry.place = m_tagStart;
  entry.kind = kind;
}

void TimelineKeptStates::moved(int32_t depth, uint32_t placeFlags) {
  if (!m_tagOpen) return;
  m_tagNoted = true;
  constexpr uint32_t kClassName = 0x800;
  if (placeFlags & (kPlaceHasCharacter | kPlaceHasFilterList | kPlaceHasCacheAsBitmap | kClassName)) {
    // Their effect depends on the object's earlier state, not on the last setter alone.
    m_frameStructural = true;
    m_model.rebuildable = false;
  }
  Depth& entry = depthEntry(depth);
  static constexpr uint32_t kFieldFlags[kFieldCount] = {kPlaceHasMatrix, kPlaceHasColorTransform,
                                                        kPlaceHasRatio, kPlaceHasBlendMode};
  for (int32_t field = 0; field < kFieldCount; ++field) {
    if (placeFlags & kFieldFlags[field]) entry.fields[field] = m_tagStart;
  }
}

void TimelineKeptStates::removed(int32_t depth) {
  if (!m_tagOpen) return;
  m_tagNoted = true;
  m_frameStructural = true;
  auto at = std::lower_bound(m_model.depths.begin(), m_model.depths.end(), depth,
                             [](const Depth& d, int32_t value) { return d.depth < value; });
  if (at == m_model.depths.end() || at->depth != depth) return;
  if (at->place >= 0 && !quiet(at->kind)) m_model.rebuildable = false;
  m_model.depths.erase(at);
}

int32_t TimelineKeptStates::keptAtOrBefore(int32_t frame) const {
  if (frame < 0 || m_kept.empty()) return -1;
  return std::min(frame / kStride, int32_t(m_kept.size()) - 1);
}

void TimelineKeptStates::addTags(const Model& model, int32_t from, bool placements, TagPositions* tags) {
  for (const Depth& entry : model.depths) {
    if (placements) {
      if (entry.place < 0) continue;  // the replay has no object there
      tags->push_back(entry.place);
    }
    for (int32_t at : entry.fields) {
      if (at >= from) tags->push_back(at);
    }
  }
  for (int32_t at : model.lastWins) {
    if (at >= from) tags->push_back(at);
  }
  std::sort(tags->begin(), tags->end());
  tags->erase(std::unique(tags->begin(), tags->end()), tags->end());
  m_mode = Mode::kSuspended;
}

int32_t TimelineKeptStates::rebuildStateFor(int32_t last) const {
  return std::min(keptAtOrBefore(last), int32_t(m_rebuildableKept) - 1);
}

void TimelineKeptStates::rebuildTags(int32_t index, TagPositions* tags) {
  tags->clear();
  addTags(m_kept[size_t(index)].model, 0, true, tags);
}

TimelineKeptStates::Forward TimelineKeptStates::forwardStateFor(int32_t current, int32_t last) const {
  const int32_t index = keptAtOrBefore(last);
  if (index < 0 || current < -1) return {};
  const int32_t frame = m_kept[size_t(index)].frame;
  if (frame <= current) return {};
  // The last frame up to the kept one that places or removes: the
  // dispatcher runs the frames through it, the jump covers the rest.
  const int32_t before = current >= 0 ? m_structuralThrough[size_t(current)] : 0;
  const int32_t through = m_structuralThrough[size_t(frame)];
  if (through == before) return {index, current};
  const auto first = m_structuralThrough.begin() + (current + 1);
  const int32_t lastStructural =
      int32_t(std::lower_bound(first, m_structuralThrough.begin() + frame + 1, through) -
              m_structuralThrough.begin());
  if (lastStructural >= frame) return {};
  return {index, lastStructural};
}

bool TimelineKeptStates::moveTags(int32_t index, int32_t current, int32_t position, TagPositions* tags) {
  tags->clear();
  const Kept& kept = m_kept[size_t(index)];
  if (current >= kept.frame || current < -1 || m_frameStarts[size_t(current + 1)] != position) return false;
  const int32_t before = current >= 0 ? m_structuralThrough[size_t(current)] : 0;
  if (m_structuralThrough[size_t(kept.frame)] != before) return false;
  addTags(kept.model, position, false, tags);
  return true;
}

void TimelineKeptStates::landed(int32_t index) {
  m_mode = Mode::kIdle;
  if (index < 0) {
    m_mode = Mode::kOff;
    return;
  }
  if (!m_complete && size_t(index) + 1 == m_kept.size()) startRecordingAt(m_kept[size_t(index)]);
}

}  // namespace player
