// The policy-file manager's operations: checking a request against the
// files that speak for its target, the per-frame pass that loads files,
// the end of a URL file's load with its redirect, header and meta-policy
// rules, and the verdict that puts a loaded file in force or refuses it.
#include "player/core/PolicyFileManager.h"

#include <strings.h>

#include <cstring>

#include "platform/sockets/NetworkDetector.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "player/url/HttpHeaders.h"
#include "player/url/UrlResolution.h"
#include "player/core/FrameClock.h"
#include "player/core/PlayerRequests.h"
#include "player/core/PolicyFile.h"
#include "player/core/UrlRequests.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"
#include "player/util/PlumoString.h"

namespace player {

namespace {

// A failed file stays listed for this long. Until then it still counts as tried, so requests for
// its URL are refused without another fetch.
constexpr int32_t kFailureWindowMs = 10000;
constexpr int32_t kSocketTimeoutMs = 3000;
constexpr int32_t kMaxSocketFetches = 2;
constexpr int32_t kHighPorts = 1024;

// These are the states without a verdict. A loaded socket file still counts, because its requests
// are answered by the next process() pass, and a request arriving in between has to join that
// queue.
bool isPending(const PolicyFile* file) {
  return file->m_state == kPolicyKnown || file->m_state == kPolicyLoading || file->m_state == kPolicyLoaded;
}

// Milliseconds from `then` to `now` on the 31-bit clock, across its wrap.
int32_t elapsed31(int32_t now, int32_t then) { return (now - then) & 0x7FFFFFFF; }

// loadPolicyFile stores URLs in this form and onPolicyFileLoaded converts the loader's URLs the
// same way, so that the text comparison between them can match. Null gives an empty string.
std::string canonical(const char* url) {
  PlumoString out;
  net::stripDefaultPort(url ? url : "", out);
  return out.c_str() ? out.c_str() : "";
}

bool sameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A redirected file answers to both its requested and its final address. The final one is empty
// until the load ends, hence the test before comparing.
bool namesUrl(const PolicyFile* file, const std::string& url) {
  return sameText(file->m_url, url) || (!file->m_finalUrl.empty() && sameText(file->m_finalUrl, url));
}

// A socket address record with another port.
net::PlatformSocketAddress withPort(const net::PlatformSocketAddress& address, int32_t port) {
  return net::PlatformSocketAddress::withPort(address, uint16_t(port));
}

}  // namespace

// Nothing ties the queued request to the file object. The end of the load finds the file again by
// its URL text, so m_url must not change while the load runs.
void PolicyFileFetcher::fetchUrlFile(PolicyFileManager& manager, PolicyFile& file) {
  PlayerSecurity* player = manager.m_pPlayer;
  PlayerRequests* requests = manager.m_pRequests;
  if (!player || !requests) return;
  auto* request = new URLRequest(*requests);
  request->setUrl(file.m_url.c_str());
  request->flags = kRequestPolicyFile;
  // The load runs under the player's own context, not under that of the script whose request
  // caused it.
  request->securityContext = player->securityContexts().getPlayerUIContext();
  requests->urlRequests().append(request);
}

// Only the file's pointer is dropped here, as the player's own fetcher opens no sockets.
void PolicyFileFetcher::detachSocket(PolicyFile& file) { file.m_pSocket = nullptr; }

PolicyFileManager::~PolicyFileManager() { clear(); }

bool PolicyFileManager::shuttingDown() const { return m_pPlayer && m_pPlayer->shuttingDown(); }

// Without a clock the time stays at 0, so neither the failure window nor the socket time-out ever
// runs out.
int32_t PolicyFileManager::now() const { return m_pClock ? m_pClock->milliseconds() & 0x7FFFFFFF : 0; }

// The sink gets every argument, while the player's log line takes exactly three, padded with empty
// strings. A null argument becomes an empty string for both. The sink is called first and does not
// depend on m_logLine being set.
void PolicyFileManager::log(int32_t level, int32_t id, std::initializer_list<const char*> arguments) {
  const char* a[3] = {"", "", ""};
  std::vector<std::string> texts;
  int n = 0;
  for (const char* argument : arguments) {
    texts.emplace_back(argument ? argument : "");
    if (n < 3) a[n++] = argument ? argument : "";
  }
  if (m_pLogSink) m_pLogSink->policyMessage(level, id, texts);
  if (!m_logLine) return;
  const bool toFile = m_pGlobals && m_pGlobals->policyFileLog;
  m_logLine(level, id, toFile, a[0], a[1], a[2]);
}

bool PolicyFileManager::isLocalAddress(const net::PlatformSocketAddress& address) const {
  if (address.family() == net::kFamilyIPv4) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address.sockaddrPointer());
    if (ntohl(in->sin_addr.s_addr) == 0x7F000001) return true;
  }
  return m_pNetworkDetector && address.isValid() && m_pNetworkDetector->isLocalAddress(&address);
}

void PolicyFileManager::detachSocket(PolicyFile* file) { fetcher().detachSocket(*file); }

// Adding at the head means that a walk already under way does not meet the new file. One created
// while process() runs therefore starts loading on the next pass.
void PolicyFileManager::add(PolicyFile* file) {
  file->m_pNext = m_pFirstPolicy;
  m_pFirstPolicy = file;
}

void PolicyFileManager::park(PolicyFile* file, SecurityCallbackData* request) {
  // The request may still carry a link from an earlier queue. Left in place, it would join that
  // queue's tail to this one.
  request->setNextWaiting(nullptr);
  if (file->m_pLastWaiting) {
    file->m_pLastWaiting->setNextWaiting(request);
  } else {
    file->m_pFirstWaiting = request;
  }
  file->m_pLastWaiting = request;
}

// The caller must make sure that no walk is in progress, since a walker may be standing on this
// file. Requests still parked on it are left to the file's destructor.
void PolicyFileManager::deleteFile(PolicyFile* file) {
  for (PolicyFile** link = &m_pFirstPolicy; *link; link = &(*link)->m_pNext) {
    if (*link != file) continue;
    *link = file->m_pNext;
    break;
  }
  // Dependents are plain pointers held by a master file. One left behind would be written to when
  // that master settles.
  for (PolicyFile* other = m_pFirstPolicy; other; other = other->m_pNext) {
    std::erase(other->m_dependents, file);
  }
  delete file;
}

// Only failed files expire; refused ones stay and keep refusing. Inside a walk nothing is deleted,
// and the files wait for a later check made outside one.
void PolicyFileManager::purgeStaleFailures() {
  if (m_walkDepth) return;
  const int32_t clock = now();
  for (PolicyFile* file = m_pFirstPolicy; file;) {
    PolicyFile* next = file->m_pNext;
    // The 31-bit difference survives the clock's wrap: a failure at 0x7FFFFFFF seen at clock 5 is
    // 6 ms old. A file that is 9999 ms old stays, and one of 10000 ms goes.
    if (file->m_state == kPolicyFailed && elapsed31(clock, file->m_failTime) >= kFailureWindowMs)
      deleteFile(file);
    file = next;
  }
}

void PolicyFileManager::clear() {
  while (PolicyFile* file = m_pFirstPolicy) {
    // The head moves on before the delete, so the list no longer reaches a file whose destructor
    // is running.
    m_pFirstPolicy = file->m_pNext;
    delete file;
  }
  while (SocketPolicyRequest* request = m_pFirstSocketRequest) {
    m_pFirstSocketRequest = request->m_pNext;
    delete request;
  }
  // The files let go of their sockets, whose results are no longer counted.
  m_netConnectionsOutstanding = 0;
}

// Each request goes through the whole of checkRequest again and may end up completed or parked on
// another file. The file's state must be final before this call, or the requests would simply
// queue on it again.
void PolicyFileManager::dispatchWaiting(PolicyFile* file) {
  SecurityCallbackData* request = file->m_pFirstWaiting;
  // The queue is taken off the file first. A request that parks again then starts a fresh queue
  // and cannot make this loop run on.
  file->m_pFirstWaiting = file->m_pLastWaiting = nullptr;
  // The raised depth keeps the nested checks from purging files that the callers of this method
  // still hold.
  ++m_walkDepth;
  while (request) {
    // The link is read before the check, which may complete the request or give it a new link.
    SecurityCallbackData* next = request->nextWaiting();
    request->setNextWaiting(nullptr);
    checkRequest(request);
    request = next;
  }
  --m_walkDepth;
}

// Meta-policy slot 0 governs URL files and slot 1 socket files, so the verdict here concerns URL
// files alone. Failed, refused and duplicate files skip it, but still release their requests and
// dependents.
void PolicyFileManager::settle(PolicyFile* file) {
  if (file->m_state == kPolicyInForce && !file->m_bSocket && file->m_pDomain) {
    SecurityDomain::MetaPolicyRecord& meta = file->m_pDomain->metaPolicy(0);
    const char* domainName = file->m_pDomain->url().m_url.textOrEmpty();
    const bool crossDomainType = PolicyFile::crossDomainContentType(file->m_contentType);
    // The first file to settle with no meta-policy on record fixes one for the whole domain. If
    // the master failed to load, a dependent with the cross-domain content type sets "by content
    // type" and passes, while one with another type sets "master only" and is refused.
    if (meta.source == kMetaSourceUnset) {
      if (crossDomainType) {
        meta = {kMetaPolicyByContentType, kMetaSourceContentType};
        log(kPolicyLogWarning, IDS_CONSOLE_META_POLICY_IMPLICIT, {domainName, file->finalUrlText()});
      } else {
        meta = {kMetaPolicyMasterOnly, kMetaSourceDefault};
        log(kPolicyLogWarning, IDS_CONSOLE_META_POLICY_DEFAULT, {domainName});
      }
    }
    bool inForce = false;
    switch (meta.value) {
      case kMetaPolicyAll:
        inForce = true;
        break;
      case kMetaPolicyByContentType:
        inForce = crossDomainType;
        break;
      case kMetaPolicyByFtpFilename: {
        const size_t slash =
            file->finalUrlText() ? std::string(file->finalUrlText()).rfind('/') : std::string::npos;
        inForce =
            slash != std::string::npos && strcasecmp(file->finalUrlText() + slash, "/crossdomain.xml") == 0;
        break;
      }
      case kMetaPolicyMasterOnly:
        inForce = file->m_bMaster;
        break;
      // Any other value, "none" included, leaves the file out of force.
      default:
        break;
    }
    if (inForce) {
      log(kPolicyLogOk, IDS_CONSOLE_GOOD_POLICY_FILE, {file->finalUrlText()});
    } else {
      // The state changes before the requests are checked again below, since checkRequest takes
      // grants only from files in force.
      file->m_state = kPolicyRefused;
      // A master that declares "none" for its own site is not reported as rejected by a
      // meta-policy. It is logged only if it also carried grants, which its own declaration
      // cancels.
      const bool selfInvalidated =
          file->m_bMaster && meta.value == kMetaPolicyNone && meta.source == kMetaSourceSiteControl;
      if (!selfInvalidated) {
        log(kPolicyLogError, IDS_CONSOLE_META_POLICY_REJECT,
            {file->finalUrlText(), metaPolicyName(meta.value)});
      } else if (file->hasGrants()) {
        log(kPolicyLogError, IDS_CONSOLE_MASTER_SELF_INVALIDATED, {file->finalUrlText()});
      }
    }
  }
  dispatchWaiting(file);
  std::vector<PolicyFile*> dependents;
  // The list is swapped out before the walk because settling a dependent runs further checks and
  // may come back into this method.
  dependents.swap(file->m_dependents);
  for (PolicyFile* dependent : dependents) {
    // These files were parsed and then put back to loading until their master was decided. They
    // are now judged by the meta-policy that the master left, or by the default if it left none.
    dependent->m_state = kPolicyInForce;
    settle(dependent);
  }
}

// The failed file remains listed, so the requests released by settle find their master URL already
// tried and do not start the same load over.
void PolicyFileManager::failFile(PolicyFile* file) {
  file->m_state = kPolicyFailed;
  file->m_failTime = now();
  settle(file);
}

PolicyFile* PolicyFileManager::findOrCreateMasterSocketPolicy(const std::string& host,
                                                              SecurityCallbackData* request) {
  const bool hasAddress = request->socketAddress().isValid();
  for (PolicyFile* file = m_pFirstPolicy; file; file = file->m_pNext) {
    if (!file->m_bSocket || file->m_host != host || file->m_port != m_masterSocketPort ||
        file->m_state == kPolicyDuplicate)
      continue;
    // A file that has not connected yet matches any request for the host. A request without an
    // address does not match a file that has one, so it gets a new file, which socketConnected
    // marks as a duplicate if it reaches the same address.
    if (!file->m_address.isValid() ||
        (hasAddress && net::PlatformSocketAddress::sameHost(file->m_address, request->socketAddress())))
      return file;
  }
  // The domain is looked up by an http URL made from the host, just as checkRequest does for
  // socket targets, so both work on the same meta-policy record.
  SecurityDomain* domain = m_pPlayer->securityContexts().remoteDomainForUrl(("http://" + host + "/").c_str());
  if (!domain) return nullptr;
  const std::string url = "xmlsocket://" + host + ":" + std::to_string(m_masterSocketPort);
  auto* file = new PolicyFile(this, domain, url.c_str(), true);
  if (hasAddress) file->m_address = withPort(request->socketAddress(), m_masterSocketPort);
  for (SocketPolicyRequest* named = m_pFirstSocketRequest; named; named = named->m_pNext) {
    if (named->m_host == host && named->m_port == m_masterSocketPort) file->m_bExplicit = true;
  }
  // A master file that script also named is given as long as it needs; the time-out applies to
  // those the player asks for on its own.
  file->m_bTimeoutEnabled = !file->m_bExplicit;
  add(file);
  return file;
}

// This must run after the master has settled, because the master's meta-policy decides whether
// files on other ports may speak at all.
void PolicyFileManager::createRequestedSocketPolicies(const std::string& host, SecurityCallbackData* request,
                                                      PolicyFile* master) {
  const bool hasAddress = request->socketAddress().isValid();
  for (SocketPolicyRequest* named = m_pFirstSocketRequest; named; named = named->m_pNext) {
    if (named->m_host != host) continue;
    bool exists = false;
    for (PolicyFile* file = m_pFirstPolicy; file && !exists; file = file->m_pNext) {
      // A missing address on either side counts as a match, so one host and port does not get a
      // second file merely because its address is still unknown.
      exists = file->m_bSocket && file->m_host == host && file->m_port == named->m_port &&
               (!hasAddress || !file->m_address.isValid() ||
                net::PlatformSocketAddress::sameHost(file->m_address, request->socketAddress()));
    }
    if (exists) continue;
    auto* file = new PolicyFile(this, master->m_pDomain, named->m_url.c_str(), true);
    file->m_bExplicit = true;
    if (hasAddress) file->m_address = withPort(request->socketAddress(), named->m_port);
    add(file);
    const int32_t meta = master->m_pDomain ? master->m_pDomain->metaPolicy(1).value : kMetaPolicyUnset;
    if (meta != kMetaPolicyAll) {
      log(kPolicyLogError, IDS_CONSOLE_META_POLICY_REJECT, {named->m_url.c_str(), metaPolicyName(meta)});
      // The refused file is kept in the list. Later checks find it there, so they neither create
      // it again nor repeat the message.
      file->m_state = kPolicyRefused;
    }
  }
}

// A file in force that covered the target without granting is final. Otherwise decideWithoutPolicy
// has the decision, and a result of 0 is logged as a denial.
void PolicyFileManager::refuse(SecurityCallbackData* request, bool loadedFileRefused) {
  // The texts and the quiet flag are taken first because they are still needed after the request
  // has been handed on.
  const std::string target = request->targetUrl().textOrEmpty();
  const std::string requester = request->requesterUrl().textOrEmpty();
  const bool quiet = request->isQuiet();
  if (loadedFileRefused) {
    if (!quiet)
      log(kPolicyLogError, IDS_CONSOLE_REQUEST_DENIED_NO_POLICY, {target.c_str(), requester.c_str()});
    return SecurityCallbackData::complete(request, false);
  }
  if (decideWithoutPolicy(m_pPlayer->securityContexts(), request) == 0 && !quiet)
    log(kPolicyLogError, IDS_CONSOLE_REQUEST_DENIED_NO_POLICY, {target.c_str(), requester.c_str()});
}

void PolicyFileManager::refuseSocket(SecurityCallbackData* request, bool loadedFileRefused,
                                     const std::string& requesterDomain, const std::string& host) {
  if (!request->socketAddress().isValid()) {
    log(kPolicyLogError, IDS_CONSOLE_SOCKET_UNAVAILABLE,
        {request->targetUrl().textOrEmpty(), request->requesterUrl().textOrEmpty()});
    return SecurityCallbackData::complete(request, false);
  }
  // Only the message differs here: a port such as 8080 on the requester's own host gets an
  // explanation of its own, and the request is denied all the same. A local requester has "*" as
  // its domain and so does not match a host.
  if (request->port() >= kHighPorts && requesterDomain == host) {
    log(kPolicyLogError, IDS_CONSOLE_SOCKET_SAME_HOST_HIGH_PORT, {request->secondUrl().textOrEmpty()});
    return SecurityCallbackData::complete(request, false);
  }
  refuse(request, loadedFileRefused);
}

void PolicyFileManager::checkRequest(SecurityCallbackData* request) {
  if (!request) return;
  if (!m_pPlayer) return SecurityCallbackData::complete(request, false);
  // Clearing the flag keeps the reason messages and the retry clean-up below from being repeated
  // when dispatchWaiting brings the request back.
  const bool firstAttempt = request->isFirstAttempt();
  request->setFirstAttempt(false);
  const char* target = request->targetUrl().textOrEmpty();
  const char* requesterUrl = request->requesterUrl().textOrEmpty();
  if (request->wantsDataAccess() && firstAttempt && !request->isQuiet())
    log(kPolicyLogOk, IDS_CONSOLE_POLICY_REASON_DATA, {target, requesterUrl});
  if (request->wantsHeaderPermission()) {
    // A header request that names no header is refused outright.
    if (request->headerNames().empty() || request->headerNames().front().empty())
      return SecurityCallbackData::complete(request, false);
    if (firstAttempt && !request->isQuiet())
      log(kPolicyLogOk, IDS_CONSOLE_POLICY_REASON_HEADERS, {target, requesterUrl});
  }
  // This comes before any look at the list: once an old failure is gone, its URL no longer counts
  // as tried and can be loaded anew.
  purgeStaleFailures();

  SecurityContext* requester = request->requester();
  const bool localWithNetwork = requester && requester->sandboxType() == kSandboxLocalWithNetwork;
  const std::string requesterDomain = localWithNetwork ? "*" : reducedDomain(requesterUrl, true);
  const bool insecure = strncasecmp(requesterUrl, "https:", 6) != 0;

  std::string host;
  int32_t port = 0;
  const bool socket = parseXmlSocketUrl(target, &host, &port);
  SecurityContextTable& table = m_pPlayer->securityContexts();
  SecurityDomain* domain = table.remoteDomainForUrl(socket ? ("http://" + host + "/").c_str() : target);
  if (!domain) return SecurityCallbackData::complete(request, false);

  std::string masterUrl;
  if (!socket) {
    masterUrl = defaultPolicyUrl(target, 0);
  } else {
    request->setPort(port);
    // An earlier connection may have left the host's address on the domain. Using it lets the
    // request match files tied to that machine.
    if (!request->socketAddress().isValid() &&
        request->addressState() == SecurityCallbackData::kAddressNone && domain->socketAddress().isValid()) {
      request->socketAddress() = withPort(domain->socketAddress(), port);
      request->setAddressState(SecurityCallbackData::kAddressFromDomain);
    }
    // On a retry, failures recorded without an address are dropped at once instead of after 10 s,
    // so the host is asked again. Inside a walk the deletion has to be skipped.
    if (firstAttempt && request->addressState() == SecurityCallbackData::kAddressRetry && !m_walkDepth) {
      for (PolicyFile* file = m_pFirstPolicy; file;) {
        PolicyFile* next = file->m_pNext;
        if (file->m_bSocket && file->m_host == host && !file->m_address.isValid() &&
            file->m_state == kPolicyFailed)
          deleteFile(file);
        file = next;
      }
    }
    PolicyFile* master = findOrCreateMasterSocketPolicy(host, request);
    if (!master) return SecurityCallbackData::complete(request, false);
    // Nothing about a socket is decided before the master file has settled, since it also sets the
    // meta-policy for the host's other ports.
    if (isPending(master)) {
      if (request->isSynchronous()) {
        if (request->resultWord()) *request->resultWord() = SecurityCallbackData::kPending;
        return;
      }
      return park(master, request);
    }
    // From here on "master" means the file at the target's own host and port, because the host's
    // master file has already had its turn.
    masterUrl = target;
    createRequestedSocketPolicies(host, request, master);
  }

  bool masterSeen = false, loadedFileRefused = false, grantedData = false, grantedHeaders = false;
  PolicyFile* pending = nullptr;
  for (PolicyFile* file = m_pFirstPolicy; file; file = file->m_pNext) {
    // The skip comes before masterSeen is set, so a file fetched from another machine under the
    // same host name does not count as tried for this address.
    if (socket && file->m_bSocket && file->m_address.isValid() &&
        !net::PlatformSocketAddress::sameHost(file->m_address, request->socketAddress()))
      continue;
    // The state is not looked at: a failed or refused file at this URL also counts, which stops
    // each new request from starting the load again.
    if (namesUrl(file, masterUrl)) masterSeen = true;
    if (!file->covers(target)) continue;
    if (isPending(file)) {
      // The walk goes on, as a later file may already grant the request. If none does, the request
      // waits on the last pending file found.
      pending = file;
      continue;
    }
    if (file->m_state != kPolicyInForce) continue;
    static const std::vector<std::string> kNoHeaders;
    if (socket && file->m_bSocket) {
      // A socket file answers for data and headers together, and its answer replaces that of the
      // file before it.
      grantedData = file->grants(kGrantAccess, requesterDomain, insecure, kNoHeaders, port);
      grantedHeaders = grantedData;
    } else {
      // For URL targets the two permissions add up across files: one may grant the data and
      // another the headers.
      if (request->wantsDataAccess() && !grantedData)
        grantedData = file->grants(kGrantAccess, requesterDomain, insecure, kNoHeaders, 0);
      if (request->wantsHeaderPermission() && !grantedHeaders)
        grantedHeaders = file->grants(kGrantHeaders, requesterDomain, insecure, request->headerNames(), 0);
    }
    const bool allowed =
        (!request->wantsDataAccess() || grantedData) && (!request->wantsHeaderPermission() || grantedHeaders);
    if (allowed) {
      if (!request->isQuiet())
        log(kPolicyLogOk, IDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY,
            {target, requesterUrl, file->finalUrlText()});
      return SecurityCallbackData::complete(request, true);
    }
    loadedFileRefused = true;
  }

  // A check-only request does not wait or create a file at this point. It is denied if the master
  // URL was tried and nothing is pending; otherwise the caller just learns that the answer is not
  // known yet.
  if (request->isSynchronous()) {
    if (!pending && masterSeen) {
      log(kPolicyLogError, IDS_CONSOLE_REQUEST_DENIED_NO_POLICY, {target, requesterUrl});
      return SecurityCallbackData::complete(request, false);
    }
    if (request->resultWord()) *request->resultWord() = SecurityCallbackData::kPending;
    return;
  }
  if (pending) return park(pending, request);
  // The master URL has been tried and no file in force granted enough, so there is nothing left to
  // load.
  if (masterSeen) {
    if (socket) return refuseSocket(request, loadedFileRefused, requesterDomain, host);
    return refuse(request, loadedFileRefused);
  }
  // With "none" already on record for the domain, a newly loaded file could not be put in force,
  // so no load is started.
  if (!socket && domain->metaPolicy(0).value == kMetaPolicyNone) return refuse(request, loadedFileRefused);
  // For sockets only "all" lets a port's own file speak. The master has settled by now, so slot 1
  // holds its decision.
  if (socket && domain->metaPolicy(1).value != kMetaPolicyAll)
    return refuseSocket(request, loadedFileRefused, requesterDomain, host);
  PolicyFile* file = new PolicyFile(this, domain, socket ? target : masterUrl.c_str(), socket);
  if (socket && request->socketAddress().isValid())
    file->m_address = withPort(request->socketAddress(), port);
  file->m_bTimeoutEnabled = socket;
  // No fetch starts here. The request waits on the new file, and process() begins the load on a
  // later pass.
  add(file);
  park(file, request);
}

// Naming a file only records it. A URL file is loaded by the next process() pass, while a socket
// file is not created until a request for its host is checked. Null, or a manager without a
// player, does nothing.
void PolicyFileManager::loadPolicyFile(const char* url, SecurityContext* requester) {
  if (!url || !m_pPlayer) return;
  std::string host;
  int32_t port = 0;
  if (parseXmlSocketUrl(url, &host, &port)) {
    for (SocketPolicyRequest* named = m_pFirstSocketRequest; named; named = named->m_pNext) {
      if (sameText(named->m_host, host)) return;
    }
    m_pFirstSocketRequest = new SocketPolicyRequest{"xmlsocket://" + host + ":" + std::to_string(port), host,
                                                    port, m_pFirstSocketRequest};
    return;
  }
  const std::string stripped = canonical(url);
  for (PolicyFile* file = m_pFirstPolicy; file; file = file->m_pNext) {
    // A file already listed under this URL, whatever its state, makes the call a no-op.
    if (namesUrl(file, stripped)) return;
  }
  SecurityContextTable& table = m_pPlayer->securityContexts();
  if (!hasNetworkPrefix(stripped.c_str())) return;
  // The requester must itself be allowed to load the URL before the player fetches it on the
  // script's behalf.
  if (classifyUrlProtocol(table, stripped.c_str(), requester, m_pPlayer, kRequestData, false) != kUrlAllowed)
    return;
  SecurityDomain* domain = table.remoteDomainForUrl(stripped.c_str());
  if (!domain) return;
  auto* file = new PolicyFile(this, domain, stripped.c_str(), false);
  // The mark raises the log level from warning to error if the file then cannot be loaded.
  file->m_bExplicit = true;
  add(file);
}

void PolicyFileManager::process() {
  if (shuttingDown()) return;
  // Failing or answering a file here runs checks, which may add files at the head but must not
  // delete any while this loop holds a pointer into the list.
  ++m_walkDepth;
  for (PolicyFile* file = m_pFirstPolicy; file; file = file->m_pNext) {
    switch (file->m_state) {
      case kPolicyKnown:
        // The state is set before the fetcher runs, since socketConnected accepts only a file that
        // is loading.
        file->m_state = kPolicyLoading;
        if (!file->m_bSocket) {
          fetcher().fetchUrlFile(*this, *file);
          break;
        }
        if (m_netConnectionsOutstanding >= kMaxSocketFetches) {
          // With two fetches outstanding, a third file goes back to known and is tried again on
          // each pass. Its requests stay parked meanwhile.
          file->m_state = kPolicyKnown;
          break;
        }
        if (!fetcher().startSocketFetch(*this, *file)) {
          failFile(file);
          break;
        }
        // Only a fetch that started takes a slot; socketPolicyDone gives it back.
        ++m_netConnectionsOutstanding;
        if (file->m_bTimeoutEnabled) file->m_connectStartTime = now();
        break;
      case kPolicyLoading:
        if (file->m_bSocket && file->m_bTimeoutEnabled && !file->m_bTimedOut &&
            elapsed31(now(), file->m_connectStartTime) >= kSocketTimeoutMs) {
          // The flag makes the time-out fire once. It also tells socketPolicyDone to record a
          // failure, which expires after 10 s, instead of a lasting refusal.
          file->m_bTimedOut = true;
          log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT, {file->finalUrlText()});
          if (file->m_pSocket) fetcher().failSocketFetch(*this, *file);
        }
        break;
      case kPolicyLoaded:
        // The file is in force before its requests are checked again; still marked loaded, it
        // would only park them once more.
        file->m_state = kPolicyInForce;
        dispatchWaiting(file);
        break;
      default:
        break;
    }
  }
  --m_walkDepth;
}

// The steps run in a fixed order: find the file, apply the redirect to its scope, read the
// headers, then let the first rule that applies decide its state. Every outcome ends in settle
// except waiting for a master.
void PolicyFileManager::onPolicyFileLoaded(const char* requestedUrl, const char* finalUrl, bool success,
                                           const char* text, const net::HttpHeaders* headers) {
  if (shuttingDown()) return;
  const std::string requested = canonical(requestedUrl);
  const std::string final = canonical(finalUrl && *finalUrl ? finalUrl : requestedUrl);
  PolicyFile* file = m_pFirstPolicy;
  while (file && (file->m_bSocket || !sameText(file->m_url, requested))) file = file->m_pNext;
  if (!file) return;
  if (!success) {
    if (file->m_pFirstWaiting) {
      log(file->m_bExplicit ? kPolicyLogError : kPolicyLogWarning, IDS_CONSOLE_NO_POLICY_FILE,
          {file->m_url.c_str()});
    }
    return failFile(file);
  }

  // This is kept from before the redirect is applied, so that a file requested as the master is
  // not made to wait for a master further down.
  const bool wasMaster = file->m_bMaster;
  const std::string oldScope = file->m_scope;
  file->m_finalUrl = final;
  file->recomputeScope();
  const bool scopeChanged = file->m_scope != oldScope;
  const bool sameDomainRedirect = final == requested || sameDomain(requested.c_str(), final.c_str(), true);
  bool duplicate = false;
  // Another file already stands for the requested or the final URL. This one is then marked a
  // duplicate, and its requests are checked again against the rest of the list.
  for (PolicyFile* other = m_pFirstPolicy; other; other = other->m_pNext) {
    if (other != file && other->m_state != kPolicyDuplicate &&
        (namesUrl(other, requested) || namesUrl(other, final)))
      duplicate = true;
  }
  const int32_t protocol = file->protocolKind();
  bool noHeaders = false, noneThisResponse = false, typeAcceptable = true;
  // Only these two protocol kinds are expected to bring headers. For the others the type test is
  // skipped and typeAcceptable stays true.
  if (protocol == 1 || protocol == 2) {
    if (!headers || !headers->hasHeaders()) {
      noHeaders = true;
    } else {
      PlumoString value;
      if (headers->getHeader("Content-Type", value)) {
        const std::string type = value.textOrEmpty();
        // Parameters are cut off: "text/xml; charset=utf-8" has its semicolon at index 8 and gives
        // "text/xml". Without a semicolon the whole value is kept.
        file->m_contentType = type.substr(0, type.find(';'));
      }
      typeAcceptable = PolicyFile::acceptableContentType(file->m_contentType);
      PlumoString meta;
      // The header without the "X-" is read only if the prefixed one is absent.
      if (headers->getHeader("X-Permitted-Cross-Domain-Policies", meta) ||
          headers->getHeader("Permitted-Cross-Domain-Policies", meta))
        file->applyMetaPolicyHeader(meta.textOrEmpty(), &noneThisResponse);
    }
  }
  // With no headers there is no type to judge and no header meta-policy to read, so the domain is
  // set to "all" and settle finds the source already filled in. The warning appears once per
  // manager.
  if (noHeaders) {
    if (!m_bHeaderAbsenceLogged) log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_NO_HEADERS, {});
    m_bHeaderAbsenceLogged = true;
    if (file->m_pDomain) file->m_pDomain->metaPolicy(0) = {kMetaPolicyAll, kMetaSourceNoHeaders};
  }
  if (!sameDomainRedirect) {
    log(kPolicyLogError, IDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN, {requested.c_str(), final.c_str()});
    file->m_state = kPolicyRefused;
  } else if (scopeChanged) {
    log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_REDIRECT, {requested.c_str(), final.c_str()});
  }
  // The order matters: the text is parsed only after the redirect, duplicate and header rules have
  // passed, so a file refused by them contributes no grants.
  if (file->m_state == kPolicyRefused) {
    // already refused by the redirect
  } else if (duplicate) {
    file->m_state = kPolicyDuplicate;
  } else if (noneThisResponse) {
    log(kPolicyLogError, IDS_CONSOLE_POLICY_FILE_NONE_THIS_RSP, {file->finalUrlText()});
    file->m_state = kPolicyRefused;
  } else if (!typeAcceptable) {
    if (file->m_contentType.empty()) {
      log(kPolicyLogError, IDS_CONSOLE_NO_POLICY_FILE_TYPE, {file->finalUrlText()});
    } else {
      log(kPolicyLogError, IDS_CONSOLE_BAD_POLICY_FILE_TYPE,
          {file->finalUrlText(), file->m_contentType.c_str()});
    }
    file->m_state = kPolicyRefused;
  } else if (!file->parse(text)) {
    log(kPolicyLogError, IDS_CONSOLE_BAD_POLICY_FILE, {file->finalUrlText()});
    file->m_state = kPolicyRefused;
  } else {
    file->m_state = kPolicyInForce;
    SecurityDomain* domain = file->m_pDomain;
    // The master could still forbid this file, so it must be heard first while no meta-policy is
    // on record. A master, before or after the redirect, has nobody to wait for.
    if (domain && domain->metaPolicy(0).source == kMetaSourceUnset && !file->m_bMaster && !wasMaster) {
      PolicyFile* master = domain->masterPolicyFile();
      if (!master) {
        const std::string masterUrl = defaultPolicyUrl(final.c_str(), 0);
        SecurityDomain* masterDomain = m_pPlayer->securityContexts().remoteDomainForUrl(masterUrl.c_str());
        master = new PolicyFile(this, masterDomain ? masterDomain : domain, masterUrl.c_str(), false);
        add(master);
      }
      if (isPending(master)) {
        // Going back to loading keeps the parsed grants out of use and the requests parked. The
        // return skips settle, which the master calls for this file once it is settled itself.
        file->m_state = kPolicyLoading;
        master->m_dependents.push_back(file);
        return;
      }
    }
  }
  settle(file);
}

// The first address a loading file reaches is kept; later calls for the same file do nothing.
void PolicyFileManager::socketConnected(PolicyFile* file, const net::PlatformSocketAddress& target) {
  if (!file->m_bSocket || file->m_state != kPolicyLoading || !file->m_pDomain || !file->m_pSocket ||
      file->m_address.isValid())
    return;
  file->m_address = target;
  for (SecurityCallbackData* request = file->m_pFirstWaiting; request; request = request->nextWaiting()) {
    // The parked requests take the same machine with their own port. When they are checked again,
    // the address comparison then matches this file.
    request->socketAddress() = withPort(target, request->port());
    request->setAddressState(SecurityCallbackData::kAddressFromPolicy);
  }
  SecurityDomain* domain = file->m_pDomain;
  if (!net::PlatformSocketAddress::sameHost(domain->socketAddress(), target)) {
    // The host now resolves to another machine, which is asked again.
    domain->socketAddress() = target;
    domain->metaPolicy(1) = {kMetaPolicyUnset, kMetaSourceUnset};
  }
  for (PolicyFile* other = m_pFirstPolicy; other; other = other->m_pNext) {
    if (other != file && other->m_bSocket && other->m_host == file->m_host && other->m_port == file->m_port &&
        net::PlatformSocketAddress::equals(other->m_address, target)) {
      // Two files can be started for one host before either knows its address. The later arrival
      // steps back here, and socketPolicyDone then sends its requests to be checked against the
      // other.
      file->m_state = kPolicyDuplicate;
      return;
    }
  }
}

// Except during shutdown, each path gives back exactly one fetch slot. A path that missed it would
// in time leave process() unable to start any socket fetch.
void PolicyFileManager::socketPolicyDone(PolicyFile* file, bool hasAnswer, const char* answer) {
  if (shuttingDown()) return;
  if (file->m_state == kPolicyDuplicate) {
    --m_netConnectionsOutstanding;
    return dispatchWaiting(file);
  }
  SecurityDomain* domain = file->m_pDomain;
  if (!hasAnswer) {
    // Time-outs and plain connection errors count as failures and may be tried again after 10 s.
    // The other reasons mean that the host answered badly, so the file is refused and is not
    // purged for age.
    if (file->m_bTimedOut || file->m_failReason == 0) {
      file->m_state = kPolicyFailed;
      file->m_failTime = now();
      if (!file->m_bTimedOut && file->m_bExplicit)
        log(kPolicyLogError, IDS_CONSOLE_NO_POLICY_FILE, {file->m_url.c_str()});
    } else {
      if (file->m_failReason == 1)
        log(kPolicyLogError, IDS_CONSOLE_POLICY_FILE_TOO_BIG, {file->m_url.c_str()});
      if (file->m_failReason == 2)
        log(file->m_bExplicit ? kPolicyLogError : kPolicyLogWarning, IDS_CONSOLE_BAD_POLICY_FILE,
            {file->m_url.c_str()});
      file->m_state = kPolicyRefused;
    }
  } else {
    // Parsing comes before the default below because the answer may carry a meta-policy of its
    // own, which the default must not replace.
    const bool parsed = file->parse(answer);
    if (domain && domain->metaPolicy(1).source == kMetaSourceUnset)
      domain->metaPolicy(1) = {kMetaPolicyAll, kMetaSourceDefault};
    // A master that declares "none" is refused even if it parsed well, and the log mentions it
    // only if it listed grants.
    if (file->m_bMaster && domain && domain->metaPolicy(1).value == kMetaPolicyNone) {
      file->m_state = kPolicyRefused;
      if (!file->m_access.empty())
        log(kPolicyLogError, IDS_CONSOLE_MASTER_SELF_INVALIDATED, {file->finalUrlText()});
    } else if (!parsed) {
      file->m_state = kPolicyRefused;
      log(file->m_bExplicit ? kPolicyLogError : kPolicyLogWarning, IDS_CONSOLE_BAD_POLICY_FILE,
          {file->finalUrlText()});
    } else {
      file->m_state = kPolicyInForce;
      log(kPolicyLogOk, IDS_CONSOLE_GOOD_POLICY_FILE, {file->finalUrlText()});
    }
  }
  // This serves the path without an answer: a host with no master file still ends up with "all",
  // so checkRequest may go on to ask the target port itself.
  if (domain && domain->metaPolicy(1).source == kMetaSourceUnset)
    domain->metaPolicy(1) = {kMetaPolicyAll, kMetaSourceDefault};
  --m_netConnectionsOutstanding;
  // A failure or refusal releases the requests at once. A good file stays pending until process()
  // puts it in force, and requests made in the meantime join its queue.
  if (file->m_state != kPolicyInForce) return dispatchWaiting(file);
  // Answered on the next pass, outside whatever delivered the answer.
  file->m_state = kPolicyLoaded;
}

}  // namespace player
