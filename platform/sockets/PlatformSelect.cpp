// The select loop on poll(2) and eventfd.
#include "platform/sockets/PlatformSelect.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "platform/sockets/PrimitiveSockets.h"
#include "platform/threads/PlatformThread.h"

namespace net {

// Lets one thread wait on several sockets and wake-up events at once. Entries form a linked list
// through their own next pointers; wait polls the descriptors in list order, consumes the first
// ready entry and returns its number. Signals are counted in an eventfd, so one sent before the
// wait begins is still seen. The list has no lock, so add, remove and wait must not overlap.
PlatformSelectEvent::PlatformSelectEvent() : m_fd(eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC)) {}

PlatformSelectEvent::~PlatformSelectEvent() {
  if (m_fd != -1) ::close(m_fd);
}

bool PlatformSelectEvent::signal() {
  if (m_fd == -1) return false;
  const uint64_t one = 1;
  return write(m_fd, &one, sizeof one) == sizeof one;
}

bool PlatformSelectEvent::consume() {
  if (m_fd == -1) return false;
  // Semaphore mode takes 1 off the count per read: two signals allow two consumes, and a third
  // fails at once.
  uint64_t value = 0;
  return read(m_fd, &value, sizeof value) == sizeof value;
}

void PlatformSelectSocket::setSocket(PlatformPrimitiveSocketUDP* socket) {
  m_udp = socket;
  m_tcp = nullptr;
}

void PlatformSelectSocket::setSocket(PlatformPrimitiveSocketTCP* socket) {
  m_tcp = socket;
  m_udp = nullptr;
}

int PlatformSelectSocket::descriptor() const {
  if (m_udp) return m_udp->fd();
  if (m_tcp) return m_tcp->fd();
  return -1;
}

void CoreSelect::add(CoreSelectEventBase& entry) {
  entry.next = nullptr;
  if (m_tail) {
    m_tail->next = &entry;
  } else {
    m_head = &entry;
  }
  m_tail = &entry;
  ++m_count;
}

bool CoreSelect::remove(CoreSelectEventBase& entry) {
  CoreSelectEventBase* previous = nullptr;
  for (CoreSelectEventBase* at = m_head; at; previous = at, at = at->next) {
    if (at != &entry) continue;
    (previous ? previous->next : m_head) = at->next;
    if (m_tail == at) m_tail = previous;
    at->next = nullptr;
    --m_count;
    return true;
  }
  return false;
}

int32_t PlatformSelect::wait(int32_t timeoutMilliseconds, bool& error) {
  error = false;
  std::vector<pollfd> watched;
  std::vector<CoreSelectEventBase*> entries;
  int32_t n = 0;
  for (CoreSelectEventBase* entry = m_head; entry; entry = entry->next) {
    // With descriptors 5, -1 and 7 the third entry gets number 2, so numbers can shift between
    // waits when a socket is set or cleared.
    entry->index = n + 1;
    const int fd = entry->descriptor();
    if (fd < 0) continue;
    watched.push_back({fd, POLLIN, 0});
    entries.push_back(entry);
    ++n;
  }
  if (watched.empty()) {
    // Nothing to watch: the wait is a plain sleep.
    if (timeoutMilliseconds > 0) platform::sleepMilliseconds(static_cast<uint32_t>(timeoutMilliseconds));
    return 0;
  }
  int result;
  do {
    // A negative time-out is a check without waiting, not poll's endless wait; after a signal the
    // full time starts again.
    result = poll(watched.data(), watched.size(), timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    error = true;
    return 0;
  }
  if (result == 0) return 0;
  for (size_t i = 0; i < watched.size(); ++i) {
    if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (!entries[i]->consume()) break;
    return entries[i]->index;
  }
  // Reached when consume failed or when the only event was another one, such as POLLNVAL for a
  // closed descriptor.
  error = true;
  return 0;
}

}  // namespace net
