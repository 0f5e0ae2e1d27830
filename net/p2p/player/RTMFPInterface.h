// One RTMFP connection of the player: the platform adapter that drives the
// endpoint (`RTMFP::IPlatformAdapter`) and the hub that owns the direct UDP
// socket, the endpoint with its crypto and metadata adapters, the groups
// controller with its three adapters and sockets, the optional TURN relay,
// and the network loop that runs on the transport's worker thread until
// the connection is shut down.
//
// Invariant: everything that touches the library runs on the network
// thread, inside `run`. Other threads enter only through posted work
// records, the synchronous call, `kickFlows` and `closeAndWait`; each of
// those signals one of four counted select events, and the loop serves the
// first ready entry of its select set in the order close, direct socket,
// relay socket, work, flows, call, then the group sockets behind them. The
// sockets are closed on every way out of the loop. The loop reads the time
// of the endpoint's timers (the relay's address timer among them) from the
// interface's clock once a pass.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/p2p/player/RTMFPAPIAdapter.h"
#include "net/p2p/player/RTMFPConnectionHost.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/multicast/MulticastStream.h"
#include "net/p2p/player/RTMFPFlowSet.h"
#include "net/p2p/player/RTMFPGroupAdapters.h"
#include "net/p2p/player/RTMFPGroupEventQueue.h"
#include "net/p2p/player/RTMFPGroupSocketList.h"
#include "net/p2p/player/RTMFPPeerInfo.h"
#include "net/p2p/player/RTMFPSettings.h"
#include "net/p2p/player/RTMFPTURNClientAdapter.h"
#include "net/p2p/player/RtmfpInterfaceStatus.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/IPlatformAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/SimpleTURNClient.h"
#include "platform/sockets/PlatformSelect.h"
#include "platform/sockets/PrimitiveSockets.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/PlatformThread.h"
#include "player/core/PlayerClock.h"

namespace net {

class RTMFPInterface : public RTMFP::IPlatformAdapter, private RTMFPRelayOwner {
 public:
  // Platform interface kinds: the direct socket and the TURN relay.
  static constexpr int32_t kDirectKind = 1;
  static constexpr int32_t kRelayedKind = 3;
  static constexpr uint32_t kReceiveBufferSize = 5000;
  static constexpr uint32_t kAddressTimerDelay = 5000;
  static constexpr uint32_t kDefaultSessionTimeout = 45000;
  static constexpr uint32_t kDefaultKeepalive = 20000;
  // How often a waiting synchronous call looks whether the loop ended.
  static constexpr int32_t kCallPollMilliseconds = 100;

  using Settings = RTMFPSettings;

  // A queued work record, freed by the network thread once it ran: an
  // endpoint item (kind 0) or a player function, which derived records
  // carry their parameters in.
  struct WorkRecord {
    virtual ~WorkRecord() = default;
    uint8_t kind = 0;
    void (*function)(WorkRecord* record) = nullptr;
    int32_t workKind = 0;
    RTMFPUtil::Object* workItem = nullptr;
    WorkRecord* next = nullptr;
  };

  // The arguments and results of a synchronous call (one in flight).
  struct CallBlock {
    void* object = nullptr;
    int32_t integer = 0;
    bool result = false;
    std::string text;
    uint64_t wide = 0;
  };
  using CallFunction = void (*)(RTMFPInterface* self);

  // Without a clock the interface reads the platform's monotonic timer; a
  // given clock outlives the interface.
  RTMFPInterface(RTMFPConnectionHost* host, Settings settings, player::PlayerClock* clock = nullptr);
  ~RTMFPInterface() override;
  RTMFPInterface(const RTMFPInterface&) = delete;
  RTMFPInterface& operator=(const RTMFPInterface&) = delete;

  // --- The transport's operations.
  // On the network thread before `run`: the direct socket, the endpoint,
  // the relay, and the control channel to the server; a URL of "rtmfp:"
  // (any case) connects at once without a server. True when the
  // connection is open or opening.
  bool connect(const char* host, int32_t port, const char* url);
  // The network loop; 0 once the connection is shut down, -1 when the wait
  // failed (the connection is closed first).
  int32_t run();
  // From any thread.
  void kickFlows();
  void signalWork();
  // Main thread: while open, closes the connection (`requestClose`
  // only signals) and waits until the endpoint has shut down.
  void requestClose();
  void closeAndWait();
  // Main thread: while open, runs the function on the network thread and
  // waits for it; in any other state returns at once, the call block as
  // it was.
  void synchronousCall(CallFunction function);
  CallBlock& callBlock() { return m_call; }
  // The synchronous call of a function object: false when the interface
  // was not open, so nothing ran.
  bool runOnNetworkThread(const std::function<void()>& work);
  // From any thread: the record runs on the network thread, then is freed.
  void postPlayerFunction(void (*function)(WorkRecord* record), WorkRecord* record);
  // The relay's network changed (main thread, while open and completed).
  void relayNetworkChange();
  // Sets events on, marks the connection up and asks for "setPeerInfo".
  void completeConnection();
  // Main thread, when the host answers that request: the device's IPv4
  // addresses at the direct socket's port and the relay's address, as a
  // "setPeerInfo" command (AMF3 when the connection's encoding is).
  void sendPeerInfo(InterfaceAddressSource& source, bool amf3);
  // From the player thread: the relay's IPv4 address once allocated
  // (false, and cleared, without one).
  bool relayedAddress(sockaddr_in* out);

  const RtmfpInterfaceStatus& status() const { return m_status; }
  bool serverless() const { return m_serverless; }
  bool flowsReady() const { return m_api.flowsReady(); }
  RTMFPFlowSet& flows() { return m_flows; }
  RTMFPAPIAdapter& apiAdapter() { return m_api; }
  const std::string& nearIdText() const { return m_nearIdText; }
  // Network thread: the server session's peer ID text, and the control
  // channel's nonces while the connection is open with its flows ready;
  // empty texts otherwise.
  std::string farIdText();
  std::string controlNonceText(bool near);
  RTMFP::Instance* endpoint() const { return m_endpoint; }
  RTMFP::SimpleTURNClient* turnClient() const { return m_turnClient; }
  RTMFPTURNClientAdapter* turnAdapter() const { return m_turnAdapter.get(); }
  PlatformPrimitiveSocketUDP& directSocket() { return m_socket; }
  int32_t directInterfaceId() const { return m_directInterface; }
  int32_t relayedInterfaceId() const { return m_relayedInterface; }
  // --- The groups controller's socket service (network thread).
  // A group datagram: the tag the socket was opened with, the bytes and
  // their source. The groups controller's datagram input.
  using GroupDatagramInput = std::function<void(int32_t tag, const uint8_t* bytes, uint32_t length,
                                                const struct sockaddr* source, uint32_t sourceLength)>;
  void setGroupDatagramInput(GroupDatagramInput input) { m_groupInput = std::move(input); }
  // A socket joined to the group address, its id (from 4), or -1.
  int32_t openGroupSocket(const RTMFPUtil::Sockaddr* groupAddress, bool noSocket, int32_t tag) {
    return m_groupSockets.open(groupAddress, noSocket, tag);
  }
  // Nothing for an id no socket has.
  void closeGroupSocket(int32_t id) { m_groupSockets.close(id); }
  // From the direct socket, to an IPv4 destination only; else dropped.
  void sendGroupPacket(const uint8_t* bytes, uint32_t length, const RTMFPUtil::Sockaddr* destination);
  RTMFPGroupSocketList& groupSockets() { return m_groupSockets; }

  // --- Groups (network thread).
  // The connection's groups controller, made by connect; null before.
  RTMFP::PlumoGroupsController* groupsController() const { return m_groupsController; }
  RTMFP::IPlumoGroupAdapter* netGroupAdapter() { return &m_netGroupAdapter; }
  RTMFP::IPlumoGroupAdapter* netStreamAdapter() { return &m_netStreamAdapter; }
  RTMFPGroupEventQueue& groupEvents() { return m_groupEvents; }
  RTMFPConnectionHost* host() const { return m_host; }
  // A request of an object, kept (retained) under the id the script
  // answers it with; take gives the reference back (null for an unknown
  // id).
  int32_t fileObjectRequest(RTMFP::SwarmRequest* request);
  RTMFP::SwarmRequest* takeObjectRequest(int32_t id);
  int32_t selectEntryCount() const { return m_select.count(); }

  // Datagrams read from the sockets, and those over the receive buffer
  // (dropped).
  uint64_t datagramsReceived() const { return m_received.load(std::memory_order_relaxed); }
  uint64_t datagramsOversized() const { return m_oversized.load(std::memory_order_relaxed); }

  // --- RTMFP::IPlatformAdapter.
  uint32_t getCurrentTime() override { return m_now; }
  void postWork(int32_t kind, RTMFPUtil::Object* item, void* context) override;
  void notifyWhenWritable(int32_t interfaceKind) override;
  bool sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                    uint32_t addressLength, int32_t interfaceKind) override;
  void onShutdownComplete(int32_t kind, RTMFPUtil::Object* item) override;

 private:
  // RTMFPRelayOwner.
  void setRelayUp() override { m_relayUp = true; }
  bool relayUp() const override { return m_relayUp; }
  bool eventsOn() const override { return m_eventsOn.load(std::memory_order_acquire); }
  void armAddressTimer() override;

  void queueRecord(WorkRecord* record);
  WorkRecord* takeRecord();
  void runRecord(WorkRecord* record);
  // With group, the datagram goes to the group input under the interface
  // id, which is the socket's tag.
  void receiveFrom(PlatformPrimitiveSocketUDP& socket, int32_t interfaceId, bool group = false);
  void flowsReadyStep();
  void closeAll();
  void cleanUp();
  void setUpRelay();
  bool isReady(const CoreSelectEventBase& entry, int32_t id) const;
  static void onAddressTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  RTMFPConnectionHost* m_host;
  player::PlayerClock m_platformClock;
  player::PlayerClock& m_clock;
  Settings m_settings;
  RtmfpInterfaceStatus m_status;
  std::string m_serverHost;
  int32_t m_port = 0;
  bool m_serverless = false;
  bool m_relayUp = false;
  std::atomic<bool> m_eventsOn{false};
  std::atomic<bool> m_addressTimerArmed{false};
  bool m_directWriteInterest = false;
  bool m_relayedWriteInterest = false;
  int32_t m_directInterface = -1;
  int32_t m_relayedInterface = -1;
  uint32_t m_now = 0;
  std::atomic<uint64_t> m_received{0};
  std::atomic<uint64_t> m_oversized{0};

  // Stored before the call event is signalled and read after it is
  // consumed, so the call block's arguments are seen whole.
  std::atomic<CallFunction> m_callFunction{nullptr};
  CallBlock m_call;
  platform::PlatformEvent m_callDone;
  platform::PlatformEvent m_done;

  platform::PlatformCriticalSection m_queueLock;
  WorkRecord* m_queueHead = nullptr;
  WorkRecord* m_queueTail = nullptr;

  std::unique_ptr<RTMFP::BasicCryptoAdapter> m_crypto;
  std::unique_ptr<RTMFP::RTMPMetadataAdapter> m_metadata;
  RTMFPFlowSet m_flows;
  RTMFPAPIAdapter m_api{&m_flows};
  RTMFP::Instance* m_endpoint = nullptr;  // one reference
  std::unique_ptr<RTMFPTURNClientAdapter> m_turnAdapter;
  RTMFP::SimpleTURNClient* m_turnClient = nullptr;     // one reference
  RTMFPUtil::CallbackTimer* m_addressTimer = nullptr;  // one reference
  // The address timer's context: the library's timers carry an object.
  struct TimerContext : RTMFPUtil::Object {
    RTMFPInterface* owner = nullptr;
  };
  TimerContext m_timerContext;
  std::string m_nearIdText;

  PlatformPrimitiveSocketUDP m_socket;
  PlatformSelect m_select;
  PlatformSelectEvent m_closeEvent;
  PlatformSelectSocket m_socketEntry;
  PlatformSelectSocket m_relayEntry;
  PlatformSelectEvent m_workEvent;
  PlatformSelectEvent m_flowsEvent;
  PlatformSelectEvent m_callEvent;
  // Behind the six fixed entries of the select set; goes before it.
  RTMFPGroupSocketList m_groupSockets{m_select};
  GroupDatagramInput m_groupInput;

  // The endpoint's group core with the multicast streams.
  class GroupsMaker : public RTMFP::IGroupsControllerMaker {
   public:
    RTMFP::IGroupsController* makeGroupsController(RTMFP::Instance* instance) override;

   private:
    RTMFP::MulticastStreamMaker m_streams;
  };
  static bool eventsOnOf(const void* owner) {
    const auto* self = static_cast<const RTMFPInterface*>(owner);
    return self->m_status.state() == RtmfpInterfaceStatus::kRunning && self->eventsOn();
  }
  void closeGroups();

  GroupsMaker m_groupsMaker;
  RTMFPGroupEventQueue m_groupEvents{m_host, &RTMFPInterface::eventsOnOf, this};
  RTMFPNetGroupPlumoGroupsAdapter m_netGroupAdapter{this};
  RTMFPNetStreamPlumoGroupsAdapter m_netStreamAdapter{this};
  RTMFPPlumoGroupsControllerAdapter m_controllerAdapter;
  RTMFP::PlumoGroupsController* m_groupsController = nullptr;  // one reference
  std::map<int32_t, RTMFP::SwarmRequest*> m_objectRequests;    // retained
  int32_t m_nextRequestId = 1;
};

}  // namespace net
