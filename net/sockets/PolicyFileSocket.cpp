// The socket policy-file fetch: the request on connect, the answer's
// buffer with its cap and growth steps, the early prefix test and the
// hand-over to the manager.
#include "net/sockets/PolicyFileSocket.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "player/core/PolicyFile.h"

namespace net {

namespace {

constexpr char kPolicyRequest[] = "<policy-file-request/>";  // sent with its NUL

PolicyFileSocket* socketOf(player::PolicyFile& file) {
  return static_cast<PolicyFileSocket*>(file.m_pSocket);
}

}  // namespace

PolicyFileSocket::PolicyFileSocket(player::ASyncManager& manager, player::ListedPlayer* player,
                                   SocketHost& host, player::PolicyFileManager& policies,
                                   player::PolicyFile& file, HostResolver* resolver)
    : PlatformSocket(manager, player, host, resolver), m_pManager(&policies), m_pPolicy(&file) {}

// A close by the peer reports the result but keeps the buffer and the link to the file. The delete
// drops both here, so the file is not left pointing at a dead socket.
PolicyFileSocket::~PolicyFileSocket() { release(); }

void PolicyFileSocket::onConnect(bool failed) {
  if (m_bDone) return;
  if (failed) {
    if (m_pPolicy) m_pManager->socketPolicyDone(m_pPolicy, false, nullptr);
    m_bDone = true;
    release();
    retire();
    return;
  }
  // By now poll has stored the looked-up address, so after a connect by name targetAddress() is
  // the peer's resolved address.
  if (m_pPolicy) m_pManager->socketConnected(m_pPolicy, targetAddress());
  sendRaw(kPolicyRequest, sizeof kPolicyRequest);
}

void PolicyFileSocket::onData(bool error, const uint8_t* bytes, int length) {
  if (m_bDone || !m_pPolicy) return;
  if (error || length < 0) return fail();
  if (!append(bytes, size_t(length))) return fail();
  // The chunk is already appended with its NUL, so m_bTerminated tells onClose to add none.
  // onClose must run before release, which frees the answer and would fail a file that is still
  // loading.
  if (std::memchr(bytes, 0, size_t(length))) {
    m_bTerminated = true;
    closeSocket();
    onClose();
    release();
    retire();
    return;
  }
  // Only the first chunk is tested. The NUL written for the test lies past m_length, in the spare
  // byte append keeps, and the next chunk overwrites it.
  if (m_bPrefixChecked) return;
  m_bPrefixChecked = true;
  m_answer[m_length] = 0;
  if (player::PolicyFile::prefixVerdict(reinterpret_cast<const char*>(m_answer.get())) < 0) {
    m_pPolicy->m_failReason = 2;
    fail();
  }
}

void PolicyFileSocket::onClose() {
  if (m_bDone || !m_pPolicy) return;
  m_bDone = true;
  if (m_length == 0) {
    m_pManager->socketPolicyDone(m_pPolicy, false, nullptr);
    return;
  }
  if (!m_bTerminated) {
    if (m_length == m_capacity && !append(nullptr, 0)) m_bError = true;
    if (!m_bError) m_answer[m_length] = 0;
  }
  if (!m_bError) m_pManager->socketPolicyDone(m_pPolicy, true, reinterpret_cast<const char*>(m_answer.get()));
}

// Each success leaves m_length below m_capacity, so a NUL still fits. A first chunk of 998 bytes
// needs 999 and gets one step, 1000 bytes; 999 bytes need 1000 and get two steps, 2000. On failure
// the bytes held so far stay as they were.
bool PolicyFileSocket::append(const uint8_t* bytes, size_t length) {
  const size_t room = m_capacity - m_length;
  if (length + 1 > room) {
    if (m_capacity + length > kMaxAnswerBytes) {
      m_pPolicy->m_failReason = 1;
      return false;
    }
    // Grown in whole steps, but never past the cap and its NUL: the check
    // above keeps the bytes held within it.
    const size_t capacity =
        std::min(m_capacity + kGrowthStep * (1 + (length - room + 1) / kGrowthStep), kMaxAnswerBytes + 1);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown) return false;
    if (m_length) std::memcpy(grown.get(), m_answer.get(), m_length);
    m_answer = std::move(grown);
    m_capacity = capacity;
  }
  if (length) std::memcpy(m_answer.get() + m_length, bytes, length);
  m_length += length;
  return true;
}

// m_bDone is set before the manager is called, so an onData or onClose from within that call
// returns at once.
void PolicyFileSocket::fail() {
  m_bError = true;
  m_bDone = true;
  m_pManager->socketPolicyDone(m_pPolicy, false, nullptr);
  closeSocket();
  release();
  retire();
}

void PolicyFileSocket::release() {
  m_answer.reset();
  m_capacity = m_length = 0;
  player::PolicyFile* file = m_pPolicy;
  if (!file) return;
  // A file still loading has had no result yet (a close whose answer
  // could not be ended): it fails now.
  if (file->m_state == player::kPolicyLoading) {
    m_bDone = true;
    m_pManager->socketPolicyDone(file, false, nullptr);
  }
  file->m_pSocket = nullptr;
  m_pPolicy = nullptr;
}

// With no file left, onData and onClose return early, so no result is reported.
void PolicyFileSocket::detach() {
  if (m_pPolicy) m_pPolicy->m_pSocket = nullptr;
  m_pPolicy = nullptr;
  retire();
}

// The close is silent to keep onClose from running. setConnectionState does nothing in state 0, as
// after a failed connect or one that never started, so the target is then closed directly.
void PolicyFileSocket::retire() {
  setConnectionState(kSocketClosed, 1);
  if (!closed()) close();
}

// True means only that the connect began; its failure arrives later through onConnect. A socket
// that cannot start is not deleted here: detach unlinks and retires it for the manager to reap.
bool SocketPolicyFetcher::startSocketFetch(player::PolicyFileManager& policies, player::PolicyFile& file) {
  auto* socket = new PolicyFileSocket(m_manager, m_player, m_host, policies, file, m_resolver);
  file.m_pSocket = socket;
  const bool started = file.m_address.isValid()
                           ? socket->connectAddress(file.m_address, file.m_host.c_str(), file.m_port)
                           : socket->connect(file.m_host.c_str(), file.m_port);
  if (!started) socket->detach();
  return started;
}

void SocketPolicyFetcher::failSocketFetch(player::PolicyFileManager&, player::PolicyFile& file) {
  if (PolicyFileSocket* socket = socketOf(file)) socket->onData(true, nullptr, 0);
}

void SocketPolicyFetcher::detachSocket(player::PolicyFile& file) {
  if (PolicyFileSocket* socket = socketOf(file)) socket->detach();
  file.m_pSocket = nullptr;
}

}  // namespace net
