// PolicyFileSocket: the connection that fetches one socket policy file. It
// writes "<policy-file-request/>" and a NUL byte once connected and reads
// the answer until a NUL byte or the host's close, failing early on a
// beginning that is no policy file and on an answer over 20480 bytes.
// SocketPolicyFetcher is the player's policy-file fetcher for socket
// files, which makes these sockets on the player's asynchronous-call
// manager.
//
// Invariants: exactly one result reaches the manager per socket (m_bDone).
// The socket and its file refer to each other until either lets go
// (release, or the file's destructor through detach); a socket never
// deletes itself, it retires (closes) and the manager reaps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/sockets/PlatformSocket.h"
#include "player/core/PolicyFileManager.h"

namespace player {
class PolicyFile;
}

namespace net {

class PolicyFileSocket : public PlatformSocket {
 public:
  static constexpr size_t kMaxAnswerBytes = 20480;
  static constexpr size_t kGrowthStep = 1000;

  PolicyFileSocket(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                   player::PolicyFileManager& policies, player::PolicyFile& file,
                   HostResolver* resolver = nullptr);
  ~PolicyFileSocket() override;

  void onConnect(bool failed) override;
  void onClose() override;
  void onData(bool error, const uint8_t* bytes, int length) override;

  // The file goes first: the socket forgets it and retires.
  void detach();
  player::PolicyFile* policy() const { return m_pPolicy; }

 private:
  // Appends a chunk and its room for a terminating NUL; false (with the
  // fail reason set) when it would pass the cap or memory runs out.
  bool append(const uint8_t* bytes, size_t length);
  void fail();
  // Frees the answer and lets go of the file, reporting a still-loading
  // file's failure first.
  void release();
  void retire();

  player::PolicyFileManager* m_pManager;
  player::PolicyFile* m_pPolicy;
  bool m_bPrefixChecked = false;
  bool m_bError = false;
  bool m_bDone = false;
  std::unique_ptr<uint8_t[]> m_answer;
  size_t m_capacity = 0;
  size_t m_length = 0;
  bool m_bTerminated = false;
};

// Fetches socket files with PolicyFileSockets; URL files as the player's
// own fetcher does.
class SocketPolicyFetcher : public player::PolicyFileFetcher {
 public:
  SocketPolicyFetcher(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                      HostResolver* resolver = nullptr)
      : m_manager(manager), m_player(player), m_host(host), m_resolver(resolver) {}

  bool startSocketFetch(player::PolicyFileManager& policies, player::PolicyFile& file) override;
  void failSocketFetch(player::PolicyFileManager& policies, player::PolicyFile& file) override;
  void detachSocket(player::PolicyFile& file) override;

 private:
  player::ASyncManager& m_manager;
  player::ListedPlayer* m_player;
  SocketHost& m_host;
  HostResolver* m_resolver;
};

}  // namespace net
