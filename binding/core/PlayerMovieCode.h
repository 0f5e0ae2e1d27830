// PlayerMovieCode: the script side of a movie as the movie reader calls it
// (MovieCodeSeam): each byte-code block of a frame, each symbol-class pair
// and the initialisers that wait for the end of the frame's code tags go
// to the player's core, made on the first need. What the core must know
// of a movie (its security context and domain, URL and root node) comes
// from MovieSites, which the player's movie handling implements.
#pragma once

#include <cstdint>

#include "binding/core/PlayerAvmCore.h"
#include "player/movie/MovieServices.h"
#include "textfields/CffFontEngine.h"

namespace velmora {

class MovieSites {
 public:
  virtual ~MovieSites() = default;
  // The movie's site, valid for the call; null: the movie runs no script.
  virtual MovieScriptSite* siteOf(player::ScriptPlayer* movie) = 0;
};

class PlayerMovieCode final : public player::MovieCodeSeam {
 public:
  // A stored block's stub: four zero bytes, then the 20-byte digest that
  // names the compiled block.
  static constexpr size_t kStubLength = 24;
  static constexpr size_t kDigestOffset = 4;

  PlayerMovieCode(PlayerScriptCoreHost& host, MovieSites& sites) : m_host(&host), m_sites(sites) {}
  // For a movie made before its player: the code reaches no core (every
  // call does nothing) until setHost names the player's core host.
  explicit PlayerMovieCode(MovieSites& sites) : m_sites(sites) {}
  void setHost(PlayerScriptCoreHost* host) { m_host = host; }

  // The digest lies at the end of the stub, inside the movie's bytes.
  void handOverBlock(player::ScriptPlayer* movie, const uint8_t* digest20, bool execute) override;
  void bindClass(player::ScriptPlayer* movie, uint16_t id, player::CharacterDefinition* character,
                 const char* className) override;
  void runPending(player::ScriptPlayer* movie) override;
  // The character bound to the named class (or to its nearest bound base);
  // null when none is, or the name does not resolve.
  player::CharacterDefinition* characterForClass(player::ScriptPlayer* movie, const char* className) override;
  // A name that no script of the movie's domain defines, or that names no
  // class, finds none quietly; a script error while it resolves (its
  // defining script failing as it first runs) is reported as uncaught, under
  // the movie's security context, and finds none.
  player::CharacterDefinition* characterForPlacedClass(player::ScriptPlayer* movie,
                                                       const char* className) override;
  // The font character of the font that the movie's top level registered
  // under the key ("name style"), in its DefineFont4 list or the other.
  player::CharacterDefinition* fontForClass(player::ScriptPlayer* movie, const char* key,
                                            bool font4) override;
  // The DefineFont4 font engine, once the code reaches a core. It lives as
  // long as this seam, so the fonts of a movie that outlives its core
  // still release through it.
  player::FontEngine* textEngineFonts(player::ScriptPlayer* movie) override;
  // The DefineFont4 font engine itself (the services' fallback font record
  // draws through it).
  text::CffFontEngine& fontEngine() { return m_fonts; }

 private:
  // What find answers of the movie's top level, run under an exception
  // frame (a script exception gives none, reported as uncaught when
  // report); none without a core.
  template <class Find>
  player::CharacterDefinition* findInToplevel(player::ScriptPlayer* movie, bool report, Find&& find);

  PlayerScriptCoreHost* m_host = nullptr;
  MovieSites& m_sites;
  text::CffFontEngine m_fonts;
};

}  // namespace velmora
