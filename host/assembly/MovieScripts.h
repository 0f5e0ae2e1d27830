// The script side of the assembled player: the root movie's script
// site and the movie's code seam (binding/core's PlayerMovieCode),
// which hands the movie's byte-code blocks, symbol-class pairs and waiting
// initialisers to the player's script core. The movie is made before its
// player, and so before the player's script core: the code reaches the
// core from attach on, and no longer after detach.
//
// Invariant: only the root movie runs script; a call for any other movie,
// or one made while no player is attached, does nothing.
#pragma once

#include <string>

#include "binding/core/PlayerMovieCode.h"

namespace player {
class SObject;
class ScriptPlayer;
class SecurityContext;
class SpriteTimelines;
}  // namespace player

namespace host {

// The root movie as the core sees it: its one security context, that
// context's exact security domain, and the stage root, which carries the
// root timeline and so the movie's document class.
class RootMovieSite final : public velmora::MovieScriptSite {
 public:
  player::ScriptPlayer* movie() override { return rootMovie; }
  player::SecurityContext* securityContext() override { return context; }
  const void* securityDomain() override;
  bool domainMayHaveStage() override { return true; }
  std::string url() override;
  // The root movie's node now: a root loaded into level 0 has a new one.
  player::SObject* rootNode() override;

  player::ScriptPlayer* rootMovie = nullptr;
  player::SecurityContext* context = nullptr;
  const player::SpriteTimelines* timelines = nullptr;
};

class MovieScripts final : public velmora::MovieSites {
 public:
  // The seam the movie is made with.
  player::MovieCodeSeam* codeSeam() { return &m_code; }
  RootMovieSite& site() { return m_site; }
  // From the making of the player's script core host to the player's end.
  void attach(velmora::PlayerScriptCoreHost& scripts) { m_code.setHost(&scripts); }
  void detach() { m_code.setHost(nullptr); }
  // The movie's DefineFont4 font engine.
  text::CffFontEngine& fontEngine() { return m_code.fontEngine(); }

  velmora::MovieScriptSite* siteOf(player::ScriptPlayer* movie) override;

 private:
  RootMovieSite m_site;
  velmora::PlayerMovieCode m_code{*this};
};

}  // namespace host
