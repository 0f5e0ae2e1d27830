// PolicyFileManager: the player's keeper of cross-domain policy files, one
// per player, held inside CorePlayer as a member. It answers whether a
// requester may read a URL (send request headers to it, open a socket to a
// host and port): it finds the files that speak for the target, makes and
// loads the missing ones (the host's master file, files named by script),
// parks requests on files still loading, applies the meta-policies and
// completes every request with its verdict.
//
// Invariants: the manager owns every file of its list and every socket
// request; a parked request belongs to the file it waits on and leaves it
// exactly once (completion, a new check, or the file's destructor). Files
// leave the list only by purgeStaleFailures, the stale-address purge and
// clear, and never while the manager walks its list. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gc {
class GC;
}

namespace net {
class HttpHeaders;
class NetworkDetector;
class PlatformSocketAddress;
}  // namespace net

namespace player {

class FrameClock;
class PlayerRequests;
class PlayerSecurity;
class PolicyFile;
class SecurityCallbackData;
class SecurityContext;
class ZVGlobals;
struct PolicyFileManager;

// The port of a host's master socket policy file (the manager's setting
// may name another).
inline constexpr int32_t kMasterSocketPort = 843;

// A policy file named by script for a socket host and port.
struct SocketPolicyRequest {
  std::string m_url;  // "xmlsocket://" host ':' port
  std::string m_host;
  int32_t m_port = 0;
  SocketPolicyRequest* m_pNext = nullptr;
};

// How files are fetched. The player's own fetcher queues a URL file as a
// policy-file URL request of the player, whose loader ends in
// onPolicyFileLoaded; it has no socket fetch, so socket files fail at once.
class PolicyFileFetcher {
 public:
  virtual ~PolicyFileFetcher() = default;
  virtual void fetchUrlFile(PolicyFileManager& manager, PolicyFile& file);
  // Starts the socket fetch of a file (setting its m_pSocket); false when
  // none can start, and the file then fails.
  virtual bool startSocketFetch(PolicyFileManager&, PolicyFile&) { return false; }
  // The connect time-out: the fetch fails as on a socket error.
  virtual void failSocketFetch(PolicyFileManager&, PolicyFile&) {}
  // The file goes while its socket still refers to it: the socket lets go.
  virtual void detachSocket(PolicyFile& file);
};

// Where the log's messages go besides the player's log, for a host that
// shows them elsewhere.
class PolicyFileLogSink {
 public:
  virtual ~PolicyFileLogSink() = default;
  virtual void policyMessage(int32_t level, int32_t id, const std::vector<std::string>& arguments) = 0;
};

struct PolicyFileManager {
  PolicyFileManager() = default;
  ~PolicyFileManager();
  PolicyFileManager(const PolicyFileManager&) = delete;
  PolicyFileManager& operator=(const PolicyFileManager&) = delete;

  // Decides the request now, or parks it on a file and decides it again
  // once that file is settled. A check-only (synchronous) request that
  // would have to wait gets the result word 3 and is neither completed nor
  // parked.
  void checkRequest(SecurityCallbackData* request);
  // Script names a policy file (URL or xmlsocket URL).
  void loadPolicyFile(const char* url, SecurityContext* requester);
  // The end of an HTTP-type file's load; headers null when the platform
  // gave none.
  void onPolicyFileLoaded(const char* requestedUrl, const char* finalUrl, bool success, const char* text,
                          const net::HttpHeaders* headers);
  // Once per frame: starts loads (at most 2 socket fetches at a time),
  // applies the socket time-out and answers loaded socket files.
  void process();
  // Deletes every file in state 2 whose failure lies 10 s or more back.
  void purgeStaleFailures();
  // Checks each request parked on the file again, first parked first.
  void dispatchWaiting(PolicyFile* file);
  // The verdict on a settled file, then its requests and its dependents.
  void settle(PolicyFile* file);
  // The host's socket file on port 843 (made when missing; null when the
  // host has no domain).
  PolicyFile* findOrCreateMasterSocketPolicy(const std::string& host, SecurityCallbackData* request);
  void createRequestedSocketPolicies(const std::string& host, SecurityCallbackData* request,
                                     PolicyFile* master);
  // A socket file's connection is up, to the target address: the file and
  // its waiting requests take the address, the domain is asked again when
  // its host moved, and a second file reaching the same host text, port
  // and address becomes a duplicate.
  void socketConnected(PolicyFile* file, const net::PlatformSocketAddress& target);
  // The end of a socket file's fetch: the answer (NUL-terminated) or none,
  // with the file's fail reason (1 too big, 2 not a policy file).
  void socketPolicyDone(PolicyFile* file, bool hasAnswer, const char* answer);
  // Puts a new file at the head of the list.
  void add(PolicyFile* file);
  // Deletes every file and socket request.
  void clear();
  void log(int32_t level, int32_t id, std::initializer_list<const char*> arguments);

  // 127.0.0.1 or an address of this device.
  bool isLocalAddress(const net::PlatformSocketAddress& address) const;
  void detachSocket(PolicyFile* file);
  PolicyFileFetcher& fetcher() { return m_pFetcher ? *m_pFetcher : m_ownFetcher; }
  // The millisecond clock masked to 31 bits.
  int32_t now() const;

  // The player the files serve, set once when it is made (null: a manager
  // on its own, which decides nothing by policy, fetches nothing and logs
  // only to its sink): its security words and table, its requests (the
  // fetcher's queue), its frame clock, its globals (the policy-file log
  // setting), its localized log line and its collector, in which the
  // policy files are rooted.
  using LogLine =
      std::function<void(int32_t level, int32_t id, bool toFile, const char*, const char*, const char*)>;
  PlayerSecurity* m_pPlayer = nullptr;
  PlayerRequests* m_pRequests = nullptr;
  FrameClock* m_pClock = nullptr;
  ZVGlobals* m_pGlobals = nullptr;
  LogLine m_logLine;
  gc::GC* m_gc = nullptr;
  // Head of the player's singly linked list of cross-domain policy files.
  PolicyFile* m_pFirstPolicy = nullptr;
  // Head of the pending socket policy-file requests.
  SocketPolicyRequest* m_pFirstSocketRequest = nullptr;
  int32_t m_netConnectionsOutstanding = 0;
  // The port of every host's master socket file; a setting so that tests
  // can serve one on a high port.
  int32_t m_masterSocketPort = kMasterSocketPort;
  bool m_bHeaderAbsenceLogged = false;
  // The host's fetcher, log sink and network detector (null: the
  // player's own fetcher, its log only, only 127.0.0.1 counts as local).
  PolicyFileFetcher* m_pFetcher = nullptr;
  PolicyFileLogSink* m_pLogSink = nullptr;
  net::NetworkDetector* m_pNetworkDetector = nullptr;

 private:
  void park(PolicyFile* file, SecurityCallbackData* request);
  void refuse(SecurityCallbackData* request, bool loadedFileRefused);
  void refuseSocket(SecurityCallbackData* request, bool loadedFileRefused, const std::string& requesterDomain,
                    const std::string& host);
  void deleteFile(PolicyFile* file);
  void failFile(PolicyFile* file);
  bool shuttingDown() const;

  PolicyFileFetcher m_ownFetcher;
  // Set while the list is walked: deletions wait for the next check.
  int32_t m_walkDepth = 0;
};

}  // namespace player
