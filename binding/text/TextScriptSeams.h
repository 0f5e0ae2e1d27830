// TextScriptSeams: what the text classes' natives ask of the classic layer
// and the movies. The text formats' records and the fields' engine keep
// classic 16-bit strings, made through the player's classic services (the
// player's own are its classic names: ClassicPlayerNames serves both
// roles); the renderer's player-wide settings are the root movie's. Tests
// that run without the classic layer or real movies give theirs.
//
// Invariant: main thread only; the services outlive every text format.
#pragma once

namespace classic {
class ClassicPlayerServices;
}
namespace cts {
class CoreServicesSlot;
}
namespace player {
class ScriptPlayer;
}

namespace velmora {

class PlayerAvmCore;

class TextScriptSeams {
 public:
  virtual ~TextScriptSeams() = default;
  virtual classic::ClassicPlayerServices* classicServices(PlayerAvmCore& core) = 0;
  virtual player::ScriptPlayer* playerWideMovie(PlayerAvmCore& core) = 0;
  // The layout core's services the text blocks compose with; null: none.
  virtual cts::CoreServicesSlot* textCoreServices(PlayerAvmCore&) { return nullptr; }
};

// The seams' services, else the player's classic names when they are the
// classic layer's; fatal without either (no text format can be made).
classic::ClassicPlayerServices& classicServicesOf(PlayerAvmCore* core);
// The movie of the player-wide renderer settings: the seams', else the
// player's root movie (null before it has one).
player::ScriptPlayer* playerWideMovieOf(PlayerAvmCore* core);

}  // namespace velmora
