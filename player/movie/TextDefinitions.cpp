// DefineText, DefineText2 and DefineEditText: the character with its bounds
// and the body after them.
#include "player/movie/TextDefinitions.h"

#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

namespace {

constexpr uint8_t kUseOutlines = 0x01;

// The record with its bounds (also the edge bounds) and the bytes after
// them as tag data; none for a taken id or a tag too short for id and bounds.
CharacterDefinition* defineTextCharacter(ScriptThread& timeline, int32_t kind) {
  if (!tagHasBytes(timeline, 2)) {
    timeline.setError();
    return nullptr;
  }
  CharacterDefinition* text = defineTagCharacter(timeline, timeline.getWord(), kind);
  if (!text) return nullptr;
  timeline.readRect(&text->bounds);
  if (timeline.position() > timeline.tagEnd()) {
    // A cut RECT: what was read past the tag end is no bounds, and no body follows.
    timeline.setError();
    timeline.setPosition(timeline.tagEnd());
    rectSetEmpty(&text->bounds);
    text->edgeBounds = text->bounds;
    text->dataLength = 0;
    return text;
  }
  text->edgeBounds = text->bounds;
  text->data = timeline.movie()->buffer() + timeline.position();
  text->dataLength = timeline.tagEnd() - timeline.position();
  return text;
}

}  // namespace

void defineText(ScriptThread& timeline) { defineTextCharacter(timeline, kStaticTextCharacter); }

void defineEditText(ScriptThread& timeline) {
  if (!defineTextCharacter(timeline, kEditTextCharacter)) return;
  if (!tagHasBytes(timeline, 2)) return timeline.setError();
  timeline.getByte();
  const uint8_t flags2 = timeline.getByte();
  if (!(flags2 & kUseOutlines) && timeline.seams().display)
    timeline.seams().display->setDeviceFontMark(&timeline);
}

}  // namespace player
