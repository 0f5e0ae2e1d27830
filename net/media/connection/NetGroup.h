// NetGroup: the native object behind one joined peer group of a media
// connection. It belongs to its connection's group list, stands for the
// group towards script through the classic object of the group
// (GroupScriptObject; velmora::NetGroupPlus adds the script NetGroup
// object), joins and leaves it through the connection's peer-to-peer
// interface, and runs the group operations of script on that interface,
// converting nothing: messages come as AMF0 bytes, texts as UTF-8.
//
// Status: events raised elsewhere are queued on the connection and reach
// the group on the player thread; a delivery marks the group as in
// delivery, and a close asked for meanwhile is only recorded
// (closeRequested) and reports nothing then: the group closes when the
// delivery has ended. An unhandled error of the
// classic object goes on to the connection's own status delivery.
//
// Invariants: the group is on its connection's list from attach until it
// is removed or the connection deletes it; its destruction detaches it,
// so a group still attached reports "NetGroup.Connect.Closed" once more
// and no queued record of the connection names it afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/media/connection/NetConnection.h"
#include "net/media/connection/PeerGroupInterface.h"

class CorePlayer;

namespace velmora {
class ScriptGroup;
}

namespace net {

// The group specifier's text and its binary form, once made.
struct GroupSpecifierRecord {
  std::string text;
  std::vector<uint8_t> binary;
};

// The classic object that stands for a group (the classic layer above).
class GroupScriptObject {
 public:
  virtual ~GroupScriptObject() = default;
  // Calls its "onStatus" with a new information object of the event (the
  // field's value is the group's own object), in the object's security
  // context; true when it had a handler.
  virtual bool deliverStatus(const StatusEvent& event) = 0;
  // Forgets the native group (its native data and callback); the group
  // calls it once and forgets the object.
  virtual void clearNativeData() = 0;
};

class NetGroup : public ConnectionGroup, public StatusTarget {
 public:
  NetGroup(CorePlayer* player, NetConnection* connection);
  // Detaches (see detach).
  ~NetGroup() override;
  NetGroup(const NetGroup&) = delete;
  NetGroup& operator=(const NetGroup&) = delete;

  // --- StatusTarget: the classic delivery ---
  bool hasScriptObject() override { return m_pScriptObject != nullptr; }
  void deliverStatus(const StatusEvent& event) override;

  // The script object that receives its events; plain groups have none.
  virtual velmora::ScriptGroup* scriptGroup() { return nullptr; }

  // "NetGroup.Connect.Closed" on the connection with the group as its
  // "group", then the interface leaves the group.
  void notifyConnectClosed();
  // With a connection: notifyConnectClosed, the connection forgotten and
  // the classic object's native data cleared.
  void detach();
  // The classic object is destroyed: the group leaves its connection's
  // list (under the list's lock) and is deleted.
  static void removeFromConnection(NetGroup* group);
  // The script's close: at once, or recorded while a delivery runs and
  // done when the outermost delivery has ended.
  void close();

  // Joins the group of the specifier (none: nothing): a text without "G:"
  // or "g:" in front queues "NetGroup.Connect.Failed"; a restricted group
  // asks the policy, which may reject ("NetGroup.Connect.Rejected") and
  // may veto; unless vetoed, the handle is what the interface's join
  // answers.
  void join(const std::optional<std::string>& groupspec);
  // A restricted group whose host refuses it: the operations of script
  // fail (Error 2154).
  bool operationRefused();

  // --- The operations of script; empty results without an interface ---
  // The message id: the SHA-256 of the message's AMF0 bytes in 64
  // lower-case hexadecimal digits; none when the post failed.
  std::optional<std::string> post(std::span<const uint8_t> message);
  std::string sendToNearest(std::span<const uint8_t> message, std::string_view groupAddress,
                            std::string_view second, std::string_view third);
  // "error" and nothing sent for a mode outside kPeerSendModes.
  std::string sendToNeighbor(std::span<const uint8_t> message, std::string_view sendMode);
  std::string receiveMode();
  void setReceiveMode(std::string_view mode);
  double estimatedMemberCount();
  double neighborCount();
  std::string localCoverageFrom();
  std::string localCoverageTo();
  std::string convertPeerIdToGroupAddress(std::string_view peerId);
  // The interface's rates; all 0 without an interface.
  PeerGroupRates rates();
  // "error" without an interface; an unknown text is not passed on.
  std::string replicationStrategy();
  void setReplicationStrategy(std::string_view strategy);
  void updateHaveBlocks(bool add, uint64_t first, uint64_t last);
  void updateWantBlocks(bool add, uint64_t first, uint64_t last);
  void writeRequestedBlock(int32_t requestId, std::span<const uint8_t> object);
  void denyRequestedBlock(int32_t requestId);
  bool addNeighbor(std::string_view peerId);
  bool addMemberHint(std::string_view peerId);

  void setScriptObject(GroupScriptObject* object) { m_pScriptObject = object; }
  GroupScriptObject* scriptObject() const { return m_pScriptObject; }
  void setPolicy(PeerGroupPolicy* policy) { m_policy = policy; }
  NetConnection* connection() const { return m_pNetConnection; }
  CorePlayer* player() const { return m_pCorePlayer; }
  const GroupSpecifierRecord& groupspec() const { return m_groupspec; }
  PeerGroupHandle* handle() const { return m_groupHandle; }
  bool closeRequested() const { return m_bCloseRequested; }
  bool inStatusDelivery() const { return m_bInStatusDelivery; }

 protected:
  // Sets the in-delivery flag for a delivery's run.
  class DeliveryScope {
   public:
    explicit DeliveryScope(NetGroup& group) : m_group(group), m_was(group.m_bInStatusDelivery) {
      group.m_bInStatusDelivery = true;
    }
    ~DeliveryScope() { m_group.m_bInStatusDelivery = m_was; }

   private:
    NetGroup& m_group;
    bool m_was;
  };
  // A close recorded during a delivery, done once no delivery runs.
  void finishRequestedClose();

 private:
  // The connection's interface while it runs, else null.
  PeerGroupInterface* runningInterface() const;
  // The interface and the joined group, or null.
  PeerGroupInterface* joinedInterface() const;
  bool restricted();

  NetConnection* m_pNetConnection;
  GroupScriptObject* m_pScriptObject = nullptr;
  CorePlayer* m_pCorePlayer;
  GroupSpecifierRecord m_groupspec;
  PeerGroupHandle* m_groupHandle = nullptr;
  bool m_bCloseRequested = false;
  bool m_bInStatusDelivery = false;
  PeerGroupPolicy* m_policy = nullptr;  // null: the default policy
};

// The 64 lower-case hexadecimal digits of the SHA-256 of the bytes.
std::string sha256Hex(std::span<const uint8_t> bytes);

}  // namespace net

namespace velmora {

// The script NetGroup object as its native group sees it (binding/net).
class ScriptGroup {
 public:
  // Raises the status as a "netStatus" event (the bridge's status
  // dispatch; a listener's error stays there).
  virtual void dispatchGroupStatus(const net::StatusEvent& event) = 0;
  // The native group goes: the script object lets go of its classic
  // object.
  virtual void groupGone() = 0;
  // The host refused an operation on a restricted group: the script's
  // Error 2154 is thrown (it does not return).
  [[noreturn]] virtual void refuseOperation() = 0;

 protected:
  ~ScriptGroup() = default;
};

// The group of a script NetGroup: its events go to the script object.
class NetGroupPlus final : public net::NetGroup {
 public:
  // Null, and nothing made, without a script group.
  static NetGroupPlus* create(CorePlayer* player, net::NetConnection* connection, ScriptGroup* scriptGroup);
  ~NetGroupPlus() override;

  // Its statuses go to the script group.
  bool hasScriptObject() override { return m_pScriptGroup != nullptr; }
  void deliverStatus(const net::StatusEvent& event) override;
  ScriptGroup* scriptGroup() override { return m_pScriptGroup; }
  // The script group goes first: nothing reaches it any more.
  void forgetScriptGroup() { m_pScriptGroup = nullptr; }

 private:
  NetGroupPlus(CorePlayer* player, net::NetConnection* connection, ScriptGroup* scriptGroup)
      : NetGroup(player, connection), m_pScriptGroup(scriptGroup) {}

  ScriptGroup* m_pScriptGroup;
};

}  // namespace velmora
