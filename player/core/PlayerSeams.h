// PlayerSeams: the services the player object calls but does not own: the clock, the
// movies and their timelines, the display lists, the interval timers, the
// sound mix, media connections, the network, the script core, the classic
// layer's names, the settings, the profiler and the render timing. Each is
// a small interface held by one player (CorePlayer::Seams); each has a header of
// its own (PlayerClock.h … PlayerScriptEvents.h) whose base class is the
// null implementation, so a player without a service behaves
// as if the service had nothing to do. The subsystems that provide a
// service derive from its interface and hand it to the platform player.
//
// Invariant: every call happens on the player's main thread, inside the
// player's heap entry and collector scope, except PlayerClock, which any
// thread may read.
#pragma once

namespace coreplayer {
class WindowPlatform;  // player/window
}  // namespace coreplayer

namespace player {

class PlayerClock;
class PlayerMovies;
class PlayerDisplayLists;
class PlayerIntervals;
class PlayerSoundMix;
class PlayerMediaConnections;
class PlayerNetwork;
class PlayerScriptCore;
class PlayerClassicNames;
class PlayerSettings;
class PlayerProfiler;
class PlayerRender;
class PlayerScriptEvents;
class PlayerDigests;
class PlayerMenus;  // PlatformMenus.h
class TimelineFrames;

// The services of one player; a null member stands for the null service.
struct PlayerSeams {
  PlayerClock* clock = nullptr;
  PlayerMovies* movies = nullptr;
  PlayerDisplayLists* displayLists = nullptr;
  PlayerIntervals* intervals = nullptr;
  PlayerSoundMix* soundMix = nullptr;
  PlayerMediaConnections* mediaConnections = nullptr;
  PlayerNetwork* network = nullptr;
  PlayerScriptCore* scriptCore = nullptr;
  PlayerClassicNames* classicNames = nullptr;
  PlayerSettings* settings = nullptr;
  PlayerProfiler* profiler = nullptr;
  PlayerRender* render = nullptr;
  PlayerScriptEvents* scriptEvents = nullptr;
  PlayerDigests* digests = nullptr;
  PlayerMenus* menus = nullptr;
  coreplayer::WindowPlatform* windows = nullptr;
  TimelineFrames* timelineFrames = nullptr;
};

}  // namespace player
