// The group API layer's controller, one per RTMFP endpoint (one per
// peer-to-peer NetConnection): it turns a group specifier into a membership
// of one RTMFP group, shares that group among every NetGroup and NetStream
// of the connection that names it (one manager per group name), and holds
// the link to the connection's server flow and the player's IP multicast
// socket service.
//
// Invariant: the manager table maps a group name to the open manager of
// that name only; a manager leaves it when it closes. The one group API
// adapter is given to every group the controller opens and finds each
// group's manager through the group's owner. Everything runs on the
// connection's worker thread; no locks.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/api/IPlumoGroupAdapter.h"
#include "net/p2p/groups/api/IPlumoGroupsControllerAdapter.h"
#include "net/p2p/groups/api/PlumoGroupsGroupAPIAdapter.h"
#include "net/p2p/transport/DataMetadataAdapter.h"
#include "net/p2p/transport/Flow.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class PlumoGroup;
class PlumoGroupManager;

// An entry of the controller's list of native IP multicast interfaces: its
// index in the list (1 or more) is the interface id the player's sockets
// report datagrams with, and it takes what arrives.
class IGroupNativeInterface : public RTMFPUtil::Object {
 public:
  virtual void receiveDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* source) = 0;
};

class PlumoGroupsController : public RTMFPUtil::Object {
 public:
  // The instance is required (the process stops without one); the adapter
  // and its context are the player's socket service.
  PlumoGroupsController(Instance* instance, IPlumoGroupsControllerAdapter* adapter, void* adapterContext);
  ~PlumoGroupsController() override;

  // A new handle on the group the specifier names (the caller holds one
  // reference), or null: for a null adapter, a malformed specifier, or
  // when the group, the table entry or the handle cannot be made. The
  // handle becomes ready on a 0 ms timer.
  PlumoGroup* joinGroup(std::string_view specifier, void* context, IPlumoGroupAdapter* adapter);
  // The connection's flow to its server, or null (retained).
  void setServerFlow(Flow* flow);
  Flow* serverFlow() const { return m_serverFlow; }
  // The peer address of the server flow's session; false without one.
  bool serverAddress(RTMFPUtil::Sockaddr* address) const;
  // A datagram a native socket received, for the interface of that id; an
  // unknown id is ignored.
  void receiveDatagram(int32_t interfaceId, const uint8_t* bytes, uint32_t length,
                       const struct sockaddr* source);
  // Closes every manager (and so every handle) and clears the server flow.
  void close();
  // Only while the name still maps to that manager.
  void removeManager(const std::string& groupName, PlumoGroupManager* manager);
  PlumoGroupManager* findManager(const std::string& groupName);
  int32_t managerCount() const { return m_managers.count(); }

  // The native IP multicast interfaces of every manager: the id (0 when
  // it cannot be stored), the lookup, and the removal.
  int32_t addNativeInterface(IGroupNativeInterface* nativeInterface);
  IGroupNativeInterface* nativeInterface(int32_t interfaceId) const;
  void removeNativeInterface(IGroupNativeInterface* nativeInterface);

  Instance* instance() const { return m_instance; }
  IPlumoGroupsControllerAdapter* adapter() const { return m_adapter; }
  void* adapterContext() const { return m_adapterContext; }
  DataMetadataAdapter* metadataAdapter() { return &m_metadataAdapter; }

 private:
  // The manager of a first join: the group opened, set up and filed; null
  // when any step fails.
  PlumoGroupManager* openManager(const GroupJoinSpecifier& specifier,
                                 const RTMFPUtil::Sockaddr* serverAddress);

  Instance* m_instance;  // retained
  PlumoGroupsGroupAPIAdapter* m_groupAdapter;
  Flow* m_serverFlow = nullptr;  // retained
  IPlumoGroupsControllerAdapter* m_adapter;
  void* m_adapterContext;
  RTMFPUtil::Dictionary m_managers;  // group name Data -> PlumoGroupManager
  DataMetadataAdapter m_metadataAdapter;
  RTMFPUtil::List m_nativeInterfaces;  // of IGroupNativeInterface, retained
};

}  // namespace RTMFP
