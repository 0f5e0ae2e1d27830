// PlayerParts: the parts of the player that its own services on the
// script side use (the request host, the file references with their
// manager and dialogs, the media manager, the media streams' downloads),
// taken from the player once. A service is given the player and keeps
// this record, so its file reaches each part through the part's own
// header, without the player's.
//
// Invariant: every reference is the player's own part and stays valid for
// the player's life; the record is made only from a constructed player.
#pragma once

class CorePlayer;

namespace gc {
class GC;
}

namespace player {

class EmbeddingSettings;
class ListedPlayer;
class OwnLoadStreams;
class PlayerFileDialogs;
class PlayerRequests;
class RequestsPlatform;
class SecurityContextTable;
class ZVGlobals;
struct PlayerState;

struct PlayerParts {
  // Implicit: a service made from the player keeps its parts.
  PlayerParts(CorePlayer& player);

  // The player as the security scopes and records name it, and as the
  // message queue lists it.
  CorePlayer& player;
  ListedPlayer& listed;
  gc::GC* gc;
  const PlayerState& state;
  ZVGlobals* globals;
  SecurityContextTable& securityContexts;
  PlayerRequests& requests;
  // What the requests ask of the player: URL resolution for a requester,
  // the navigation prefixes, the host page.
  RequestsPlatform& requestsPlatform;
  EmbeddingSettings& embedding;
  OwnLoadStreams& loadStreams;
  PlayerFileDialogs& fileDialogs;
};

}  // namespace player
