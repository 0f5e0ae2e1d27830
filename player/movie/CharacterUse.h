// Whether a display tree still draws a character record. An object draws
// the record it shows, the record its own record draws through (the library
// bitmap of a placed bitmap's reference), and whatever the fills it built
// hold: a bitmap fill of a shape, a morph shape, a stroke or a glyph holds
// the bitmap character's core. FreeCharacter keeps a record that is drawn
// on the movie's released list, where it lives until the movie is cleared.
//
// Invariant: only what an object holds now counts. A character that a
// record names by id is looked up again when the object next builds its
// edges, so once the id is freed the new build draws as if it was never
// defined, and nothing is left pointing at the freed record.
#pragma once

namespace player {

class SObject;
struct CharacterDefinition;

// True when the object or one of its descendants draws the record.
bool displayTreeUsesCharacter(const SObject* object, const CharacterDefinition* record);

}  // namespace player
