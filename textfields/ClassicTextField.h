// The classic TextField object (classic native id 104): a classic object of
// kind 2 belonging to a text field's timeline, whose display object holds
// the field's RichEdit. One handler serves its constructor, its thirty
// properties (getter 2i + 1, setter 2i + 2), the methods 100 to 107, the
// creation of a field in a clip (200), the device font list (201) and the
// rendering settings 300 to 307 and the filters (308, 309).
//
// Invariant: the handler raises nothing; a receiver that is not a TextField
// object with a live field, a failed precondition or an unlisted index
// leaves the call's result undefined and the field as it was.
#pragma once

#include <cstdint>

namespace classic {
struct ClassicDisplay;
struct ClassicNativeCall;
}  // namespace classic
namespace player {
struct CharacterDefinition;
class ScriptPlayer;
class ScriptThread;
class SObject;
}  // namespace player

namespace text {

class ClassicTextSide;

inline constexpr int32_t kClassicTextFieldNative = 104;
// Script-made fields sit this far above the depth the script names.
inline constexpr int32_t kScriptFieldDepthBase = 16384;
// The reserved edit-text character of script-made and measuring fields.
inline constexpr uint16_t kScriptFieldCharacter = 65529;

void classicTextFieldNative(classic::ClassicNativeCall& call, ClassicTextSide& side);

// Method 200: a new field in the clip `this` (name, depth, x, y, width,
// height); version 8 and above answer its timeline's handle.
void createClassicTextField(classic::ClassicNativeCall& call, ClassicTextSide& side);

// The reserved edit-text character of the movie, made (empty) on first use;
// null without a movie or when the id holds something else it cannot take.
player::CharacterDefinition* scriptFieldCharacter(player::ScriptPlayer* movie);
// A field of that character placed by script in the parent at the depth
// (whatever stood there removed first), named, with the parent's clip
// depth when asked; the movie of the character is the timeline's (its
// root's below version 7). Null when it could not be placed.
player::SObject* placeScriptField(const classic::ClassicDisplay& display, player::ScriptThread* timeline,
                                  player::SObject* parent, int32_t depth, uintptr_t name,
                                  bool parentClipDepth);

}  // namespace text
