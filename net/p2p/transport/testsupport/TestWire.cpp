// The test wire's stations, links and event loop.
#include "net/p2p/transport/testsupport/TestWire.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP::test {

namespace {

// Simulates a datagram network in virtual time. What an endpoint sends passes through its station
// into `send`, which draws the datagram's fate and queues the surviving copies with a due time;
// `runInstant` later hands them to the receiving endpoint. `run` repeats that until the instant is
// quiet, then jumps the clock to the next delivery or timer. Links share one random generator, so
// an extra draw anywhere changes the fate of later datagrams. This bound limits both the sends of
// one interface in a pass and the passes in one instant.
constexpr int32_t kMaxSendsAnInstant = 10000;

}  // namespace

TestWire::Station::Station(TestWire* wire, uint16_t port) : m_wire(wire) {
  m_address.sin_family = AF_INET;
  m_address.sin_port = htons(port);
  m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

std::string TestWire::Station::name() const { return std::to_string(ntohs(m_address.sin_port)); }

// The list is emptied first so that the interface of kind 1 lands at index 0, the one
// `interfaceId` reports and deliveries arrive on.
void TestWire::Station::attach(Instance* instance) {
  m_instance = instance;
  m_interfaces.clear();
  addInterface(kInterfaceKind);
}

int32_t TestWire::Station::addInterface(int32_t interfaceKind) {
  if (!m_instance) return -1;
  const int32_t id = m_instance->addInterface(interfaceKind);
  if (id >= 0) m_interfaces.push_back({interfaceKind, id, false});
  return id;
}

// Queued work gives up its references here. Datagrams already on their way stay queued, and are
// dropped when due if no endpoint is attached by then.
void TestWire::Station::detach() {
  m_work.clear();
  m_instance = nullptr;
  m_interfaces.clear();
}

bool TestWire::Station::sendWaiting() {
  bool sent = false;
  for (AttachedInterface& attached : m_interfaces) {
    for (int32_t sends = 0; attached.writable && m_instance && sends < kMaxSendsAnInstant; ++sends) {
      // Cleared before the call, so that a notifyWhenWritable made from inside onInterfaceWritable
      // is kept and not overwritten.
      attached.writable = false;
      if (m_instance->onInterfaceWritable(attached.id)) attached.writable = true;
      sent = true;
    }
  }
  return sent;
}

uint32_t TestWire::Station::getCurrentTime() { return m_wire->m_now; }

void TestWire::Station::postWork(int32_t kind, RTMFPUtil::Object* item, void*) { m_work.post(kind, item); }

void TestWire::Station::notifyWhenWritable(int32_t interfaceKind) {
  ++writableRequests;
  for (AttachedInterface& attached : m_interfaces) {
    // Several requests before the next pass merge into this one flag; writableRequests still
    // counts each of them.
    if (attached.kind == interfaceKind) attached.writable = true;
  }
}

bool TestWire::Station::sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                                     uint32_t, int32_t interfaceKind) {
  m_wire->send(this, bytes, length, address, interfaceKind);
  // Success even when the wire loses the datagram or knows no such address, so the sender learns
  // of a loss only through its own protocol.
  return true;
}

void TestWire::Station::onShutdownComplete(int32_t, RTMFPUtil::Object*) { ++shutdownReports; }

TestWire::TestWire(uint32_t seed) : m_random(seed) {}

TestWire::~TestWire() = default;

TestWire::Station* TestWire::addStation() {
  // The first station gets port 40001, the third 40003. Stations are held by pointer, so those
  // handed out stay valid as the list grows.
  const auto port = uint16_t(40001 + m_stations.size());
  m_stations.emplace_back(new Station(this, port));
  return m_stations.back().get();
}

void TestWire::setLink(const Station* from, const Station* to, const LinkConditions& conditions) {
  m_links[{from, to}] = conditions;
}

// Oldest means sent first, not due first: a datagram sent first but due at 100021 is taken before
// a later one due at 100005. Of a duplicated datagram one copy goes and the other still arrives.
bool TestWire::loseOldestInFlight(const Station* from, const Station* to) {
  auto oldest = m_inFlight.end();
  for (auto at = m_inFlight.begin(); at != m_inFlight.end(); ++at) {
    if (at->from == from && at->to == to && (oldest == m_inFlight.end() || at->order < oldest->order))
      oldest = at;
  }
  if (oldest == m_inFlight.end()) return false;
  m_trace.push_back(std::to_string(m_now) + " " + from->name() + ">" + to->name() + " " +
                    std::to_string(oldest->bytes.size()) + " lost on its way");
  m_inFlight.erase(oldest);
  return true;
}

const TestWire::LinkConditions& TestWire::conditionsOf(const Station* from, const Station* to) const {
  const auto found = m_links.find({from, to});
  return found == m_links.end() ? m_defaults : found->second;
}

bool TestWire::chance(double share) {
  // A zero share uses up no random number, so a condition that is switched off does not shift the
  // draws of the others.
  if (share <= 0) return false;
  return std::uniform_real_distribution<double>(0, 1)(m_random) < share;
}

TestWire::Station* TestWire::stationAt(const struct sockaddr* address) const {
  if (!address) return nullptr;
  for (const auto& station : m_stations) {
    if (RTMFPUtil::systemSockaddrEqual(address, reinterpret_cast<const sockaddr*>(&station->m_address))) {
      return station.get();
    }
  }
  return nullptr;
}

void TestWire::send(Station* from, const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                    int32_t interfaceKind) {
  Station* to = stationAt(address);
  std::string line = std::to_string(m_now) + " " + from->name() + ">" + (to ? to->name() : "?") + " " +
                     std::to_string(length);
  const std::string kind =
      interfaceKind == Station::kInterfaceKind ? std::string() : " kind " + std::to_string(interfaceKind);
  if (!to) {
    m_trace.push_back(line + " unknown" + kind);
    return;
  }
  const LinkConditions& link = conditionsOf(from, to);
  // Loss is drawn once, before duplication, so a lost datagram has no copies at all.
  if (chance(link.loss)) {
    m_trace.push_back(line + " lost" + kind);
    return;
  }
  const int copies = chance(link.duplication) ? 2 : 1;
  // Each copy draws its own jitter and reordering, so the second may arrive before the first.
  for (int copy = 0; copy < copies; ++copy) {
    uint32_t delay = link.delay;
    if (link.jitter) delay += std::uniform_int_distribution<uint32_t>(0, link.jitter)(m_random);
    if (chance(link.reordering)) delay += link.reorderDelay;
    // The bytes are copied, so the sender may reuse its buffer at once. With a delay of 1 and a
    // reorderDelay of 20, a held-back datagram sent at 100000 is due at 100021.
    m_inFlight.push_back({m_now + delay, m_order++, from, to, std::vector<uint8_t>(bytes, bytes + length)});
    line += " @" + std::to_string(m_now + delay);
  }
  m_trace.push_back(line + kind);
}

bool TestWire::runInstant() {
  bool busy = false;
  // The `|=` does not short-circuit, so every station gets its round even after one has been busy.
  for (auto& station : m_stations) busy |= station->m_work.runRound(station->m_instance);
  for (auto& station : m_stations) busy |= station->sendWaiting();
  // Deliveries due now, in the order they were sent.
  std::vector<Delivery> due;
  // Datagrams due later move to the front and stay queued; the rest, overdue ones included, form
  // the tail from `split` on.
  auto split = std::stable_partition(m_inFlight.begin(), m_inFlight.end(), [this](const Delivery& delivery) {
    return RTMFPUtil::timeBefore(m_now, delivery.due);
  });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(m_inFlight.end()));
  // The due datagrams leave the queue before any is delivered, because a receiving endpoint may
  // send at once and so add to m_inFlight. Such a reply waits for a later pass, even on a link
  // with no delay.
  m_inFlight.erase(split, m_inFlight.end());
  std::sort(due.begin(), due.end(), [](const Delivery& a, const Delivery& b) {
    // The send counter breaks ties, so datagrams due in the same millisecond arrive in the order
    // they were sent.
    return a.due != b.due ? RTMFPUtil::timeBefore(a.due, b.due) : a.order < b.order;
  });
  for (Delivery& delivery : due) {
    busy = true;
    if (!delivery.to->m_instance) continue;
    ++m_delivered;
    delivery.to->received.push_back(delivery.bytes);
    delivery.to->m_instance->onReceivePacket(delivery.bytes.data(), uint32_t(delivery.bytes.size()),
                                             reinterpret_cast<const sockaddr*>(&delivery.from->m_address),
                                             sizeof delivery.from->m_address, delivery.to->interfaceId());
  }
  for (auto& station : m_stations) {
    if (station->m_instance && station->m_instance->nextTimeout(false) == 0) {
      station->m_instance->serviceTimers();
      busy = true;
    }
  }
  return busy;
}

uint32_t TestWire::nextEventTime(uint32_t limit) {
  uint32_t next = limit;
  for (const Delivery& delivery : m_inFlight) {
    if (RTMFPUtil::timeBefore(delivery.due, next)) next = delivery.due;
  }
  for (auto& station : m_stations) {
    if (!station->m_instance) continue;
    // nextTimeout is a wait from now, not a time. With the clock at 100000, a wait of 30 and a
    // datagram due at 100020, the result is 100020, provided the limit is later.
    const uint32_t due = m_now + uint32_t(station->m_instance->nextTimeout(false));
    if (RTMFPUtil::timeBefore(due, next)) next = due;
  }
  return next;
}

void TestWire::run(uint32_t milliseconds) {
  const uint32_t end = m_now + milliseconds;
  for (;;) {
    // An endpoint that never stops sending must not hold the clock still.
    for (int32_t rounds = 0; rounds < kMaxSendsAnInstant && runInstant(); ++rounds) {
    }
    // Tested after the instant has run, so events due exactly at the end still happen, and
    // `run(0)` handles what is due now.
    if (!RTMFPUtil::timeBefore(m_now, end)) return;
    const uint32_t next = nextEventTime(end);
    // If the instant stopped at its bound, the next event may still be due now; stepping one
    // millisecond keeps the clock moving.
    m_now = RTMFPUtil::timeBefore(m_now, next) ? next : m_now + 1;
  }
}

}  // namespace RTMFP::test
