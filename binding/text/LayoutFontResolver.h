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
// its font character (the movie's), which outlives the lines made from it.
#pragma once

#include <string_view>

namespace cts {
class CoreServices;
struct FontDescriptionRecord;
struct ZVS_FCM_Font_;
}  // namespace cts

namespace velmora {

class PlayerToplevel;

// The embedded fonts are those of the movie whose code runs (none without
// running code). A null description gives the fallback font; null only when
// the services have none either.
cts::ZVS_FCM_Font_* resolveLayoutFont(cts::CoreServices& services, PlayerToplevel* toplevel,
                                      const cts::FontDescriptionRecord* description);

// One entry of a comma-separated name list with blanks and tabs trimmed.
std::u16string_view trimmedFontName(std::u16string_view name);

}  // namespace velmora
