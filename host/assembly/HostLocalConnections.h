// HostLocalConnections: the player's local connections as the assembled
// player serves them: its two manager slots on the process's segment table
// (which the driver gives, so every player of the process meets in the same
// areas), what the managers ask of the player (its security context, its
// collector, the local-file violation report) and what the classic natives
// ask of it (networking, warning 102, the AMF0 host, file paths).
//
// Invariant: made on the classic side with its AMF0 host and destroyed
// before that side lets its natives go; the managers go first, so no
// queued message or connection outlives what it reports through.
#pragma once

#include <cstdint>
#include <string>

#include "classic/natives/LocalConnectionNatives.h"
#include "net/media/local/LocalConnectionManagers.h"

class CorePlayer;

namespace host {

class HostLocalConnections final : public classic::ClassicLocalConnections, public net::LocalConnectionHost {
 public:
  HostLocalConnections(CorePlayer& player, net::LocalConnectionSegments& segments,
                       classic::AmfValueHost& amf);
  ~HostLocalConnections() override;

  net::LocalConnectionManagers& managers() { return m_managers; }

  // --- classic::ClassicLocalConnections ---
  net::LocalConnectionManager* manager(bool perUser, bool create) override {
    return m_managers.manager(perUser, create);
  }
  bool networkingNone() override;
  void warnPerUserLocked() override;
  classic::AmfValueHost& amfHost() override { return m_amf; }
  std::string filePath(player::SecurityContext* context) override;

  // --- net::LocalConnectionHost ---
  void* suspendSecurityContext() override;
  void restoreSecurityContext(void* context) override;
  void reapZeroCountTable() override;
  void collectFully() override;
  void reportSandboxViolation(const net::LocalConnectionViolation& violation) override;

 private:
  CorePlayer& m_player;
  classic::AmfValueHost& m_amf;
  net::LocalConnectionManagers m_managers;
};

}  // namespace host
