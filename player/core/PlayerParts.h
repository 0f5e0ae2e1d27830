// PlayerParts: the one record of the player's parts, built once by the
// player (CorePlayer::parts()) from a constructed player. The script core,
// the binding and the classic layer reach the player through it and the
// part headers it names, never through CorePlayer.h: pointer input and
// drags, the stage settings, the display properties, the frame clock, the
// movies, the intervals, the windows, the menus, the listener lists, the
// sound activity, the profiler and the settings records, and the
// services' parts (the requests, the file references' dialogs, the load
// streams, the security contexts).
//
// Invariant: every reference is the player's own part and stays valid for
// the player's life.
#pragma once

#include <span>

#include "player/util/NameAtom.h"

class CorePlayer;

namespace coreplayer {
class WindowPlatform;
}

namespace gc {
class GC;
}

namespace platform {
class PlatformCriticalSection;
}

namespace player {

class CrossDomainCache;
class DisplayProperties;
class EmbeddingSettings;
class FrameClock;
class KeyInput;
class ListedPlayer;
class ListenerLists;
class OwnLoadStreams;
class PlayerDisplayLists;
class PlayerClassicNames;
class PlayerFileDialogs;
class PlayerIntervals;
class PlayerMenus;
class PlayerMovies;
class PlayerPlatform;
class PlayerProfiler;
class PlayerRequests;
class PlayerRunControl;
class PlayerSecurity;
class PlayerVersion;
class PlayerCapabilities;
class CurrentWindow;
class PointerInput;
class Profiler;
class RenderSettings;
class RequestsPlatform;
class ScriptRunState;
class SecurityContextTable;
class SoundActivity;
class StageSettings;
class ZVGlobals;
struct PlayerState;

struct PlayerParts {
  // Made by the player once it is constructed (CorePlayer::parts()).
  explicit PlayerParts(CorePlayer& player);

  // The player as the security scopes and records name it, and as the
  // message queue lists it: work that outlives a script call (a socket, a
  // worker, a lookup) checks through listed that the player lives.
  CorePlayer& player;
  ListedPlayer& listed;
  // The platform that holds the player: the host commands and the
  // device's capabilities.
  PlayerPlatform& platform;
  gc::GC* gc;
  // The running player's state (the root movie, the main display list,
  // the security contexts) and its version question for the geometry.
  const PlayerState& state;
  const PlayerVersion& version;
  ZVGlobals* globals;
  // The player as the security layer sees it (the root movie's context,
  // the settings manager, URL resolution for a requester) and its table
  // of contexts.
  PlayerSecurity& security;
  SecurityContextTable& securityContexts;
  PlayerRequests& requests;
  // What the requests ask of the player: the navigation prefixes among it.
  RequestsPlatform& requestsPlatform;
  EmbeddingSettings& embedding;
  OwnLoadStreams& loadStreams;
  PlayerFileDialogs& fileDialogs;
  // The player's capabilities and server string, and its current window.
  PlayerCapabilities& capabilities;
  CurrentWindow& currentWindow;
  // Pointer input with the drags and the context-menu record, key input,
  // the render settings (colour correction, redraw regions, the update
  // after an event), the stage's mouse and multitouch settings, the
  // display properties, the running script's state, the run control
  // (pause, resume, a movie's stop, the memory abort), the frame clock,
  // the display lists seam (each list's stage view and layout), the
  // movies seam and the classic names seam.
  PointerInput& pointer;
  KeyInput& keys;
  RenderSettings& render;
  StageSettings& stage;
  DisplayProperties& displayProperties;
  ScriptRunState& scriptRun;
  PlayerRunControl& runControl;
  FrameClock& clock;
  PlayerDisplayLists& displays;
  PlayerMovies& movies;
  PlayerClassicNames& classicNames;
  // The interned names of the clip events, by event bit.
  std::span<const NameAtom> clipEventNames;
  // The intervals, the screens and windows, the factory of the platform
  // menus, the "activate" and "deactivate" listener lists, the sound
  // activity, the profiler's records and seam, the cache of the signed
  // libraries and the player's lock (interval creation runs under it).
  PlayerIntervals& intervals;
  coreplayer::WindowPlatform& windows;
  PlayerMenus& menus;
  ListenerLists& listeners;
  SoundActivity& soundActivity;
  Profiler& profiler;
  PlayerProfiler& profilerSeam;
  CrossDomainCache& crossDomainCache;
  platform::PlatformCriticalSection& lock;
};

}  // namespace player
