// The native side of plumo.net.LocalConnection: its instance type
// LocalConnectionObject and its class object LocalConnectionClass. Local
// connections are not offered to this block's scripts: its compiled methods
// do nothing and keep the stub-property table in the class's first declared
// slot; movies of the classic layer meet through net/media/local instead.
//
// Invariants: the object holds a counted reference to itself from its
// construction to its destruction, so only a collection takes it. Its
// shared record outlives it while another holder counts it, with its
// object pointer cleared.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/url/UrlResolution.h"

namespace velmora {

// The record through which other code may reach a local connection; the
// last release frees it.
struct LocalConnectionSharedRecord {
  ScriptObject* object = nullptr;  // null once the object is gone
  uintptr_t word = 0;
  int32_t count = 0;
};

class LocalConnectionObject final : public EventDispatcherObject {
 public:
  LocalConnectionObject(VTable* ivtable, ScriptObject* prototype);
  ~LocalConnectionObject() override;

  // One pending record of a URL.
  struct PendingRecord {
    net::UrlResolution url;
    PendingRecord* next = nullptr;
  };

  // The shared record, made on first use, with one reference for the
  // caller (who gives it back with releaseShared).
  LocalConnectionSharedRecord* shareRecord();
  static void releaseShared(LocalConnectionSharedRecord* record);

  // Appends a pending record of the URL; they go with the object.
  void appendPending(const net::UrlResolution& url);
  const PendingRecord* pendingHead() const { return m_pendingHead; }

  LocalConnectionObject* selfReference() const { return m_selfReference; }
  bool firstFlag() const { return m_firstFlag; }
  bool secondFlag() const { return m_secondFlag; }

 private:
  LocalConnectionObject* m_selfReference = nullptr;  // counted
  PendingRecord* m_pendingHead = nullptr;
  PendingRecord* m_pendingTail = nullptr;
  LocalConnectionSharedRecord* m_sharedHandle = nullptr;
  bool m_firstFlag = false;
  bool m_secondFlag = false;
};

class LocalConnectionClass final : public PlayerClassClosure {
 public:
  explicit LocalConnectionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
