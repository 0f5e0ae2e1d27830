// The dictionary operations that every definition handler uses (create and
// free), and the handlers of shapes, morph shapes, buttons, sprites, video
// streams and the small definition tags: binary data, scaling grids, scenes
// and frame labels, DebugID, FreeCharacter, DoInitAction and SetTabIndex.
//
// Invariant: a handler reads nothing past its tag end. Ids, counts and flag
// bytes are bounded reads that set the reader's error flag when the tag ends
// first (the dispatcher turns it into the quit request); a record keeps a
// window onto its tag's bytes, which the kind's reader parses later.
#include <algorithm>
#include <cstring>

#include "player/display/ButtonRecords.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

namespace {

constexpr uint16_t kReleasedId = 65523;
constexpr uint32_t kInitActionsQueued = 0x1;
constexpr uint8_t kVideoSmoothing = 0x1;

}  // namespace

CharacterDefinition* ScriptPlayer::createCharacter(uint16_t id) {
  SoundMixLock lock(m_seams.sound);
  for (CharacterDefinition* record = m_dictionary[id & 0x7f]; record; record = record->nextInBucket) {
    if (record->id == id) return nullptr;
  }
  CharacterDefinition* record = CharacterDefinition::create();
  record->init(this, id, kShapeCharacter, 0);
  addCharacter(record);
  return record;
}

void ScriptPlayer::freeCharacter(uint16_t id, bool force) {
  SoundMixLock lock(m_seams.sound);
  CharacterDefinition** link = &m_dictionary[id & 0x7f];
  while (CharacterDefinition* record = *link) {
    if (record->id != id) {
      link = &record->nextInBucket;
      continue;
    }
    *link = record->nextInBucket;
    if (record->kind == kFontCharacter) forgetFont(*this, record);
    if (!force && characterInUse(record)) {
      record->id = kReleasedId;
      record->nextInBucket = m_dictionary[kReleasedChain];
      m_dictionary[kReleasedChain] = record;
    } else {
      CharacterDefinition::destroy(record, nullptr);
    }
  }
  // What the small handlers noted of the old record does not carry over to a redefinition.
  m_tagData.erase(id);
}

bool ScriptPlayer::characterInUse(const CharacterDefinition* record) {
  // A bound script class and the export table hold the record itself: an
  // import placeholder of another movie may point at what the table names.
  if (record->flags & CharacterDefinition::kClassBound) return true;
  struct Search {
    const CharacterDefinition* record;
    bool found;
  } search{record, false};
  m_exportTable.forEachEntry(
      [](uintptr_t, uintptr_t value, void* user) {
        auto* s = static_cast<Search*>(user);
        s->found = reinterpret_cast<const CharacterDefinition*>(value) == s->record;
        return !s->found;
      },
      &search);
  return search.found || (m_seams.display && m_seams.display->displayTreeUsesCharacter(this, record));
}

void ScriptPlayer::setDebugId(const uint8_t* bytes, int32_t count) {
  std::memcpy(m_debugId, bytes, static_cast<size_t>(std::clamp(count, 0, 16)));
}

CharacterDefinition* ScriptThread::beginDefinition(int32_t kind, int32_t code) {
  if (!needInTag(2)) return nullptr;
  CharacterDefinition* record = m_movie->createCharacter(getWord());
  if (!record) return nullptr;
  record->kind = kind;
  record->tagCode = static_cast<uint16_t>(code);
  return record;
}

void ScriptThread::takeRestOfTag(CharacterDefinition* record) {
  record->data = m_movie->buffer() + position();
  record->dataLength = std::max(0, tagEnd() - position());
}

void ScriptThread::readRectInTag(SRECT* target) {
  readRect(target);
  if (position() > tagEnd()) setError();
}

void ScriptThread::defineShape(int32_t code) {
  CharacterDefinition* record = beginDefinition(kShapeCharacter, code);
  if (!record) return;
  readRectInTag(&record->bounds);
  record->edgeBounds = record->bounds;
  if (code == kDefineShape4Tag) {
    readRectInTag(&record->edgeBounds);
    if (needInTag(1)) record->kindData.shape.shapeFlags = getByte();
  }
  takeRestOfTag(record);
}

void ScriptThread::defineMorphShape(int32_t code) {
  CharacterDefinition* record = beginDefinition(kMorphShapeCharacter, code);
  if (!record) return;
  MorphPart& morph = record->kindData.morph;
  readRectInTag(&record->bounds);
  readRectInTag(&morph.endBounds);
  morph.startBounds = record->bounds;
  record->edgeBounds = record->bounds;
  morph.startEdgeBounds = record->bounds;
  morph.endEdgeBounds = morph.endBounds;
  if (code == kDefineMorphShape2Tag) {
    readRectInTag(&record->edgeBounds);
    readRectInTag(&morph.endEdgeBounds);
    morph.startEdgeBounds = record->edgeBounds;
    if (needInTag(1)) morph.strokeFlags = getByte();
  }
  takeRestOfTag(record);
}

void ScriptThread::defineButton(int32_t code) {
  CharacterDefinition* record = beginDefinition(kButtonCharacter, code);
  if (!record) return;
  if (code == kDefineButton2Tag && needInTag(1)) record->kindData.button.buttonFlags = getByte();
  takeRestOfTag(record);
  record->fileOffset = position() + fileBase;
}

void ScriptThread::defineSprite() {
  CharacterDefinition* record = beginDefinition(kSpriteCharacter, 0);
  if (!record) return;
  if (needInTag(2)) record->kindData.sprite.frameCount = getWord();
  takeRestOfTag(record);
  record->kindData.sprite.streamLength = record->dataLength;
  record->fileOffset = position() + fileBase;
}

void ScriptThread::defineVideoStream() {
  CharacterDefinition* record = beginDefinition(kVideoCharacter, 0);
  if (!record) return;
  if (!needInTag(8)) return;
  VideoPart& video = record->kindData.video;
  video.frameCount = getWord();
  const int32_t width = getWord(), height = getWord();
  video.shownFrame = 0xFFFF;
  video.videoFlags = getByte() & ~kVideoSmoothing;
  video.codec = getByte();
  record->bounds = {0, width * 20, 0, height * 20};
  record->edgeBounds = record->bounds;
  // The frames are stored as their VideoFrame tags arrive (storeVideoFrame).
}

void ScriptThread::defineBinaryData() {
  CharacterDefinition* record = beginDefinition(kBinaryDataCharacter, 0);
  if (!record || !needInTag(4)) return;
  setPosition(position() + 4);  // reserved
  takeRestOfTag(record);
}

void ScriptThread::defineScalingGrid() {
  const uint16_t id = needInTag(2) ? getWord() : 0;
  CharacterDefinition* record = m_movie->findCharacter(id);
  if (!record) return;
  record->scaleGrid = m_movie->buffer() + position();
  record->scaleGridLength = std::max(0, tagEnd() - position());
}

namespace {

// An EncodedU32 count that the rest of the tag can hold, else -1 (the quit request).
int64_t readSceneCount(ScriptThread& timeline) {
  const int64_t count = static_cast<int32_t>(timeline.readEncodedU32());
  if (count < 0 || count > timeline.tagEnd() - timeline.position()) return -1;
  return count;
}

// A NUL-terminated name inside the tag, or null.
const char* readSceneName(ScriptThread& timeline) {
  const char* text = tagText(timeline, timeline.movie()->buffer());
  if (text) timeline.setPosition(timeline.position() + static_cast<int32_t>(std::strlen(text)) + 1);
  return text;
}

}  // namespace

void ScriptThread::defineSceneAndFrameLabelData() {
  if (!m_movie->isActionScript3) return;
  auto data = std::make_unique<SceneLabelData>();
  // Scenes, then labels: a count, then (EncodedU32, name) entries, all inside the tag.
  auto readEntries = [this](auto add) {
    const int64_t count = readSceneCount(*this);
    if (count < 0) return false;
    for (int64_t i = 0; i < count; ++i) {
      const uint32_t value = readEncodedU32();
      const char* name = readSceneName(*this);
      if (!name || position() > tagEnd()) return false;
      add(value, name);
    }
    return true;
  };
  const bool complete = readEntries([&](uint32_t offset, const char* name) {
                          data->scenes.push_back({offset, name, 0});
                        }) &&
                        readEntries([&](uint32_t frame, const char* name) {
                          data->labels.push_back({frame, name});
                        });
  // Each scene runs to the next one's offset; the last to the timeline's end.
  for (size_t i = 0; i < data->scenes.size(); ++i) {
    const int64_t next = i + 1 < data->scenes.size() ? data->scenes[i + 1].frameOffset : frameCount;
    data->scenes[i].frameCount = static_cast<int32_t>(next - data->scenes[i].frameOffset);
  }
  if (!complete && m_seams.player) m_seams.player->setQuitRequest();
  sceneLabels = data->scenes.empty() ? nullptr : std::move(data);
}

void ScriptThread::freeCharacterTag() {
  if (needInTag(2)) m_movie->freeCharacter(getWord(), false);
}

void ScriptThread::debugId() {
  const int32_t count = std::clamp(tagEnd() - position(), 0, 16);
  m_movie->setDebugId(m_movie->buffer() + position(), count);
  setPosition(position() + count);
}

void ScriptThread::doInitAction() {
  if (!needInTag(2)) return;
  CharacterDefinition* sprite = m_movie->findCharacter(getWord());
  if (!sprite || sprite->kind != kSpriteCharacter || !m_seams.player) return;
  if (sprite->kindData.sprite.spriteFlags & kInitActionsQueued) return;
  if (m_seams.code)
    m_seams.code->queueInitAction(this, m_movie->buffer() + position(), position() + fileBase);
  sprite->kindData.sprite.spriteFlags |= kInitActionsQueued;
}

// Tag 85: a loaded image's bitmap placed on the timeline in a record of its own.
void ScriptThread::placeBitmapTag() {
  if (!needInTag(2)) return;
  CharacterDefinition* bitmap = m_movie->findCharacter(getWord());
  if (!bitmap || bitmap->kind != kBitmapCharacter || !needInTag(2)) return;
  const int32_t placeDepth = getWord();
  CharacterDefinition* placed = CharacterDefinition::create();
  placed->init(m_movie, kImageByClassId, kBitmapObjectCharacter, 0);
  placed->flags |= CharacterDefinition::kPrivate;
  placed->kindData.bitmapSource = new BitmapReferencePart(bitmap);
  readRectInTag(&placed->bounds);
  placed->edgeBounds = placed->bounds;
  if (hasError() || !m_seams.display || !m_seams.display->placeBitmap(this, placed, bitmap, placeDepth)) {
    CharacterDefinition::destroy(placed, nullptr);
  }
}

void ScriptThread::setTabIndex() {
  if (!needInTag(4)) return;
  const int32_t depthValue = getWord(), index = getWord();
  if (m_seams.display) m_seams.display->setTabIndex(this, depthValue, index);
}

}  // namespace player
