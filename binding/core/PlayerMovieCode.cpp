// The movie reader's way into the core (see the header).
#include "binding/core/PlayerMovieCode.h"

#include "binding/core/PlayerToplevel.h"
#include "binding/core/RegisteredFontTable.h"
#include "binding/core/UncaughtErrorReport.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

void PlayerMovieCode::handOverBlock(player::ScriptPlayer* movie, const uint8_t* digest20, bool execute) {
  MovieScriptSite* site = m_host ? m_sites.siteOf(movie) : nullptr;
  if (!site || !digest20) return;
  m_host->core().handOffAbcBlock(digest20 - kDigestOffset, kStubLength, *site, execute);
}

void PlayerMovieCode::bindClass(player::ScriptPlayer* movie, uint16_t, player::CharacterDefinition* character,
                                const char* className) {
  MovieScriptSite* site = m_host ? m_sites.siteOf(movie) : nullptr;
  if (!site || !className) return;
  m_host->core().bindSymbolClass(*site, character, className);
}

void PlayerMovieCode::runPending(player::ScriptPlayer*) {
  if (PlayerAvmCore* core = m_host ? m_host->existingCore() : nullptr) core->runPendingInitialisers();
}

template <class Find>
player::CharacterDefinition* PlayerMovieCode::findInToplevel(player::ScriptPlayer* movie, bool report,
                                                             Find&& find) {
  PlayerAvmCore* core = m_host ? m_host->existingCore() : nullptr;
  PlayerToplevel* toplevel = core ? core->movieToplevel(movie) : nullptr;
  if (!toplevel) return nullptr;
  player::CharacterDefinition* found = nullptr;
  runProtected(
      core, [&] { found = find(*core, *toplevel); },
      [&](Exception* exception) {
        if (!report) return;
        MovieScriptSite* site = m_sites.siteOf(movie);
        reportUncaughtScriptError(core, exception, site ? site->securityContext() : nullptr, toplevel);
      });
  return found;
}

player::CharacterDefinition* PlayerMovieCode::characterForClass(player::ScriptPlayer* movie,
                                                                const char* className) {
  if (!className) return nullptr;
  return findInToplevel(movie, false, [&](PlayerAvmCore& core, PlayerToplevel& toplevel) {
    ClassClosure* classObject =
        toplevel.findClassByName(core.movieDomainEnv(movie), core.newStringFromUtf8Z(className));
    return toplevel.findInMovies(classObject->traits()->itraits, -1);
  });
}

player::CharacterDefinition* PlayerMovieCode::characterForPlacedClass(player::ScriptPlayer* movie,
                                                                      const char* className) {
  if (!className) return nullptr;
  return findInToplevel(
      movie, true, [&](PlayerAvmCore& core, PlayerToplevel& toplevel) -> player::CharacterDefinition* {
        ClassClosure* classObject =
            toplevel.findClassIfDefined(core.movieDomainEnv(movie), core.newStringFromUtf8Z(className));
        return classObject ? toplevel.findInMovies(classObject->traits()->itraits, -1) : nullptr;
      });
}

player::CharacterDefinition* PlayerMovieCode::fontForClass(player::ScriptPlayer* movie, const char* key,
                                                           bool font4) {
  if (!key) return nullptr;
  return findInToplevel(
      movie, false, [&](PlayerAvmCore&, PlayerToplevel& toplevel) -> player::CharacterDefinition* {
        auto* fonts = dynamic_cast<RegisteredFontTable*>(toplevel.getClassById(p::cls::Font));
        return fonts ? fonts->registeredFont(key, font4) : nullptr;
      });
}

player::FontEngine* PlayerMovieCode::textEngineFonts(player::ScriptPlayer*) {
  return m_host ? &m_fonts : nullptr;
}

}  // namespace velmora
