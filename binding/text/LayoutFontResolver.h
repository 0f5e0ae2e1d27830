// The one rule that turns a font description into a layout-core font, used
// by line creation (each element's font and the block's baseline font) and
// by ElementFormat.getFontMetrics: the description's comma-separated names
// in order, blanks trimmed, an empty entry ending the list; an
// "embeddedCFF" description looks each name up among the movie's DefineFont4
// fonts of the running movie with its exact style, a "device" one in the layout core's font
// cache by name, weight and posture. The first name that yields a font
// wins; otherwise the core's fallback font.
//
// Invariant: the caller holds the core lock. An embedded font stays owned by
// its font character, which its movie frees with its dictionary: whatever
// keeps the font past the call (a block's creation data, a line's program)
// watches the movie through a FontMovieWatch and drops the font when told.
#pragma once

#include <string_view>
#include <vector>

namespace cts {
class CoreServices;
struct FontDescriptionRecord;
struct ZVS_FCM_Font_;
}  // namespace cts

namespace player {
class MovieFontUser;
class ScriptPlayer;
}  // namespace player

namespace velmora {

class PlayerToplevel;

// The embedded fonts are those of the movie whose code runs (none without
// running code). A null description gives the fallback font; null only when
// the services have none either.
cts::ZVS_FCM_Font_* resolveLayoutFont(cts::CoreServices& services, PlayerToplevel* toplevel,
                                      const cts::FontDescriptionRecord* description);

// One entry of a comma-separated name list with blanks and tabs trimmed.
std::u16string_view trimmedFontName(std::u16string_view name);

// The movie whose font character a layout font belongs to: a font's client
// data is always a player font record (an embedded font's character, the
// fallback font's record made outside any movie) or null (device fonts).
player::ScriptPlayer* embeddedFontMovie(cts::ZVS_FCM_Font_* font);

// The movies a holder of layout fonts is entered with as a font user, each
// once. The holder leaves them all before it goes; a movie that told the
// holder is forgotten (it forgot the holder already).
class FontMovieWatch {
 public:
  // Enters the holder with the movie of the font, when it has one.
  void watch(player::MovieFontUser* holder, cts::ZVS_FCM_Font_* font);
  void forget(player::ScriptPlayer* movie);
  void leaveAll(player::MovieFontUser* holder);

 private:
  std::vector<player::ScriptPlayer*> m_movies;
};

}  // namespace velmora
