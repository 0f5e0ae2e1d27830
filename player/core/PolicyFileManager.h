// PolicyFileManager: the player's record of cross-domain policy files, one
// per player, held inside CorePlayer as a member. The policy-file code owns
// both lists, the count and the flag; this record only gives them their
// start state.
//
// Invariant: a new player's record has no policy file, no pending socket
// request, a count of 0 and the flag clear; m_pCorePlayer is the owning
// player once its constructor has run.
#pragma once

#include <cstdint>

class CorePlayer;

namespace player {

class PolicyFile;
class SocketPolicyRequest;

struct PolicyFileManager {
  PolicyFileManager() = default;
  PolicyFileManager(const PolicyFileManager&) = delete;
  PolicyFileManager& operator=(const PolicyFileManager&) = delete;

  CorePlayer* m_pCorePlayer = nullptr;
  // Head of the player's singly linked list of cross-domain policy files.
  PolicyFile* m_pFirstPolicy = nullptr;
  // Head of the pending socket policy-file requests.
  SocketPolicyRequest* m_pFirstSocketRequest = nullptr;
  int32_t m_netConnectionsOutstanding = 0;
  bool m_bHeaderAbsenceLogged = false;
};

}  // namespace player
