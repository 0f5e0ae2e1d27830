// The controller: joins (first join of a name opens the group and its
// manager, later ones share it), the server flow, datagrams from the
// native sockets, and the close of everything.
#include "net/p2p/groups/api/PlumoGroupsController.h"

#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/transport/Session.h"

namespace RTMFP {

namespace {

// The manager flags a first join takes from the specifier.
uint8_t managerFlagsOf(const GroupJoinSpecifier& specifier) {
  // Specifier bits and manager bits are separate sets, so they are mapped one by one: routing and
  // posting together give 2 | 16 = 18. The closed flag is not in the table, so a manager starts
  // open.
  static constexpr struct {
    GroupFlag from;
    PlumoGroupManager::Flag to;
  } kFlags[] = {
      {kGroupRouting, PlumoGroupManager::kRouting},
      {kGroupMulticast, PlumoGroupManager::kMulticast},
      {kGroupObjectReplication, PlumoGroupManager::kObjectReplication},
      {kGroupPosting, PlumoGroupManager::kPosting},
      {kGroupIPMulticastMemberUpdates, PlumoGroupManager::kIPMulticastMemberUpdates},
  };
  uint8_t flags = 0;
  for (const auto& flag : kFlags) {
    if (specifier.has(flag.from)) flags |= flag.to;
  }
  return flags;
}

// A handle's permissions: its own authorisations, and the routing and
// replication flags of its specifier.
uint8_t handlePermissionsOf(const GroupJoinSpecifier& specifier) {
  // Worked out anew for each join, unlike the manager flags, so two handles on one group can
  // differ in what they may publish or post.
  uint8_t permissions = 0;
  if (specifier.publishAllowed) permissions |= PlumoGroup::kPublishAllowed;
  if (specifier.postingAllowed) permissions |= PlumoGroup::kPostingAllowed;
  if (specifier.has(kGroupRouting)) permissions |= PlumoGroup::kRoutingEnabled;
  if (specifier.has(kGroupObjectReplication)) permissions |= PlumoGroup::kObjectReplicationEnabled;
  return permissions;
}

// For keys that are stored: made without kDataRefer because the key outlives the specifier it
// comes from. The caller owns the new reference.
RTMFPUtil::Data* newNameKey(const std::string& name) {
  return new RTMFPUtil::Data(name.data(), uint32_t(name.size()), 0);
}

}  // namespace

// Managers are found by the content of the name key, which findManager depends on, as it builds a
// new key for each lookup. The instance is retained only after the null check.
PlumoGroupsController::PlumoGroupsController(Instance* instance, IPlumoGroupsControllerAdapter* adapter,
                                             void* adapterContext)
    : m_instance(instance),
      m_groupAdapter(new PlumoGroupsGroupAPIAdapter),
      m_adapter(adapter),
      m_adapterContext(adapterContext),
      m_managers(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_nativeInterfaces(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {
  PLUMO_CHECK(instance != nullptr);
  m_instance->retain();
}

// The managers are closed while the group adapter, the interface list and the instance still
// exist, because their groups and native sides use them; the instance goes last.
PlumoGroupsController::~PlumoGroupsController() {
  close();
  m_nativeInterfaces.removeAll();
  m_groupAdapter->release();
  m_instance->release();
}

bool PlumoGroupsController::serverAddress(RTMFPUtil::Sockaddr* address) const {
  if (!m_serverFlow || !m_serverFlow->session() || !address) return false;
  return address->copyFrom(&m_serverFlow->session()->peerAddress());
}

// The new flow is retained before the old one is released. Null clears the link, and setting the
// same flow again leaves the references alone.
void PlumoGroupsController::setServerFlow(Flow* flow) {
  if (flow == m_serverFlow) return;
  if (flow) flow->retain();
  RTMFPUtil::releaseObject(m_serverFlow);
  m_serverFlow = flow;
}

PlumoGroup* PlumoGroupsController::joinGroup(std::string_view specifier, void* context,
                                             IPlumoGroupAdapter* adapter) {
  if (!adapter) return nullptr;
  // Parsing comes before any lookup, so a malformed specifier opens nothing.
  const std::unique_ptr<GroupJoinSpecifier> parsed =
      parseJoinSpecifier(specifier, *m_instance->cryptoAdapter());
  if (!parsed) return nullptr;
  RTMFPUtil::Sockaddr server;
  const bool hasServer = serverAddress(&server);
  RTMFPUtil::ReleasePool pool;
  // An existing manager is shared as it stands; the flags, keys and stream keys of a later
  // specifier are not applied to it. Its bootstrap peers and permissions are.
  PlumoGroupManager* manager = findManager(parsed->groupName);
  if (!manager) manager = openManager(*parsed, hasServer ? &server : nullptr);
  if (!manager) return nullptr;
  // Held for the rest of the join, as a step below may close the manager and so take it out of the
  // table, which could hold the last reference.
  pool.autorelease(manager->retain());
  // Bootstrap peers are reached through the server's address, so without a server flow they are
  // skipped and the join goes on.
  if (hasServer) {
    for (const GroupBytes& peer : parsed->bootstrapPeers) {
      // The count is read again for each peer: at 9 neighbours the next peer is connected, at 10
      // it is only recorded as a hint.
      const int32_t mode = manager->group()->neighborCount() < PlumoGroupManager::kBootstrapNeighborLimit
                               ? Group::kAddNeighbor
                               : Group::kAddHint;
      manager->addPeer(peer.data(), uint32_t(peer.size()), mode);
    }
  }
  auto* handle = new PlumoGroup(manager, context, adapter, handlePermissionsOf(*parsed));
  if (!manager->addHandle(handle)) {
    manager->removeHandle(handle);
    // The caller gets null, so the creating reference has to be dropped here.
    handle->release();
    return nullptr;
  }
  // Readiness is put off so that the caller normally has the pointer before its adapter is called.
  // A neighbour or stream event that comes first makes the handle ready earlier, through
  // deliverOnceReady.
  handle->scheduleReady();
  return handle;
}

PlumoGroupManager* PlumoGroupsController::openManager(const GroupJoinSpecifier& specifier,
                                                      const RTMFPUtil::Sockaddr* serverAddress) {
  auto* group = static_cast<Group*>(
      m_instance->openGroup(specifier.groupName.c_str(), specifier.membershipKeyText.c_str(),
                            static_cast<IGroupAPIAdapter*>(m_groupAdapter), nullptr));
  if (!group) return nullptr;
  group->setHeardLifetime(PlumoGroupManager::kHeardLifetime);
  group->setStreamMetadataAdapter(&m_metadataAdapter);
  if (serverAddress)
    group->addAdvertisedAddress(serverAddress->getSockaddr(), PlumoGroupManager::kServerAddressKind);
  RTMFPUtil::ReleasePool pool;
  auto* manager = pool.autorelease(new PlumoGroupManager(specifier.groupName, specifier.identityText, group,
                                                         this, managerFlagsOf(specifier)));
  // Group events find their manager through this owner, so it is set before the keys and streams
  // are set up.
  group->setOwner(manager);
  RTMFPUtil::Data* key = pool.autorelease(newNameKey(specifier.groupName));
  // The group is already open at this point, so a failure must close the manager and not merely
  // drop it.
  if (!m_managers.setObjectForKey(manager, key)) {
    manager->close();
    return nullptr;
  }
  // The manager is filed by now; closing it also takes it out of the table, so the next join of
  // the name starts afresh.
  if (!manager->setKeys(specifier)) {
    manager->close();
    return nullptr;
  }
  // Receiving and the stream keys come last, once the keys are known to be good, so a failed join
  // opens no streams.
  group->setReceiveMode(Group::kReceiveExact);
  manager->openStreamKeys(specifier.streamKeys);
  return manager;
}

// The result is not retained; a caller that runs code able to close the manager must retain it
// first, as joinGroup does.
PlumoGroupManager* PlumoGroupsController::findManager(const std::string& groupName) {
  const RTMFPUtil::Data key(groupName.data(), uint32_t(groupName.size()), RTMFPUtil::kDataRefer);
  return static_cast<PlumoGroupManager*>(m_managers.objectForKey(&key));
}

void PlumoGroupsController::removeManager(const std::string& groupName, PlumoGroupManager* manager) {
  // The pointer is compared as well as the name, so a manager that closes late cannot remove a
  // newer one filed under the same name.
  if (!manager || findManager(groupName) != manager) return;
  const RTMFPUtil::Data key(groupName.data(), uint32_t(groupName.size()), RTMFPUtil::kDataRefer);
  m_managers.removeObjectForKey(&key);
}

void PlumoGroupsController::receiveDatagram(int32_t interfaceId, const uint8_t* bytes, uint32_t length,
                                            const struct sockaddr* source) {
  IGroupNativeInterface* found = nativeInterface(interfaceId);
  if (!found || !bytes) return;
  RTMFPUtil::ReleasePool pool;
  // Handling the datagram may lead to the interface being removed from the list, so it is held
  // until the call returns.
  pool.autorelease(found->retain());
  found->receiveDatagram(bytes, length, source);
}

int32_t PlumoGroupsController::addNativeInterface(IGroupNativeInterface* nativeInterface) {
  if (!nativeInterface) return 0;
  const int32_t id = m_nativeInterfaces.append(nativeInterface);
  // A failed append is turned into 0, an id that nativeInterface rejects.
  return id > 0 ? id : 0;
}

IGroupNativeInterface* PlumoGroupsController::nativeInterface(int32_t interfaceId) const {
  if (interfaceId <= 0) return nullptr;
  return static_cast<IGroupNativeInterface*>(m_nativeInterfaces.objectAt(interfaceId));
}

void PlumoGroupsController::removeNativeInterface(IGroupNativeInterface* nativeInterface) {
  // Null and an interface that is not listed both end up at -1 or 0, so a second removal does
  // nothing.
  const int32_t id = nativeInterface ? m_nativeInterfaces.indexOf(nativeInterface) : -1;
  if (id > 0) m_nativeInterfaces.removeAt(id);
}

// Closing a manager takes it out of the table, so the managers are first copied to a retained list
// and closed from there. The server flow is cleared last, which leaves it available to them while
// they close. A second call finds an empty table and no flow, so the destructor can follow an
// explicit close.
void PlumoGroupsController::close() {
  RTMFPUtil::List managers(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_managers.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* list) {
        static_cast<RTMFPUtil::List*>(list)->append(value);
        return true;
      },
      &managers);
  for (int32_t index = managers.next(0); index > 0; index = managers.next(index)) {
    static_cast<PlumoGroupManager*>(managers.objectAt(index))->close();
  }
  m_managers.removeAll();
  setServerFlow(nullptr);
}

}  // namespace RTMFP
