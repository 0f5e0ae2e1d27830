// The font definition tags and the font lookup by name. DefineFont,
// DefineFont2/3 and DefineFont4 make font characters (kind 3) and enter them
// in the movie's font-name tables; DefineFontInfo(2) and DefineFontAlignZones
// add to a font already defined. Outlines, advances and codes stay in the
// movie's bytes for the text code; the handlers keep where they lie, the
// glyph bounds, the kerning pairs and the alignment zones.
//
// Invariant: a handler is called as the dispatcher calls it (the reader at
// the tag body, the tag end set) and reads nothing beyond the tag end; a
// structural fault (short name, offsets outside the tag, a code table beyond
// the data, kerning or zone data running out) requests the player's quit and
// leaves what was stored before it, except that failed zones disable their
// font. The first font entered under a key stays.
#pragma once

#include <cstdint>

namespace player {

class ScriptThread;
class ScriptPlayer;
struct CharacterDefinition;

// Style bits of a font key; the key's first character is 32 plus them.
inline constexpr uint32_t kFontRegular = 0, kFontBold = 1, kFontItalic = 2, kFontBoldItalic = 3;
// DefineFontInfo fonts: small text; DefineFont2/3 fonts: the shift-JIS flag.
inline constexpr uint32_t kFontSmallText = 0x40;

// A new record of the kind for the tag being handled, entered in the
// movie's dictionary; none when the id is taken (the tag is then ignored).
CharacterDefinition* defineTagCharacter(ScriptThread& timeline, uint16_t id, int32_t kind);
// Drops every font-name entry that names the font (it is being freed).
void forgetFont(ScriptPlayer& movie, const CharacterDefinition* font);
// True when `count` more bytes of the tag lie from the reader's position.
bool tagHasBytes(const ScriptThread& timeline, int64_t count);
void requestQuit(ScriptThread& timeline);

void defineFont(ScriptThread& timeline);            // DefineFont (10)
void defineFontInfo(ScriptThread& timeline);        // DefineFontInfo (13), DefineFontInfo2 (62)
void defineFont2(ScriptThread& timeline);           // DefineFont2 (48), DefineFont3 (75)
void defineFont4(ScriptThread& timeline);           // DefineFont4 (91)
void defineFontAlignZones(ScriptThread& timeline);  // DefineFontAlignZones (73)

// The name and style at the reader, then the font entered in the font-name
// table under its key; false (quit requested, nothing entered) when the tag
// ends first.
bool readFontName(ScriptThread& timeline, CharacterDefinition* font);

// The font character for a name (UTF-8) and style bits: from the DefineFont4
// table or the other; with fallback, movies of version 9 and later try the
// other styles, the movies they import from and the core's font classes.
CharacterDefinition* findFontCharacter(ScriptPlayer* movie, const char* name, uint32_t style, bool font4,
                                       bool fallback);
// One object's two movies asked in turn, with fallback.
CharacterDefinition* findFontCharacter(ScriptPlayer* first, ScriptPlayer* second, const char* name,
                                       uint32_t style, bool font4);

}  // namespace player
