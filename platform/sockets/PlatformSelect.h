// A readiness multiplexer for a worker thread that waits at once for
// datagrams on its sockets and for wake-ups from other threads.
//
// Invariants: entries stay registered for the life of the select and are
// numbered 1, 2, ... in list order among those that have a descriptor; one
// wait reports and consumes at most one ready entry, the first in list
// order; an event is reported once per signal (an eventfd in semaphore
// mode, so a signal never blocks, however many are pending).
#pragma once

#include <cstdint>

namespace net {

class PlatformPrimitiveSocketTCP;
class PlatformPrimitiveSocketUDP;

class CoreSelectEventBase {
 public:
  virtual ~CoreSelectEventBase() = default;
  virtual bool isEvent() const = 0;
  virtual bool consume() = 0;
  // The descriptor to watch, -1 when the entry has none.
  virtual int descriptor() const = 0;

  CoreSelectEventBase* next = nullptr;
  int32_t index = 0;  // the number the last wait gave the entry
};

class CoreSelectEvent : public CoreSelectEventBase {
 public:
  bool isEvent() const override { return true; }
  virtual bool signal() = 0;
};

class PlatformSelectEvent : public CoreSelectEvent {
 public:
  PlatformSelectEvent();
  ~PlatformSelectEvent() override;
  PlatformSelectEvent(const PlatformSelectEvent&) = delete;
  PlatformSelectEvent& operator=(const PlatformSelectEvent&) = delete;

  // From any thread; false when the event has no descriptor.
  bool signal() override;
  bool consume() override;
  int descriptor() const override { return m_fd; }

 private:
  int m_fd;  // -1 when the eventfd could not be made
};

class CoreSelectSocket : public CoreSelectEventBase {
 public:
  bool isEvent() const override { return false; }
  virtual bool signal() = 0;
  virtual void setSocket(PlatformPrimitiveSocketUDP* socket) = 0;
  virtual void setSocket(PlatformPrimitiveSocketTCP* socket) = 0;
};

// The caller receives from the primitive itself: consume reads nothing.
class PlatformSelectSocket : public CoreSelectSocket {
 public:
  bool consume() override { return true; }
  bool signal() override { return false; }
  void setSocket(PlatformPrimitiveSocketUDP* socket) override;
  void setSocket(PlatformPrimitiveSocketTCP* socket) override;
  int descriptor() const override;

 private:
  PlatformPrimitiveSocketUDP* m_udp = nullptr;  // not owned
  PlatformPrimitiveSocketTCP* m_tcp = nullptr;  // not owned
};

class CoreSelect {
 public:
  virtual ~CoreSelect() = default;
  // The index of the ready entry, or 0 (a time-out with error clear, or a
  // fault of the loop with error set).
  virtual int32_t wait(int32_t timeoutMilliseconds, bool& error) = 0;
  // Appends an entry (not owned) at the tail.
  void add(CoreSelectEventBase& entry);
  // Takes the entry out of the list; false when it is not in it.
  bool remove(CoreSelectEventBase& entry);
  int32_t count() const { return m_count; }

 protected:
  CoreSelectEventBase* m_head = nullptr;
  CoreSelectEventBase* m_tail = nullptr;
  int32_t m_count = 0;
};

// On poll(2): no limit on descriptor numbers.
class PlatformSelect : public CoreSelect {
 public:
  int32_t wait(int32_t timeoutMilliseconds, bool& error) override;
};

}  // namespace net
