// The in-process test wire: any number of endpoints joined in one process on
// one virtual millisecond clock, each link with its own seeded loss,
// duplication, reordering and delay. Every endpoint's platform adapter is a
// `TestWire::Station`; the wire runs their posted work, writability reports,
// timers and datagram deliveries in time order, so a run is a pure function
// of the seed, and records every datagram's fate in a trace.
//
// Invariant: nothing happens between `run` calls; events of one instant run
// in a fixed order (posted work, then sends, then deliveries, then timers)
// until none is left, and only then does the clock move. Addresses are
// 127.0.0.1 with one port a station; nothing leaves the process.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/p2p/transport/IPlatformAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/testsupport/PostedWork.h"

namespace RTMFP::test {

class TestWire {
 public:
  // What happens to datagrams on a link, from one station to another.
  struct LinkConditions {
    double loss = 0;         // the share of datagrams dropped
    double duplication = 0;  // the share of datagrams delivered twice
    double reordering = 0;   // the share held back by an extra delay
    uint32_t delay = 1;      // milliseconds from send to delivery
    uint32_t jitter = 0;     // up to this much more, drawn per datagram
    uint32_t reorderDelay = 20;
  };

  class Station : public IPlatformAdapter {
   public:
    static constexpr int32_t kInterfaceKind = 1;

    // The endpoint this station drives; it adds its first interface (kind
    // 1), on which datagrams arrive. The station does not own the endpoint;
    // `detach` before destroying it.
    void attach(Instance* instance);
    // A further interface of another kind: it sends from the station's
    // address too. The interface ID, or -1.
    int32_t addInterface(int32_t interfaceKind);
    void detach();
    Instance* instance() const { return m_instance; }
    int32_t interfaceId() const { return m_interfaces.empty() ? -1 : m_interfaces[0].id; }
    const sockaddr_in& address() const { return m_address; }
    std::string name() const;

    uint32_t getCurrentTime() override;
    void deadlineMovedEarlier() override { ++deadlineReports; }
    void postWork(int32_t kind, RTMFPUtil::Object* item, void* context) override;
    void notifyWhenWritable(int32_t interfaceKind) override;
    bool sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                      uint32_t addressLength, int32_t interfaceKind) override;
    void onShutdownComplete(int32_t kind, RTMFPUtil::Object* item) override;

    int32_t shutdownReports = 0;
    int32_t deadlineReports = 0;
    int32_t writableRequests = 0;
    // Every datagram this station's endpoint was handed, in order.
    std::vector<std::vector<uint8_t>> received;

   private:
    friend class TestWire;
    struct AttachedInterface {
      int32_t kind;
      int32_t id;
      bool writable;
    };
    Station(TestWire* wire, uint16_t port);
    // Lets each interface that asked send until it has nothing more or the
    // bound is reached; false when none asked.
    bool sendWaiting();

    TestWire* m_wire;
    sockaddr_in m_address{};
    Instance* m_instance = nullptr;
    std::vector<AttachedInterface> m_interfaces;
    PostedWork m_work;
  };

  explicit TestWire(uint32_t seed);
  ~TestWire();
  TestWire(const TestWire&) = delete;
  TestWire& operator=(const TestWire&) = delete;

  // A new station at 127.0.0.1 and the next port from 40001.
  Station* addStation();
  // Conditions for every link without its own, and for one direction.
  void setDefaultConditions(const LinkConditions& conditions) { m_defaults = conditions; }
  void setLink(const Station* from, const Station* to, const LinkConditions& conditions);

  // Loses the oldest datagram on its way from one station to another, as
  // if the link had dropped it when sent; false when none is on its way.
  bool loseOldestInFlight(const Station* from, const Station* to);

  uint32_t now() const { return m_now; }
  // Runs every event until the clock has moved on by the given time.
  void run(uint32_t milliseconds);

  // One line a datagram sent: "time from>to length fate", fate "lost",
  // "unknown", or the delivery times; " kind K" ends the line of a datagram
  // sent on an interface of another kind than 1.
  const std::vector<std::string>& trace() const { return m_trace; }
  int32_t delivered() const { return m_delivered; }

 private:
  struct Delivery {
    uint32_t due;
    uint64_t order;
    Station* from;
    Station* to;
    std::vector<uint8_t> bytes;
  };
  const LinkConditions& conditionsOf(const Station* from, const Station* to) const;
  void send(Station* from, const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
            int32_t interfaceKind);
  Station* stationAt(const struct sockaddr* address) const;
  // Runs what is due now; false when nothing was.
  bool runInstant();
  // The time of the next event, at most the limit.
  uint32_t nextEventTime(uint32_t limit);
  bool chance(double share);

  uint32_t m_now = 100000;
  std::mt19937 m_random;
  LinkConditions m_defaults;
  std::map<std::pair<const Station*, const Station*>, LinkConditions> m_links;
  std::vector<std::unique_ptr<Station>> m_stations;
  std::vector<Delivery> m_inFlight;
  uint64_t m_order = 0;
  int32_t m_delivered = 0;
  std::vector<std::string> m_trace;
};

}  // namespace RTMFP::test
