// Font descriptions to layout-core fonts (see the header).
#include "binding/text/LayoutFontResolver.h"

#include <algorithm>
#include <string>

#include "base/UnicodeUtils.h"
#include "binding/core/PlayerToplevel.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/layout/FormatRecords.h"
#include "text/engine/services/CoreServices.h"
#include "textfields/CffFontEngine.h"

namespace velmora {

namespace {

// The first call, with no output buffer, only measures; the second converts into a string of
// exactly that length. An empty name, a failed measurement or a second count that differs from the
// first gives an empty string.
std::string utf8Of(std::u16string_view units) {
  const int32_t count = int32_t(units.size());
  const int32_t length = base::utf16ToUtf8(units.data(), count, nullptr, 0, true);
  if (length <= 0) return {};
  std::string out(size_t(length), '\0');
  if (base::utf16ToUtf8(units.data(), count, reinterpret_cast<uint8_t*>(out.data()), length, true) != length)
    return {};
  return out;
}

// Null means this one name gave no font, so the caller moves on to its next name.
cts::ZVS_FCM_Font_* fontOfName(cts::CoreServices& services, PlayerToplevel* toplevel,
                               const cts::FontDescriptionRecord& description, std::u16string_view name) {
  if (description.isEmbeddedCFF) {
    PlayerCodeContext* running = toplevel ? toplevel->currentCodeContext() : nullptr;
    player::ScriptPlayer* movie = running ? running->movie : nullptr;
    if (!movie) return nullptr;
    // The exact style: a description that isFontCompatible accepts is the
    // one whose font the lines use.
    const uint32_t style = uint32_t(description.isBold ? player::kFontBold : 0) |
                           uint32_t(description.isItalic ? player::kFontItalic : 0);
    // The embedded lookup takes a terminated string, while name is a view into the middle of a
    // list, so it is copied as UTF-8 first.
    const std::string utf8 = utf8Of(name);
    return text::fontCharacterLayoutFont(
        player::findFontCharacter(movie, utf8.c_str(), style, /*font4=*/true, /*fallback=*/false));
  }
  if (!services.fontCache) return nullptr;
  // The status stays local: a failed cache lookup shows up here just as a null font, and the next
  // name is tried.
  cts::Status status = 0;
  const cts::FontName key{name.data(), uint32_t(name.size()), description.isBold != 0,
                          description.isItalic != 0};
  return cts::getDeviceFont(status, services.fontCache, key);
}

}  // namespace

// The result is a view into the caller's characters, valid as long as they are. A name made of
// blanks alone comes back empty.
std::u16string_view trimmedFontName(std::u16string_view name) {
  while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
  return name;
}

cts::ZVS_FCM_Font_* resolveLayoutFont(cts::CoreServices& services, PlayerToplevel* toplevel,
                                      const cts::FontDescriptionRecord* description) {
  if (description) {
    // For "Foo, Bar" the first comma is at 3, so "Foo" is tried; four units are then dropped and "
    // Bar" is trimmed to "Bar". Without a comma, substr takes the whole rest and the loop ends
    // after that name.
    std::u16string_view names = description->fontName;
    for (;;) {
      const size_t comma = names.find(u',');
      const std::u16string_view name = trimmedFontName(names.substr(0, comma));
      // In "Foo,,Bar" the second entry is empty, so Bar is not tried and the fallback font is
      // returned.
      if (name.empty()) break;
      if (cts::ZVS_FCM_Font_* font = fontOfName(services, toplevel, *description, name)) return font;
      if (comma == std::u16string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
  }
  return cts::CoreServices::fallbackFont(&services);
}

player::ScriptPlayer* embeddedFontMovie(cts::ZVS_FCM_Font_* font) {
  auto* character = font ? static_cast<player::CharacterDefinition*>(cts::FCM_GetClientData(font)) : nullptr;
  return character ? character->movie : nullptr;
}

// The search keeps one entry per movie, so several fonts of one movie enter the holder once, and
// leaveAll matches that with one removeFontUser.
void FontMovieWatch::watch(player::MovieFontUser* holder, cts::ZVS_FCM_Font_* font) {
  player::ScriptPlayer* movie = embeddedFontMovie(font);
  if (!movie || std::find(m_movies.begin(), m_movies.end(), movie) != m_movies.end()) return;
  m_movies.push_back(movie);
  movie->addFontUser(holder);
}

// Drops the pointer without calling the movie, so a later leaveAll no longer touches it.
void FontMovieWatch::forget(player::ScriptPlayer* movie) {
  m_movies.erase(std::remove(m_movies.begin(), m_movies.end(), movie), m_movies.end());
}

// Clearing the list makes a second call do nothing.
void FontMovieWatch::leaveAll(player::MovieFontUser* holder) {
  for (player::ScriptPlayer* movie : m_movies) movie->removeFontUser(holder);
  m_movies.clear();
}

}  // namespace velmora
